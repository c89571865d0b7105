#include "devsite/DevSite.h"

#include <httplib.h>
#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string_view>
#include <tuple>

#include "common/AgeFromBirthDate.h"
#include "common/Hosts.h"
#include "common/Md5Hex.h"
#include "devsite/MemberSeeder.h"
#include "devsite/Notice.h"
#include "devsite/ProgramFolderWriter.h"
#include "devsite/RegionData.h"
#include "devsite/Thumbnail.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr const char* kRestPath = "/open/rest/server.php";
constexpr const char* kClientPath = "/messenger/client/";
constexpr const char* kAdminPath = "/_admin/";

// Seconds since the epoch; it is handed to RestService as its clock and used for seeding and note
// times.
long long Now() {
    return static_cast<long long>(std::time(nullptr));
}

// The host name of an authority ("Host" header or address), without port, in lower case.
std::string HostName(const std::string& authority) {
    // With no colon, find gives npos and substr keeps the whole string, so "Example.Test:8080" and
    // "Example.Test" both become "example.test".
    std::string host = authority.substr(0, authority.find(':'));
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

struct Target {
    std::string host;
    std::string path;
};

// What a request asks for. A request sent through an HTTP proxy names the whole address
// ("GET http://host/path"): it is answered as that host answers, so that a program with
// a proxy setting (apt's Acquire::http::Proxy) reaches the site's names on the stand-in.
Target TargetOf(const httplib::Request& req) {
    constexpr std::string_view kScheme = "http://";
    // A prefix test: rfind from position 0 only matches at the start.
    if (req.path.rfind(kScheme, 0) != 0) {
        return {HostName(req.get_header_value("Host")), req.path};
    }
    const size_t slash = req.path.find('/', kScheme.size());
    const std::string authority = req.path.substr(kScheme.size(), slash - kScheme.size());
    return {HostName(authority), slash == std::string::npos ? "/" : req.path.substr(slash)};
}

FormFields QueryFields(const httplib::Request& req) {
    // The query comes from the raw request target, so the fields are parsed exactly as sent. A
    // target without '?' gives an empty view and therefore no fields.
    const size_t question = req.target.find('?');
    return ParseForm(question == std::string::npos
                         ? std::string_view()
                         : std::string_view(req.target).substr(question + 1));
}

SiteAnswer NotFound() {
    return SiteAnswer{404, "text/plain; charset=utf-8", "not found"};
}

SiteAnswer Plain(int status, const std::string& text) {
    return SiteAnswer{status, "text/plain; charset=utf-8", text};
}

// name(男,27,四川,成都): the nickname the client shows for its own member.
std::string Nickname(const Member& m) {
    // A nonzero sex shows as 男, zero as 女; the age is computed from the stored birthday.
    return m.name + "(" + (m.sex != 0 ? "男" : "女") + "," +
           std::to_string(AgeFromBirthDate(m.birthday)) + "," + m.province + "," + m.city + ")";
}

std::string RandomSecret() {
    std::random_device device;
    std::string bytes;
    // Sixteen values from random_device, each cut to one char, are hashed by Md5Hex into the
    // system account's password.
    for (int i = 0; i < 16; ++i) {
        bytes += static_cast<char>(device());
    }
    return Md5Hex(bytes);
}

std::string Malformed(const std::string& body) {
    // Keeps the first half of the body and appends bytes no parser accepts, e.g. a 10-byte body
    // becomes 5 bytes plus 4.
    return body.substr(0, body.size() / 2) + "\x7f<{[";
}

}  // namespace

// admin marks answers that skip the fault switches. isRest is passed on to the fault lookup.
struct DevSite::Routed {
    SiteAnswer answer;
    std::string endpoint;
    bool isRest = false;
    bool admin = false;
};

DevSite::DevSite(DevSiteOptions options) : options_(std::move(options)) {}

DevSite::~DevSite() {
    Stop();
}

