#pragma once
// Brings the installed package up to date through the desktop's package manager: refresh the
// package sources, find the newer version of the package, install it. Runs on the updater's
// worker thread; shows its progress through the host and tells what came of it.
#include <string>

#include "updater/IPackageManager.h"
#include "updater/IUpdaterHost.h"
#include "updater/PackageTransactionWait.h"

// The package of the installed program, and what a member can run where the desktop's
// package manager cannot do it.
inline constexpr const char* kPackageName = "lumora";
inline constexpr const char* kPackageCommand =
    "sudo apt update && sudo apt install --only-upgrade lumora";

struct PackageUpdateResult {
    bool updated = false;
    std::string message;  // for the member when not updated
};

class PackageUpdate {
public:
    // manager: null where the program has none (the member is told the command).
    PackageUpdate(IPackageManager* manager, IUpdaterHost& host, int silenceLimitMs);

    PackageUpdateResult Run();

private:
    template <typename Start>
    PackageTransactionResult Transaction(Start start);
    PackageUpdateResult Failure(const PackageTransactionResult& result) const;

    IPackageManager* manager_;
    IUpdaterHost& host_;
    int silenceLimitMs_;
};
