#include "settings/AppSettings.h"

AppSettings& AppSettings::Instance() {
    static AppSettings instance;
    return instance;
}
