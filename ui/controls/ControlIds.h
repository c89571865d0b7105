#pragma once
// Controls are made in code and named by their resource number, so that layout code,
// tests and the style sheet find them by that number.
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include "widgets/DialogUnits.h"

// Creates a control of type T as a child of parent, names it by id and places it at the
// dialog-unit rectangle (x, y, w, h).
template <typename T, typename... Args>
T* MakeControl(QWidget* parent, int id, QRect dluRect, Args&&... args) {
    T* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(QString::number(id));
    control->setGeometry(DluRect(dluRect.x(), dluRect.y(), dluRect.width(), dluRect.height()));
    return control;
}

// A label whose text names the field for screen readers (the label is its buddy).
template <typename T>
T* NamedByLabel(T* field, QWidget* label) {
    static_cast<QLabel*>(label)->setBuddy(field);
    return field;
}

// The child control with the resource number id, or null.
template <typename T = QWidget>
T* FindControl(const QWidget* parent, int id) {
    return parent->findChild<T*>(QString::number(id));
}
