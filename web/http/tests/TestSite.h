/*
 * Serves the client tests from an httplib server bound to a free loopback port. /body/N returns N
 * bytes of Pattern, /status/N returns status N with a short page, /host returns the Host header,
 * and the echo routes return the request line and selected headers. The constructor binds before
 * it starts the listening thread, so Port is valid as soon as construction ends. The destructor
 * stops the server before joining that thread.
 */
#pragma once
// A loopback HTTP server for the client tests: bodies of any size, any status, and an echo
// of what the request carried.
#include <httplib.h>

#include <string>
#include <thread>

class TestSite {
public:
    TestSite() {
        server_.Get(R"(/body/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(Pattern(std::stoul(req.matches[1])), "application/octet-stream");
        });
        server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("an error page", "text/plain");
        });
        server_.Get("/host", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Host"), "text/plain");
        });
        server_.Get("/echo", Echo);
        server_.Post("/echo", Echo);
        server_.Post("/open/rest/server.php", Echo);
        // Kept-alive connections that sit idle for a second are closed by the server.
        server_.set_keep_alive_timeout(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~TestSite() {
        server_.stop();
        thread_.join();
    }

    int Port() const { return port_; }

    // Printable bytes whose position shows in the content, so a lost or doubled piece
    // cannot go unnoticed.
    static std::string Pattern(size_t size) {
        std::string text(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            // For i = 1 the byte is '!' + 7 = '('; at i = 4096 the i / 4096 term adds 1, so (28672
            // + 1) % 90 = 53 gives '!' + 53 = 'V'. All values lie in the 90 characters from '!' to
            // 'z'.
            text[i] = static_cast<char>('!' + (i * 7 + i / 4096) % 90);
        }
        return text;
    }

private:
    static void Echo(const httplib::Request& req, httplib::Response& res) {
        auto header = [&](const char* name) {
            return req.has_header(name) ? req.get_header_value(name) : std::string("-");
        };
        res.set_content(req.method + " " + req.path + " " + req.version +
                            "\nUser-Agent: " + header("User-Agent") +
                            "\nAccept: " + header("Accept") + "\nPragma: " + header("Pragma") +
                            "\nContent-Type: " + header("Content-Type") + "\nbody: " + req.body,
                        "text/plain");
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};
