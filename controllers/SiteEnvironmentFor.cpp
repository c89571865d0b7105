/*
 * Copies the paths and site base into the site layer's environment and installs it.
 */
#include "controllers/SiteEnvironmentFor.h"

#include "settings/AppSettings.h"
#include "web/SiteEnvironment.h"

void InstallSiteEnvironment(const AppSettings& settings) {
    SiteEnvironment environment;
    environment.siteBase = settings.siteBase;
    environment.avatarFolder = settings.avatarFolder;
    environment.thumbnailHost = settings.thumbnailHost;
    environment.thumbnailPathPrefix = settings.thumbnailPathPrefix;
    // Captures settings by reference, so each request reads the current id and password, and
    // settings must outlive the environment.
    environment.account = [&settings] {
        return SiteAccount{settings.memberId, settings.password, {}};
    };
    SiteEnvironment::Install(std::move(environment));
}
