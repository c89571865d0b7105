#pragma once
// A disk that fails under SQLite, for the files below one folder. While it lives it is
// SQLite's default file layer (for connections opened from then on) and hands everything
// to the real one, except for the fault switched on:
//  - Full: no write to a file there succeeds (SQLITE_FULL), as on a disk without room;
//  - ReadOnlyOpens: a database opened there for writing comes back read-only, as SQLite's
//    own layer does when the file refuses writing (mode 0444 for a member, an immutable
//    flag for anyone): it retries read-only and says so only through the open's flags.
//    Unlike chmod this holds for root, and unlike chattr it needs no privilege.
// One at a time.
#include <string>

enum class DiskFault { None, Full, ReadOnlyOpens };

class FaultyDisk {
public:
    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Files below `folder` fail with `fault` from now on.
    void Fail(const std::string& folder, DiskFault fault);
    void Heal() { Fail({}, DiskFault::None); }
};
