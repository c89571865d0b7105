#pragma once
// What keeps a COM library loaded: live objects, server locks and running workers. The
// library may be unloaded only when the count is zero.
#include <cstdint>

class ComModule {
public:
    static void Lock();
    static void Unlock();
    static int32_t LockCount();
    static bool CanUnload() { return LockCount() == 0; }
};
