// A chat window opened as the session opens one, on the display the program runs on (run it
// on an X server, e.g. under xvfb-run; offscreen Qt loads less): from the request to the
// window drawn with the conversation's last ten stored messages, in a store of 1,000,000
// rows over 60 peers. 30 windows, each with another peer, opened one after the other; the
// first of a process is given on its own. In the client a chat window never comes first:
// with --main-window a window standing in for the main window is on the screen before, and
// with --warm-up the client's idle warm-up after login runs before the first chat window.
//
// Run: xvfb-run -a build/<preset>/bench/chat_open_bench [--main-window] [--warm-up]
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/HistoryFill.h"
#include "common/Jid.h"
#include "controllers/ContactList.h"
#include "controllers/Conversations.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "ui/app/IdleWarmUp.h"
#include "ui/chat/ChatViewFactory.h"
#include "ui/chat/LoadEmoticons.h"
#include "ui/controls/CHtmlCtrlEx.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000000;
constexpr int kPeers = 60;
constexpr int kWindows = 30;
const std::string kEmoticons = LUMORA_SOURCE_DIR "/dist/emoticon/";

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto given = [argc, argv](const char* option) {
        return std::find_if(argv + 1, argv + argc, [option](const char* argument) {
                   return std::strcmp(argument, option) == 0;
               }) != argv + argc;
    };
    LoadEmoticons(kEmoticons + "emoticon.ini", kEmoticons);
    const fs::path folder = fs::temp_directory_path() / "lumora-chat-open-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    UserStore store(folder.string() + "/");
    store.Open("10001");
    store.Close();
    if (!FillHistory(folder / "users" / "10001" / "msg.db", kRows, kPeers)) {
        std::fprintf(stderr, "could not fill the store\n");
        return 1;
    }
    store.Open("10001");

    AppSettings settings;
    ChatContext context;
    context.settings = &settings;
    context.store = &store;
    ChatViewHooks hooks;
    hooks.settings = &settings;
    hooks.view = {{}, kEmoticons};
    hooks.runTimer = false;
    ChatViewFactory views(hooks);
    ContactList contacts;
    Conversations chats(contacts, context);
    chats.SetViews(&views);

    QWidget mainWindow;
    if (given("--main-window")) {
        mainWindow.resize(280, 560);
        mainWindow.show();
        if (!QTest::qWaitForWindowExposed(&mainWindow)) {
            std::fprintf(stderr, "the main window was not shown\n");
            return 1;
        }
    }
    if (given("--warm-up")) {
        IdleWarmUp warmUp(views.Hooks());
        QSignalSpy warmed(&warmUp, &IdleWarmUp::warmed);
        warmUp.PanelChanged(true);
        if (!warmed.wait(60000)) {
            std::fprintf(stderr, "the warm-up did not end\n");
            return 1;
        }
    }
    std::vector<double> ms;
    std::vector<IChatWnd*> open;
    for (int i = 0; i < kWindows; ++i) {
        const std::string jid = MakeJid(BenchPeerUid(i % kPeers));
        QElapsedTimer clock;
        clock.start();
        open.push_back(chats.Open(jid));
        open.back()->Present(Attention::ToFront);
        auto* window = dynamic_cast<QWidget*>(static_cast<ChatController*>(open.back())->View());
        if (!QTest::qWaitForWindowExposed(window)) {
            std::fprintf(stderr, "the window was not shown\n");
            return 1;
        }
        QApplication::processEvents();  // the recent lines come once the opening settled
        window->repaint();
        ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    const auto* shown =
        dynamic_cast<CMessageDlg*>(static_cast<ChatController*>(open.back())->View());
    const int lines = shown->View()->document()->blockCount();
    std::printf(
        "open -> drawn with the recent lines (%d windows, %d blocks in the last): first %.1f ms, "
        "median %.1f ms, p95 %.1f ms, max %.1f ms\n",
        kWindows, lines, ms.front(), Percentile(ms, 0.5), Percentile(ms, 0.95),
        *std::max_element(ms.begin(), ms.end()));
    chats.CloseAll();
    store.Close();
    fs::remove_all(folder);
    return 0;
}
