/*
 * Gives the single process-wide AppSettings, built on the first call to Instance.
 */
#include "app/AppSettings.h"

AppSettings& AppSettings::Instance() {
    static AppSettings instance;
    return instance;
}
