#pragma once
// One running client per user: the first instance holds the instance lock for its whole
// life and does the process-wide initialisation; a second copy only forwards its request.
#include <functional>
#include <string>

#include "common/NamedObjects.h"
#include "controllers/CommandPipe.h"

inline constexpr const char* kInstanceMutexName = "0C6F682F-82C6-4668-8F61-3B062271C453";

// 1 when this process took the instance lock and finished the start-up work: the user's
// locale, the settings of the program folder (with [im] run=1), the server list from the
// data folder's "update.ini" (then deleted), createImClient, the command-pipe thread and
// the site base override; open-chat requests of later copies go to openChat. 0 when
// another instance holds the lock or it cannot be taken;
// nothing else is done then. The lock is taken in one step, so of two copies started at
// the same moment exactly one passes.
int CheckSingleInstance(const std::string& programFolder, const std::function<void()>& startSession,
                        OpenChatRequest openChat);
// Releases the instance lock (the last step of the exit sequence).
void CloseInstanceMutex();
