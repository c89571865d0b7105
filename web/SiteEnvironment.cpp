/*
 * Holds the one installed SiteEnvironment behind a mutex; Current returns a copy, account callback
 * included, which stays usable after a later Install.
 */
#include "web/SiteEnvironment.h"

#include <mutex>

namespace {

std::mutex& EnvironmentMutex() {
    static std::mutex mutex;
    return mutex;
}

SiteEnvironment& Installed() {
    static SiteEnvironment environment;
    return environment;
}

}  // namespace

SiteEnvironment SiteEnvironment::Current() {
    std::lock_guard lock(EnvironmentMutex());
    return Installed();
}

void SiteEnvironment::Install(SiteEnvironment environment) {
    std::lock_guard lock(EnvironmentMutex());
    Installed() = std::move(environment);
}
