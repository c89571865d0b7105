// A server's XMPP stream as the session reads it: cut into the pieces a socket delivers,
// each checked by the stream bounds before the library's parser sees it. Whatever the
// bytes, neither may crash, and nothing the bounds admit may nest deeper than they allow.
#include <gloox/parser.h>
#include <gloox/tag.h>
#include <gloox/taghandler.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "im/StreamBounds.h"

namespace {

class Stanzas : public gloox::TagHandler {
public:
    void handleTag(gloox::Tag* tag) override { names_ += tag->name().size(); }

private:
    size_t names_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first byte chooses the piece size, as reads of different sizes would.
    const size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    Stanzas stanzas;
    gloox::Parser parser(&stanzas);
    StreamBounds bounds;
    for (size_t at = 1; at < input.size(); at += piece) {
        std::string chunk(input.substr(at, piece));
        if (!bounds.Admit(chunk)) {
            return 0;  // the session ends the connection here
        }
        if (bounds.Depth() > StreamBounds::kDefaultMaxDepth) {
            __builtin_trap();
        }
        if (parser.feed(chunk) >= 0) {
            return 0;  // a parse error ends the connection too
        }
    }
    return 0;
}
