#include "chat/ContentFilter.h"

#include <algorithm>
#include <fstream>

#include "common/Base64.h"
#include "common/TextConv.h"

namespace {

const std::string kMask = "***";

// Words of one to three "*" would match the mask itself and never leave the text.
bool IsSkipped(const std::string& word) {
    return word.empty() || (word.size() <= 3 &&
                            std::all_of(word.begin(), word.end(), [](char c) { return c == '*'; }));
}

// Masks every occurrence of the word, also those that only appear once an earlier mask is
// in place. A new occurrence can only begin within word.size() - 1 bytes before the last
// mask (everything further left was searched already), so the search resumes there; the
// result is the same as searching again from the start, without the quadratic cost.
bool MaskWord(std::string& text, const std::string& word) {
    bool masked = false;
    size_t pos = text.find(word);
    while (pos != std::string::npos) {
        text.replace(pos, word.size(), kMask);
        masked = true;
        const size_t resume = pos >= word.size() - 1 ? pos - (word.size() - 1) : 0;
        pos = text.find(word, resume);
    }
    return masked;
}

}  // namespace

const std::string& FilterNote() {
    static const std::string note = Utf8ToAnsi("\n(部分敏感内容被过滤!)");
    return note;
}

bool ContentFilter::LoadFilterList(const std::string& path) {
    words_.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            words_.push_back(Base64Decode(line));
        }
    }
    return true;
}

bool ContentFilter::FilterText(std::string& text) const {
    std::string compact = text;
    compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
    bool masked = false;
    for (const std::string& word : words_) {
        if (!IsSkipped(word)) {
            masked = MaskWord(compact, word) || masked;
        }
    }
    if (!masked) {
        return false;
    }
    text = std::move(compact) + FilterNote();
    return true;
}
