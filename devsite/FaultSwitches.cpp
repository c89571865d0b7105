/*
 * Parses fault specs and keeps the switched-on faults per endpoint behind one mutex, handing each
 * request the fault that applies and counting it down. Parse builds a Fault piece by piece from
 * the comma list, and Set replaces any earlier fault for the same endpoint. Take tries the
 * specific endpoint first and falls back to "rest" only for REST calls.
 */
#include "devsite/FaultSwitches.h"

#include <cstdlib>

namespace {

// Allows up to nine digits so atoi stays within int; signs are refused, so values are never
// negative.
bool ParseNumber(std::string_view text, int* value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    *value = std::atoi(std::string(text).c_str());
    return true;
}

bool ApplyPiece(std::string_view piece, Fault* fault) {
    const size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : piece.substr(eq + 1);
    if (name == "delay") {
        return ParseNumber(value, &fault->delayMs);
    }
    if (name == "status") {
        return ParseNumber(value, &fault->status) && fault->status >= 100 && fault->status < 600;
    }
    if (name == "times") {
        return ParseNumber(value, &fault->times);
    }
    static constexpr std::pair<const char*, Fault::Body> kBodies[] = {
        {"empty", Fault::Body::kEmpty},
        {"malformed", Fault::Body::kMalformed},
        {"drop", Fault::Body::kDrop}};
    for (const auto& [word, body] : kBodies) {
        // The body words take no "=value", so "empty=1" is refused. A later body word replaces an
        // earlier one, so "empty,drop" ends as kDrop.
        if (name == word && eq == std::string_view::npos) {
            fault->body = body;
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<Fault> FaultSwitches::Parse(std::string_view spec) {
    Fault fault;
    if (spec.empty()) {
        return std::nullopt;
    }
    while (!spec.empty()) {
        const size_t comma = spec.find(',');
        if (!ApplyPiece(spec.substr(0, comma), &fault)) {
            return std::nullopt;
        }
        // A trailing comma ends the loop cleanly, so "empty," parses, but an empty piece in the
        // middle, as in "empty,,drop", fails in ApplyPiece.
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
    }
    return fault;
}

void FaultSwitches::Set(const std::string& endpoint, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[endpoint] = fault;
}

void FaultSwitches::Clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> FaultSwitches::TakeOne(const std::string& endpoint) {
    const auto found = faults_.find(endpoint);
    if (found == faults_.end()) {
        return std::nullopt;
    }
    const Fault fault = found->second;
    // This runs under the lock Take holds. A times of 0 never counts down. Otherwise the stored
    // copy is decremented and erased on reaching zero, so times=2 serves exactly two requests. The
    // returned copy was taken before the decrement.
    if (fault.times > 0 && --found->second.times == 0) {
        faults_.erase(found);
    }
    return fault;
}

std::optional<Fault> FaultSwitches::Take(const std::string& endpoint, bool isRest) {
    std::lock_guard lock(mutex_);
    if (auto fault = TakeOne(endpoint)) {
        return fault;
    }
    return isRest ? TakeOne("rest") : std::nullopt;
}
