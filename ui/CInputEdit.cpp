/*
 * Catches Return and Enter presses on one text edit, tells the owner through OnEditEnter, then
 * types the line break itself and swallows the key. Other keys, other objects and an ownerless
 * filter pass events on.
 */
#include "ui/CInputEdit.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "ui/IEditParentWnd.h"

CInputEdit::CInputEdit(QWidget* edit, IEditParentWnd* owner)
    : QObject(edit), edit_(edit), owner_(owner) {
    edit_->installEventFilter(this);
}

bool CInputEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress || owner_ == nullptr) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        return false;
    }
    owner_->OnEditEnter(this);
    // This runs whatever the owner answered, so the edit always gets its line break, even when the
    // owner has queued a send.
    TypeLineBreak();
    return true;
}

// The character the key types, which the edit takes as with any key.
void CInputEdit::TypeLineBreak() {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(edit_)) {
        plain->insertPlainText(QStringLiteral("\n"));
    } else if (auto* rich = qobject_cast<QTextEdit*>(edit_)) {
        rich->insertPlainText(QStringLiteral("\n"));
    }
}
