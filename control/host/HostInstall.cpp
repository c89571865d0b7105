/*
 * Writes the host's native-messaging manifests for Chromium, Google Chrome and Firefox. Each is
 * built from a manifest in the program folder, with "path" set to the host program in that folder,
 * and written only when the target's text differs. Uninstalling deletes the same three targets.
 * Each step prints one line about its result, and both keep going past a failure and return true
 * only when every target succeeded.
 */
#include "control/host/HostInstall.h"

#include <json/json.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "common/JsonText.h"
#include "platform/FileBytes.h"
#include "platform/RuntimeDir.h"

namespace {
struct HostManifestTarget {
    std::string source;  // the manifest's file name in the program folder
    std::string target;  // the file the browser reads
};

constexpr const char* kHostProgramFile = "parlo-host";
constexpr const char* kManifestFile = "com.veloria.parlo.json";
constexpr const char* kChromiumManifest = "parlo-host.json";
constexpr const char* kFirefoxManifest = "parlo-host-firefox.json";

// The manifest of the program folder with the host's path; empty when it is missing or is
// not a JSON object.
std::string ManifestFor(const std::string& sourcePath, const std::string& hostPath) {
    std::string text;
    if (ReadFileBytes(sourcePath, text) != ReadStatus::Ok)
        return "";
    Json::CharReaderBuilder reader;
    // Strict mode refuses comments and other lenient JSON, so such a file counts as missing.
    Json::CharReaderBuilder::strictMode(&reader.settings_);
    Json::Value manifest;
    if (!ParseJsonText(reader, text, manifest) || !manifest.isObject()) {
        return "";
    }
    // Replaces any path in the file; programFolder must end in "/" for this path to be right.
    manifest["path"] = hostPath;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, manifest) + "\n";
}

bool InstallOne(const HostManifestTarget& manifest, const std::string& programFolder,
                std::ostream& out) {
    const std::string source = programFolder + manifest.source;
    const std::string text = ManifestFor(source, programFolder + kHostProgramFile);
    if (text.empty()) {
        out << "缺少清单文件: " << source << "\n";
        return false;
    }
    std::string current;
    // A target with exactly this text is left untouched.
    if (ReadFileBytes(manifest.target, current) == ReadStatus::Ok && current == text) {
        out << "已是最新: " << manifest.target << "\n";
        return true;
    }
    std::error_code ignored;  // a folder that cannot be made fails the write below
    std::filesystem::create_directories(std::filesystem::path(manifest.target).parent_path(),
                                        ignored);
    // Mode 0644 lets the browser read the file.
    if (!WriteFileAtomic(manifest.target, text, 0644)) {
        out << "无法写入: " << manifest.target << "\n";
        return false;
    }
    out << "已写入: " << manifest.target << "\n";
    return true;
}

bool UninstallOne(const std::string& target, std::ostream& out) {
    if (unlink(target.c_str()) == 0) {
        out << "已删除: " << target << "\n";
        return true;
    }
    // A file that is already gone counts as uninstalled.
    if (errno == ENOENT) {
        out << "不存在,无需删除: " << target << "\n";
        return true;
    }
    out << "无法删除: " << target << "\n";
    return false;
}

std::vector<HostManifestTarget> HostManifestTargets() {
    const std::string config = XdgConfigHome();
    const std::string nativeHosts = std::string("/NativeMessagingHosts/") + kManifestFile;
    // Chromium and Google Chrome get the same manifest text at their own paths.
    return {
        {kChromiumManifest, config + "chromium" + nativeHosts},
        {kChromiumManifest, config + "google-chrome" + nativeHosts},
        {kFirefoxManifest, HomeDir() + "/.mozilla/native-messaging-hosts/" + kManifestFile},
    };
}
}  // namespace

bool InstallHostManifests(const std::string& programFolder, std::ostream& out) {
    bool all = true;
    for (const HostManifestTarget& manifest : HostManifestTargets())
        all = InstallOne(manifest, programFolder, out) && all;
    return all;
}

bool UninstallHostManifests(std::ostream& out) {
    bool all = true;
    for (const HostManifestTarget& manifest : HostManifestTargets())
        all = UninstallOne(manifest.target, out) && all;
    return all;
}
