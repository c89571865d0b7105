#pragma once
// The places of a window where a member's or the site's text would be drawn as markup: a
// label or tooltip (a widget's, or an item's in a list or tree) holding `text` that Qt
// takes for rich text, so that its tags vanish and an <img> in it makes Qt read a file.
// Item texts are drawn by their delegates as plain text; window titles always are.
#include <QAbstractItemView>
#include <QLabel>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/tests/DisplayedText.h"

namespace markup_shown {

inline void Check(const QString& where, Qt::TextFormat format, const QString& shown,
                  const QString& text, std::vector<std::string>& found) {
    if (shown.contains(text) && !DisplayedText(format, shown).contains(text)) {
        found.push_back(where.toStdString());
    }
}

inline void CheckItems(const QAbstractItemView& view, const QModelIndex& parent,
                       const QString& text, std::vector<std::string>& found) {
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            Check(view.objectName() + QStringLiteral(" item tip"), Qt::AutoText,
                  index.data(Qt::ToolTipRole).toString(), text, found);
            if (column == 0) {
                CheckItems(view, index, text, found);
            }
        }
    }
}

}  // namespace markup_shown

inline std::vector<std::string> MarkupShown(const QWidget& window, const QString& text) {
    std::vector<std::string> found;
    QList<const QWidget*> widgets{&window};
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        widgets.push_back(child);
    }
    for (const QWidget* widget : widgets) {
        markup_shown::Check(widget->objectName() + QStringLiteral(" tip"), Qt::AutoText,
                            widget->toolTip(), text, found);
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            markup_shown::Check(label->objectName() + QStringLiteral(" label"), label->textFormat(),
                                label->text(), text, found);
        }
        if (const auto* view = qobject_cast<const QAbstractItemView*>(widget);
            view != nullptr && view->model() != nullptr) {
            markup_shown::CheckItems(*view, QModelIndex(), text, found);
        }
    }
    return found;
}
