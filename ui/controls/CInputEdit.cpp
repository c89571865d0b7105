#include "ui/controls/CInputEdit.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include "ui/controls/IEditParentWnd.h"

namespace {

QTextDocument* DocumentOf(QWidget* edit) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
        return plain->document();
    }
    auto* rich = qobject_cast<QTextEdit*>(edit);
    return rich != nullptr ? rich->document() : nullptr;
}

}  // namespace

CInputEdit::CInputEdit(QWidget* edit, IEditParentWnd* owner)
    : QObject(edit), edit_(edit), owner_(owner) {
    edit_->installEventFilter(this);
    // Drawing the cursor in an empty edit of undecided direction asks the input method of
    // the platform, which on Wayland reads the seat's keyboard and crashes where the
    // compositor has no seat. Chinese is written left to right.
    if (QTextDocument* document = DocumentOf(edit_)) {
        QTextOption option = document->defaultTextOption();
        option.setTextDirection(Qt::LeftToRight);
        document->setDefaultTextOption(option);
    }
}

bool CInputEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress || owner_ == nullptr) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        return false;
    }
    if (!owner_->OnEditEnter(this)) {
        TypeLineBreak();
    }
    return true;
}

// The character the key types when the owner left it to the edit.
void CInputEdit::TypeLineBreak() {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(edit_)) {
        plain->insertPlainText(QStringLiteral("\n"));
    } else if (auto* rich = qobject_cast<QTextEdit*>(edit_)) {
        rich->insertPlainText(QStringLiteral("\n"));
    }
}
