// The chat windows against the site stand-in on loopback, offscreen, in one process that
// signs in as the member whose side acts: the time from the send click in 10001's window
// until the message is drawn in 10002's window (send, fetch, store, show; the fetch is
// started at once instead of by the XMPP notice), the resident memory of 20 windows with
// 100 messages each, and the longest stall of the GUI thread while 200 messages arrive
// across those windows. Run by hand: build/<preset>/bench/chat_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/ResidentMemory.h"
#include "common/Jid.h"
#include "controllers/SiteEnvironmentFor.h"
#include "controllers/tests/PipelineHarness.h"
#include "tests/integration/DevSiteFixture.h"
#include "ui/chat/LoadEmoticons.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/ControlIds.h"
#include "ui/tests/ChatSideWindows.h"
#include "web/SiteKeys.h"

namespace {

using namespace std::chrono_literals;

void SignIn(const std::string& memberId) {
    AppSettings::Instance().memberId = memberId;
    AppSettings::Instance().password = memberId == "10001" ? "demo1234" : "123456";
    InstallSiteEnvironment(AppSettings::Instance());
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LoadEmoticons(LUMORA_SOURCE_DIR "/dist/emoticon/emoticon.ini",
                  LUMORA_SOURCE_DIR "/dist/emoticon/");
    DevSiteFixture site;
    DevSiteFixture::Config config;
    config.xmpp = false;
    std::string error;
    if (!site.Start(config, &error)) {
        std::fprintf(stderr, "stand-in: %s\n", error.c_str());
        return 1;
    }
    SiteKeys::Install(SiteKeys::Load(site.Folder() + SiteKeys::kFileName));

    PipelineHarness sender;
    sender.store.Open("10001");
    ChatSideWindows senderWindows(sender);
    PipelineHarness receiver;
    receiver.store.Open("10002");
    receiver.UseSiteFetch();
    ChatSideWindows receiverWindows(receiver);
    receiverWindows.Attach();

    SignIn("10002");
    receiver.pipeline->Login();
    receiver.WaitForFetches(1, 10s);
    receiver.Pump();

    sender.contacts.RegisterContact(MakeJid("10002"), "10002");
    sender.contacts.SetPresence(MakeJid("10002"), 1);
    senderWindows.Chats().Open(MakeJid("10002"));
    CMessageDlg* dialog = senderWindows.made.back();
    dialog->show();
    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i) {
        const QString text = QString::fromUtf8("你好 /微笑 第%1条").arg(i);
        QElapsedTimer clock;
        SignIn("10001");
        clock.start();
        dialog->Input()->setPlainText(text);
        FindControl<QPushButton>(dialog, CMessageDlg::kSendId)->click();
        RestCall::WaitUntilIdle(5s);
        SignIn("10002");
        receiver.NotifyNewMail();
        receiver.WaitForFetches(static_cast<size_t>(i) + 2, 10s);
        receiver.Pump();
        QApplication::processEvents();
        latencies.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("send click -> drawn in the other window: median %.1f ms, max %.1f ms (20)\n",
                Median(latencies), *std::max_element(latencies.begin(), latencies.end()));

    // The conversations are those the pipeline delivers to, so the messages below reach them.
    const long before = ResidentKb();
    std::vector<IChatWnd*> windows;
    for (int w = 0; w < 20; ++w) {
        const std::string jid = MakeJid(std::to_string(30000 + w));
        receiver.contacts.RegisterContact(jid, jid);
        windows.push_back(receiverWindows.Chats().Open(jid));
        windows.back()->Present(Attention::ToFront);
        for (int m = 0; m < 100; ++m) {
            windows.back()->ShowReceivedMessage(1'790'000'000 + m, jid,
                                                "hello /微笑 message " + std::to_string(m), false);
        }
        QApplication::processEvents();
    }
    std::printf("20 windows with 100 messages: %.2f MB resident per window\n",
                (ResidentKb() - before) / 1024.0 / 20);

    // 200 messages through the queue and the processing loop hosted by the event loop,
    // while a 1 ms timer notes the longest gap between two of its ticks.
    receiver.pipeline->Context().runOnGuiThread = [](std::function<void()> call) {
        QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    };
    qint64 longest = 0;
    QElapsedTimer tick;
    tick.start();
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { longest = std::max(longest, tick.restart()); });
    probe.start(1);
    for (int m = 0; m < 200; ++m) {
        const std::string jid = MakeJid(std::to_string(30000 + m % 20));
        receiver.pipeline->EnqueueAndAnnounce(jid, "arrived /微笑 " + std::to_string(m),
                                              1'790'000'000, 2);
        if (m % 10 == 0) {
            QApplication::processEvents();
        }
    }
    QElapsedTimer drain;
    drain.start();
    while (receiver.queue.Size() > 0 && drain.elapsed() < 10000) {
        QApplication::processEvents();
    }
    QApplication::processEvents();
    std::printf("200 messages across the windows: longest GUI stall %lld ms\n",
                static_cast<long long>(longest));
    receiver.pipeline->Context().runOnGuiThread = nullptr;
    senderWindows.Chats().CloseAll();
    receiver.pipeline->Logout();
    receiver.contacts.ClearContacts();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
