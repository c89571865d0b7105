/*
 * Signs and verifies version files with libsodium's detached Ed25519 signatures. Signing appends
 * the signature section after the body. Verifying finds the last line-starting '[signature]' and
 * accepts only an 'ed25519=' line with 128 hex digits and at most one line end after it. It then
 * checks the signature over every byte before that section. Reading a file adds a size cap first.
 */
#include "updater/SignedVersionFile.h"

#include <sodium.h>

#include <fstream>
#include <iterator>

namespace {

constexpr std::string_view kSectionLine = "[signature]";
constexpr std::string_view kSignatureKey = "ed25519=";

// Position of the last "[signature]" that starts a line, or npos.
size_t SignatureSectionStart(std::string_view text) {
    // Searching backwards takes the last match; a match neither at position 0 nor right after '\n'
    // is skipped, and the pos == 0 step ends the loop instead of computing pos - 1.
    for (size_t pos = text.rfind(kSectionLine); pos != std::string_view::npos;
         pos = pos == 0 ? std::string_view::npos : text.rfind(kSectionLine, pos - 1)) {
        if (pos == 0 || text[pos - 1] == '\n')
            return pos;
    }
    return std::string_view::npos;
}

bool ConsumeLineEnd(std::string_view& rest) {
    // Both '\n' and '\r\n' are accepted after the section and signature lines.
    if (rest.starts_with("\r\n")) {
        rest.remove_prefix(2);
        return true;
    }
    if (rest.starts_with("\n")) {
        rest.remove_prefix(1);
        return true;
    }
    return false;
}

// The hex signature of a tail "[signature]\nsig=...\n"; empty when the tail is anything else.
std::string_view SignatureHex(std::string_view tail) {
    tail.remove_prefix(kSectionLine.size());
    if (!ConsumeLineEnd(tail) || !tail.starts_with(kSignatureKey))
        return {};
    tail.remove_prefix(kSignatureKey.size());
    // Takes up to 128 characters; a shorter value gives a short view, which FromHex refuses for
    // its length.
    const std::string_view hex = tail.substr(0, crypto_sign_BYTES * 2);
    tail.remove_prefix(hex.size());
    ConsumeLineEnd(tail);
    // Anything left over, such as a second line end or an appended section, makes the whole tail
    // unusable.
    return tail.empty() ? hex : std::string_view();
}

}  // namespace

std::string SignVersionText(std::string_view body, const UpdateSecretKey& key) {
    std::string text(body);
    // The added line end makes '[signature]' start a line, which SignatureSectionStart requires;
    // an empty body stays empty and the section starts at position 0.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    unsigned char signature[crypto_sign_BYTES];
    // The signed bytes are the body plus any added line end, exactly the bytes before start that
    // VerifyVersionText checks.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size(), key.data());
    text += std::string(kSectionLine) + "\n" + std::string(kSignatureKey) +
            ToHex(signature, sizeof signature) + "\n";
    return text;
}

bool VerifyVersionText(std::string_view text, const UpdatePublicKey& key) {
    if (sodium_init() < 0)
        return false;
    const size_t start = SignatureSectionStart(text);
    if (start == std::string_view::npos)
        return false;
    // An empty view from SignatureHex has the wrong length, so FromHex gives nullopt and the text
    // is refused.
    const auto signature = FromHex<crypto_sign_BYTES>(SignatureHex(text.substr(start)));
    if (!signature)
        return false;
    return crypto_sign_verify_detached(signature->data(),
                                       reinterpret_cast<const unsigned char*>(text.data()), start,
                                       key.data()) == 0;
}

bool VerifyVersionFile(const std::string& path, const UpdatePublicKey& key) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string text;
    // One byte more than the cap is read: a file of exactly 1048576 bytes passes, while any larger
    // one reads as 1048577 and is refused.
    text.resize(kMaxVersionFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount counts what was read even when the read reached end of file and failed.
    const size_t size = static_cast<size_t>(in.gcount());
    if (size > kMaxVersionFileBytes)
        return false;
    text.resize(size);
    return VerifyVersionText(text, key);
}
