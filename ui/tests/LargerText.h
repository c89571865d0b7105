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

// The desktop's text `scale` times the usual size, while the object lives. A larger
// application font reaches the windows through the skin's rule (set on the test's windows,
// where the client appends it to the skin) and makes the layouts' text scale follow.
class LargerText {
public:
    explicit LargerText(double scale) : font_(QApplication::font()) {
        font_.setPointSizeF(9.0 * scale);
        SetTextScale(TextScaleFor(font_));
    }
    ~LargerText() { SetTextScale(1.0); }
    LargerText(const LargerText&) = delete;
    LargerText& operator=(const LargerText&) = delete;

    void Give(QWidget& window) const { window.setStyleSheet(SkinFontRule(font_)); }

private:
    QFont font_;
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

// "object name: text" of every label and button whose text its control cuts.
inline std::vector<std::string> CutTexts(QWidget& window) {
    std::vector<std::string> cut;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const QRect room = label->contentsRect();
        if (!label->isVisibleTo(&window) || label->text().isEmpty() || label->wordWrap()) {
            continue;
        }
        const QFontMetrics metrics = label->fontMetrics();
        if (metrics.horizontalAdvance(label->text()) > room.width() ||
            metrics.height() > room.height()) {
            cut.push_back(
                (label->objectName() + QStringLiteral(": ") + label->text()).toStdString());
        }
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty()) {
            continue;
        }
        if (TextWidthNeeded(*button) > button->width() ||
            button->fontMetrics().height() > button->height()) {
            cut.push_back(
                (button->objectName() + QStringLiteral(": ") + button->text()).toStdString());
        }
    }
    return cut;
}
