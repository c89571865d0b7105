/*
 * Builds and splits member addresses on the IM host. Each function works on the text alone and
 * does not check the other parts of the address.
 */
#include "common/Jid.h"

#include <algorithm>

#include "common/Hosts.h"

std::string UserPart(std::string_view address) {
    // Without an "@", find gives npos, and substr(0, npos) keeps the whole text.
    return std::string(address.substr(0, address.find('@')));
}

std::string MakeJid(std::string_view memberId) {
    std::string jid(memberId);
    jid += '@';
    jid += IM_HOST;
    return jid;
}

bool IsMemberId(std::string_view text) {
    constexpr size_t kMaxDigits = 20;
    return !text.empty() && text.size() <= kMaxDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
