/*
 * Runs the periodic counters poll. CountersThread guards against overlap with a process-wide flag
 * and zeroes rosterUpdate. It then has PollSiteCounters post to the client update page on WEB_HOST
 * with the sign-on query and feed the parsed answer into SiteCounters and the block list. Last, it
 * notifies the panel through its sink when one is given. StartCountersThread runs all of this on a
 * detached thread.
 */
#include "web/CountersThread.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "common/Hosts.h"
#include "platform/DebugOutput.h"
#include "web/CBlockUsersManage.h"
#include "web/CountersDocument.h"
#include "web/SiteCounters.h"
#include "web/SiteLinks.h"
#include "web/http/CHttpClient.h"

namespace {

constexpr uint32_t kTimeoutMs = 1000;
constexpr size_t kAnswerCapacity = 8191;

std::atomic<bool>& PollBusy() {
    static std::atomic<bool> busy{false};
    return busy;
}

}  // namespace

bool PollSiteCounters(CBlockUsersManage& blockList) {
    const std::string path = "/messenger/client/client_api_my_update.php?" + SignOnQuery();
    auto answer = std::make_unique<char[]>(kAnswerCapacity + 1);
    // Zeroing means the byte after whatever ReadToBuffer wrote ends the text, and Parse reads the
    // buffer as a C string. The extra byte past kAnswerCapacity stays zero even for a full answer.
    std::memset(answer.get(), 0, kAnswerCapacity + 1);
    CHttpClient http;
    http.SetTimeout(kTimeoutMs);
    size_t received = 0;
    if (http.Connect(WEB_HOST) && http.SendPost(path.c_str())) {
        received = http.ReadToBuffer(answer.get(), kAnswerCapacity);
    }
    // Close runs on every path, including a failed Connect or SendPost.
    http.Close();
    // A zero count covers a failed connect or send as well as an empty answer; counters and block
    // list stay as they were.
    if (received == 0) {
        return false;
    }
    const auto document = CountersDocument::Parse(answer.get());
    if (!document) {
        DebugOutput("counters poll: answer is not a document");
        return false;
    }
    SiteCounters::Update([&](SiteCounters& counters) { document->ApplyTo(counters); });
    if (document->BlockUsers()) {
        blockList.RebuildBlockList(*document->BlockUsers());
    }
    return true;
}

void CountersThread(CBlockUsersManage& blockList, ObserverSinkPtr<ICountersObserver> panel) {
    // exchange sets the flag and returns its old value, so only the caller that found it false
    // goes on.
    if (PollBusy().exchange(true)) {
        return;
    }
    // rosterUpdate is reset before polling. A failed poll leaves it 0, and a successful one sets
    // it only when the answer carries update_roster.
    SiteCounters::Update([](SiteCounters& counters) { counters.rosterUpdate = 0; });
    PollSiteCounters(blockList);
    if (panel) {
        panel->Deliver([](ICountersObserver& observer) { observer.OnCountersChanged(); });
    }
    PollBusy().store(false);
}

void StartCountersThread(std::shared_ptr<CBlockUsersManage> blockList,
                         ObserverSinkPtr<ICountersObserver> panel) {
    try {
        std::thread([blockList = std::move(blockList), panel = std::move(panel)] {
            CountersThread(*blockList, panel);
        }).detach();
    } catch (const std::system_error&) {
        DebugOutput("counters poll: no thread");
    }
}
