#include "im/StreamBounds.h"

StreamBounds::StreamBounds(int maxDepth, size_t maxStanzaBytes)
    : maxDepth_(maxDepth), maxStanzaBytes_(maxStanzaBytes) {}

void StreamBounds::Reset() {
    state_ = State::Text;
    quote_ = 0;
    previous_ = 0;
    specialEnd_ = {};
    specialMatched_ = 0;
    name_.clear();
    depth_ = 0;
    stanzaBytes_ = 0;
    broken_ = false;
}

bool StreamBounds::Admit(std::string_view data) {
    for (const char c : data) {
        if (broken_) {
            break;
        }
        broken_ = !Step(c);
    }
    return !broken_;
}

void StreamBounds::EndOpenTag(bool selfClosing) {
    state_ = State::Text;
    if (!selfClosing) {
        ++depth_;
    }
    // The stream root's opening, or an empty stanza such as a ping's reply, ends here.
    if (depth_ <= 1) {
        stanzaBytes_ = 0;
    }
}

void StreamBounds::ReadName(char c) {
    if (name_.empty()) {
        return;
    }
    const bool ends = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
    if (!ends && name_.size() < kStreamRoot.size() + 1) {
        name_ += c;
        return;
    }
    // A stream restarts after STARTTLS and after authentication without closing the old
    // root: the new root is depth 1 again.
    if (ends && name_ == kStreamRoot) {
        depth_ = 0;
    }
    name_.clear();
}

bool StreamBounds::Step(char c) {
    // Whitespace between stanzas counts as well, so a stream of nothing but blanks is
    // bounded too.
    if (++stanzaBytes_ > maxStanzaBytes_) {
        return false;
    }
    switch (state_) {
        case State::Text:
            if (c == '<') {
                state_ = State::TagStart;
            }
            break;
        case State::TagStart:
            if (c == '/') {
                state_ = State::CloseTag;
            } else if (c == '?') {
                // The XML declaration nests nothing; it ends at "?>".
                state_ = State::Special;
                specialEnd_ = "?>";
                specialMatched_ = 0;
            } else if (c == '!') {
                state_ = State::Bang;
            } else {
                state_ = State::OpenTag;
                name_.assign(1, c);
                previous_ = c;
            }
            break;
        case State::Bang:
            // A stream carries no comments or document types; a CDATA section holds text
            // up to "]]>", ">" included.
            if (c != '[') {
                return false;
            }
            state_ = State::Special;
            specialEnd_ = "]]>";
            specialMatched_ = 0;
            break;
        case State::Special:
            specialMatched_ = c == specialEnd_[specialMatched_] ? specialMatched_ + 1
                              : c == specialEnd_[0]             ? 1
                                                                : 0;
            if (specialMatched_ == specialEnd_.size()) {
                state_ = State::Text;
            }
            break;
        case State::OpenTag:
            ReadName(c);
            if (c == '"' || c == '\'') {
                quote_ = c;
                state_ = State::Quoted;
            } else if (c == '>') {
                EndOpenTag(previous_ == '/');
            }
            previous_ = c;
            break;
        case State::Quoted:
            if (c == quote_) {
                state_ = State::OpenTag;
                previous_ = c;
            }
            break;
        case State::CloseTag:
            if (c == '>') {
                state_ = State::Text;
                depth_ = depth_ > 0 ? depth_ - 1 : 0;
                if (depth_ <= 1) {
                    stanzaBytes_ = 0;
                }
            }
            break;
    }
    return depth_ <= maxDepth_;
}
