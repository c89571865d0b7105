#pragma once
// What a label, message box or tooltip shows for its text: the text itself when it is
// shown as plain text, the text of the markup when Qt takes it for rich text (an <img>
// becomes one object character and its file is read).
#include <QString>
#include <QTextDocumentFragment>

inline QString DisplayedText(Qt::TextFormat format, const QString& text) {
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}
