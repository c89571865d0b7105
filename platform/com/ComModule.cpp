/*
 * One process-wide atomic count shared by every Lock and Unlock caller.
 */
#include "platform/com/ComModule.h"

#include <atomic>

namespace {
std::atomic<int32_t> gLocks{0};
}

void ComModule::Lock() {
    ++gLocks;
}
void ComModule::Unlock() {
    --gLocks;
}
int32_t ComModule::LockCount() {
    return gLocks.load();
}
