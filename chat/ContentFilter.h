#pragma once
// The word filter that chat texts pass before they are shown, stored or sent. Words come
// from "filter.dat" (one Base64 line per word) and are compared as bytes of the program's
// 8-bit text.
#include <string>
#include <vector>

class ContentFilter {
public:
    ContentFilter() = default;
    explicit ContentFilter(std::vector<std::string> words) : words_(std::move(words)) {}

    // Replaces the list with the words of the file; false when the file cannot be opened
    // (the list is then empty). Lines that are not valid Base64 give whatever the decoder
    // makes of them.
    bool LoadFilterList(const std::string& path);

    // Masks every listed word with "***" in the text with its spaces removed and, when
    // anything was masked, replaces the text by that result plus the filter note and
    // returns true. Otherwise the text stays as it was.
    bool FilterText(std::string& text) const;

    const std::vector<std::string>& Words() const { return words_; }

private:
    std::vector<std::string> words_;
};

// The note appended to a filtered text, in the program's 8-bit text.
const std::string& FilterNote();
