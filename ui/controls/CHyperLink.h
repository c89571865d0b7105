#pragma once
// A link drawn as text: hand cursor, blue, purple once visited, red under the mouse, no
// background of its own. It only reports the click; the owner decides what it opens.
// Reached with Tab like a button (a dotted frame shows the focus) and followed with Enter
// or Space; screen readers see it as a link that can be pressed.
#include <QLabel>

class CHyperLink : public QLabel {
    Q_OBJECT
public:
    CHyperLink(const QString& text, QWidget* parent);
    bool Visited() const { return visited_; }
    // Follows the link as a click does.
    void Activate();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Paint(const QColor& color);

    bool visited_ = false;
};
