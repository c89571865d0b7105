#pragma once
// The client's part of every login, over its settings record: the account texts are kept
// there, the member id is looked up on the site and remembered, the member's store opens
// and the server list picks the next server.
#include "im/ClientLoginSteps.h"

class AppSettings;

ClientLoginSteps ClientLoginStepsFor(AppSettings& settings);
