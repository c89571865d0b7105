/*
 * Puts a line edit and a label at the same place on the panel and shows one at a time. The label
 * shows the mood. A click inside that area swaps in the edit through Start, and Leave swaps back,
 * copying the edit's text to the label. Show sets both texts without changing which one is
 * visible. The hooks tell the panel that editing ended (finished) and ask it to move the focus
 * elsewhere (passFocus).
 */
#include "ui/contact/MoodEditor.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

#include "common/TextConv.h"
#include "controllers/OwnProfileController.h"
#include "ui/contact/ContactIds.h"
#include "ui/controls/CInputEdit.h"
#include "ui/controls/QtText.h"

using namespace contact_ids;

namespace {

constexpr int kMoodBrushColour[3] = {61, 187, 236};

}  // namespace

MoodEditor::MoodEditor(QWidget* panel, Hooks hooks) : QObject(panel), hooks_(std::move(hooks)) {
    edit_ = new QLineEdit(panel);
    edit_->setObjectName(QString::number(kMoodEdit));
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(%1,%2,%3); color: black; }")
                             .arg(kMoodBrushColour[0])
                             .arg(kMoodBrushColour[1])
                             .arg(kMoodBrushColour[2]));
    edit_->hide();
    display_ = new QLabel(panel);
    display_->setObjectName(QString::number(kMoodText));
    // The mood comes from the site: text, never markup.
    display_->setTextFormat(Qt::PlainText);
    edit_->setToolTip(QStringLiteral("我的签名"));
    display_->setToolTip(QStringLiteral("我的签名"));
    new CInputEdit(edit_, this);
    connect(edit_, &QLineEdit::editingFinished, this, [this] {
        // Ends editing only when the edit lost focus while shown; an Enter keeps the focus and is
        // not handled here.
        if (!edit_->hasFocus() && edit_->isVisible()) {
            Leave();
        }
    });
}

void MoodEditor::SetGeometry(const QRect& rect) {
    edit_->setGeometry(rect);
    display_->setGeometry(rect);
}

void MoodEditor::Show(const std::string& text) {
    edit_->setText(ToQt(text));
    display_->setText(ToQt(text));
}

void MoodEditor::ShowDisplay() {
    display_->show();
}

std::string MoodEditor::Text() const {
    return FromQt(edit_->text());
}

bool MoodEditor::Focused() const {
    return edit_->hasFocus();
}

void MoodEditor::OnPanelClick(const QPoint& point) {
    // A click inside the mood area starts editing; a click elsewhere reports the end of editing if
    // the edit had focus and swaps the label back.
    if (edit_->geometry().contains(point)) {
        Start();
        return;
    }
    if (edit_->hasFocus()) {
        hooks_.finished();
    }
    if (edit_->isVisible()) {
        Leave();
    }
}

bool MoodEditor::OnEditEnter(CInputEdit*) {
    hooks_.finished();
    Leave();
    return true;
}

void MoodEditor::Start() {
    if (edit_->isHidden()) {
        display_->hide();
        edit_->setText(display_->text());
        edit_->show();
        edit_->selectAll();
    }
    // The placeholder is cleared so the member types into an empty edit rather than after it.
    if (edit_->text() == QString::fromUtf8(OwnProfileController::kMoodPlaceholder)) {
        edit_->clear();
    }
    edit_->setFocus();
}

void MoodEditor::Leave() {
    // A blank mood is shown as the placeholder; Show also puts it into the edit, so the text read
    // below is the placeholder.
    if (edit_->text().trimmed().isEmpty()) {
        Show(Utf8ToAnsi(OwnProfileController::kMoodPlaceholder));
    }
    const QString text = edit_->text();
    edit_->hide();
    display_->setText(text);
    display_->show();
    // Tooltips take any text that looks like markup for markup.
    const QString tip = Qt::convertFromPlainText(text);
    edit_->setToolTip(tip);
    display_->setToolTip(tip);
    if (edit_->hasFocus()) {
        hooks_.passFocus();
    }
}
