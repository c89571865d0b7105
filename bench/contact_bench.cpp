// Login of the contact panel against the site stand-in with 100 recent chats, 100 cart
// members and a full search page of 40: the time from the login until the three trees
// are filled with described rows, until every avatar is in and drawn, and the resident
// memory afterwards. Offscreen; run by hand: build/<preset>/bench/contact_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "bench/ResidentMemory.h"
#include "common/Jid.h"
#include "controllers/ClientSession.h"
#include "controllers/SiteEnvironmentFor.h"
#include "controllers/windows/IMainWnd.h"
#include "devsite/MemberSeeder.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "tests/integration/DevSiteFixture.h"
#include "ui/app/ClientParts.h"
#include "ui/contact/CContactDlg.h"
#include "ui/contact/CContactTreeCtrl.h"
#include "ui/contact/CLastChatTreeCtrl.h"
#include "web/RestCall.h"
#include "web/SiteKeys.h"

namespace {

using namespace std::chrono_literals;

constexpr int kFirstExtra = 30000;
constexpr int kExtraMembers = 200;

class NoMainWnd : public IMainWnd {
public:
    void UpdateTrayTip(std::string, std::string) override {}
    void AddUnread() override {}
    void RemoveUnread() override {}
};

// 200 more members: the first 100 are recent chats of the demo account, the next 100
// join its cart (the seeded recent chats are taken out of that list first).
void Populate(SiteDatabase& db) {
    for (const Member& m : db.ChatList(DemoAccount::kUid)) {
        db.SetChatListed(DemoAccount::kUid, m.uid, false);
    }
    for (int i = 0; i < kExtraMembers; ++i) {
        Member m;
        m.uid = kFirstExtra + i;
        m.name = "会员" + std::to_string(i);
        m.sex = i % 2;
        m.birthday = "1990-05-01";
        m.province = "四川";
        m.city = "成都";
        m.height = 170;
        m.passwordMd5 = "e10adc3949ba59abbe56e057f20f883e";
        db.AddMember(m);
        if (i < 100) {
            db.SetChatListed(DemoAccount::kUid, m.uid, true);
        } else {
            db.AddToCart(DemoAccount::kUid, m.uid);
        }
    }
}

bool Described(const CMemberTreeCtrl& tree, size_t rows) {
    if (tree.Rows().size() < rows) {
        return false;
    }
    for (const ContactRow& row : tree.Rows()) {
        if (row.item->text(0).contains(QLatin1Char('@'))) {
            return false;
        }
    }
    return true;
}

void BM_PanelLogin(benchmark::State& state) {
    DevSiteFixture site;
    DevSiteFixture::Config config;
    config.xmpp = false;
    std::string error;
    if (!site.Start(config, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SiteKeys::Install(SiteKeys::Load(site.Folder() + "site.ini"));
    Populate(site.Site().Database());
    // The collection request asks for one page of 100.
    const size_t cartRows =
        std::min<size_t>(100, site.Site().Database().Cart(DemoAccount::kUid).size());

    AppSettings& settings = AppSettings::Instance();
    settings.memberId = std::to_string(DemoAccount::kUid);
    settings.password = DemoAccount::kPassword;
    settings.avatarFolder = site.Folder() + "Avatar/";
    std::filesystem::create_directories(settings.avatarFolder);
    InstallSiteEnvironment(settings);
    UserStore store(site.Folder());
    store.Open(settings.memberId);

    // The program's session over this store, without the message pipeline's loops.
    ClientSession session(settings, store);
    ClientParts parts(session, ChatViewHooks{});
    ContactPanelHooks hooks = parts.PanelHooks();
    hooks.runTimers = false;
    NoMainWnd mainWnd;
    ContactPanelContext context = parts.PanelContext(&mainWnd, {});
    context.openUrl = [](const std::string&) {};
    // Before the first panel: the stand-in (in this process), Qt and the application.
    const long baselineKb = ResidentKb();
    double filledMs = 0;
    double drawnMs = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(settings.avatarFolder);
        std::filesystem::create_directories(settings.avatarFolder);
        CContactDlg panel(nullptr, hooks);
        ContactPanelController controller(context, panel);
        panel.Attach(controller);
        panel.resize(282, 465);
        panel.ResetToLoggedOut();
        panel.show();
        QElapsedTimer clock;
        clock.start();
        panel.OnLoginReady();
        const bool filled = QTest::qWaitFor(
            [&] {
                return Described(*panel.RecentTree(), 100) &&
                       Described(*panel.CartTree(), cartRows) && Described(*panel.OnlineTree(), 40);
            },
            30000);
        filledMs = clock.elapsed();
        const bool drawn =
            QTest::qWaitFor([&] { return session.Avatars().PendingCount() == 0; }, 60000);
        if (!filled || !drawn) {
            state.SkipWithError("the lists or the avatars did not arrive");
            break;
        }
        QApplication::processEvents();
        panel.grab();
        drawnMs = clock.elapsed();
        panel.OnLoginLost();
        RestCall::WaitUntilIdle(5s);
    }
    session.Avatars().StopAvatarCache();
    state.counters["trees_filled_ms"] = filledMs;
    state.counters["avatars_drawn_ms"] = drawnMs;
    state.counters["rss_mb"] = ResidentKb() / 1024.0;
    state.counters["rss_before_mb"] = baselineKb / 1024.0;
    state.counters["recent_rows"] = 100;
    state.counters["cart_rows"] = static_cast<double>(cartRows);
}
BENCHMARK(BM_PanelLogin)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
