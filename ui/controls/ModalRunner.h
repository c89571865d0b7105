#pragma once
// Runs a modal dialog or message box and gives its result. Windows take the runner from
// their owner so tests can answer a dialog without a nested event loop.
#include <QDialog>
#include <QMessageBox>
#include <functional>

using ModalRunner = std::function<int(QDialog&)>;

inline int RunModal(QDialog& dialog) {
    return dialog.exec();
}

// A message box with the caption, text, icon and buttons, run by runner; the button
// pressed. The text is shown as it stands: names in it are the members' own and never
// markup.
int ShowMessageBox(const ModalRunner& runner, QWidget* parent, const QString& caption,
                   const QString& text, QMessageBox::Icon icon,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);
