/*
 * Turns the command line into DevSiteOptions and supplies the usage text that documents each
 * option and the admin endpoints. Arguments are read left to right, and an option that takes a
 * value consumes the argument after it. The first unknown option or bad value stops parsing with a
 * message in *error. Fault options are only split into endpoint and spec here, so their specs are
 * checked wherever they are applied later.
 */
#include "devsite/DevSiteOptions.h"

#include <cstdlib>
#include <string_view>

namespace {

// Accepts one to five decimal digits only, so atoi cannot overflow and signs or blanks are
// refused, then caps the result at 65535. For example, "08080" gives 8080 and "70000" fails. "0"
// passes, which the options treat as asking for a free port.
bool ParsePort(const std::string& text, int* port) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *port = std::atoi(text.c_str());
    return *port <= 65535;
}

}  // namespace

std::string DevSiteHelpText() {
    return R"(veloria-devsite: a local stand-in for the Veloria网 site (REST, web pages, counters
poll, thumbnails, update area) with an XMPP side on a prosody child process.

Usage: veloria-devsite [options]

  --http-port N          HTTP port on 127.0.0.1 (default 0: a free port)
  --xmpp-port N          prosody's client port on 127.0.0.1 (default 0: a free port)
  --no-xmpp              do not start prosody and the system account
  --data-dir DIR         folder for prosody's config and data (default: a new temporary
                         folder, removed at stop); its binds.log has a line per bound
                         XMPP session: the time (seconds since 1970) and the address
  --db FILE              SQLite file of the site's data (default :memory:); an empty
                         database is seeded
  --site-ini FILE        the shared keys (default: site.ini of the program folder)
  --region-dir DIR       folder of states.dat and cities.dat (default: the program folder)
  --update-dir DIR       folder served as /messenger/client/lumora/ on the web host
  --program-folder DIR   write hosts.map there, pointing every site name at this stand-in
  --save-demo-account    with --program-folder: also write setup.ini with the demo account
                         saved and automatic login on
  --fault ENDPOINT:SPEC  switch a fault on (repeatable). ENDPOINT is a REST method name,
                         "rest" (every REST call), get_id, my_update, dsafety, page,
                         newsfeed, update or thumb. SPEC is a comma list of delay=MS,
                         status=CODE, empty, malformed, drop, times=N
  --quiet                do not log requests
  --help                 this text

Admin endpoints (127.0.0.1 only, any Host but the site's names):
  POST /_admin/notice?to=UID&html=TEXT[&bom=1]     push a notice from 8888
  POST /_admin/presence?uid=UID&online=0|1         set a member on- or offline
  POST /_admin/mail?from=UID&to=UID&content=TEXT   add mail and notify the recipient
  POST /_admin/counter?uid=UID&name=NAME&value=N   winks, cart_events, tasks, update_roster, level
  POST /_admin/fault?endpoint=E&spec=SPEC          as --fault
  POST /_admin/faults/clear                        switch every fault off
  GET  /_admin/members                             the members as JSON

Stops on SIGINT or SIGTERM, ending its prosody child.
)";
}

bool ParseDevSiteOptions(int argc, char** argv, DevSiteOptions* options, bool* help,
                         std::string* error) {
    *help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // The next argument is read ahead for every option, flags included; it is consumed only
        // where an option advances i past it.
        const std::string value = hasValue ? argv[i + 1] : "";
        // Stores the value, skips it and returns whether there was one. When the option is last, i
        // moves past argc, but the false result makes the function return before i is used again.
        const auto take = [&](std::string* target) {
            *target = value;
            ++i;
            return hasValue;
        };
        bool ok = true;
        // --help only sets the flag and parsing goes on, so a later bad option still makes the
        // call fail.
        if (arg == "--help" || arg == "-h") {
            *help = true;
        } else if (arg == "--http-port") {
            // ++i is never zero here because i starts at 1, so it only skips the value.
            // Short-circuiting means the skip happens only after the port parsed.
            ok = hasValue && ParsePort(value, &options->httpPort) && ++i;
        } else if (arg == "--xmpp-port") {
            ok = hasValue && ParsePort(value, &options->xmppPort) && ++i;
        } else if (arg == "--no-xmpp") {
            options->xmpp = false;
        } else if (arg == "--data-dir") {
            ok = take(&options->dataDir);
        } else if (arg == "--db") {
            ok = take(&options->database);
        } else if (arg == "--site-ini") {
            ok = take(&options->siteIni);
        } else if (arg == "--region-dir") {
            ok = take(&options->regionDir);
        } else if (arg == "--update-dir") {
            ok = take(&options->updateDir);
        } else if (arg == "--program-folder") {
            ok = take(&options->programFolder);
        } else if (arg == "--save-demo-account") {
            options->saveDemoAccount = true;
        } else if (arg == "--quiet") {
            options->logRequests = false;
        } else if (arg == "--fault") {
            // Splits at the first colon: "email.sendEmail:delay=500,times=2" gives endpoint
            // "email.sendEmail" and spec "delay=500,times=2". A missing value is the empty string,
            // which has no colon and so fails.
            const size_t colon = value.find(':');
            ok = hasValue && colon != std::string::npos && ++i;
            if (ok) {
                options->faults.emplace_back(value.substr(0, colon), value.substr(colon + 1));
            }
        } else {
            *error = "unknown option " + std::string(arg);
            return false;
        }
        if (!ok) {
            *error = "bad or missing value for " + std::string(arg);
            return false;
        }
    }
    return true;
}
