#pragma once
#include "settings/AppSettings.h"

// A non-empty "RegUrl" under LocalMachine "SOFTWARE\lumora" replaces the site base; a
// missing key or value, or an empty one, leaves it as it is.
void ReadSiteOverride(AppSettings& settings);
