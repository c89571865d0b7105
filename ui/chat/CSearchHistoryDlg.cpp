#include "ui/chat/CSearchHistoryDlg.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "store/CDbMessage.h"
#include "store/HistorySearchWorker.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/controls/QtText.h"
#include "ui/controls/UiResources.h"
#include "widgets/DialogUnits.h"

namespace {

enum Column { kNameColumn, kDateColumn, kTextColumn };

template <class T>
T* Named(T* control, int id) {
    control->setObjectName(QString::number(id));
    return control;
}

}  // namespace

CSearchHistoryDlg::CSearchHistoryDlg(CDbMessage& history, SearchHistoryHooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      history_(history),
      hooks_(std::move(hooks)) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("查找聊天记录"));
    setWindowIcon(ResourceIcon(225));
    resize(DluSize(320, 240));

    text_ = Named(new QLineEdit(this), kTextId);
    text_->setPlaceholderText(QStringLiteral("输入要查找的文字"));
    auto* find = Named(new QPushButton(QStringLiteral("查找"), this), kFindId);
    find->setAutoDefault(false);
    status_ = Named(new QLabel(this), kStatusId);
    hits_ = Named(new QTreeWidget(this), kHitsId);
    hits_->setHeaderLabels(
        {QStringLiteral("联系人"), QStringLiteral("时间"), QStringLiteral("内容")});
    hits_->setRootIsDecorated(false);
    hits_->setUniformRowHeights(true);
    hits_->header()->setStretchLastSection(true);
    hits_->setColumnWidth(kNameColumn, 90);
    hits_->setColumnWidth(kDateColumn, 130);

    auto* row = new QHBoxLayout;
    row->addWidget(text_, 1);
    row->addWidget(find);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(status_);
    layout->addWidget(hits_, 1);

    connect(text_, &QLineEdit::returnPressed, this, &CSearchHistoryDlg::Find);
    connect(find, &QPushButton::clicked, this, &CSearchHistoryDlg::Find);
    connect(hits_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { OpenHit(hits_->indexOfTopLevelItem(item)); });
    searcher_ = std::make_unique<HistorySearchWorker>(
        history_.Connection(), [this](const HistorySearchQuery& query, HistorySearchResult result) {
            QMetaObject::invokeMethod(
                this, [this, query, result = std::move(result)] { ShowResult(query, result); },
                Qt::QueuedConnection);
        });
}

CSearchHistoryDlg::~CSearchHistoryDlg() {
    // Its thread reports to this window: it ends first.
    searcher_.reset();
}

void CSearchHistoryDlg::Find() {
    const std::string text = FromQt(text_->text().trimmed());
    if (text.empty()) {
        return;
    }
    searched_ = text;
    status_->setText(QStringLiteral("正在查找…"));
    searcher_->Search({text, {}});
}

void CSearchHistoryDlg::ShowResult(const HistorySearchQuery& query,
                                   const HistorySearchResult& result) {
    if (query.text != searched_) {
        return;
    }
    hits_->clear();
    shown_ = result.hits;
    for (const HistorySearchHit& hit : shown_) {
        auto* item = new QTreeWidgetItem(hits_);
        item->setText(kNameColumn, NameOf(hit.record.uid));
        item->setText(kDateColumn, QDateTime::fromSecsSinceEpoch(hit.record.Date)
                                       .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        item->setToolTip(kTextColumn, ToQt(hit.text));
        auto* text = new QLabel(ToQt(hit.marked));
        text->setTextFormat(Qt::RichText);
        hits_->setItemWidget(item, kTextColumn, text);
    }
    QString status;
    if (!result.ok) {
        status = QStringLiteral("查找失败");
    } else if (shown_.empty()) {
        status = QStringLiteral("没有找到");
    } else {
        status = QStringLiteral("找到 %1 条").arg(shown_.size());
    }
    if (result.indexing) {
        status += QStringLiteral("（正在建立索引…）");
    }
    status_->setText(status);
}

QString CSearchHistoryDlg::NameOf(const std::string& uid) const {
    const std::string name = hooks_.displayName ? hooks_.displayName(uid) : std::string();
    return ToQt(name.empty() ? uid : name);
}

void CSearchHistoryDlg::OpenHit(int row) {
    if (row < 0 || static_cast<size_t>(row) >= shown_.size()) {
        return;
    }
    const HistorySearchHit& hit = shown_[static_cast<size_t>(row)];
    if (viewer_ == nullptr || viewer_->PeerUid() != hit.record.uid) {
        delete viewer_.data();
        viewer_ = new CHisMsgDlg(hit.record.uid, FromQt(NameOf(hit.record.uid)),
                                 hooks_.ownName ? hooks_.ownName() : std::string(), history_,
                                 frameGeometry(), {}, this);
        viewer_->setAttribute(Qt::WA_DeleteOnClose);
    }
    viewer_->ShowMessage(hit.record.rowid, searched_);
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
}
