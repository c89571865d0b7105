#pragma once
// The member's mood text on the contact panel: a label that shows it and, while the member
// edits it, a line edit in its place. A click on it starts editing; Return, or a click
// elsewhere while the editor has the focus, ends it and tells whoever sends the text. Its
// two widgets are the panel's children, so the panel's layout and tests find them there.
// Texts in the ANSI code page; GUI thread.
#include <QObject>
#include <functional>
#include <string>

#include "ui/controls/IEditParentWnd.h"

class QLabel;
class QLineEdit;
class QPoint;
class QRect;
class QWidget;

class MoodEditor : public QObject, public IEditParentWnd {
    Q_OBJECT
public:
    struct Hooks {
        // Editing ended: the text is to be sent.
        std::function<void()> finished;
        // The editor had the focus when editing ended: who takes it.
        std::function<void()> passFocus;
    };

    MoodEditor(QWidget* panel, Hooks hooks);

    void SetGeometry(const QRect& rect);
    // The display and the editor both show the text.
    void Show(const std::string& text);
    void ShowDisplay();
    std::string Text() const;
    bool Focused() const;
    // A left click on the panel, at the point in the panel's coordinates.
    void OnPanelClick(const QPoint& point);

    // Return in the editor ends editing and sends the text.
    bool OnEditEnter(CInputEdit* edit) override;

private:
    void Start();
    void Leave();

    Hooks hooks_;
    QLineEdit* edit_ = nullptr;
    QLabel* display_ = nullptr;
};
