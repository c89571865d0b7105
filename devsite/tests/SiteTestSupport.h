#pragma once
// What the stand-in's contract tests share: the one stand-in of this test program
// (started once, with an update area), requests through the client's own CHttpClient and
// the host map, and REST bodies signed the way the client signs them.
#include <json/json.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/integration/DevSiteFixture.h"

using Fields = std::vector<std::pair<std::string, std::string>>;

// The stand-in of this test program; the environment in SiteEnvironment.cpp starts it.
DevSiteFixture& Site();
// Its update area folder, holding "lumora_version.txt".
const std::string& UpdateFolder();

struct HttpResult {
    bool sent = false;  // connected and the headers arrived
    int status = 0;
    std::string body;  // read only with status 200
    size_t bytes = 0;  // what the read returned (0 on a failed or cut-short body)
};

// GET or POST (no body) of path on host through the host map.
HttpResult Fetch(const char* host, const std::string& path, bool post = false);
// A REST call: the method's own fields, then usr_id/password when given, signed with
// the keys of site.ini, values percent-encoded as the client sends them.
HttpResult Rest(const std::string& method, const Fields& own, int uid = 0,
                const std::string& password = "");
// The same with the body given as it stands.
HttpResult RestBody(const std::string& body);
std::string SignedBody(const std::string& method, Fields fields, const std::string& signKey);
// The body of a successful REST call as JSON (null when it does not parse).
Json::Value RestJson(const std::string& method, const Fields& own, int uid = 0,
                     const std::string& password = "");
Json::Value ParseJson(const std::string& text);

// The sign-on query "client_usr_id=...&password=...&auth_mac=..." of a member.
std::string SignOn(int uid, const std::string& sitePassword, const std::string& salt);
