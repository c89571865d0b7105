#pragma once
#include <string>

// Told each time a member's picture is in the colour list; called on the avatar download
// thread and on whatever thread announces the cached pictures.
class IAvatarWnd {
public:
    virtual ~IAvatarWnd() = default;
    virtual void OnAvatarReady(const std::string& jid, int colourIndex) = 0;
};
