#pragma once
// A link drawn as text: hand cursor, blue, purple once visited, red under the mouse, no
// background of its own. It only reports the click; the owner decides what it opens.
#include <QLabel>

class CHyperLink : public QLabel {
    Q_OBJECT
public:
    CHyperLink(const QString& text, QWidget* parent);
    bool Visited() const { return visited_; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Paint(const QColor& color);

    bool visited_ = false;
};
