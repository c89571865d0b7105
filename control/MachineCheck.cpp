/*
 * Builds and sends a one-off report of this machine's first adapter address and disk serial for a
 * member, signed with an MD5 key over the salt and those values. A local-machine registry value
 * holds the last member accepted, so a repeat check for that member sends nothing, while an
 * accepted check for another member overwrites it. StartMachineCheck lets only one check run at a
 * time and holds the module's lock until its thread finishes.
 */
#include "control/MachineCheck.h"

#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

#include "common/Md5Hex.h"
#include "platform/MachineId.h"
#include "platform/Registry.h"
#include "platform/com/ComModule.h"
#include "web/http/CControlHttpClient.h"

namespace {
constexpr uint32_t kTimeoutMs = 1000;

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string QueryValue(std::string_view value) {
    // Uses upper-case escapes, unlike CanonicalizeUrl. Only unreserved characters pass, so '&' or
    // '=' in a value cannot split the query: "a b&c" becomes "a%20b%26c".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
            c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

bool AlreadyReported(const std::string& uid) {
    const auto reported =
        Registry::ReadString(RegistryRoot::LocalMachine, kMachineCheckKey, kMachineCheckValue);
    // Only one member is remembered. No value, or a value naming another member, means the report
    // is sent again.
    return reported && *reported == uid;
}

// The service's answer, or nullopt when it was not delivered with status 200.
std::optional<std::string> SendReport(const std::string& path) {
    CControlHttpClient http;
    http.SetTimeout(kTimeoutMs);
    std::optional<std::string> answer;
    // Evaluated in order: no request after a failed connect, and no read after a status other than
    // 200.
    if (http.Connect() && http.SendPost(path.c_str()) && http.GetStatusCode() == 200) {
        char buffer[CControlHttpClient::kReplyCapacity];
        // Only the byte count that ReadToBuffer returns is copied, so the buffer needs no
        // terminator.
        answer = std::string(buffer, http.ReadToBuffer(buffer));
    }
    http.Close();
    return answer;
}
}  // namespace

std::string SerialFromField(std::string_view field) {
    // "  WD-123" yields "WD-123"; "00 12" has no letter and is kept whole, blanks included.
    for (size_t i = 0; i < field.size(); ++i) {
        if (IsAsciiAlpha(field[i]))
            return std::string(field.substr(i));
    }
    return std::string(field);
}

std::string MachineCheckPath(std::string_view uid, std::string_view adapterAddress,
                             std::string_view diskSerial, std::string_view salt) {
    std::string keyed(salt);
    keyed.append(uid).append(adapterAddress).append(diskSerial);
    return "/messenger/client/client_api_dsafety.php?u=" + QueryValue(uid) +
           "&m=" + QueryValue(adapterAddress) + "&d=" + QueryValue(diskSerial) +
           "&key=" + Md5Hex(keyed);
}

MachineCheckResult RunMachineCheck(const std::string& uid, const std::string& salt) {
    if (AlreadyReported(uid))
        return MachineCheckResult::AlreadyReported;
    const std::string path =
        MachineCheckPath(uid, FirstAdapterAddress(), SerialFromField(DiskSerial()), salt);
    const std::optional<std::string> answer = SendReport(path);
    if (!answer)
        return MachineCheckResult::NotDelivered;
    // Only exactly "1" is accepted; "1\n" or an empty body counts as refused.
    if (*answer != "1")
        return MachineCheckResult::Refused;
    // A store that cannot be written leaves the member unreported; the next check retries.
    Registry::WriteString(RegistryRoot::LocalMachine, kMachineCheckKey, kMachineCheckValue, uid);
    return MachineCheckResult::Accepted;
}

void StartMachineCheck(std::string uid, std::string salt) {
    // One check at a time: a page that calls again and again while one runs starts
    // neither threads nor reports; what the running check learns serves them all.
    static std::atomic<bool> running{false};
    // exchange sets the flag and returns its old value, so of two racing callers only one goes on.
    if (running.exchange(true)) {
        return;
    }
    // Locked before the thread exists, so the module stays loaded from the start; the thread
    // clears the flag and then unlocks as its last steps.
    ComModule::Lock();
    try {
        std::thread([uid = std::move(uid), salt = std::move(salt)] {
            RunMachineCheck(uid, salt);
            running = false;
            ComModule::Unlock();
        }).detach();
    } catch (const std::system_error&) {
        running = false;
        ComModule::Unlock();
    }
}
