#pragma once
// What the stand-in writes into a program folder: the host map that points every site
// name at the stand-in and its XMPP server, and, for the demo, setup.ini with the demo
// account saved and automatic login on.
#include <string>

// Every web name on port 80 goes to the HTTP port; IM_LOGIN_HOST on 80 and 5222 and
// IM_HOST on 5222 go to the XMPP port (IM_HOST on 80 is a web name).
std::string HostMapText(int httpPort, int xmppPort);
bool WriteHostMap(const std::string& folder, int httpPort, int xmppPort);
// [user] name, password (stored as the client stores it), id; [setup] StartAutoConnect=1.
bool SaveAccount(const std::string& folder, const std::string& login, const std::string& password,
                 int uid);
