#include "common/Jid.h"

#include "common/Hosts.h"

std::string UserPart(std::string_view address) {
    return std::string(address.substr(0, address.find('@')));
}

std::string MakeJid(std::string_view memberId) {
    std::string jid(memberId);
    jid += '@';
    jid += IM_HOST;
    return jid;
}
