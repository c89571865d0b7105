/*
 * Turns one counters poll answer into a CountersDocument and copies it into SiteCounters. Parse
 * loads the UTF-8 XML with pugixml and looks up each value by an XPath under //data, keeping it
 * only when the node exists. ApplyTo then overwrites just those counters, so nodes the answer
 * lacks leave earlier values in place. The block_users text is kept apart for the caller and never
 * goes through ApplyTo.
 */
#include "web/CountersDocument.h"

#include <pugixml.hpp>

#include "common/LeadingInt.h"
#include "common/TextConv.h"

namespace {

// The text of a node and all its descendants, as the DOM's text property gives it.
void AppendText(const pugi::xml_node& node, std::string& out) {
    // Only text and CDATA children count, and elements are entered depth first, so
    // "<a>1<b>2</b>3</a>" gives "123"; comments and processing instructions add nothing.
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            AppendText(child, out);
        }
    }
}

std::optional<std::string> NodeText(const pugi::xml_document& doc, const char* path) {
    const pugi::xpath_node found = doc.select_node(path);
    // A missing node gives nullopt, not empty text; that difference is what lets ApplyTo leave the
    // counter alone.
    if (!found) {
        return std::nullopt;
    }
    std::string text;
    AppendText(found.node(), text);
    return text;
}

std::optional<int> NodeInt(const pugi::xml_document& doc, const char* path) {
    const auto text = NodeText(doc, path);
    // A present node always yields a number, even when its text holds no digits; only absence
    // gives nullopt.
    return text ? std::optional<int>(LeadingInt(*text)) : std::nullopt;
}

template <class T>
void Assign(const std::optional<T>& value, T& target) {
    if (value) {
        target = *value;
    }
}

}  // namespace

std::optional<CountersDocument> CountersDocument::Parse(std::string_view utf8) {
    try {
        pugi::xml_document doc;
        // A parse failure is reported through the result. The surrounding try also turns any
        // exception from lookup or conversion into nullopt.
        if (!doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8)) {
            return std::nullopt;
        }
        CountersDocument result;
        result.unreadMail_ = NodeInt(doc, "//data/wm_new_email");
        result.winks_ = NodeInt(doc, "//data/wm_new_wink");
        result.cart_ = NodeInt(doc, "//data/wm_new_cart");
        result.visitors_ = NodeInt(doc, "//data/who_viewed");
        // The mood text is stored after Utf8ToAnsi. Only the integer values go through LeadingInt.
        if (auto mood = NodeText(doc, "//data/my_mini_blog")) {
            result.moodText_ = Utf8ToAnsi(*mood);
        }
        result.rosterUpdate_ = NodeInt(doc, "//data/update_roster");
        result.level_ = NodeInt(doc, "//data/my_level");
        // block_users is kept as raw text; BlockUsers hands it to the caller, who rebuilds the
        // block list from it.
        result.blockUsers_ = NodeText(doc, "//data/block_users");
        result.tasks_ = NodeInt(doc, "//data/task_count");
        return result;
    } catch (...) {
        return std::nullopt;
    }
}

void CountersDocument::ApplyTo(SiteCounters& counters) const {
    Assign(unreadMail_, counters.unreadMail);
    Assign(winks_, counters.winks);
    Assign(cart_, counters.cart);
    Assign(visitors_, counters.visitors);
    Assign(moodText_, counters.moodText);
    Assign(rosterUpdate_, counters.rosterUpdate);
    Assign(level_, counters.level);
    Assign(tasks_, counters.tasks);
}
