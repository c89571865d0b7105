#include "tests/support/FaultyDisk.h"

#include <sqlite3.h>

#include <mutex>
#include <stdexcept>
#include <string_view>

namespace {

struct FaultState {
    std::mutex mutex;
    std::string folder;
    DiskFault fault = DiskFault::None;
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs shim{};
};

FaultState& State() {
    static FaultState state;
    return state;
}

bool Faulty(const char* name, DiskFault fault) {
    FaultState& state = State();
    std::lock_guard lock(state.mutex);
    return name != nullptr && state.fault == fault && !state.folder.empty() &&
           std::string_view(name).starts_with(state.folder);
}

// The shim's file: its own header, then the real layer's file. SQLite hands out file
// space aligned to 8 bytes, which both parts need and no more.
struct ShimFile {
    sqlite3_file base;
    const char* name;  // valid until xClose, as SQLite promises
};

static_assert(sizeof(ShimFile) % alignof(sqlite3_file) == 0);

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<ShimFile*>(file) + 1);
}

const char* NameOf(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file)->name;
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    if (Faulty(NameOf(file), DiskFault::Full)) {
        return SQLITE_FULL;
    }
    return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
}

// Every other operation goes to the real file unchanged.
template <auto Member, class... Args>
int Forward(sqlite3_file* file, Args... args) {
    return (Real(file)->pMethods->*Member)(Real(file), args...);
}

const sqlite3_io_methods kMethods = {
    3,
    Forward<&sqlite3_io_methods::xClose>,
    Forward<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>,
    Write,
    Forward<&sqlite3_io_methods::xTruncate, sqlite3_int64>,
    Forward<&sqlite3_io_methods::xSync, int>,
    Forward<&sqlite3_io_methods::xFileSize, sqlite3_int64*>,
    Forward<&sqlite3_io_methods::xLock, int>,
    Forward<&sqlite3_io_methods::xUnlock, int>,
    Forward<&sqlite3_io_methods::xCheckReservedLock, int*>,
    Forward<&sqlite3_io_methods::xFileControl, int, void*>,
    Forward<&sqlite3_io_methods::xSectorSize>,
    Forward<&sqlite3_io_methods::xDeviceCharacteristics>,
    Forward<&sqlite3_io_methods::xShmMap, int, int, int, void volatile**>,
    Forward<&sqlite3_io_methods::xShmLock, int, int, int>,
    [](sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); },
    Forward<&sqlite3_io_methods::xShmUnmap, int>,
    Forward<&sqlite3_io_methods::xFetch, sqlite3_int64, int, void**>,
    Forward<&sqlite3_io_methods::xUnfetch, sqlite3_int64, void*>,
};

// The real layer opens the file; a database opened for writing where writes are refused
// is opened read-only instead and reported so through the flags, as SQLite's own layer
// does when the read-write open fails.
int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    shim->base.pMethods = nullptr;
    shim->name = name;
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0 && (flags & SQLITE_OPEN_READWRITE) != 0 &&
        Faulty(name, DiskFault::ReadOnlyOpens)) {
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    sqlite3_vfs* real = State().real;
    int opened = 0;
    const int result = real->xOpen(real, name, Real(file), flags, &opened);
    if (outFlags != nullptr) {
        *outFlags = opened;
    }
    if (result == SQLITE_OK && Real(file)->pMethods != nullptr) {
        shim->base.pMethods = &kMethods;
    }
    return result;
}

}  // namespace

FaultyDisk::FaultyDisk() {
    FaultState& state = State();
    state.real = sqlite3_vfs_find(nullptr);
    if (state.real == nullptr || state.real->iVersion < 1) {
        throw std::runtime_error("no SQLite file layer to stand in front of");
    }
    // The real layer's other operations read nothing of the layer but its sizes, which
    // the copy keeps.
    state.shim = *state.real;
    state.shim.zName = "lumora-faulty-disk";
    state.shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + state.real->szOsFile;
    state.shim.pNext = nullptr;
    state.shim.xOpen = Open;
    sqlite3_vfs_register(&state.shim, 1);
}

FaultyDisk::~FaultyDisk() {
    Heal();
    FaultState& state = State();
    sqlite3_vfs_unregister(&state.shim);
    sqlite3_vfs_register(state.real, 1);
}

void FaultyDisk::Fail(const std::string& folder, DiskFault fault) {
    FaultState& state = State();
    std::lock_guard lock(state.mutex);
    state.folder = folder;
    state.fault = fault;
}
