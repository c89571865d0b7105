#pragma once
// Keeps secrets and the member's personal data out of the protocol log: the SASL exchange,
// legacy authentication, proxy credentials and any literal secret are replaced by a fixed
// mark; vCards and the texts of messages and notices by their size. What a fault is
// diagnosed by stays: the stanzas with their kinds, attributes, ids and error codes.
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kRedactedMark = "[redacted]";

// The line with the contents of the elements auth, response, challenge, success, password
// and digest, the value of a "Proxy-Authorization:" header, and every occurrence of a
// non-empty secret replaced by kRedactedMark, and the contents of the elements vCard,
// body, subject and html by "[omitted: N bytes]". An element left open runs to the end
// of the line.
std::string RedactProtocolLine(std::string_view line, const std::vector<std::string>& secrets);
