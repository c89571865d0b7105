#pragma once
// The site stand-in as one object: the data, the HTTP server for every site host name,
// the admin endpoints, the fault switches and the XMPP side (prosody and the system
// account "8888" that pushes notices). Used by veloria-devsite and, in-process, by tests.
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devsite/DevSiteOptions.h"
#include "devsite/FaultSwitches.h"
#include "devsite/ProsodyServer.h"
#include "devsite/RestService.h"
#include "devsite/SiteAnswer.h"
#include "devsite/SiteDatabase.h"
#include "devsite/SiteSettings.h"
#include "devsite/UpdateArea.h"
#include "devsite/WebPages.h"
#include "devsite/XmppSession.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class DevSite {
public:
    explicit DevSite(DevSiteOptions options);
    ~DevSite();
    DevSite(const DevSite&) = delete;
    DevSite& operator=(const DevSite&) = delete;

    // false with a message; whatever had started is stopped again.
    bool Start(std::string* error);
    void Stop();

    int HttpPort() const { return httpPort_; }
    int XmppPort() const { return prosody_.Port(); }
    // prosody's config and data, with binds.log (kBindStampFile).
    const std::string& DataDir() const { return dataDir_; }
    pid_t ProsodyPid() const { return prosody_.Pid(); }
    const SiteSettings& Settings() const { return settings_; }
    SiteDatabase& Database() { return db_; }
    FaultSwitches& Faults() { return faults_; }

    // Sends a notice from the system account; false without the XMPP side.
    bool PushNotice(int toUid, const std::string& html, bool withByteOrderMark);
    // Stores mail as if the sender had sent it and tells the recipient.
    bool AddMail(int from, int to, const std::string& content);

private:
    struct Routed;
    bool StartHttp(std::string* error);
    bool StartXmpp(std::string* error);
    void Handle(const httplib::Request& req, httplib::Response& res);
    Routed Route(const httplib::Request& req);
    SiteAnswer SiteRequest(const std::string& host, const std::string& path,
                           const httplib::Request& req, std::string* endpoint);
    SiteAnswer Admin(const httplib::Request& req);
    void Reply(const SiteAnswer& answer, const std::string& endpoint, bool isRest,
               httplib::Response& res);
    void OnMail(int from, int to);
    void Log(const httplib::Request& req, const std::string& endpoint, int status,
             size_t bytes) const;

    DevSiteOptions options_;
    SiteSettings settings_;
    SiteDatabase db_;
    FaultSwitches faults_;
    std::unique_ptr<RestService> rest_;
    std::unique_ptr<WebPages> web_;
    std::unique_ptr<UpdateArea> updates_;
    std::unique_ptr<httplib::Server> server_;
    std::thread serverThread_;
    int httpPort_ = 0;
    ProsodyServer prosody_;
    std::unique_ptr<XmppSession> system_;
    std::string dataDir_;
    bool ownDataDir_ = false;
};
