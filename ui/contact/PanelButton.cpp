/*
 * Builds a push button as a child of the panel, named by its decimal id so lookups by id find it;
 * a null tip leaves no tooltip.
 */
#include "ui/contact/PanelButton.h"

#include <QPushButton>

QPushButton* MakePanelButton(QWidget* panel, int id, const char* text, const char* tip) {
    auto* button = new QPushButton(QString::fromUtf8(text), panel);
    button->setObjectName(QString::number(id));
    if (tip != nullptr) {
        button->setToolTip(QString::fromUtf8(tip));
    }
    return button;
}
