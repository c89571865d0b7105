#pragma once
// Bounds on what a server may send before the XML parser sees it. The parser recurses
// once per open element and keeps a whole stanza in memory, so a hostile or broken server
// could exhaust the login thread's stack or the process's memory with deep nesting or a
// huge text node. The stream is scanned as it arrives, across chunk boundaries: the
// element depth (the stream root is depth 1, a stanza's element depth 2) and the bytes of
// the stanza being received, counted from the end of the previous one. Comments and
// document types, which a stream may not carry, break the bounds too.
#include <cstddef>
#include <string>
#include <string_view>

class StreamBounds {
public:
    // The site's mail travels over REST, so stanzas are small; the stream root and
    // a stanza's own elements rarely nest beyond ten.
    static constexpr int kDefaultMaxDepth = 64;
    static constexpr size_t kDefaultMaxStanzaBytes = 1 << 20;

    explicit StreamBounds(int maxDepth = kDefaultMaxDepth,
                          size_t maxStanzaBytes = kDefaultMaxStanzaBytes);

    // false once the data so far breaks a bound; it stays false.
    bool Admit(std::string_view data);
    // Forget the stream: a new one starts (after STARTTLS or a reconnection).
    void Reset();

    int Depth() const { return depth_; }

private:
    enum class State { Text, TagStart, OpenTag, CloseTag, Bang, Special, Quoted };

    static constexpr std::string_view kStreamRoot = "stream:stream";

    bool Step(char c);
    void ReadName(char c);
    void EndOpenTag(bool selfClosing);

    const int maxDepth_;
    const size_t maxStanzaBytes_;
    State state_ = State::Text;
    // In a tag: the quote that opened the attribute value being read.
    char quote_ = 0;
    // The character before the current one inside a tag ("/" before ">" closes it at once).
    char previous_ = 0;
    // In the XML declaration or a CDATA section: its end marker and how much of it was seen.
    std::string_view specialEnd_;
    size_t specialMatched_ = 0;
    // The start of the element name being read; empty once it ended.
    std::string name_;
    int depth_ = 0;
    size_t stanzaBytes_ = 0;
    bool broken_ = false;
};
