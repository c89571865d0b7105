/*
 * Produces the files a program folder needs: a host map built from two ports and written as
 * hosts.map, and a setup.ini holding one account. The three functions share no state; each writer
 * reports a failed write as false.
 */
#include "devsite/ProgramFolderWriter.h"

#include <fstream>

#include "common/Hosts.h"
#include "platform/ProfileFile.h"
#include "platform/StoredSecret.h"

std::string HostMapText(int httpPort, int xmppPort) {
    const std::string http = "127.0.0.1:" + std::to_string(httpPort);
    const std::string xmpp = "127.0.0.1:" + std::to_string(xmppPort);
    std::string text = "# Written by veloria-devsite: every site name points at the stand-in.\n";
    for (const char* host : {WEB_HOST, IM_HOST, API_HOST, THUMB_HOST, MFS_HOST}) {
        text += std::string(host) + ":80 = " + http + "\n";
    }
    text += std::string(IM_LOGIN_HOST) + ":80 = " + xmpp + "\n";
    text += std::string(IM_LOGIN_HOST) + ":5222 = " + xmpp + "\n";
    text += std::string(IM_HOST) + ":5222 = " + xmpp + "\n";
    return text;
}

bool WriteHostMap(const std::string& folder, int httpPort, int xmppPort) {
    // Binary mode keeps the newlines exactly as built, and trunc replaces any older map. The state
    // of the flushed stream is the result, so a folder that cannot be opened gives false.
    std::ofstream out(folder + "/hosts.map", std::ios::binary | std::ios::trunc);
    out << HostMapText(httpPort, xmppPort);
    return static_cast<bool>(out.flush());
}

bool SaveAccount(const std::string& folder, const std::string& login, const std::string& password,
                 int uid) {
    ProfileFile setup(folder + "/setup.ini");
    // The && chain stops at the first write that fails. The password is written only in its
    // EncodeStoredSecret form, and SaveAccount=1 is written next to StartAutoConnect.
    return setup.WriteString("user", "name", login) &&
           setup.WriteString("user", "password", EncodeStoredSecret(password)) &&
           setup.WriteString("user", "id", std::to_string(uid)) &&
           setup.WriteInt("setup", "SaveAccount", 1) &&
           setup.WriteInt("setup", "StartAutoConnect", 1);
}
