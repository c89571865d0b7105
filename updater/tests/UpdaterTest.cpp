/*
 * Drives the Updater through its version check, file collection, download, replacement and client
 * start against an UpdateArea served on loopback, with a RecordingHost noting each request the
 * updater makes of its program. Most tests use the UpdaterTest fixture, whose local version file
 * says client 3.13 and filter 1.0, and call Make for an Updater that has already loaded it.
 * UnreachableSite and StallingSite stand for servers that never connect or never finish their
 * answer, showing that the first check gives up and starts the client. The last test runs with a
 * read-only program folder and a separate data folder, as an installed package.
 */
#include "updater/Updater.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/ProfileFile.h"
#include "updater/ReleaseManifest.h"
#include "updater/VersionNumber.h"
#include "updater/tests/UpdateArea.h"

namespace {

// Client 9.0 and filter 2.0 both lie above the fixture's 3.13 and 1.0, so a check sets both flags.
constexpr const char* kNewer = "[im]\nversion=9.0\nfilter=2.0\n";

// An address on which a connection never comes about, as with a site behind a firewall
// that drops everything: its listen queue holds one connection nobody takes, so the
// system drops every further connection request.
class UnreachableSite {
public:
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back into
    // address for the connect below.
    UnreachableSite() {
        listening_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(bind(listening_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(listen(listening_, 0), 0);
        EXPECT_EQ(getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size), 0);
        port = ntohs(address.sin_port);
        queued_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // On loopback this connect completes into the listen queue though nobody calls accept, and
        // that queued connection is what keeps later attempts hanging.
        EXPECT_EQ(connect(queued_, reinterpret_cast<sockaddr*>(&address), size), 0);
    }
    ~UnreachableSite() { Stop(); }
    // Refuses from now on, so a check without a limit ends too.
    void Stop() {
        // Each socket is closed once and set to -1, so the destructor's Stop after a case already
        // stopped the site does nothing.
        for (int* fd : {&queued_, &listening_}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
    }

    int port = 0;

private:
    int listening_ = -1;
    int queued_ = -1;
};

// A site that takes the request and never finishes its answer: it stays silent, or it
// sends a body a byte at a time without end.
class StallingSite {
public:
    enum class Stall { kSilent, kTrickle };

    explicit StallingSite(Stall stall) {
        // Every GET path reaches this handler, and the count lets a case check that the updater
        // asked exactly once.
        server_.Get(".*", [this, stall](const httplib::Request&, httplib::Response& res) {
            ++requests;
            if (stall == Stall::kSilent) {
                // Holds the handler before any status or header is sent, until Stop sets
                // stopping_.
                while (!stopping_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return;
            }
            // Headers go out, then one ";" every 200 ms; returning false ends the chunked body
            // once stopping_ is set or the write fails.
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return !stopping_ && sink.write(";", 1);
            });
        });
        port = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        WaitFor([this] { return server_.is_running(); });
    }
    ~StallingSite() { Stop(); }
    // Ends every answer, so a check without a limit ends too.
    void Stop() {
        // stopping_ is set before server_.stop so a handler caught in the silent loop returns and
        // the server thread can be joined.
        stopping_ = true;
        server_.stop();
        // joinable guards the second Stop, from the destructor, after a case already joined the
        // thread.
        if (thread_.joinable())
            thread_.join();
    }

    int port = 0;
    std::atomic<int> requests{0};

private:
    std::atomic<bool> stopping_{false};
    httplib::Server server_;
    std::thread thread_;
};

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest() { area.SetLocal(kLocalVersionFile, "[im]\nversion=3.13\nfilter=1.0\n"); }

    // The Updater has read the local versions before it is returned, the step every check in these
    // tests relies on.
    Updater Make() {
        Updater updater(area.Context(), host);
        updater.LoadLocalVersions();
        return updater;
    }
    std::string LocalFilterVersion() const {
        // Reads back the filter value the updater left in the program folder's version file.
        return ProfileFile(area.folder + kLocalVersionFile).GetString("im", "filter");
    }

