// The stream bounds: what a server may send before the parser sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "im/StreamBounds.h"

namespace {

// The stream root opens depth 1, which later stanzas nest under.
const std::string kRoot =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
    "xmlns:stream='http://etherx.jabber.org/streams' id='a1' version='1.0'>";

// Each level adds one depth. The quoted '>' checks that a '>' inside an attribute value does not
// end the tag.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "<a x='1>2'>";
    }
    return text;
}

std::string Message(size_t bodyBytes) {
    return "<message from='8888@veloria.com'><body>" + std::string(bodyBytes, 'x') +
           "</body></message>";
}

}  // namespace

TEST(StreamBounds, AdmitsWhatAServerSendsAndRefusesWhatBreaksTheBounds) {
    struct Case {
        const char* name;
        std::string stream;
        bool admitted;
        int depth;  // after the stream, when admitted
    };
    const int max = StreamBounds::kDefaultMaxDepth;
    const size_t big = StreamBounds::kDefaultMaxStanzaBytes;
    std::string manySmall = kRoot;
    // 40 stanzas of big/20 bytes each add up to twice the stanza limit. Being admitted shows the
    // limit applies to each stanza, not to the whole stream.
    for (int i = 0; i < 40; ++i) {
        manySmall += Message(big / 20);  // two megabytes in all, each stanza small
    }
    // The root plus Nested(max - 1) reaches exactly max, and Nested(max) goes one over. Repeated
    // roots after proceed keep depth 1. Comments and document types are refused outright.
    const std::vector<Case> cases = {
        {"login stream", kRoot + "<stream:features><bind/></stream:features><iq type='result'/>",
         true, 1},
        {"stanza nested to the limit", kRoot + Nested(max - 1), true, max},
        {"one level deeper", kRoot + Nested(max), false, 0},
        {"nesting without a root", Nested(max + 1), false, 0},
        {"many small stanzas", manySmall, true, 1},
        {"one huge text node", kRoot + Message(big), false, 0},
        {"blanks without end", kRoot + std::string(big + 1, ' '), false, 0},
        {"restart after STARTTLS keeps depth 1", kRoot + "<proceed/>" + kRoot + kRoot + Message(10),
         true, 1},
        {"CDATA holds tags and >", kRoot + "<message><![CDATA[<a><b>]>]]></message>", true, 1},
        {"closing of the root", kRoot + "</stream:stream>", true, 0},
        {"comment", kRoot + "<!-- <a> -->", false, 0},
        {"document type", "<!DOCTYPE x [<!ENTITY a 'b'>]>" + kRoot, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBounds whole;
        EXPECT_EQ(whole.Admit(c.stream), c.admitted);
        // The same stream cut into pieces anywhere gives the same answer.
        StreamBounds pieces;
        bool admitted = true;
        // The pieces are 7 bytes long and only the last answer is kept. Because a refusal stays
        // until Reset, that last answer equals the answer for the whole stream.
        for (size_t at = 0; at < c.stream.size(); at += 7) {
            admitted = pieces.Admit(std::string_view(c.stream).substr(at, 7));
        }
        EXPECT_EQ(admitted, c.admitted);
        if (c.admitted) {
            EXPECT_EQ(whole.Depth(), c.depth);
            EXPECT_EQ(pieces.Depth(), c.depth);
        }
    }
}

TEST(StreamBounds, StaysBrokenUntilReset) {
    // With a maximum depth of 2, the root is 1, <a> is 2 and <b> is 3, so the first call is
    // refused. The closing tags are refused as well until Reset starts over from a fresh root.
    StreamBounds bounds(2, 1000);
    EXPECT_FALSE(bounds.Admit(kRoot + "<a><b>"));
    EXPECT_FALSE(bounds.Admit("</b></a>"));
    bounds.Reset();
    EXPECT_TRUE(bounds.Admit(kRoot + "<a/>"));
}
