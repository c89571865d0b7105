#pragma once
// The conversions that prepare chat text for the conversation view, on 8-bit text of the
// program's code page (GBK byte rules: a byte of 0x81 or above with another byte after it
// starts a two-byte character whose second byte is never taken for ASCII).
#include <cstddef>
#include <string>
#include <string_view>

// Outgoing text: replaces "<", ">" and "&" by entities, but only when the text holds both
// a "<" and a ">"; a lone one is left as it is. true when the text was changed.
bool EscapeHtml(std::string& text);
// Text shown as is inside html (names in headers): "&", "<", ">" and '"' always become
// entities. None of them is ever the second byte of a two-byte character.
std::string HtmlEscapedText(std::string_view text);

// Full-width letters and digits become lower-case ASCII, "。" and "、" become ".", spaces,
// line breaks and ideographic spaces vanish, ASCII letters are lower-cased and any other
// single byte loses its top bit.
std::string NormalizeForLinkCheck(std::string_view text);

// Whether a normalised text names a web domain other than the site's own.
bool NamesForeignDomain(std::string_view normalised);

// Every single-byte ASCII letter becomes "*"; two-byte characters stay.
std::string MaskLetters(std::string_view text);

// When the text names a foreign domain, the whole text becomes its normalised form with
// every Latin letter masked.
void MaskForeignLinks(std::string& text);

// Turns the first address of the site's domain into a link that opens a new window; the
// address is lower-cased and gets "http://" in front when it has none.
void LinkifySiteUrls(std::string& text);

// The most bytes of one received message the views lay out: the text layout takes time in
// proportion to the text's length on the GUI thread, and a member can send a message far
// longer than anyone reads in a chat window. The history keeps the whole text.
inline constexpr size_t kMaxShownBytes = 8192;
// The note that ends a text cut for the view: "（消息过长，已截断）".
const std::string& CutNote();
// A text longer than kMaxShownBytes is cut on a whole character and ends with CutNote,
// kMaxShownBytes at most all told; true when it was cut. A text within the bound (one
// cut before included) stays as it is.
bool BoundForView(std::string& text);

// A notice of the site is HTML of its own, shown as it is: bound as BoundForView does, but
// never cut inside a tag, which would take in the note (or the rest of the view) as part
// of the tag.
bool BoundNoticeForView(std::string& html);

class ContentFilter;
// A member's received text as every view shows it: bounded first (the conversions work in
// proportion to its length), the filter's words masked, foreign links masked, the site's
// first address linked.
void PrepareReceivedText(std::string& text, const ContentFilter& filter);
