#pragma once
// The machine check: report this computer's disk serial and adapter address for a member
// to the site's account-safety service, once per member and machine.
#include <string>
#include <string_view>

inline constexpr const char* kMachineCheckKey = "SOFTWARE\\lumora";
inline constexpr const char* kMachineCheckValue = "nFlagS";

enum class MachineCheckResult {
    AlreadyReported,  // "nFlagS" already names this member
    NotDelivered,     // no connection, a failed request or a status other than 200
    Refused,          // the service answered anything but "1"
    Accepted,         // "1": the member is remembered (when the registry can be written)
};

// The serial as reported: from the first letter of the field on; a field without any letter
// is used whole.
std::string SerialFromField(std::string_view field);

// Path and query of the report. The key is the MD5 hex of salt, member id, address and
// serial as they stand; in the query each value is percent-escaped where it holds bytes that
// a request line cannot carry, so the service decodes exactly the values that were keyed.
std::string MachineCheckPath(std::string_view uid, std::string_view adapterAddress,
                             std::string_view diskSerial, std::string_view salt);

// One whole check on the calling thread.
MachineCheckResult RunMachineCheck(const std::string& uid, const std::string& salt);
// The same on a thread of its own; the module stays loaded until the thread ends.
void StartMachineCheck(std::string uid, std::string salt);
