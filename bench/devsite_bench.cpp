// The site stand-in's start-up (with and without prosody) and one signed REST call.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <filesystem>

#include "common/Md5Hex.h"
#include "devsite/DevSite.h"
#include "devsite/MemberSeeder.h"

namespace {

// Builds options that point at the dist folder's site.ini. Request logging is off so it adds no
// time to the measurements, and xmpp decides whether prosody starts too.
DevSiteOptions Options(bool xmpp) {
    DevSiteOptions options;
    const std::string dist = std::string(LUMORA_SOURCE_DIR) + "/dist/";
    options.siteIni = dist + "site.ini";
    options.regionDir = dist;
    options.logRequests = false;
    options.xmpp = xmpp;
    return options;
}

// Each iteration builds, starts and stops a new site, so Arg(0) and Arg(1) compare start-up
// without and with the XMPP server. A failed start ends the whole benchmark with the error text.
void BM_DevSiteStartStop(benchmark::State& state) {
    for (auto _ : state) {
        DevSite site(Options(state.range(0) != 0));
        std::string error;
        if (!site.Start(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        site.Stop();
    }
}
BENCHMARK(BM_DevSiteStartStop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DevSiteSignedRestCall(benchmark::State& state) {
    DevSite site(Options(false));
    std::string error;
    if (!site.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The signed text is each parameter as name=value, sorted by name (api_key, format, method,
    // password, usr_id) and joined with no separator. The body's sig is Md5Hex of that text
    // followed by signKey.
    const std::string signedText =
        "api_key=" + site.Settings().apiKey +
        "format=JSONmethod=account.getUsrInfopassword=demo1234usr_id=10001";
    const std::string body = "usr_id=10001&password=demo1234&api_key=" + site.Settings().apiKey +
                             "&format=JSON&method=account.getUsrInfo&sig=" +
                             Md5Hex(signedText + site.Settings().signKey);
    // One keep-alive client with Nagle off is reused, so iterations time the request rather than a
    // new TCP connection.
    httplib::Client client("127.0.0.1", site.HttpPort());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    // The request goes to loopback but carries the site's API host name.
    const httplib::Headers host = {{"Host", "api.veloria.com"}};
    for (auto _ : state) {
        const auto answer =
            client.Post("/open/rest/server.php", host, body, "application/x-www-form-urlencoded");
        // A reply counts only if its body holds uid 10001. A missing reply or any other body stops
        // the run.
        if (!answer || answer->body.find("\"uid\":10001") == std::string::npos) {
            state.SkipWithError("no profile");
            return;
        }
    }
}
BENCHMARK(BM_DevSiteSignedRestCall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
