#pragma once
#include <functional>

// Releases the process-wide state at exit, after the IM client has logged out and running
// site calls have ended (at most 2 s), in this order: the settings with the clean-exit mark, the
// contact list, the unread queue, the message store, the avatar cache (stopAvatarCache, when given)
// and the instance lock.
void ReleaseOnExit(const std::function<void()>& stopAvatarCache);
