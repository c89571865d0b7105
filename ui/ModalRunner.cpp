/*
 * Shows an Ok-only message box and returns its result, handing the box to the runner instead of
 * exec when one is set.
 */
#include "ui/ModalRunner.h"

int ShowMessageBox(const ModalRunner& runner, QWidget* parent, const QString& caption,
                   const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    return runner ? runner(box) : box.exec();
}
