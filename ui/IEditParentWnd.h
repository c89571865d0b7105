#pragma once
// The owner of a CInputEdit: told when Return is pressed in the edit.
class CInputEdit;

class IEditParentWnd {
public:
    virtual void OnEditEnter(CInputEdit* edit) = 0;

protected:
    ~IEditParentWnd() = default;
};
