// The client on a real X server (an Xvfb of the test's own) rather than offscreen: it maps
// no GL driver while its login and contact panels are up, nor the HTTP and sound libraries
// for its login panel, and the news feed, whose web engine brings GL in only when its tab
// is first shown, still draws its page there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controllers/SingleInstance.h"
#include "devsite/MemberSeeder.h"
#include "platform/NamedMutex.h"
#include "tests/integration/DevSiteFixture.h"
#include "tests/support/IsolatedUserFolders.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"
#include "ui/contact/INewsFeedView.h"
#include "ui/contact/NewsFeedPlugin.h"
#include "ui/tests/ClientProgramFolder.h"
#include "ui/tests/QtWait.h"
#include "ui/tests/RunningClient.h"
#include "web/SiteEnvironment.h"
#include "web/SiteKeys.h"
#include "web/SiteLinks.h"

namespace {

// The libraries of a GL driver (the vendor libraries behind the dispatch stubs that Qt's
// GUI library links, the software rasteriser and its compiler).
const char* const kGlDriverLibraries[] = {"libGLX_mesa", "libEGL_mesa", "libglapi", "libgallium",
                                          "_dri.so",     "libLLVM",     "libGL.so"};

// Libraries loaded only when first needed: the HTTP library with its chain, and the sound
// libraries, which only the sound helper loads.
const char* const kLateLibraries[] = {"libcurl", "libssh2", "libcrypto", "libcanberra",
                                      "libasound"};

// The mapped files of the process whose path holds one of the names.
template <size_t N>
std::vector<std::string> MappedLibraries(pid_t pid, const char* const (&names)[N]) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> found;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        const std::string path = slash == std::string::npos ? std::string() : line.substr(slash);
        const bool named =
            std::any_of(std::begin(names), std::end(names),
                        [&path](const char* name) { return path.find(name) != std::string::npos; });
        if (named && std::find(found.begin(), found.end(), path) == found.end()) {
            found.push_back(path);
        }
    }
    return found;
}

// An Xvfb and one application on it, without the GL context sharing that the web engine
// would otherwise want set up before the application; offscreen when no Xvfb starts.
class DisplayEnvironment : public testing::Environment {
public:
    void SetUp() override {
        display_ = std::make_unique<VirtualDisplay>();
        if (!display_->Name().empty()) {
            qputenv("DISPLAY", display_->Name().c_str());
            qputenv("QT_QPA_PLATFORM", "xcb");
        }
        // The web engine's sandbox cannot start as root (CI).
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        static int argc = 1;
        static char name[] = "display_ui_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        app_.reset();
        display_.reset();
    }
    static bool HasDisplay() { return display_ && !display_->Name().empty(); }

private:
    static inline std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<QApplication> app_;
};

testing::Environment* const kIsolated = testing::AddGlobalTestEnvironment(new IsolatedUserFolders);
testing::Environment* const kDisplay = testing::AddGlobalTestEnvironment(new DisplayEnvironment);

void SaveScreenshot(const QImage& image, const std::string& name) {
    const QString folder = QStringLiteral(LUMORA_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    image.save(folder + "/" + QString::fromStdString(name) + ".png");
}

// Pixels dark enough to be text.
int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            dark += qGray(image.pixel(x, y)) < 96;
        }
    }
    return dark;
}

#define SKIP_WITHOUT_DISPLAY()                                                        \
    if (!DisplayEnvironment::HasDisplay()) {                                          \
        GTEST_SKIP() << "Xvfb could not be started (is the package xvfb installed?)"; \
    }

