#pragma once
// Hooks an edit control so that Return goes to its owner: the key press of Return (and of
// the keypad's Enter) is withheld from the edit and the owner's OnEditEnter runs instead.
// When the owner acts on the key (the chat window sends the message) the key types
// nothing, so no line break is left behind in the text that goes out; otherwise a
// multi-line edit gets the line break the key types. Every other key, and Return while no
// owner is set, reaches the edit unchanged. Used by the chat window's input and the
// contact panel's mood editor.
#include <QObject>

class IEditParentWnd;
class QWidget;

class CInputEdit : public QObject {
    Q_OBJECT
public:
    // Installs itself on the edit, which owns it.
    CInputEdit(QWidget* edit, IEditParentWnd* owner);

    QWidget* Edit() const { return edit_; }
    void SetOwner(IEditParentWnd* owner) { owner_ = owner; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TypeLineBreak();

    QWidget* edit_;
    IEditParentWnd* owner_;
};
