#pragma once
// apt in a folder of its own, as a machine with the package runs it: configuration,
// sources, lists, cache and dpkg status all live below a temporary folder (APT_CONFIG
// names its apt.conf), so the machine's own apt is neither read nor changed. apt reaches
// the site through the stand-in as its HTTP proxy, which answers for the site's names.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

class AptRoot {
public:
    // source: the text of the package's apt source, its Signed-By pointed at keyring;
    // proxyPort: where the site stand-in listens.
    AptRoot(const std::string& source, const std::filesystem::path& keyring, int proxyPort);

    // Records a package as installed, from its control fields (dpkg-deb --field).
    void MarkInstalled(const std::string& controlFields);
    // An apt program ("apt-get", "apt-cache") with its arguments, in this root; run in
    // folder when one is given (apt-get download saves there).
    ProgramRun Run(const std::vector<std::string>& command,
                   const std::filesystem::path& folder = {}) const;
    // A field of `apt-cache policy PACKAGE` ("Installed", "Candidate"); "" when missing.
    std::string Policy(const std::string& package, const std::string& field) const;

private:
    std::filesystem::path Path(const std::string& relative) const;

    TempFolder root_;
};