TEST(DisplayTest, TheClientMapsNoGlDriverWithItsPanelsUp) {
    SKIP_WITHOUT_DISPLAY();
    DevSiteFixture site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    const std::string folder = site.Folder();
    ASSERT_TRUE(LayOutClientFolder(folder, folder));

    const RunningClient client(folder);
    ASSERT_GE(client.Pid(), 0);
    // The login panel is shown first; the contact panel follows the automatic login.
    EXPECT_TRUE(client.Saved("main-login.png"));
    EXPECT_TRUE(WaitUntil([] { return NamedMutex::Exists(kLoginStateMutexName); }, 15000));
    EXPECT_TRUE(client.Saved("main-logged-in.png"));
    EXPECT_EQ(MappedLibraries(client.Pid(), kGlDriverLibraries), std::vector<std::string>());
    EXPECT_TRUE(client.End());
    const QImage loggedIn(QString::fromStdString(client.Screenshot("main-logged-in.png")));
    ASSERT_FALSE(loggedIn.isNull());
    SaveScreenshot(loggedIn, "display-main-logged-in");
}

// A first start shows the login panel without the libraries that only a request or a sound
// needs.
TEST(DisplayTest, TheLoginPanelComesUpWithoutTheHttpAndSoundLibraries) {
    SKIP_WITHOUT_DISPLAY();
    const TempFolder folder;
    ASSERT_TRUE(LayOutFirstStart(folder.Path()));
    const RunningClient client(folder.Path());
    ASSERT_GE(client.Pid(), 0);
    EXPECT_TRUE(client.Saved("main-login.png"));
    EXPECT_EQ(MappedLibraries(client.Pid(), kLateLibraries), std::vector<std::string>());
    EXPECT_TRUE(client.End());
}

// The start measurements wait for this line: it must come once the panel is on the screen,
// and the process must then end cleanly by itself.
TEST(DisplayTest, AFirstStartSaysWhenTheLoginPanelIsOnTheScreenAndEnds) {
    SKIP_WITHOUT_DISPLAY();
    const TempFolder folder;
    ASSERT_TRUE(LayOutFirstStart(folder.Path()));
    const ProgramRun run = RunProgram({folder.Path() + "lumora_talk", "--exit-when-shown"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("lumora_talk: login panel shown\n"), std::string::npos) << run.output;
}

TEST(DisplayTest, TheNewsFeedDrawsItsPageOnTheDisplay) {
    SKIP_WITHOUT_DISPLAY();
    DevSiteFixture site;
    DevSiteFixture::Config config;
    config.xmpp = false;
    std::string error;
    ASSERT_TRUE(site.Start(config, &error)) << error;
    SiteKeys::Install(SiteKeys::Load(site.Folder() + SiteKeys::kFileName));
    SiteEnvironment environment = SiteEnvironment::Current();
    environment.account = [] {
        return SiteAccount{std::to_string(DemoAccount::kUid), DemoAccount::kPassword, {}};
    };
    SiteEnvironment::Install(environment);

    QWidget window;
    window.resize(420, 360);
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible(); }, 5000));
    EXPECT_EQ(MappedLibraries(getpid(), kGlDriverLibraries), std::vector<std::string>())
        << "a window of the application is up, the news feed not yet";

    std::vector<std::string> opened;
    std::unique_ptr<INewsFeedView> feed(LoadNewsFeedView(
        LUMORA_PROGRAM_DIR "/", &window, [&](const std::string& url) { opened.push_back(url); }));
    ASSERT_NE(feed, nullptr);
    feed->Widget()->setGeometry(window.rect());
    feed->Widget()->show();
    QSignalSpy loads(feed->Widget(), SIGNAL(loadFinished(bool)));
    ASSERT_TRUE(loads.isValid()) << "the news feed is not the web view";
    feed->Navigate(NewsFeedUrl());
    const bool drawn = WaitUntil(
        [&] {
            return std::any_of(loads.begin(), loads.end(),
                               [](const QList<QVariant>& args) { return args.at(0).toBool(); }) &&
                   DarkPixels(window.screen()->grabWindow(window.winId()).toImage()) > 200;
        },
        20000);
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    SaveScreenshot(shot, "display-newsfeed");
    EXPECT_TRUE(drawn) << "page loaded: " << loads.size()
                       << ", dark pixels on screen: " << DarkPixels(shot);
    EXPECT_TRUE(opened.empty());
}

}  // namespace
