/*
 * Sets up a private apt root below its own temporary folder and runs apt programs against it. The
 * constructor writes the folders, an empty dpkg status, the source with its Signed-By rewritten
 * and an apt.conf naming every folder of the root. Run points APT_CONFIG at that apt.conf for each
 * command, and Policy reads its answer back. MarkInstalled adds to the status file that the
 * constructor created.
 */
#include "packaging/tests/AptRoot.h"

#include <sstream>

#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

// The source with its Signed-By line naming the keyring instead.
std::string WithKeyring(const std::string& source, const fs::path& keyring) {
    std::istringstream lines(source);
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        // Each line starting "Signed-By:" is swapped whole for the keyring's path, and every line
        // is given a newline, so the text always ends in one.
        text += (line.rfind("Signed-By:", 0) == 0 ? "Signed-By: " + keyring.string() : line) + "\n";
    }
    return text;
}

}  // namespace

AptRoot::AptRoot(const std::string& source, const fs::path& keyring, int proxyPort) {
    for (const char* folder :
         {"etc/apt/apt.conf.d", "etc/apt/preferences.d", "etc/apt/trusted.gpg.d",
          "var/lib/apt/lists/partial", "var/cache/apt/archives/partial", "var/log/apt"}) {
        fs::create_directories(Path(folder));
    }
    // Starts with nothing installed; MarkInstalled appends to this file later.
    WriteText(Path("var/lib/dpkg/status"), "");
    WriteText(Path("etc/apt/sources.list.d/lumora.sources"), WithKeyring(source, keyring));
    const auto setting = [](const std::string& name, const std::string& value) {
        // For example ("Dir::Log", "/t/var/log/apt") gives the line: Dir::Log "/t/var/log/apt";
        // followed by a newline.
        return name + " \"" + value + "\";\n";
    };
    WriteText(
        Path("etc/apt/apt.conf"),
        setting("Dir::Etc", Path("etc/apt")) + setting("Dir::State", Path("var/lib/apt")) +
            setting("Dir::State::status", Path("var/lib/dpkg/status")) +
            setting("Dir::Cache", Path("var/cache/apt")) +
            setting("Dir::Log", Path("var/log/apt")) + setting("Debug::NoLocking", "1") +
            // The folders are this process's; apt's download user could not write them.
            setting("APT::Sandbox::User", "root") +
            setting("Acquire::http::Proxy", "http://127.0.0.1:" + std::to_string(proxyPort) + "/") +
            setting("Acquire::Retries", "0"));
}

void AptRoot::MarkInstalled(const std::string& controlFields) {
    std::string fields = controlFields;
    // The status goes in as the stanza's second line: "Package: x\nVersion: 1\n" becomes "Package:
    // x\nStatus: install ok installed\nVersion: 1\n". The blank line after it ends the stanza.
    fields.insert(fields.find('\n') + 1, "Status: install ok installed\n");
    WriteText(Path("var/lib/dpkg/status"), ReadText(Path("var/lib/dpkg/status")) + fields + "\n");
}

ProgramRun AptRoot::Run(const std::vector<std::string>& command, const fs::path& folder) const {
    std::vector<std::string> run = {"env"};
    if (!folder.empty()) {
        run.insert(run.end(), {"-C", folder.string()});
    }
    // env sets APT_CONFIG only for the child, so this process's environment is left as it was.
    run.push_back("APT_CONFIG=" + Path("etc/apt/apt.conf").string());
    run.insert(run.end(), command.begin(), command.end());
    return RunProgram(run);
}

std::string AptRoot::Policy(const std::string& package, const std::string& field) const {
    std::istringstream lines(Run({"apt-cache", "policy", package}).output);
    const std::string label = field + ": ";
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(label);
        // The label must be the line's first non-blank text: "  Candidate: 3.14" gives "3.14".
        if (at != std::string::npos && line.find_first_not_of(' ') == at) {
            return line.substr(at + label.size());
        }
    }
    return "";
}

fs::path AptRoot::Path(const std::string& relative) const {
    return fs::path(root_.Path()) / relative;
}
