#pragma once
// The desktop's larger text for a test's windows, and the texts a window then cuts.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <string>
#include <vector>

#include "ui/controls/SkinFontRule.h"
#include "widgets/DialogUnits.h"

// The desktop's text `scale` times the usual size for the windows made while the object
// lives: the skin's rule for a larger application font, appended as the client appends it,
// and the layouts' text scale.
class LargerText {
public:
    explicit LargerText(double scale) : font_(QApplication::font()), skin_(qApp->styleSheet()) {
        font_.setPointSizeF(9.0 * scale);
        SetTextScale(TextScaleFor(font_));
        qApp->setStyleSheet(skin_ + SkinFontRule(font_));
    }
    ~LargerText() {
        qApp->setStyleSheet(skin_);
        SetTextScale(1.0);
    }
    LargerText(const LargerText&) = delete;
    LargerText& operator=(const LargerText&) = delete;

private:
    QFont font_;
    QString skin_;
};

// The width a button needs for its text: the check or radio mark and its gap before it.
inline int TextWidthNeeded(const QAbstractButton& button) {
    int needed = button.fontMetrics().horizontalAdvance(button.text());
    if (qobject_cast<const QCheckBox*>(&button) || qobject_cast<const QRadioButton*>(&button)) {
        needed += button.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &button) +
                  button.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &button);
    }
    return needed;
}

// Whether the control lies wholly inside the window.
inline bool Inside(const QWidget& control, const QWidget& window) {
    return window.rect().contains(QRect(control.mapTo(&window, QPoint(0, 0)), control.size()));
}

// "object name: text" of every label and button whose text its control cuts, or that the
// window cuts.

inline std::vector<std::string> CutTexts(QWidget& window) {
    std::vector<std::string> cut;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QRect room = label->contentsRect();
        if (!label->isVisibleTo(&window) || label->text().isEmpty() || label->wordWrap()) {
            continue;
        }
        const QFontMetrics metrics = label->fontMetrics();
        if (metrics.horizontalAdvance(label->text()) > room.width() ||
            metrics.height() > room.height() || !Inside(*label, window)) {
            cut.push_back(
                (label->objectName() + QStringLiteral(": ") + label->text()).toStdString());
        }
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty()) {
            continue;
        }
        if (TextWidthNeeded(*button) > button->width() ||
            button->fontMetrics().height() > button->height() || !Inside(*button, window)) {
            cut.push_back(
                (button->objectName() + QStringLiteral(": ") + button->text()).toStdString());
        }
    }
    return cut;
}
