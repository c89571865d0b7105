#pragma once
// The owner of a CInputEdit: told when Return is pressed in the edit.
class CInputEdit;

class IEditParentWnd {
public:
    // true when the owner acts on the key (the chat window sends), so the key types no line
    // break; false leaves the line break to the edit.
    virtual bool OnEditEnter(CInputEdit* edit) = 0;

protected:
    ~IEditParentWnd() = default;
};
