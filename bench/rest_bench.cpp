// Reading the answers that arrive most often in bulk: a chat list of 1,000 users and a
// full counters poll document.
#include <benchmark/benchmark.h>

#include <json/json.h>

#include <memory>
#include <string>

#include "web/CountersDocument.h"
#include "web/RestAnswers.h"

namespace {

// Counts the chat-list items whose uid is non-empty. The count adds up over every iteration and is
// never reset, which is why the benchmark divides it by the iteration count.
struct ChatListCounter : IChatListObserver {
    size_t users = 0;
    void OnChatListItem(const SiteUser* user) override { users += !user->uid.empty(); }
    void OnChatListFinished(int) override {}
};

// Builds a JSON array of `users` objects with uid 100000+i, sex i%2 and is_online 1 when i%3==0
// (the bool is promoted to int). For example, i=3 gives uid 100003, sex 1 and is_online 1. A count
// of 0 gives "[]".
std::string ChatListAnswer(int users) {
    std::string answer = "[";
    for (int i = 0; i < users; ++i) {
        // A comma goes before every element except the first, so the array stays valid JSON.
        answer += (i ? "," : "");
        answer += R"({"uid":)" + std::to_string(100000 + i) + R"(,"name":"会员)" +
                  std::to_string(i) + R"(","sex":)" + std::to_string(i % 2) +
                  R"(,"birthday":"1988-03-14","is_online":)" + std::to_string(i % 3 == 0) +
                  R"(,"hometown_location":{"province":"广东","city":"深圳"}})";
    }
    return answer + "]";
}

void BM_ReadChatList1000(benchmark::State& state) {
    // The answer is built once, outside the timed loop, so only the reading is measured.
    const std::string answer = ChatListAnswer(1000);
    ChatListCounter counter;
    ObserverSink<IChatListObserver> sink(&counter);
    for (auto _ : state) {
        ReadChatListAnswer(answer, sink);
    }
    // The count summed over all iterations is divided back out. With 5 iterations of 1,000 items
    // that each have a uid, users is 5000 and the counter shows 1000.
    state.counters["users/answer"] = static_cast<double>(counter.users) / state.iterations();
    // Iterations times the answer size, so the report shows reading throughput in bytes per
    // second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ReadChatList1000)->Unit(benchmark::kMillisecond);

// The jsoncpp parse alone, to show how much of the reading is the parser's.
void BM_ParseChatList1000Only(benchmark::State& state) {
    const std::string answer = ChatListAnswer(1000);
    Json::CharReaderBuilder builder;
    // The parser is told not to keep comments, leaving only the parse itself to time.
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (auto _ : state) {
        // Each iteration gets a fresh root and error string, so every parse starts from an empty
        // value.
        Json::Value root;
        std::string errors;
        benchmark::DoNotOptimize(
            reader->parse(answer.data(), answer.data() + answer.size(), &root, &errors));
    }
}
BENCHMARK(BM_ParseChatList1000Only)->Unit(benchmark::kMillisecond);

void BM_ReadCountersDocument(benchmark::State& state) {
    std::string blocked;
    // Joins the 200 ids 200000…200199 with commas, no comma before the first.
    for (int i = 0; i < 200; ++i) {
        blocked += (i ? "," : "") + std::to_string(200000 + i);
    }
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><data>"
        "<wm_new_email>3</wm_new_email><wm_new_wink>4</wm_new_wink><wm_new_cart>5</wm_new_cart>"
        "<who_viewed>6</who_viewed><my_mini_blog>今天心情不错</my_mini_blog>"
        "<update_roster>1</update_roster><my_level>4</my_level><block_users>" +
        blocked + "</block_users><task_count>7</task_count></data>";
    for (auto _ : state) {
        // The document is parsed and applied into fresh counters on every iteration, so both steps
        // are timed together.
        auto parsed = CountersDocument::Parse(document);
        SiteCounters counters;
        parsed->ApplyTo(counters);
        // Keeps the applied result observable so the parse and apply are not optimised away.
        benchmark::DoNotOptimize(counters.tasks);
    }
}
BENCHMARK(BM_ReadCountersDocument)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