bool DevSite::Start(std::string* error) {
    const std::string folder = ProgramFolder();
    // Short-circuit order: the database is not opened when the settings fail to load. With no
    // siteIni given, site.ini is read from the program folder.
    if (!LoadSiteSettings(options_.siteIni.empty() ? folder + "site.ini" : options_.siteIni,
                          &settings_, error) ||
        !db_.Open(options_.database, error)) {
        return false;
    }
    // Members are seeded only into an empty database, from regions in regionDir or else the
    // program folder.
    if (db_.Empty()) {
        const auto regions =
            LoadRegions(options_.regionDir.empty() ? folder : options_.regionDir, error);
        if (regions.empty() || !SeedMembers(db_, regions, Now())) {
            *error = "cannot seed the members: " + *error;
            return false;
        }
    }
    // A single unparsable fault spec fails Start before any server has started.
    for (const auto& [endpoint, spec] : options_.faults) {
        const auto fault = FaultSwitches::Parse(spec);
        if (!fault) {
            *error = "bad fault " + endpoint + ":" + spec;
            return false;
        }
        faults_.Set(endpoint, *fault);
    }
    // The callback lets mail arriving through the REST service trigger the same notice as AddMail.
    rest_ = std::make_unique<RestService>(
        db_, settings_, [this](int from, int to) { OnMail(from, to); }, Now);
    web_ = std::make_unique<WebPages>(db_, settings_);
    updates_ = std::make_unique<UpdateArea>(options_.updateDir);
    // Stop tears down whichever of HTTP and XMPP had already started.
    if (!StartHttp(error) || (options_.xmpp && !StartXmpp(error))) {
        Stop();
        return false;
    }
    // The host map points the XMPP names at prosody's port when XMPP runs, otherwise at the HTTP
    // port. The demo account is saved only when requested.
    if (!options_.programFolder.empty() &&
        (!WriteHostMap(options_.programFolder, httpPort_, options_.xmpp ? XmppPort() : httpPort_) ||
         (options_.saveDemoAccount && !SaveAccount(options_.programFolder, DemoAccount::kEmail,
                                                   DemoAccount::kPassword, DemoAccount::kUid)))) {
        *error = "cannot write into the program folder " + options_.programFolder;
        Stop();
        return false;
    }
    return true;
}

bool DevSite::StartHttp(std::string* error) {
    server_ = std::make_unique<httplib::Server>();
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Handle(req, res);
    };
    // Headers and body leave in separate writes; without this each answer waits for the
    // peer's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    // The ".*" pattern sends every path, for both methods, to Handle.
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // Port 0 means any free port. A failed bind to a chosen port is mapped to -1, so the check
    // below covers both cases.
    httpPort_ =
        options_.httpPort != 0
            ? (server_->bind_to_port("127.0.0.1", options_.httpPort) ? options_.httpPort : -1)
            : server_->bind_to_any_port("127.0.0.1");
    if (httpPort_ <= 0) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(options_.httpPort);
        return false;
    }
    // Listening runs on its own thread. The loop polls every millisecond for up to five seconds,
    // so Start returns only once the server is running.
    serverThread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            *error = "the HTTP server did not start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool DevSite::StartXmpp(std::string* error) {
    // A given folder is created with errors ignored. Otherwise a temporary folder is made and
    // marked as owned, so Stop deletes it.
    dataDir_ = options_.dataDir;
    if (dataDir_.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "veloria-devsite.XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            *error = "cannot make a temporary folder";
            return false;
        }
        dataDir_ = pattern;
        ownDataDir_ = true;
    } else {
        std::error_code ignored;
        std::filesystem::create_directories(dataDir_, ignored);
    }
    std::vector<XmppAccount> accounts;
    // Each member becomes an XMPP account named by uid, with the stored password digest as its
    // password and Nickname as display name.
    for (const Member& member : db_.AllMembers()) {
        accounts.push_back(
            XmppAccount{std::to_string(member.uid), member.passwordMd5, Nickname(member)});
    }
    // The system account gets a new random password on each start, known only to this process.
    const std::string systemPassword = RandomSecret();
    accounts.push_back(XmppAccount{SYSTEM_MEMBER_ID, systemPassword, "Veloria网"});
    if (!prosody_.Start(dataDir_, options_.xmppPort, accounts, error)) {
        return false;
    }
    system_ =
        std::make_unique<XmppSession>(prosody_.Port(), SYSTEM_MEMBER_ID, systemPassword, "devsite");
    // The system session has ten seconds to log in; notices depend on it.
    if (!system_->Start(std::chrono::seconds(10))) {
        *error = "the system account could not log in to prosody";
        return false;
    }
    return true;
}

// Shutdown order is the XMPP session, then prosody, then HTTP. The session and HTTP steps are
// guarded and their members cleared, so the destructor may call this again after a failed Start.
void DevSite::Stop() {
    if (system_) {
        system_->Stop();
        system_.reset();
    }
    prosody_.Stop();
    if (server_) {
        server_->stop();
        if (serverThread_.joinable()) {
            serverThread_.join();
        }
        server_.reset();
    }
    // Only a folder this object created is removed; a caller's dataDir is left alone.
    if (ownDataDir_) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
        ownDataDir_ = false;
    }
}

