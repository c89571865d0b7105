// The conversation views, offscreen: 1,000 appends of a 200-character message with two
// emoticons to one view (time per append, heap and resident growth), the memory of a
// view holding 5,000 bytes of text, and the history viewer opened on the newest page of a
// peer in a store of 1,000,000 rows, from the constructor to the first drawn picture.
//
// Run: build/<preset>/bench/views_bench
#include <malloc.h>
#include <stdlib.h>

#include <QApplication>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/HistoryFill.h"
#include "bench/ResidentMemory.h"
#include "chat/ChatHtml.h"
#include "controllers/HistoryController.h"
#include "store/UserStore.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/chat/LoadEmoticons.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/QtText.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kAppends = 1000;
constexpr int kRows = 1000000;
constexpr int kPeers = 1000;
const std::string kEmoticons = LUMORA_SOURCE_DIR "/dist/emoticon/";

// glibc's count of bytes currently allocated by malloc.
long HeapBytes() {
    return static_cast<long>(mallinfo2().uordblks);
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts a copy. The p95 index is size*95/100, so 30 values use index 28 and 1,000 values use index
// 950.
void PrintSpread(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s min %.3f  median %.3f  p95 %.3f  max %.3f ms (n=%zu)\n", what, ms.front(),
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

// 200 characters: Chinese text around two emoticon codes.
std::string Message(int n) {
    // The text is cut to 190 characters before the codes go in. Inserting at 60 first shifts the
    // rest, so the second code lands at 150 of the lengthened string.
    QString text = QStringLiteral("第%1条：").arg(n);
    while (text.size() < 190) {
        text += QStringLiteral("今天天气很好我们一起去公园散步吧");
    }
    text.truncate(190);
    text.insert(60, QStringLiteral("/微笑"));
    text.insert(150, QStringLiteral("/玫瑰"));
    return FromQt(text);
}

void MeasureAppends() {
    CHtmlCtrlEx view({{}, kEmoticons});
    view.resize(420, 300);
    // The view is shown and laid out before the baselines are taken, so the first drawing is not
    // counted as growth.
    view.show();
    QApplication::processEvents();
    const long heap = HeapBytes();
    const long resident = ResidentKb();
    std::vector<double> times;
    for (int i = 0; i < kAppends; ++i) {
        // The header and body are built outside the timed part; only the two Append calls are
        // timed.
        const std::string header = FromQt(QStringLiteral("小红 2026-12-13 09:31:40<br/>"));
        const std::string body = TextToChatHtml(Message(i));
        const auto started = Clock::now();
        view.AppendReceivedHeader(header);
        view.AppendContent(body);
        times.push_back(Ms(Clock::now() - started));
        // The view draws every 20 appends, and that drawing falls outside the per-append times.
        if (i % 20 == 0) {
            QApplication::processEvents();  // the window draws between messages
        }
    }
    QApplication::processEvents();
    PrintSpread("append (header + message, 2 emoticons)", times);
    std::printf("after %d messages (%d bytes): heap +%.1f MB, resident +%.1f MB\n", kAppends,
                view.ContentLength(), (HeapBytes() - heap) / 1048576.0,
                (ResidentKb() - resident) / 1024.0);
}

// The heap baseline is taken before the view exists. The view lives in the inner block, so it is
// measured while alive and freed after printing.
void MeasureSmallView() {
    const long heap = HeapBytes();
    {
        auto view = std::make_unique<CHtmlCtrlEx>(HtmlViewHooks{{}, kEmoticons});
        view->resize(420, 300);
        view->show();
        int n = 0;
        // Appends messages until the text reaches 5,000 bytes; n counts them.
        while (view->ContentLength() < 5000) {
            view->AppendSentHeader(FromQt(QStringLiteral("我 2026-12-13 09:31:40<br/>")));
            view->AppendContent(TextToChatHtml(Message(n++)));
        }
        QApplication::processEvents();
        // grab renders the view, so its drawing memory is included in the figure.
        view->grab();
        std::printf("a view with %d bytes of text (%d messages): heap +%.2f MB\n",
                    view->ContentLength(), n, (HeapBytes() - heap) / 1048576.0);
    }
}

void MeasureHistoryPage() {
    std::string pattern = (fs::temp_directory_path() / "lumora-views-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    const std::string folder = pattern + "/";
    {
        // Opening creates the store's folders and file. It is closed again so that FillHistory is
        // the only one with the file open.
        UserStore store(folder);
        store.Open("1001");
        store.Close();
    }
    const auto filling = Clock::now();
    if (!FillHistory(fs::path(folder) / "users" / "1001" / "msg.db", kRows, kPeers)) {
        std::printf("could not fill the store\n");
        return;
    }
    std::printf("filled %d rows over %d peers in %.1f s\n", kRows, kPeers,
                Ms(Clock::now() - filling) / 1000);
    UserStore store(folder);
    store.Open("1001");
    HistoryViewerHooks hooks;
    hooks.view = {{}, kEmoticons};
    std::vector<double> times;
    // 30 opens on peers i*31 % 1000, i.e. 0, 31, 62 … 899, so no two runs use the same peer.
    for (int i = 0; i < 30; ++i) {
        const auto started = Clock::now();
        CHisMsgDlg dialog(
            FromQt(QStringLiteral("小红")), FromQt(QStringLiteral("我")),
            std::make_unique<HistoryController>(store.Message(), BenchPeerUid(i * 31 % kPeers)),
            QRect(), hooks);
        dialog.show();
        // grab forces a draw, so each time ends at the first drawn picture.
        dialog.grab();
        times.push_back(Ms(Clock::now() - started));
    }
    PrintSpread("history viewer open → newest page drawn", times);
    fs::remove_all(pattern);
}

}  // namespace

int main(int argc, char** argv) {
    // The third argument 0 keeps any QT_QPA_PLATFORM already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // The emoticons are loaded before any view is built.
    LoadEmoticons(kEmoticons + "emoticon.ini", kEmoticons);
    MeasureSmallView();
    MeasureAppends();
    MeasureHistoryPage();
    return 0;
}
