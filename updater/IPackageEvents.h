#pragma once
// What one transaction of the desktop's package manager reports while it runs, and how it
// ends. Called on any thread; OnFinished comes once, last.
#include <string>

// What the package manager is doing, in the member's terms.
enum class PackageStatus {
    kWaiting,
    kAuthorising,
    kRefreshing,
    kDownloading,
    kInstalling,
    kWorking
};

enum class PackageEnd {
    kSuccess,
    kFailed,     // the manager refused or could not do it; the detail says why
    kNoService,  // no package manager on the system bus
    kNoAnswer,   // the manager went silent for longer than the updater waits
};

class IPackageEvents {
public:
    virtual ~IPackageEvents() = default;
    // percent 0–100, or -1 when the manager cannot tell.
    virtual void OnProgress(PackageStatus status, int percent) = 0;
    // A package the transaction found: its id ("name;version;arch;data") and whether that
    // version is the one installed.
    virtual void OnPackage(const std::string& id, bool installed) = 0;
    // detail: the manager's own words on a failure (may be empty).
    virtual void OnFinished(PackageEnd end, const std::string& detail) = 0;
};