bool DevSite::PushNotice(int toUid, const std::string& html, bool withByteOrderMark) {
    // False when XMPP is off or the session dropped. True means the notice was handed to Send.
    if (!system_ || !system_->Connected()) {
        return false;
    }
    system_->Send(std::to_string(toUid), NoticeBody(html, withByteOrderMark));
    return true;
}

bool DevSite::AddMail(int from, int to, const std::string& content) {
    // Both members must exist and AddNote must return a nonzero result before any notice is
    // pushed.
    if (!db_.FindMember(from) || !db_.FindMember(to) ||
        db_.AddNote(from, to, content, Now()) == 0) {
        return false;
    }
    OnMail(from, to);
    return true;
}

void DevSite::OnMail(int from, int to) {
    const auto sender = db_.FindMember(from);
    // The notice names the sender, or the uid as text when the member is unknown, and is sent with
    // a byte order mark.
    PushNotice(to, NewMailHtml(sender ? sender->name : std::to_string(from)), true);
}

void DevSite::Handle(const httplib::Request& req, httplib::Response& res) {
    const Routed routed = Route(req);
    // Admin answers are written directly, so fault switches never alter them.
    if (routed.admin) {
        res.status = routed.answer.status;
        res.set_content(routed.answer.body, routed.answer.contentType.c_str());
        Log(req, routed.endpoint, res.status, routed.answer.body.size());
        return;
    }
    Reply(routed.answer, routed.endpoint, routed.isRest, res);
    Log(req, routed.endpoint, res.status, routed.answer.body.size());
}

DevSite::Routed DevSite::Route(const httplib::Request& req) {
    Routed routed;
    const Target target = TargetOf(req);
    const std::string& host = target.host;
    if (host == API_HOST) {
        routed.isRest = true;
        // On the API host only a POST to the REST path is served. Anything else is a 404 under the
        // endpoint "rest".
        if (target.path != kRestPath || req.method != "POST") {
            routed.answer = NotFound();
            routed.endpoint = "rest";
            return routed;
        }
        routed.answer.contentType = "application/json; charset=utf-8";
        // The REST service names the endpoint from the request body, which is what faults and the
        // log are keyed on.
        routed.answer.body = rest_->Answer(req.body, &routed.endpoint);
        return routed;
    }
    if (host == WEB_HOST || host == IM_HOST || host == THUMB_HOST || host == MFS_HOST) {
        routed.answer = SiteRequest(host, target.path, req, &routed.endpoint);
        return routed;
    }
    // Every other host falls through to the admin area, which answers only loopback callers on the
    // /_admin/ prefix.
    routed.admin = true;
    routed.endpoint = "admin";
    const bool loopback = req.remote_addr.rfind("127.", 0) == 0 || req.remote_addr == "::1";
    routed.answer = loopback && req.path.rfind(kAdminPath, 0) == 0 ? Admin(req) : NotFound();
    return routed;
}

SiteAnswer DevSite::SiteRequest(const std::string& host, const std::string& path,
                                const httplib::Request& req, std::string* endpoint) {
    if (host == THUMB_HOST || host == MFS_HOST) {
        *endpoint = "thumb";
        // Both image hosts map the path to a uid; the PNG is drawn from that member's uid and sex.
        const auto member = db_.FindMember(ThumbnailUid(path));
        if (!member) {
            return NotFound();
        }
        return SiteAnswer{200, "image/png", ThumbnailPng(member->uid, member->sex)};
    }
    const FormFields query = QueryFields(req);
    if (path.rfind(UpdateArea::kPrefix, 0) == 0) {
        *endpoint = "update";
        // The update prefix is stripped before the file is looked up.
        return updates_->File(std::string_view(path).substr(std::strlen(UpdateArea::kPrefix)));
    }
    if (path == "/" || path == "/index.php") {
        *endpoint = "page";
        return web_->Page(query);
    }
    using Handler = SiteAnswer (WebPages::*)(const FormFields&) const;
    // Maps each client script to its endpoint name and a const WebPages member, called through the
    // pointer-to-member below.
    static constexpr std::tuple<const char*, const char*, Handler> kScripts[] = {
        {"client_api_get_id.php", "get_id", &WebPages::MemberId},
        {"client_api_my_update.php", "my_update", &WebPages::Counters},
        {"client_api_dsafety.php", "dsafety", &WebPages::AccountSafety},
        {"client_api_newsfeed.php", "newsfeed", &WebPages::NewsFeed},
    };
    for (const auto& [script, name, handler] : kScripts) {
        if (path == std::string(kClientPath) + script) {
            *endpoint = name;
            return ((*web_).*handler)(query);
        }
    }
    *endpoint = "page";
    return NotFound();
}

