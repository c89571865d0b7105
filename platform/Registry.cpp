/*
 * Emulates a registry of keys and string values kept in one text file, whose path comes from an
 * environment variable or the config folder. Each call reads and parses the whole file. Changes go
 * through ChangeStore, which holds a process mutex and an flock on a companion lock file, loads
 * the keys, applies the change and writes the whole store atomically. Key paths start with the
 * root name and compare without regard to ASCII letter case. When a change alters the "Parlo"
 * value of the Run key under the local-machine root, a desktop autostart entry is written or
 * removed to match.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "common/AsciiCase.h"
#include "platform/FileBytes.h"
#include "platform/RuntimeDir.h"

namespace {

// The store file holds one "[root\key\path]" line per key followed by its values as
// "name"="value" lines with C-style escapes, so values can hold any byte.
struct Key {
    // The full path including the root name, as written on the header line. Values keep their file
    // order.
    std::string path;
    std::vector<std::pair<std::string, std::string>> values;
};
using Keys = std::vector<Key>;

// Case-insensitive prefix test used to find a key's descendants. Callers pass a prefix ending in a
// backslash, so Run does not match RunOnce.
bool StartsWithName(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// ClassesRoot, and any value outside the listed cases, both fall through to the last name.
const char* RootName(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case RegistryRoot::CurrentUser:
            return "HKEY_CURRENT_USER";
        case RegistryRoot::ClassesRoot:
            break;
    }
    return "HKEY_CLASSES_ROOT";
}

// Root plus the key's non-empty components, joined by "\".
std::string FullPath(RegistryRoot root, std::string_view key) {
    // Empty components are skipped, so doubled, leading or trailing backslashes give the same
    // path. For example, CurrentUser with key "\Software\App\" gives
    // "HKEY_CURRENT_USER\Software\App", and an empty key gives the bare root name.
    std::string path = RootName(root);
    size_t at = 0;
    // The "<=" test lets a key that does not end in a backslash still add its last component.
    while (at <= key.size()) {
        const size_t end = std::min(key.find('\\', at), key.size());
        if (end > at) {
            path += '\\';
            path.append(key.substr(at, end - at));
        }
        at = end + 1;
    }
    return path;
}

std::string Quote(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Quotes and backslashes get a backslash, and control bytes and DEL become \x with two
        // lowercase hex digits. All other bytes, including those above 0x7F, pass unchanged, so a
        // value holding a line break still fits on one line.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + '"';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = AsciiLower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads one quoted text at line[at], leaving at after the closing quote.
bool Unquote(std::string_view line, size_t& at, std::string& out) {
    if (at >= line.size() || line[at] != '"') {
        return false;
    }
    out.clear();
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= line.size()) {
            return false;
        }
        if (line[at] != 'x') {
            out += line[at];
            continue;
        }
        // Exactly two hex digits must follow \x, and both must lie inside the line.
        if (at + 2 >= line.size() || HexValue(line[at + 1]) < 0 || HexValue(line[at + 2]) < 0) {
            return false;
        }
        out += static_cast<char>(HexValue(line[at + 1]) << 4 | HexValue(line[at + 2]));
        at += 2;
    }
    // A text with no closing quote is rejected.
    return false;
}

Keys ParseStore(std::string_view text) {
    Keys keys;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t newline = std::min(text.find('\n', begin), text.size());
        const std::string_view line = text.substr(begin, newline - begin);
        begin = newline + 1;
        // A header's path runs to the last ']' on the line. Lines that are neither headers nor
        // well-formed value lines are dropped, and so are value lines before the first header.
        if (!line.empty() && line.front() == '[' && line.find(']') != std::string_view::npos) {
            keys.push_back({std::string(line.substr(1, line.rfind(']') - 1)), {}});
            continue;
        }
        size_t at = 0;
        std::string name;
        std::string value;
        if (!keys.empty() && Unquote(line, at, name) && at < line.size() && line[at] == '=' &&
            Unquote(line, ++at, value)) {
            keys.back().values.emplace_back(std::move(name), std::move(value));
        }
    }
    return keys;
}

std::string FormatStore(const Keys& keys) {
    std::string text;
    for (const Key& key : keys) {
        // Key paths are written raw, while names and values go through Quote. That is why paths
        // holding line breaks are refused before storing.
        text += '[' + key.path + "]\n";
        for (const auto& [name, value] : key.values) {
            text += Quote(name) + '=' + Quote(value) + '\n';
        }
    }
    return text;
}

// A key line ends at its line break, so a path holding one could add keys and values.
bool StorablePath(std::string_view path) {
    return path.find_first_of("\r\n") == std::string_view::npos;
}

Key* FindKey(Keys& keys, std::string_view path) {
    for (Key& key : keys) {
        if (EqualsIgnoringAsciiCase(key.path, path)) {
            return &key;
        }
    }
    return nullptr;
}

// The key and every missing parent below the root.
Key& CreatePath(Keys& keys, const std::string& path) {
    // The first component is the root, which needs no entry of its own, and each later backslash
    // marks a parent to add. For example, HKEY_CURRENT_USER\A\B adds HKEY_CURRENT_USER\A when it
    // is missing, then the key itself. A bare root has no backslash and skips the loop.
    const size_t afterRoot = path.find('\\');
    for (size_t slash = path.find('\\', afterRoot + 1);
         afterRoot != std::string::npos && slash != std::string::npos;
         slash = path.find('\\', slash + 1)) {
        if (FindKey(keys, path.substr(0, slash)) == nullptr) {
            keys.push_back({path.substr(0, slash), {}});
        }
    }
    // The key is looked up only after all parents are pushed, so the returned reference is taken
    // after the vector has finished growing.
    if (Key* key = FindKey(keys, path)) {
        return *key;
    }
    keys.push_back({path, {}});
    return keys.back();
}

bool LoadKeys(Keys& keys) {
    std::string text;
    const ReadStatus status = ReadFileBytes(Registry::StorePath(), text);
    // A missing file gives an empty store and still counts as loaded. Only a failed read returns
    // false.
    keys = ParseStore(text);
    return status != ReadStatus::Failed;
}

// --- The autostart mirror of the Run key's "Parlo" value.

std::optional<std::string> ParloValue(const Keys& keys) {
    // The first "Parlo" value, in any letter case, found in a key whose path matches the
    // local-machine Run key wins.
    const std::string run = FullPath(RegistryRoot::LocalMachine, kRunKey);
    for (const Key& key : keys) {
        if (!EqualsIgnoringAsciiCase(key.path, run)) {
            continue;
        }
        for (const auto& [name, value] : key.values) {
            if (EqualsIgnoringAsciiCase(name, "Parlo")) {
                return value;
            }
        }
    }
    return std::nullopt;
}

std::string AutostartFile() {
    return XdgConfigHome() + "autostart/lumora.desktop";
}

// The value as the Exec key of a desktop entry: quoted as one argument when it holds
// anything but plain path characters, then escaped as a desktop entry string.
std::string DesktopExec(std::string_view command) {
    // The value is plain when every byte is a letter, a digit, one of /._-+,:@ or above 0x7F, and
    // a plain value is used bare. For example, /opt/app/run stays as it is, while "/opt/my
    // app/run" gets quotes.
    const bool plain = !command.empty() && std::all_of(command.begin(), command.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || std::isalnum(byte) ||
               std::string_view("/._-+,:@").find(c) != std::string_view::npos;
    });
    std::string argument;
    for (char c : command) {
        if (!plain && std::string_view("\"`$\\").find(c) != std::string_view::npos) {
            argument += '\\';
        }
        argument += c == '\n' || c == '\r' ? ' ' : c;
    }
    if (!plain) {
        argument = '"' + argument + '"';
    }
    std::string exec;
    for (char c : argument) {
        if (c == '\\' || c == '%') {
            exec += c;
        }
        exec += c;
    }
    return exec;
}

void MirrorAutostart(const std::optional<std::string>& command) {
    const std::string file = AutostartFile();
    // No value means autostart is off, so the entry file is removed.
    if (!command) {
        unlink(file.c_str());
        return;
    }
    // mkdir makes one level at a time, so both folders are created in turn. A folder that already
    // exists makes mkdir fail and is left as it is.
    mkdir(XdgConfigHome().c_str(), 0700);
    mkdir((XdgConfigHome() + "autostart").c_str(), 0700);
    WriteFileAtomic(file,
                    "[Desktop Entry]\nType=Application\nName=Veloria网桌面\nExec=" +
                        DesktopExec(*command) + "\nX-GNOME-Autostart-enabled=true\n",
                    0644);
}

// Runs a change of the store under the process lock and the store's file lock; the
// change returns false when it has nothing to do (the store is then not written).
bool ChangeStore(const std::function<bool(Keys&)>& change) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::string path = Registry::StorePath();
    // The mutex orders threads of this process, and the exclusive flock on the companion file
    // orders whole load-change-write cycles across processes.
    const int lockFd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0 || flock(lockFd, LOCK_EX) != 0) {
        if (lockFd >= 0) {
            close(lockFd);
        }
        return false;
    }
    Keys keys;
    bool ok = LoadKeys(keys);
    // The value is taken before the change, so the autostart entry is touched only when the value
    // changed and the store was written.
    const std::optional<std::string> parloBefore = ParloValue(keys);
    // A failed load skips both the change and the write, so a store that could not be read is not
    // overwritten.
    ok = ok && change(keys) && WriteFileAtomic(path, FormatStore(keys));
    if (ok && ParloValue(keys) != parloBefore) {
        MirrorAutostart(ParloValue(keys));
    }
    close(lockFd);
    return ok;
}

}  // namespace

std::string Registry::StorePath() {
    const char* file = std::getenv("LUMORA_REGISTRY_FILE");
    // An empty variable counts as unset.
    return file != nullptr && file[0] != '\0' ? file : ConfigDir() + "registry.ini";
}

bool Registry::KeyExists(RegistryRoot root, std::string_view key) {
    const std::string path = FullPath(root, key);
    Keys keys;
    LoadKeys(keys);
    for (const Key& entry : keys) {
        // A stored descendant counts as well, so a parent that has no header line of its own still
        // exists.
        if (EqualsIgnoringAsciiCase(entry.path, path) || StartsWithName(entry.path, path + '\\')) {
            return true;
        }
    }
    // The bare root exists even in an empty store.
    return path == RootName(root);
}

bool Registry::CreateKey(RegistryRoot root, std::string_view key) {
    const std::string path = FullPath(root, key);
    // The path is checked before any lock is taken. The change always returns true, so creating a
    // key that already exists still rewrites the store.
    return StorablePath(path) && ChangeStore([&](Keys& keys) {
               CreatePath(keys, path);
               return true;
           });
}

bool Registry::DeleteKey(RegistryRoot root, std::string_view key) {
    const std::string path = FullPath(root, key);
    // The root itself cannot be deleted. Otherwise the key and all its descendants go; when
    // nothing matched, the change returns false and the call reports false.
    if (path == RootName(root)) {
        return false;
    }
    return ChangeStore([&](Keys& keys) {
        const size_t before = keys.size();
        std::erase_if(keys, [&](const Key& entry) {
            return EqualsIgnoringAsciiCase(entry.path, path) ||
                   StartsWithName(entry.path, path + '\\');
        });
        return keys.size() != before;
    });
}

std::optional<std::string> Registry::ReadString(RegistryRoot root, std::string_view key,
                                                std::string_view name) {
    Keys keys;
    LoadKeys(keys);
    // Reads take no lock, and a store that is missing or unreadable reads as no value.
    if (const Key* entry = FindKey(keys, FullPath(root, key))) {
        for (const auto& [valueName, value] : entry->values) {
            if (EqualsIgnoringAsciiCase(valueName, name)) {
                return value;
            }
        }
    }
    return std::nullopt;
}

bool Registry::WriteString(RegistryRoot root, std::string_view key, std::string_view name,
                           std::string_view value) {
    const std::string path = FullPath(root, key);
    return StorablePath(path) && ChangeStore([&](Keys& keys) {
               Key& entry = CreatePath(keys, path);
               // The first value with the name, in any letter case, is replaced in place and keeps
               // its stored spelling. A new name is appended at the end.
               for (auto& [valueName, oldValue] : entry.values) {
                   if (EqualsIgnoringAsciiCase(valueName, name)) {
                       oldValue = value;
                       return true;
                   }
               }
               entry.values.emplace_back(name, value);
               return true;
           });
}

bool Registry::DeleteValue(RegistryRoot root, std::string_view key, std::string_view name) {
    const std::string path = FullPath(root, key);
    return ChangeStore([&](Keys& keys) {
        Key* entry = FindKey(keys, path);
        // Every value with the name, in any letter case, is removed. When none was there the
        // result is false and the file is not written.
        return entry != nullptr && std::erase_if(entry->values, [&](const auto& value) {
                                       return EqualsIgnoringAsciiCase(value.first, name);
                                   }) > 0;
    });
}

std::vector<std::string> Registry::SubKeys(RegistryRoot root, std::string_view key) {
    // A child name is the first component after the prefix, kept once in the order met, without
    // regard to case. A grandchild stored without its parent therefore still yields the child's
    // name.
    const std::string prefix = FullPath(root, key) + '\\';
    Keys keys;
    LoadKeys(keys);
    std::vector<std::string> names;
    for (const Key& entry : keys) {
        if (!StartsWithName(entry.path, prefix)) {
            continue;
        }
        const std::string_view rest = std::string_view(entry.path).substr(prefix.size());
        const std::string child(rest.substr(0, rest.find('\\')));
        if (!child.empty() && std::none_of(names.begin(), names.end(), [&](const auto& known) {
                return EqualsIgnoringAsciiCase(known, child);
            })) {
            names.push_back(child);
        }
    }
    return names;
}