    UpdateArea area;
    RecordingHost host;
};

TEST(VersionNumber, ParsesLikeAtofAndFormatsWithTwoDecimals) {
    // Leading space and "+" are skipped, parsing stops at the first character outside a number,
    // and text with no number yields 0.0.
    const std::vector<std::pair<std::string, double>> cases = {
        {"3.10", 3.1}, {" 3.9", 3.9}, {"+2.5x", 2.5}, {"abc", 0.0}, {"", 0.0}, {"-1", -1.0}};
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(ParseDecimal(text), value) << text;
    EXPECT_EQ(FormatDecimal2(2.0), "2.00");
    EXPECT_EQ(FormatDecimal2(3.1), "3.10");
}

TEST_F(UpdaterTest, LocalVersionsDefaultToNoClientUpdateAndAnyFilterUpdate) {
    struct Case {
        const char* versionIni;  // nullptr: no file
        double version, filter;
    };
    // With no file the client version reads 1000.0, above anything published, so no client update
    // follows; [IM] and Version show that names match regardless of case; an empty value reads
    // 0.0.
    const std::vector<Case> cases = {{nullptr, 1000.0, 0.0},
                                     {"[im]\nversion=3.9\n", 3.9, 0.0},
                                     {"[IM]\nVersion=3.13\nfilter=1.05\n", 3.13, 1.05},
                                     {"[im]\nversion=\n", 0.0, 0.0}};
    for (const Case& c : cases) {
        fs::remove(area.folder + kLocalVersionFile);
        if (c.versionIni)
            area.SetLocal(kLocalVersionFile, c.versionIni);
        const Updater updater = Make();
        EXPECT_DOUBLE_EQ(updater.Local().version, c.version)
            << (c.versionIni ? c.versionIni : "none");
        EXPECT_DOUBLE_EQ(updater.Local().filter, c.filter);
    }
}

TEST_F(UpdaterTest, VersionsCompareAsDecimalNumbers) {
    struct Case {
        const char* local;  // nullptr: no version.ini
        const char* server;
        bool mainUpdate, filterUpdate;
    };
    // 3.10 reads as 3.1, below 3.9, so it is no update; 1.50 equals 1.5; a filter missing on both
    // sides compares 0.0 with 0.0; with no local file only the filter, 0.0 below 2.0, is new.
    const std::vector<Case> cases = {
        {nullptr, "[im]\nversion=9.0\nfilter=2.0\n", false, true},
        {"[im]\nversion=3.9\nfilter=1.0\n", "[im]\nversion=3.10\nfilter=1.0\n", false, false},
        {"[im]\nversion=3.1\nfilter=1.5\n", "[im]\nversion=3.10\nfilter=1.50\n", false, false},
        {"[im]\nversion=3.9\nfilter=1.0\n", "[im]\nversion=3.91\nfilter=1.1\n", true, true},
        {"[im]\nversion=1.0\n", "[im]\nversion=2.0\n", true, false},
        // Without a server client version nothing else is read.
        {"[im]\nversion=1.0\nfilter=0.5\n", "[im]\nfilter=9\n", false, false},
    };
    for (const Case& c : cases) {
        fs::remove(area.folder + kLocalVersionFile);
        if (c.local)
            area.SetLocal(kLocalVersionFile, c.local);
        area.Publish(c.server);
        Updater updater = Make();
        EXPECT_EQ(updater.CheckForUpdate(), c.mainUpdate || c.filterUpdate) << c.server;
        EXPECT_EQ(updater.State().mainUpdate, c.mainUpdate) << c.server;
        EXPECT_EQ(updater.State().filterUpdate, c.filterUpdate) << c.server;
        // Each successful check saves the fetched text as kUpdateFile, equal to the published
        // file; the relative path reaches the served file from the program folder.
        EXPECT_EQ(area.Local(kUpdateFile),
                  area.Local("../site/messenger/client/lumora/lumora_version.txt"));
    }
}

TEST_F(UpdaterTest, FlagsStaySetWhenALaterCheckFindsNothing) {
    area.Publish(kNewer);
    Updater updater = Make();
    ASSERT_TRUE(updater.CheckForUpdate());
    // The second check fetches lower versions and records 1.0 as serverVersion, yet still reports
    // an update because the first check's flags are not cleared.
    area.Publish("[im]\nversion=1.0\nfilter=0.1\n");
    EXPECT_TRUE(updater.CheckForUpdate());
    EXPECT_DOUBLE_EQ(updater.State().serverVersion, 1.0);
    EXPECT_TRUE(updater.State().mainUpdate && updater.State().filterUpdate);
}

TEST_F(UpdaterTest, UnreachableOrMissingVersionFileIsNoUpdate) {
    Updater missing = Make();  // nothing published: 404
    EXPECT_FALSE(missing.CheckForUpdate());
    UpdaterContext closed = area.Context();
    // Nothing listens on loopback port 1, so this check fails at once even though a valid file is
    // published.
    closed.webPort = 1;
    area.Publish(kNewer);
    Updater unreachable(closed, host);
    unreachable.LoadLocalVersions();
    EXPECT_FALSE(unreachable.CheckForUpdate());
    // Neither failed fetch leaves kUpdateFile or a temporary file in the program folder.
    EXPECT_FALSE(fs::exists(area.folder + kUpdateFile));
    EXPECT_EQ(area.TempFiles(), 0);
}

// A start is held up only until the version check gives up on a site that cannot be
// reached or never finishes its answer; no update is found and the client starts.
TEST_F(UpdaterTest, ASiteThatNeverAnswersHoldsTheClientOnlyUntilTheCheckGivesUp) {
    area.Publish(kNewer);  // what the site would say, were it answering
    UnreachableSite unreachable;
    StallingSite silent(StallingSite::Stall::kSilent);
    StallingSite trickling(StallingSite::Stall::kTrickle);
    struct Case {
        const char* site;
        int port;
        std::function<void()> stop;
        std::function<bool()> asked;
    };
    // The unreachable site never gets a request, so its asked check is true by itself; each
    // stalling site must have received exactly one.
    const std::vector<Case> cases = {
        {"unreachable", unreachable.port, [&] { unreachable.Stop(); }, [] { return true; }},
        {"silent", silent.port, [&] { silent.Stop(); }, [&] { return silent.requests == 1; }},
        {"trickling", trickling.port, [&] { trickling.Stop(); },
         [&] { return trickling.requests == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        fs::remove(area.folder + "client.log");
        host.exits.clear();
        UpdaterContext context = area.Context();
        context.webPort = c.port;
        Updater updater(context, host);
        updater.LoadLocalVersions();
        int prompts = 0;
        bool worker = true;
        // FirstCheck runs on its own thread because it blocks until it gives up; the prompt
        // counter shows whether an update offer reached the member.
        std::thread check([&] { worker = updater.FirstCheck([&] { return ++prompts; }); });
        // Far beyond the limit; without one, a trickling site holds the check for minutes.
        EXPECT_TRUE(area.ClientStarted(20000));
        // Stopping the site only after the client started lets a check with no limit end, so join
        // cannot hang while the expectations still show whether the limit worked.
        c.stop();
        check.join();
        // False means no worker is to run; the client was started and the process ended with code
        // 0.
        EXPECT_FALSE(worker);
        EXPECT_EQ(prompts, 0);
        EXPECT_TRUE(c.asked());
        EXPECT_EQ(host.exits, std::vector<int>{0});
        EXPECT_FALSE(fs::exists(area.folder + kUpdateFile));
        EXPECT_EQ(area.TempFiles(), 0);
    }
}

TEST_F(UpdaterTest, AGapEndsAFileList) {
    // Entries 0 and 2 with no 1: collection stops at the missing index, so c.dat is never listed.
    // The [run] module is read all the same.
    area.Publish(std::string(kNewer) + "[run]\nmodule=setup.sh\n[files]\n" +
                 Listed(0, "a.dat", "a") + Listed(2, "c.dat", "c"));
    // Filter 9 lies above the published 2.0, so only the client flag is set.
    area.SetLocal(kLocalVersionFile, "[im]\nversion=1.0\nfilter=9\n");
    Updater updater = Make();
    ASSERT_TRUE(updater.CheckForUpdate());
    ASSERT_TRUE(updater.CollectUpdateFiles());
    ASSERT_EQ(updater.State().entries.size(), 1u);
    EXPECT_EQ(updater.State().entries[0].name, "a.dat");
    EXPECT_EQ(updater.State().module, "setup.sh");
}

TEST_F(UpdaterTest, FlagsWithEmptyListsStillFinishAndStartTheClient) {
    area.Publish(kNewer);
    // kNewer has neither [files] nor [filter] entries; the worker still posts start and finish,
    // waits 3000 ms once, starts the client, ends with 0 and leaves the filter version at the
    // fixture's 1.0.
    Make().UpdateWorker();
    EXPECT_EQ(host.posted, (std::vector<unsigned>{UM_UPDATE_STARTED, UM_UPDATE_FINISHED}));
    EXPECT_EQ(host.lastParam, kUpdateDone);
    EXPECT_TRUE(area.ClientStarted());
    EXPECT_EQ(host.exits, std::vector<int>{0});
    EXPECT_EQ(host.waits, std::vector<int>{3000});
    EXPECT_EQ(LocalFilterVersion(), "1.0");
    EXPECT_EQ(area.requests, 1);  // only the version file
}

// A release made the way sign-update makes it: every file with its hash and mode.
TEST_F(UpdaterTest, AFullUpdateReplacesEveryFileAndWritesTheFilterVersion) {
    area.SetLocal("face/skin.urf", "old skin");
    area.SetLocal("filter.dat", "old filter");
    area.Serve("lumora_talk.so", "new library");
    area.Serve("face/skin.urf", "new skin");
    area.Serve("filter.dat", "new filter");
    area.Serve("empty.dat", "");
    WriteText(area.files / "tool", "#!/bin/sh\n", fs::perms(0755));
    // filterFiles puts filter.dat in the filter list; the other served files, the empty one and
    // the 0755 tool among them, go into the body, and error holds the reason if building fails.
    ReleaseOptions options;
    options.version = "9.0";
    options.filter = "2.0";
    options.filterFiles = {"filter.dat"};
    std::string body, error;
    ASSERT_TRUE(BuildVersionText(area.files.string(), options, body, error)) << error;
    area.Publish(body);

    Make().UpdateWorker();

    EXPECT_EQ(area.Local("lumora_talk.so"), "new library");
    EXPECT_EQ(area.Local("face/skin.urf"), "new skin");
    EXPECT_EQ(area.Local("filter.dat"), "new filter");
    EXPECT_TRUE(fs::exists(area.folder + "empty.dat"));
    // The modes come from the list: tool keeps 0755 and filter.dat ends as 0644, compared on the
    // permission bits alone.
    EXPECT_EQ(fs::status(area.folder + "tool").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(area.folder + "filter.dat").permissions() & fs::perms::all,
              fs::perms(0644));
    // The filter version is written with two decimals, 2.0 as 2.00, while the client version 3.13
    // stays as it was.
    EXPECT_EQ(LocalFilterVersion(), "2.00");
    EXPECT_EQ(ProfileFile(area.folder + kLocalVersionFile).GetString("im", "version"), "3.13");
    EXPECT_EQ(area.TempFiles(), 0);
    EXPECT_EQ(host.posted, (std::vector<unsigned>{UM_UPDATE_STARTED, UM_UPDATE_FINISHED}));
    EXPECT_EQ(host.lastParam, kUpdateDone);
    EXPECT_TRUE(area.ClientStarted());
    EXPECT_TRUE(fs::exists(area.folder + kUpdateFile));
}

TEST_F(UpdaterTest, AVerifiedModuleRunsInsteadOfTheClient) {
    const std::string module = "#!/bin/sh\necho ran > '" + area.folder + "module.log'\n";
    WriteText(area.files / "setup.sh", module, fs::perms(0755));
    // The module is listed with its hash and mode 755, so it passes verification and can be
    // executed.
    area.Publish(std::string(kNewer) + "[run]\nmodule=setup.sh\n[files]\n" +
                 Listed(0, "setup.sh", module) + "mode0=755\n");

    Make().UpdateWorker();

    EXPECT_EQ(area.Local("module.log"), "ran\n");  // the updater waited for it
    // Once the module has run, the worker neither posts UM_UPDATE_FINISHED nor starts the client,
    // but still ends with code 0.
    EXPECT_EQ(host.posted, std::vector<unsigned>{UM_UPDATE_STARTED});
    EXPECT_EQ(host.exits, std::vector<int>{0});
    EXPECT_FALSE(area.ClientStarted(300));
}

TEST_F(UpdaterTest, AModuleThatWasNotVerifiedIsNotRun) {
    // old.sh exists locally and would run, but as it is not in the signed [files] list it is never
    // verified, while the update of a.dat completes.
    WriteText(area.folder + "old.sh", "#!/bin/sh\ntouch '" + area.folder + "module.log'\n",
              fs::perms(0755));
    area.Serve("a.dat", "a");
    area.Publish(std::string(kNewer) + "[run]\nmodule=old.sh\n[files]\n" + Listed(0, "a.dat", "a"));

    Make().UpdateWorker();

    EXPECT_EQ(area.Local("a.dat"), "a");
    EXPECT_FALSE(fs::exists(area.folder + "module.log"));
    EXPECT_EQ(host.posted, (std::vector<unsigned>{UM_UPDATE_STARTED, UM_UPDATE_FINISHED}));
    EXPECT_TRUE(area.ClientStarted());
}

TEST_F(UpdaterTest, AFailedDownloadReplacesNothing) {
    area.SetLocal("a.dat", "old a");
    area.Serve("a.dat", "new a");
    // missing.dat is not served, so its download fails after a.dat's succeeded; nothing is moved
    // into place, the filter version stays 1.0 and the result is kUpdateFailed.
    area.Publish(std::string(kNewer) + "[files]\n" + Listed(0, "a.dat", "new a") +
                 Listed(1, "missing.dat", "x") + "[filter]\n" + Listed(0, "filter.dat", "f"));

    Make().UpdateWorker();

    EXPECT_EQ(area.Local("a.dat"), "old a");
    EXPECT_EQ(area.TempFiles(), 1);  // the download of a.dat stays
    EXPECT_EQ(LocalFilterVersion(), "1.0");
    EXPECT_EQ(host.posted, (std::vector<unsigned>{UM_UPDATE_STARTED, UM_UPDATE_FINISHED}));
    EXPECT_EQ(host.lastParam, kUpdateFailed);
    EXPECT_TRUE(area.ClientStarted());
}

TEST_F(UpdaterTest, ATargetInUseIsTriedFiveTimes) {
    struct Case {
        int freedAtWait;  // 0: never
        bool replaced;
        size_t waits;
    };
    // Never freed: five 1000 ms waits are recorded and replacing fails. Freed during the second
    // wait: the attempt after it succeeds, so only two waits are recorded.
    for (const Case& c : std::vector<Case>{{0, false, 5}, {2, true, 2}}) {
        SCOPED_TRACE(c.freedAtWait);
        host.waits.clear();
        // Each case rebuilds the blocking folder from a clean busy.dat, since the second case must
        // start blocked again.
        fs::remove_all(area.folder + "busy.dat");
        // A folder with content in the way fails the move just as a locked file does.
        area.SetLocal("busy.dat/inside", "x");
        // onWait gets the count of waits so far, so freeing on the chosen wait lets the next move
        // succeed.
        host.onWait = [&](int n) {
            if (n == c.freedAtWait)
                fs::remove_all(area.folder + "busy.dat");
        };
        area.Serve("busy.dat", "new");
        area.Publish(std::string(kNewer) + "[files]\n" + Listed(0, "busy.dat", "new"));
        Updater updater = Make();
        // The steps run one by one so ReplaceUpdateFiles can be checked on its own after a
        // complete download.
        ASSERT_TRUE(updater.CheckForUpdate() && updater.CollectUpdateFiles());
        ASSERT_TRUE(updater.DownloadUpdateFiles());
        EXPECT_EQ(updater.ReplaceUpdateFiles(), c.replaced);
        EXPECT_EQ(host.waits, std::vector<int>(c.waits, 1000));
        EXPECT_EQ(fs::is_regular_file(area.folder + "busy.dat"), c.replaced);
    }
}

TEST_F(UpdaterTest, AMissingClientIsReportedAndEndsTheUpdater) {
    fs::remove(area.folder + kClientProgram);
    // A missing client program makes StartClient return false, show one error that names its full
    // path and end the process with 0.
    EXPECT_FALSE(Make().StartClient());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "错误|Veloria网桌面程序\n\n" + area.folder + kClientProgram +
                                    "\n\n没找到.\n请重新下载安装Veloria网桌面!");
    EXPECT_EQ(host.exits, std::vector<int>{0});
}

TEST_F(UpdaterTest, TheFirstCheckStartsTheClientUnlessTheUserChoosesToUpdate) {
    struct Case {
        const char* server;
        int answer;
        bool worker;
    };
    // Answer -1 marks the case with no update, where no prompt is expected; 0 and 2 decline and
    // the client starts; only 1 makes FirstCheck return true, leaving the client to the worker.
    const std::vector<Case> cases = {{"[im]\nversion=1.0\n", -1, false},
                                     {kNewer, 0, false},
                                     {kNewer, 2, false},
                                     {kNewer, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fs::remove(area.folder + "client.log");
        host.exits.clear();
        area.Publish(c.server);
        int prompts = 0;
        const bool worker = Make().FirstCheck([&] {
            ++prompts;
            return c.answer;
        });
        EXPECT_EQ(worker, c.worker);
        EXPECT_EQ(prompts, c.answer < 0 ? 0 : 1);
        EXPECT_EQ(area.ClientStarted(c.worker ? 300 : 3000), !c.worker);
        EXPECT_EQ(host.exits, c.worker ? std::vector<int>{} : std::vector<int>{0});
        // The server list is saved by the first check in every case, even when it finds no update.
        EXPECT_TRUE(fs::exists(area.folder + kUpdateFile));
    }
}

// An installed program belongs to the system's package manager: a newer client is offered
// for the package manager to install (only a newer client: the package carries the filter
// list), nothing is downloaded or replaced here, and the files the updater keeps (the local
// versions, the server list) are the member's, in the data folder.
TEST_F(UpdaterTest, AnInstalledProgramOffersANewerClientToThePackageManager) {
    struct Case {
        const char* server;
        bool answer;
        size_t questions;
        bool worker;
    };
    // The local versions live in the data folder, the program folder keeps no version file, and
    // programFolderWritable false marks the install as package managed.
    const TempFolder data;
    WriteText(data.Path() + kLocalVersionFile, "[im]\nversion=3.13\nfilter=1.0\n");
    fs::remove(area.folder + kLocalVersionFile);
    UpdaterContext context = area.Context();
    context.dataFolder = data.Path();
    context.programFolderWritable = false;
    // A filter-only change, 2.0 over 1.0, asks nothing because the package carries the filter
    // list; only client 3.14 over 3.13 asks, and only a yes makes FirstCheck return true.
    const std::vector<Case> cases = {{"[im]\nversion=3.13\nfilter=1.0\n", true, 0, false},
                                     {"[im]\nversion=3.13\nfilter=2.0\n", true, 0, false},
                                     {"[im]\nversion=3.14\nfilter=1.0\n", false, 1, false},
                                     {"[im]\nversion=3.14\nfilter=1.0\n", true, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + (c.answer ? " 立即更新" : " 暂不"));
        fs::remove(area.folder + "client.log");
        host.questions.clear();
        // Ask returns this answer to the first question and false to any later one.
        host.answers = {c.answer};
        area.requests = 0;
        area.Publish(c.server);
        Updater updater(context, host);
        updater.LoadLocalVersions();
        int prompts = 0;
        EXPECT_EQ(updater.FirstCheck([&] { return ++prompts; }), c.worker);
        // An installed program never uses the prompt callback; its offer goes through Ask.
        EXPECT_EQ(prompts, 0);
        ASSERT_EQ(host.questions.size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(
                host.questions[0],
                "Veloria网桌面发现新版本 3.14。\n是否现在通过系统的软件更新安装？|立即更新|暂不");
        }
        EXPECT_EQ(area.requests, 1) << "only the version file";
        EXPECT_EQ(area.ClientStarted(c.worker ? 300 : 3000), !c.worker);
        EXPECT_TRUE(host.messages.empty());
        // The server list is saved in the data folder and never in the read-only program folder.
        EXPECT_TRUE(fs::exists(data.Path() + kUpdateFile));
        EXPECT_FALSE(fs::exists(area.folder + kUpdateFile));
        EXPECT_FALSE(fs::exists(area.folder + kLocalVersionFile));
        EXPECT_EQ(area.TempFiles(), 0);
    }
}

}  // namespace