SiteAnswer DevSite::Admin(const httplib::Request& req) {
    // A missing parameter reads as empty, and atoi turns missing or non-numeric text into 0.
    const auto param = [&](const char* name) { return req.get_param_value(name); };
    const auto number = [&](const char* name) { return std::atoi(param(name).c_str()); };
    // "/_admin/faults/clear" gives the action "faults/clear".
    const std::string action = req.path.substr(std::strlen(kAdminPath));
    bool ok = false;
    if (action == "members" && req.method == "GET") {
        Json::Value list(Json::arrayValue);
        for (const Member& m : db_.AllMembers()) {
            Json::Value item;
            item["uid"] = m.uid;
            item["name"] = m.name;
            item["email"] = m.email;
            // The mobile number is listed only when it is verified.
            item["mobile"] = m.mobileVerified ? m.mobile : "";
            item["online"] = m.online;
            list.append(item);
        }
        Json::StreamWriterBuilder builder;
        builder["emitUTF8"] = true;
        return SiteAnswer{200, "application/json; charset=utf-8", Json::writeString(builder, list)};
    }
    // Only the member list is served on GET; every other action needs POST.
    if (req.method != "POST") {
        return NotFound();
    }
    if (action == "notice") {
        // The target member must exist and the notice must reach the XMPP session.
        ok = db_.FindMember(number("to")) &&
             PushNotice(number("to"), param("html"), number("bom") != 0);
    } else if (action == "presence") {
        ok = db_.SetOnline(number("uid"), number("online") != 0);
    } else if (action == "mail") {
        // Empty content is refused before AddMail is reached.
        ok = !param("content").empty() && AddMail(number("from"), number("to"), param("content"));
    } else if (action == "counter") {
        ok = db_.SetCounter(number("uid"), param("name"), number("value"));
    } else if (action == "fault") {
        const auto fault = FaultSwitches::Parse(param("spec"));
        // A fault is stored only when its spec parses and it names an endpoint.
        ok = fault && !param("endpoint").empty();
        if (ok) {
            faults_.Set(param("endpoint"), *fault);
        }
    } else if (action == "faults/clear") {
        faults_.Clear();
        ok = true;
    } else {
        return NotFound();
    }
    return ok ? Plain(200, "ok") : Plain(400, "refused");
}

void DevSite::Reply(const SiteAnswer& answer, const std::string& endpoint, bool isRest,
                    httplib::Response& res) {
    const auto fault = faults_.Take(endpoint, isRest);
    // A fault status of 0 keeps the answer's own status.
    res.status = fault && fault->status != 0 ? fault->status : answer.status;
    // The delay sleeps the handler thread serving this request.
    if (fault && fault->delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    }
    const Fault::Body body = fault ? fault->body : Fault::Body::kKeep;
    if (body == Fault::Body::kDrop) {
        // Announce the whole length, send half, then close the connection.
        auto shared = std::make_shared<std::string>(answer.body);
        res.set_content_provider(shared->size(), answer.contentType.c_str(),
                                 [shared](size_t offset, size_t, httplib::DataSink& sink) {
                                     // For a 100-byte body, Content-Length says 100, the first
                                     // call writes 50, and the next call returns false, which ends
                                     // the response short. Bodies of 0 or 1 bytes send nothing.
                                     if (offset == 0 && shared->size() > 1) {
                                         sink.write(shared->data(), shared->size() / 2);
                                         return true;
                                     }
                                     return false;
                                 });
        return;
    }
    // The content type is kept; only the body is emptied, damaged or left as is.
    res.set_content(body == Fault::Body::kEmpty       ? std::string()
                    : body == Fault::Body::kMalformed ? Malformed(answer.body)
                                                      : answer.body,
                    answer.contentType.c_str());
}

void DevSite::Log(const httplib::Request& req, const std::string& endpoint, int status,
                  size_t bytes) const {
    // Nothing is printed unless request logging was enabled in the options.
    if (!options_.logRequests) {
        return;
    }
    // Paths only: queries and bodies carry passwords and sign-on digests.
    std::fprintf(stderr, "devsite %s %s%s [%s] %d %zu\n", req.method.c_str(),
                 req.get_header_value("Host").c_str(), req.path.c_str(), endpoint.c_str(), status,
                 bytes);
}
