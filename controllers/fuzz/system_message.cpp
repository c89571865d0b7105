// Notice bodies from the session and fetched chat texts of any content through the
// intake and the message-processing loop (no windows): nothing crashes, and the queue is
// empty once the loop has handled what it was given.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/Jid.h"
#include "controllers/ContactList.h"
#include "controllers/Conversations.h"
#include "controllers/MessagePipeline.h"
#include "controllers/UnreadQueue.h"
#include "platform/Sound.h"
#include "settings/AppSettings.h"
#include "web/CBlockUsersManage.h"

namespace {

struct Harness {
    Harness() {
        SetSoundObserver([](const std::string&) {});
        PipelineContext context;
        context.filter = ContentFilter({"bad", "\xd6\xc3"});
        context.queue = &queue;
        context.settings = &settings;
        context.blockList = &blockList;
        context.contacts = &contacts;
        context.conversations = &conversations;
        context.now = [] { return std::int64_t{0}; };
        pipeline = std::make_unique<MessagePipeline>(std::move(context));
        pipeline->Processor().Start();
    }
    AppSettings settings;
    UnreadQueue queue;
    CBlockUsersManage blockList;
    ContactList contacts;
    Conversations conversations{contacts, ChatContext{}};
    std::unique_ptr<MessagePipeline> pipeline;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    const std::string input(reinterpret_cast<const char*>(data), size);
    h.settings.onlineHint = size % 2;
    h.pipeline->Intake().OnSystemMessage(input, 32768, MakeJid("8888"));
    h.pipeline->EnqueueAndAnnounce(MakeJid("123"), input, 0, 4096);
    h.pipeline->Processor().DispatchPending();
    if (h.queue.Size() != 0) {
        std::abort();
    }
    return 0;
}
