/*
 * Gives the one process-wide settings record and two start-up decisions derived from its connect
 * flags and saved account texts.
 */
#include "settings/AppSettings.h"

AppSettings& AppSettings::Instance() {
    static AppSettings instance;
    return instance;
}

bool AppSettings::ConnectsByItself() const {
    return startAutoConnect != 0 || run != 0;
}

bool AppSettings::LogsInAtStart() const {
    return ConnectsByItself() && !userName.empty() && !password.empty();
}
