// The window "查找聊天记录", offscreen, showing 200 and 2,000 hits (with emoji) from a real
// store: the longest time the GUI thread was busy without turning its event loop, from the
// search until every hit is a row and the list has drawn, five runs each (goal: no stall
// over 50 ms). A timer that fires at every turn of the loop measures the gaps.
//
// Run: build/<preset>/bench/search_window_bench
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "controllers/HistorySearchController.h"
#include "store/UserStore.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/chat/CSearchHistoryDlg.h"
#include "ui/chat/SearchHitsModel.h"
#include "ui/controls/QtText.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;

// The longest gap between two turns of the event loop while `busy` holds, in ms.
double LongestStall(const std::function<void()>& start, const std::function<bool()>& busy) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    turn.start();
    start();
    while (busy()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (clock.elapsed() > 30000) {
            std::printf("the search did not end within 30 s\n");
            break;
        }
    }
    QApplication::processEvents();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return static_cast<double>(longest) / 1e6;
}

void Measure(int hits) {
    const fs::path root =
        fs::temp_directory_path() / ("lumora-search-window-bench-" + std::to_string(hits));
    fs::remove_all(root);
    fs::create_directories(root);
    UserStore store(root.string() + "/");
    store.Open("1001");
    for (int i = 0; i < hits; ++i) {
        store.Message().AddReceived(
            {i + 1, 1'790'000'000 + i, std::to_string(20000 + i % 40),
             FromQt(QStringLiteral("第 %1 条：周末去爬山吗😀🎂，我们一起去看电影吧，好不好呀👍")
                        .arg(i))});
    }
    std::vector<double> stalls;
    for (int run = 0; run < kRuns; ++run) {
        CSearchHistoryDlg dialog(std::make_unique<HistorySearchController>(store.Message()), {});
        dialog.SetHitLimit(static_cast<size_t>(hits));
        dialog.resize(640, 420);
        dialog.show();
        QApplication::processEvents();
        auto* status = dialog.findChild<QLabel*>(QString::number(CSearchHistoryDlg::kStatusId));
        auto* list = dialog.findChild<QTreeView*>(QString::number(CSearchHistoryDlg::kHitsId));
        auto* model = qobject_cast<SearchHitsModel*>(list->model());
        stalls.push_back(LongestStall(
            [&] {
                dialog.findChild<QLineEdit*>(QString::number(CSearchHistoryDlg::kTextId))
                    ->setText(QStringLiteral("爬山"));
                dialog.findChild<QPushButton*>(QString::number(CSearchHistoryDlg::kFindId))
                    ->click();
            },
            [&] {
                return status->text().startsWith(QStringLiteral("正在查找")) || !model->Filled() ||
                       model->rowCount() != hits;
            }));
    }
    store.Close();
    fs::remove_all(root);
    std::sort(stalls.begin(), stalls.end());
    std::printf("%5d hits: longest GUI stall median %.1f ms [%.1f-%.1f] (%d runs)\n", hits,
                stalls[stalls.size() / 2], stalls.front(), stalls.back(), kRuns);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Measure(200);
    Measure(2000);
    return 0;
}
