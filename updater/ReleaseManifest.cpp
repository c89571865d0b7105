/*
 * Builds the unsigned text of a version file from a release folder. It lists every regular file
 * below the folder as a sorted relative path and checks the names and options. It then splits the
 * files into client files and the named filter files and writes the [im], [run], [newserver],
 * [files] and [filter] sections. Each file entry carries its SHA-256 hex and a mode of 755 or 644.
 * Any failure stops the build with a one-line reason in error.
 */
#include "updater/ReleaseManifest.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "updater/FileHash.h"

namespace fs = std::filesystem;

namespace {

// Matches the at most 100 entries, file0 to file99, that the updater reads from one section.
constexpr size_t kMaxListedFiles = 100;

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool ListReleaseFiles(const std::string& folder, std::vector<std::string>& names,
                      std::string& error) {
    std::error_code ec;
    // The error_code overloads keep an unreadable folder from throwing; iteration stops at the
    // first error. Paths are stored relative with '/' separators, so folder/bin/a.so becomes
    // bin/a.so.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file())
            names.push_back(fs::relative(it->path(), folder).generic_string());
    }
    if (ec)
        error = "cannot read " + folder + ": " + ec.message();
    // Sorting makes the same folder always give the same list indexes.
    std::sort(names.begin(), names.end());
    return !ec;
}

// One list section; false when a file cannot be hashed.
bool AppendList(const std::string& folder, const char* section,
                const std::vector<std::string>& names, std::string& text, std::string& error) {
    if (names.empty())
        return true;
    text += std::string("[") + section + "]\n";
    // Indexes restart at 0 in each section: client files a and b give file0=a and file1=b under
    // [files], and filter file c gives file0=c under [filter].
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = folder + "/" + names[i];
        const std::string hash = Sha256FileHex(path);
        struct stat info;
        if (hash.empty() || stat(path.c_str(), &info) != 0) {
            error = "cannot read " + path;
            return false;
        }
        const std::string n = std::to_string(i);
        // Only the owner's execute bit decides the mode: a file with mode 0750 is listed as 755,
        // one with 0600 as 644.
        text += "file" + n + "=" + names[i] + "\nhash" + n + "=" + hash + "\nmode" + n + "=" +
                ((info.st_mode & 0100) ? "755" : "644") + "\n";
    }
    return true;
}

bool CheckOptions(const std::vector<std::string>& all, const ReleaseOptions& options,
                  std::string& error) {
    // Every check runs even after one has failed, so error ends up holding the reason of the last
    // failing check.
    for (const std::string& name : all) {
        if (name.find("..") != std::string::npos)
            error = "unusable file name: " + name;
    }
    for (const std::string& name : options.filterFiles) {
        if (!Contains(all, name))
            error = "filter file not in the release: " + name;
    }
    if (!options.module.empty() && !Contains(all, options.module)) {
        error = "module not in the release: " + options.module;
    }
    if (options.version.empty())
        error = "no version given";
    return error.empty();
}

}  // namespace

bool BuildVersionText(const std::string& releaseFolder, const ReleaseOptions& options,
                      std::string& text, std::string& error) {
    std::vector<std::string> all;
    if (!ListReleaseFiles(releaseFolder, all, error) || !CheckOptions(all, options, error)) {
        return false;
    }
    std::vector<std::string> clientFiles;
    // A name given as a filter file is left out of [files], so it is listed under [filter] only.
    for (const std::string& name : all) {
        if (!Contains(options.filterFiles, name))
            clientFiles.push_back(name);
    }
    // Both lists are measured before any file is hashed, so an oversized release fails without
    // reading its files.
    if (clientFiles.size() > kMaxListedFiles || options.filterFiles.size() > kMaxListedFiles) {
        error = "more than 100 files in one list";
        return false;
    }
    text = "[im]\nversion=" + options.version + "\n";
    if (!options.filter.empty())
        text += "filter=" + options.filter + "\n";
    if (!options.module.empty())
        text += "[run]\nmodule=" + options.module + "\n";
    // Only the first server opens [newserver]; server0, server1 and so on follow under it.
    for (size_t i = 0; i < options.servers.size(); ++i) {
        text += (i == 0 ? "[newserver]\n" : "") + std::string("server") + std::to_string(i) + "=" +
                options.servers[i] + "\n";
    }
    // Client files are hashed first; a failure there skips the filter list and leaves text partly
    // built.
    return AppendList(releaseFolder, "files", clientFiles, text, error) &&
           AppendList(releaseFolder, "filter", options.filterFiles, text, error);
}
