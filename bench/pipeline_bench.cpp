// The received-message pipeline over fake windows and a real message store:
// - fetched notes: 10,000 notes of one fetch through the note check, the store and the
//   queue, then delivered to the chat windows (notes per second, whole path);
// - a burst of 1,000 queued messages (notices and chat from contacts): the longest time
//   one step of the GUI-thread loop takes (max_step_ms; the goal is under 50 ms);
// - kept notes: 2,000 notes shown while the disk was full, written once there is room
//   again, by the timer while the program runs (restart 0) or taken in from the side file
//   when the member's store opens at the next start (restart 1);
// - the side file: 100,000 kept notes taken in at a start (open_ms: what holds up the
//   login; the whole: until all are in the history), and opening and closing the store
//   with a 100 MB (above the bound, moved aside) or 60 MB side file present.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/Base64.h"
#include "common/Jid.h"
#include "controllers/tests/PipelineHarness.h"
#include "store/PendingNotesFile.h"
#include "store/UserStore.h"
#include "tests/support/FaultyDisk.h"
#include "tests/support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_FetchedNotesStoredQueuedAndShown(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<FakeNote> notes;
    // As many senders as mail may open windows for, so every note reaches a chat window.
    const int senders = static_cast<int>(CImMessageProc::kMaxChatWindows);
    for (int i = 0; i < count; ++i) {
        notes.push_back({std::to_string(20000 + i % senders),
                         "note " + std::to_string(i) + " see www.veloria.com/p", 1700000000 + i,
                         i + 1});
    }
    for (auto _ : state) {
        state.PauseTiming();
        PipelineHarness h;
        h.SetNotes(notes);
        state.ResumeTiming();
        h.pipeline->Login();
        if (!h.WaitForFetches(1, std::chrono::seconds(600))) {
            state.SkipWithError("fetch did not finish");
            break;
        }
        h.Pump();
        state.PauseTiming();
        if (h.log.Count("chat message ") != static_cast<size_t>(count)) {
            state.SkipWithError("not every note was shown");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FetchedNotesStoredQueuedAndShown)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Records when each message reached a window.
class StepClock : public INoticePopupFactory {
public:
    bool ShowNotice(const std::string&, std::function<void()>) override {
        times.push_back(Clock::now());
        return true;
    }
    std::vector<Clock::time_point> times;
};

void BM_BurstLongestLoopStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PipelineHarness h;
        StepClock clock;
        h.pipeline->Context().notices = &clock;
        for (int i = 0; i < 50; ++i) {
            h.contacts.RegisterContact(MakeJid(std::to_string(30000 + i)), "member");
        }
        h.pipeline->Login();
        h.WaitForFetches(1);
        h.Pump();
        for (int i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                h.pipeline->Intake().OnSystemMessage(
                    Base64Encode("<p>notice " + std::to_string(i) + "</p>"), 32768,
                    MakeJid("8888"));
            } else {
                h.pipeline->EnqueueAndAnnounce(MakeJid(std::to_string(30000 + i % 50)),
                                               "chat www.other.cn " + std::to_string(i), i, 4096);
            }
        }
        state.ResumeTiming();
        // Every step is one queued message; a notice marks the end of the step before it.
        const auto start = Clock::now();
        h.Pump();
        auto previous = start;
        for (const auto& time : clock.times) {
            longest = std::max(longest,
                               std::chrono::duration<double, std::milli>(time - previous).count());
            previous = time;
        }
    }
    state.counters["max_step_ms"] = longest;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BurstLongestLoopStep)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<ReceivedMessage> KeptNotes(int count) {
    std::vector<ReceivedMessage> notes;
    for (int i = 0; i < count; ++i) {
        notes.push_back({i + 1, 1700000000 + i, std::to_string(20000 + i % 100),
                         "note " + std::to_string(i) + " see www.veloria.com/p"});
    }
    return notes;
}

void BM_KeptNotesWrittenWhenTheStoreComesBack(benchmark::State& state) {
    const std::vector<ReceivedMessage> notes = KeptNotes(static_cast<int>(state.range(0)));
    const bool restart = state.range(1) != 0;
    FaultyDisk disk;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder folder;
        auto store = std::make_unique<UserStore>(folder.Path());
        store->Open("10001");
        disk.Fail(folder.Path(), DiskFault::Full);
        if (store->Notes().Write(notes).size() != notes.size()) {
            state.SkipWithError("the notes were not kept");
            break;
        }
        if (restart) {
            store->Close();
        }
        disk.Heal();
        state.ResumeTiming();
        if (restart) {
            store = std::make_unique<UserStore>(folder.Path());
            store->Open("10001");
        } else {
            store->Notes().Flush();
        }
        state.PauseTiming();
        if (store->Notes().Kept("10001") != 0) {
            state.SkipWithError("notes still kept");
        }
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(notes.size()));
}
BENCHMARK(BM_KeptNotesWrittenWhenTheStoreComesBack)
    ->ArgNames({"notes", "restart"})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A side file of `notes` kept notes, or of `megabytes` of body text in notes of 4 KB, in
// the member's folder of a new program folder.
void PutSideFile(const TempFolder& folder, int notes, int megabytes) {
    const std::filesystem::path member = std::filesystem::path(folder.Path()) / "users/10001";
    std::filesystem::create_directories(member);
    const std::string body(megabytes > 0 ? 4096 : 0, 'x');
    const int count = megabytes > 0 ? megabytes * 1024 * 1024 / 5500 : notes;
    std::vector<ReceivedMessage> kept = KeptNotes(count);
    if (megabytes > 0) {
        for (ReceivedMessage& note : kept) {
            note.body = body;
        }
    }
    PendingNotesFile(member).Save(kept);
}

// Reading and checking a side file of 100,000 notes (what holds up the login) and writing
// them all into the history (in steps, mostly on the retry thread).
void BM_SideFileTakeIn(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double openMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder folder;
        PutSideFile(folder, count, 0);
        UserStore store(folder.Path());
        state.ResumeTiming();
        const auto start = Clock::now();
        store.Open("10001");
        openMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        while (store.Notes().Kept("10001") != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.PauseTiming();
        store.Close();
        state.ResumeTiming();
    }
    state.counters["open_ms"] = openMs / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SideFileTakeIn)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// How long opening the member's store (on the login thread, before the connection) and
// closing it at exit take with a large side file present: 100 MB is above the bound and
// is moved aside unread; 60 MB is read, and its first step written.
void BM_StoreOpenWithALargeSideFile(benchmark::State& state) {
    double closeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder folder;
        PutSideFile(folder, 0, static_cast<int>(state.range(0)));
        UserStore store(folder.Path());
        state.ResumeTiming();
        store.Open("10001");
        state.PauseTiming();
        const auto start = Clock::now();
        store.Close();
        closeMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["close_ms"] = closeMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StoreOpenWithALargeSideFile)
    ->ArgName("MB")
    ->Arg(100)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
