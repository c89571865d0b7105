#pragma once
// The site's servers as the web tests need them: one loopback HTTP server that answers
// for API_HOST and WEB_HOST (through a host map file), records every request and answers
// with whatever the test sets. A test may also hold answers until it releases them.
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Hosts.h"
#include "platform/HostMap.h"

class FakeSite {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };
    struct Request {
        std::string path;
        std::string query;  // raw target after "?"
        std::string body;
        httplib::Params params;  // decoded query and form values
    };
    using Responder = std::function<Answer(const Request&)>;

    FakeSite() {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            Handle(req, res);
        };
        server_.Get(".*", handle);
        server_.Post(".*", handle);
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        PointHostsAt(port_);
    }

    ~FakeSite() {
        Release();
        server_.stop();
        thread_.join();
        unsetenv("LUMORA_HOST_MAP");
        HostMap::Reload();
        std::remove(mapFile_.c_str());
    }

    // Every later request gets this answer.
    void Respond(Answer answer) {
        Respond([answer](const Request&) { return answer; });
    }
    void Respond(Responder responder) {
        std::lock_guard lock(mutex_);
        responder_ = std::move(responder);
    }
    // Requests wait inside the server until Release.
    void Hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }

    // Waits until count requests have arrived; false after five seconds.
    bool WaitForRequests(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5),
                                 [&] { return requests_.size() >= count; });
    }
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Points the site's host names at a port of the loopback address.
    void PointHostsAt(int port) {
        mapFile_ = "/tmp/lumora-web-test-" + std::to_string(getpid()) + ".map";
        std::FILE* file = std::fopen(mapFile_.c_str(), "w");
        for (const char* host : {API_HOST, WEB_HOST}) {
            std::fprintf(file, "%s:80 = 127.0.0.1:%d\n", host, port);
        }
        std::fclose(file);
        setenv("LUMORA_HOST_MAP", mapFile_.c_str(), 1);
        HostMap::Reload();
    }

private:
    void Handle(const httplib::Request& req, httplib::Response& res) {
        Request request{req.path, {}, req.body, req.params};
        if (const size_t mark = req.target.find('?'); mark != std::string::npos) {
            request.query = req.target.substr(mark + 1);
        }
        std::unique_lock lock(mutex_);
        requests_.push_back(request);
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        const Answer answer = responder_ ? responder_(request) : Answer{};
        res.status = answer.status;
        res.set_content(answer.body, "text/plain");
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string mapFile_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Request> requests_;
    Responder responder_;
    bool held_ = false;
};
