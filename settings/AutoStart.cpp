/*
 * Reads and writes the auto-start value under the Run key of the machine-wide registry root. The
 * expected target depends on whether the program folder is writable, so one comparison covers both
 * a folder copy and an installed program.
 */
#include "settings/AutoStart.h"

#include "common/AsciiCase.h"
#include "platform/Registry.h"
#include "platform/RuntimeDir.h"

namespace {

constexpr const char* kAutoStartValue = "Parlo";
// The longest value that fits the 260-byte read buffer with its terminating zero.
constexpr size_t kMaxValueBytes = 259;

}  // namespace

std::string AutoStartTarget(const std::string& programFolder) {
    // For example, a writable folder "/opt/app/" gives "/opt/app/lumora_Renewa".
    return IsWritableByUser(programFolder) ? programFolder + "lumora_Renewa" : kInstalledLauncher;
}

int IsAutoStart(const std::string& programFolder) {
    const auto value = Registry::ReadString(RegistryRoot::LocalMachine, kRunKey, kAutoStartValue);
    if (!value || value->size() > kMaxValueBytes) {
        return 0;
    }
    return EqualsIgnoringAsciiCase(*value, AutoStartTarget(programFolder)) ? 1 : 0;
}

int SetAutoStart(const std::string& programFolder, bool on) {
    if (!on) {
        Registry::DeleteValue(RegistryRoot::LocalMachine, kRunKey, kAutoStartValue);
    } else if (!IsAutoStart(programFolder)) {
        Registry::WriteString(RegistryRoot::LocalMachine, kRunKey, kAutoStartValue,
                              AutoStartTarget(programFolder));
    }
    return 1;
}
