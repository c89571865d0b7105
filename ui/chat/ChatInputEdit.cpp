#include "ui/chat/ChatInputEdit.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>

#include "controllers/ChatWindowRules.h"
#include "ui/controls/QtText.h"

namespace {

size_t SentBytes(const QString& text) {
    return FitTypedText(FromQt(text), std::numeric_limits<size_t>::max()).sentBytes;
}

// The characters at the start of text that fit into room bytes as sent.
qsizetype FittingLength(const QString& text, size_t room) {
    const std::string ansi = FromQt(text);
    return ToQt(std::string_view(ansi).substr(0, FitTypedText(ansi, room).length)).size();
}

}  // namespace

ChatInputEdit::ChatInputEdit(QWidget* parent) : QPlainTextEdit(parent) {
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        if (added > 0 && HoldToBound(position, added)) {
            cut_ = true;
        }
    });
}

bool ChatInputEdit::HoldToBound(int position, int added) {
    const QString text = toPlainText();
    position = std::clamp<int>(position, 0, static_cast<int>(text.size()));
    added = std::min<int>(added, static_cast<int>(text.size()) - position);
    const size_t others = SentBytes(QString(text).remove(position, added));
    const size_t room = others < kMaxChatTextBytes ? kMaxChatTextBytes - others : 0;
    const auto keep = static_cast<int>(FittingLength(text.mid(position, added), room));
    if (keep >= added) {
        return false;
    }
    QTextCursor cursor(document());
    cursor.setPosition(position + keep);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    return true;
}

void ChatInputEdit::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) {
        return;
    }
    const QString text = source->text();
    // Every character takes a byte at least: one more than the bound tells whether the
    // rest could fit at all, and the document never sees more.
    QMimeData head;
    head.setText(text.left(static_cast<qsizetype>(kMaxChatTextBytes) + 1));
    cut_ = false;
    QPlainTextEdit::insertFromMimeData(&head);
    if (cut_ || head.text().size() < text.size()) {
        emit pasteCut();
    }
}
