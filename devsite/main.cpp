// veloria-devsite: the site stand-in as a program, for the demo and for trying the client.
#include <signal.h>

#include <cstdio>

#include "devsite/DevSite.h"
#include "devsite/MemberSeeder.h"

int main(int argc, char** argv) {
    DevSiteOptions options;
    bool help = false;
    std::string error;
    if (!ParseDevSiteOptions(argc, argv, &options, &help, &error)) {
        std::fprintf(stderr, "veloria-devsite: %s (see --help)\n", error.c_str());
        // Exit status 2 for bad options, 1 when the site fails to start.
        return 2;
    }
    if (help) {
        std::fputs(DevSiteHelpText().c_str(), stdout);
        return 0;
    }
    // Every thread inherits the blocked signals; only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The site is built only after the mask is set, since threads it starts copy the mask in force
    // at that moment.
    DevSite site(options);
    if (!site.Start(&error)) {
        std::fprintf(stderr, "veloria-devsite: %s\n", error.c_str());
        return 1;
    }
    // The start line is split over two printf calls; the newline ends it only after the optional
    // XMPP part, and tests read it as one line.
    std::printf("veloria-devsite: HTTP on 127.0.0.1:%d", site.HttpPort());
    if (options.xmpp) {
        std::printf(", XMPP (prosody pid %d) on 127.0.0.1:%d", static_cast<int>(site.ProsodyPid()),
                    site.XmppPort());
    }
    std::printf("\ndemo account: %s or %s, password %s (member %d)\n", DemoAccount::kEmail,
                DemoAccount::kMobile, DemoAccount::kPassword, DemoAccount::kUid);
    std::printf("other members: m10002@veloria.com ... m%d@veloria.com, password %s\n",
                DemoAccount::kUid + kSeededMembers, kMemberPassword);
    if (!options.programFolder.empty()) {
        std::printf("hosts.map written to %s\n", options.programFolder.c_str());
    }
    // Flushing matters when stdout is a pipe, where it is fully buffered and a reader would
    // otherwise wait for the start line.
    std::fflush(stdout);

    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives; the site is then stopped before returning 0.
    sigwait(&stopSignals, &signal);
    std::printf("veloria-devsite: stopping\n");
    site.Stop();
    return 0;
}
