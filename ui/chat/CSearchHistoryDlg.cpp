/*
 * Builds the search window and routes its work. Find trims the field, stores the text in searched_
 * and hands it to the controller. The controller reports back through ShowSearchResult, which runs
 * on the GUI thread through RunOnGuiThread. Reports for any text other than the last one asked for
 * are dropped, and the rest go to SearchHitsModel, which fills the list in batches. Activating a
 * row reuses or replaces one history viewer per peer and marks the searched text in it.
 */
#include "ui/chat/CSearchHistoryDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "controllers/HistoryController.h"
#include "controllers/HistorySearchController.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/chat/SearchHitDelegate.h"
#include "ui/chat/SearchHitsModel.h"
#include "ui/controls/QtText.h"
#include "ui/controls/UiResources.h"
#include "widgets/DialogUnits.h"

namespace {

// Sets a control's object name to the decimal form of its id (kFindId gives "1002") and returns
// the same pointer, so a control is made and named in one expression.
template <class T>
T* Named(T* control, int id) {
    control->setObjectName(QString::number(id));
    return control;
}

}  // namespace

CSearchHistoryDlg::CSearchHistoryDlg(std::unique_ptr<HistorySearchController> search,
                                     SearchHistoryHooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      search_(std::move(search)),
      hooks_(std::move(hooks)) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("查找聊天记录"));
    setWindowIcon(ResourceIcon(225));
    resize(DluSize(320, 240));

    text_ = Named(new QLineEdit(this), kTextId);
    text_->setPlaceholderText(QStringLiteral("输入要查找的文字"));
    text_->setAccessibleName(QStringLiteral("要查找的文字"));
    // The filter lets eventFilter take the down arrow from the field to the list.
    text_->installEventFilter(this);
    auto* find = Named(new QPushButton(QStringLiteral("查找"), this), kFindId);
    // Not auto-default, so Return in the field runs Find only through returnPressed and does not
    // also click this button as the dialog's default.
    find->setAutoDefault(false);
    status_ = Named(new QLabel(this), kStatusId);
    status_->setTextFormat(Qt::PlainText);
    // The model asks NameOf for each peer's shown name; it is a child of this dialog.
    model_ = new SearchHitsModel([this](const std::string& uid) { return NameOf(uid); }, this);
    hits_ = Named(new QTreeView(this), kHitsId);
    hits_->setModel(model_);
    // Only the text column gets the delegate that paints matches; the other columns draw as usual.
    hits_->setItemDelegateForColumn(SearchHitsModel::kTextColumn, new SearchHitDelegate(hits_));
    hits_->setRootIsDecorated(false);
    hits_->setUniformRowHeights(true);
    hits_->setAllColumnsShowFocus(true);
    hits_->header()->setStretchLastSection(true);
    // Name and date get fixed widths; the text column takes the rest as the stretched last
    // section.
    hits_->setColumnWidth(SearchHitsModel::kNameColumn, 90);
    hits_->setColumnWidth(SearchHitsModel::kDateColumn, 130);
    hits_->setAccessibleName(QStringLiteral("查找结果"));

    auto* row = new QHBoxLayout;
    row->addWidget(text_, 1);
    row->addWidget(find);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(status_);
    layout->addWidget(hits_, 1);

    connect(text_, &QLineEdit::returnPressed, this, &CSearchHistoryDlg::Find);
    connect(find, &QPushButton::clicked, this, &CSearchHistoryDlg::Find);
    connect(hits_, &QTreeView::activated, this,
            [this](const QModelIndex& index) { OpenHit(index.row()); });
    // Attached last, once every widget the results go into exists.
    search_->Attach(this);
}

// The down arrow leads from the field to the hits, as in a search box of the desktop.
bool CSearchHistoryDlg::eventFilter(QObject* watched, QEvent* event) {
    // The key is acted on only when the list has rows; with none, the down arrow goes to the field
    // as usual.
    if (watched == text_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && model_->rowCount() > 0) {
        hits_->setFocus();
        // Selects the first row, which holds the newest hit.
        hits_->setCurrentIndex(model_->index(0, 0));
        // Returning true keeps the key from the field.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

CSearchHistoryDlg::~CSearchHistoryDlg() {
    // Its search thread reports to this window: it ends first.
    search_.reset();
}

void CSearchHistoryDlg::RunOnGuiThread(std::function<void()> work) {
    // A queued call: work runs later in this window's event loop on the GUI thread, whatever
    // thread posted it.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void CSearchHistoryDlg::SetHitLimit(size_t limit) {
    search_->SetHitLimit(limit);
}

void CSearchHistoryDlg::Find() {
    // An empty or all-space text starts no search and leaves the list and status as they are.
    const std::string text = FromQt(text_->text().trimmed());
    if (text.empty()) {
        return;
    }
    // Stored before the search starts, so ShowSearchResult can tell this search's reports from
    // those of an earlier one.
    searched_ = text;
    status_->setText(QStringLiteral("正在查找…"));
    search_->Search(text);
}

void CSearchHistoryDlg::ShowSearchResult(const HistorySearchQuery& query,
                                         const HistorySearchResult& result) {
    if (query.text != searched_) {
        return;
    }
    const size_t found = result.hits.size();
    // Every report is shown, unfinished ones too; the model only adds rows when the new list
    // begins with the rows already listed.
    model_->Show(result.hits);
    QString status;
    // A failure comes first. An unfinished search then shows its running count, for example 37 so
    // far. Only a finished search says none or gives the total.
    if (!result.ok) {
        status = QStringLiteral("查找失败");
    } else if (!result.complete) {
        status = QStringLiteral("正在查找…（已找到 %1 条）").arg(found);
    } else if (found == 0) {
        status = QStringLiteral("没有找到");
    } else {
        status = QStringLiteral("找到 %1 条").arg(found);
    }
    // The indexing note is added to whichever status was chosen.
    if (result.indexing) {
        status += QStringLiteral("（正在建立索引…）");
    }
    status_->setText(status);
}

QString CSearchHistoryDlg::NameOf(const std::string& uid) const {
    // Without the hook, or when the hook gives an empty name, the uid itself is shown.
    const std::string name = hooks_.displayName ? hooks_.displayName(uid) : std::string();
    return ToQt(name.empty() ? uid : name);
}

void CSearchHistoryDlg::OpenHit(int row) {
    const HistorySearchHit* found = model_->Hit(row);
    if (found == nullptr) {
        return;
    }
    const HistorySearchHit hit = *found;
    // One viewer at a time: it is reused for another hit of the same peer and replaced for a
    // different peer. It reads null once it closes, because it deletes itself.
    if (viewer_ == nullptr || viewer_->PeerUid() != hit.record.uid) {
        // Deleting a null pointer does nothing, so the first open needs no check.
        delete viewer_.data();
        viewer_ = new CHisMsgDlg(FromQt(NameOf(hit.record.uid)),
                                 hooks_.ownName ? hooks_.ownName() : std::string(),
                                 search_->Conversation(hit.record.uid), frameGeometry(), {}, this);
        viewer_->setAttribute(Qt::WA_DeleteOnClose);
    }
    viewer_->ShowMessage(hit.record.rowid, searched_);
    // show, raise and activateWindow also bring a reused viewer to the front.
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
}
