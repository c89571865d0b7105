/*
 * Shows plain-text message boxes through an injectable runner.
 */
#include "ui/controls/ModalRunner.h"

int ShowMessageBox(const ModalRunner& runner, QWidget* parent, const QString& caption,
                   const QString& text, QMessageBox::Icon icon,
                   QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // An empty runner falls back to a nested exec of the box.
    return runner ? runner(box) : box.exec();
}
