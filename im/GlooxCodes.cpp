/*
 * Maps the library's message sub-types and presences to and from the client's integer codes, each
 * direction a plain switch with a default for unlisted values.
 */
#include "im/GlooxCodes.h"

int MessageTypeCode(gloox::Message::MessageType type) {
    switch (type) {
        case gloox::Message::Chat:
            return kMessageChat;
        case gloox::Message::Error:
            return kMessageError;
        case gloox::Message::Groupchat:
            return kMessageGroupchat;
        case gloox::Message::Headline:
            return kMessageHeadline;
        case gloox::Message::Normal:
            return kMessageNormal;
        default:
            return 0;
    }
}

gloox::Presence::PresenceType PresenceFromCode(int code) {
    switch (code) {
        case kPresenceChat:
            return gloox::Presence::Chat;
        // Codes 3 to 6 follow the header's presence list; 1 and any unknown code both give
        // Available.
        case 3:
            return gloox::Presence::Away;
        case 4:
            return gloox::Presence::DND;
        case 5:
            return gloox::Presence::XA;
        case 6:
            return gloox::Presence::Unavailable;
        default:
            return gloox::Presence::Available;
    }
}
