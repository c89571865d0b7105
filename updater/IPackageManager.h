#pragma once
// The desktop's package manager, as the updater of an installed program asks it to bring the
// package up to date. The program implements it over D-Bus; tests with a script.
#include <memory>
#include <string>

#include "updater/IPackageEvents.h"

class IPackageManager {
public:
    virtual ~IPackageManager() = default;
    // Each starts one transaction and returns at once, without waiting for the manager. The
    // manager keeps the events until their OnFinished.
    virtual void RefreshCache(std::shared_ptr<IPackageEvents> events) = 0;
    // The packages of that name: the installed version and any newer one the sources offer.
    virtual void Resolve(const std::string& name, std::shared_ptr<IPackageEvents> events) = 0;
    // Installs that version (an id that Resolve gave), from trusted sources only.
    virtual void UpdatePackage(const std::string& id, std::shared_ptr<IPackageEvents> events) = 0;
};
