/*
 * Reads identifiers of the machine from text files under SysRoot: the serial of the first fixed
 * disk and the address of the first non-loopback network adapter. Reads that fail give empty text
 * instead of errors, so each lookup falls through to its next source and finally to "". Folder
 * listings are sorted by name, so "first" means first in byte order of the entry names.
 */
#include "platform/MachineId.h"

#include <fcntl.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr size_t kSerialChars = 20;
constexpr const char* kRealSysRoot = "/sys";

// An unset or empty variable selects the real /sys.
std::string SysRoot() {
    const char* root = std::getenv("LUMORA_SYS_ROOT");
    return root && *root ? root : kRealSysRoot;
}

// Gives nullopt when the file cannot be opened or a read error occurs; otherwise the whole
// content.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return text;
}

std::string FirstLine(const fs::path& path) {
    std::string text = ReadFile(path).value_or("");
    // The two-character string makes NUL a stop character as well as newline; a missing file gives
    // "".
    text = text.substr(0, text.find_first_of(std::string("\n\0", 2)));
    return text;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An unreadable folder yields the names read so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Loop, RAM and mapper devices have no "device" entry; removable media are not fixed disks.
std::string FirstFixedDisk(const fs::path& blockFolder) {
    // With entries loop0, nvme0n1 and sda, loop0 has no device entry, so nvme0n1 is returned. A
    // missing removable file reads "" and counts as fixed.
    for (const std::string& name : Entries(blockFolder)) {
        const fs::path disk = blockFolder / name;
        if (Exists(disk / "device") && FirstLine(disk / "removable") != "1")
            return name;
    }
    return "";
}

// Unit serial number page: a 4-byte header whose last byte is the length, then the text.
std::string SerialFromVpdPage(const std::string& page) {
    // A page shorter than its header, or whose second byte is not 0x80, gives "".
    if (page.size() < 4 || static_cast<unsigned char>(page[1]) != 0x80)
        return "";
    const size_t length = static_cast<unsigned char>(page[3]);
    // substr clamps to the bytes present, so a length past the end returns what is there.
    return page.substr(4, length);
}

// The drive's identify block; the kernel hands out its text fields in reading order.
std::string SerialFromIdentify(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "";
    unsigned char identify[512] = {};
    const bool ok = ::ioctl(fd, HDIO_GET_IDENTITY, identify) == 0;
    ::close(fd);
    if (!ok)
        return "";
    // Twenty bytes from offset 20, kept untrimmed; SerialField later cuts at the first NUL.
    return std::string(reinterpret_cast<const char*>(identify + 20), kSerialChars);
}

std::string SerialField(std::string text) {
    // Cuts at the first newline or NUL, then at 20 characters: "ABC123\n" gives "ABC123".
    text = text.substr(0, text.find_first_of(std::string("\n\0", 2)));
    return text.substr(0, kSerialChars);
}

struct Adapter {
    bool hardware;
    long index;
    std::string address;
};

std::string HexAddress(const std::string& text) {
    unsigned bytes[6];
    // Longer hardware addresses give their first six bytes.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &bytes[0], &bytes[1], &bytes[2],
                    &bytes[3], &bytes[4], &bytes[5]) != 6) {
        return "";
    }
    char hex[13];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    return hex;
}
}  // namespace

// Returns the first non-empty source, in this order: device/serial, the disk's serial file, the
// vpd_pg80 page, and last the identify ioctl.
std::string DiskSerial() {
    const std::string root = SysRoot();
    const fs::path blockFolder = fs::path(root) / "block";
    const std::string name = FirstFixedDisk(blockFolder);
    if (name.empty())
        return "";
    const fs::path disk = blockFolder / name;
    for (const fs::path& file : {disk / "device" / "serial", disk / "serial"}) {
        std::string serial = SerialField(ReadFile(file).value_or(""));
        if (!serial.empty())
            return serial;
    }
    std::string serial =
        SerialField(SerialFromVpdPage(ReadFile(disk / "device" / "vpd_pg80").value_or("")));
    if (!serial.empty())
        return serial;
    // Device nodes belong to the real device tree only.
    if (root != kRealSysRoot)
        return "";
    return SerialField(SerialFromIdentify("/dev/" + name));
}

std::string FirstAdapterAddress() {
    const fs::path netFolder = fs::path(SysRoot()) / "class" / "net";
    constexpr const char* kLoopbackType = "772";
    std::vector<Adapter> adapters;
    for (const std::string& name : Entries(netFolder)) {
        const fs::path adapter = netFolder / name;
        if (name == "lo" || FirstLine(adapter / "type") == kLoopbackType)
            continue;
        std::string address = HexAddress(FirstLine(adapter / "address"));
        if (address.empty())
            continue;
        // A missing or non-numeric ifindex parses as 0.
        const long index = std::strtol(FirstLine(adapter / "ifindex").c_str(), nullptr, 10);
        adapters.push_back({Exists(adapter / "device"), index, address});
    }
    // Adapters backed by hardware come first, as the system's own adapter list gives them.
    auto first =
        std::min_element(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) {
            // Hardware adapters sort first, then lower ifindex wins: a virtual adapter with index
            // 1 loses to a hardware one with index 3.
            if (a.hardware != b.hardware)
                return a.hardware;
            return a.index < b.index;
        });
    return first == adapters.end() ? "" : first->address;
}
