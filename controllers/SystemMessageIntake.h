#pragma once
// Message stanzas from the XMPP session: only the site's system account is heard. Its
// notices are decoded, sorted by their markers, and queued to be shown; a new-mail notice
// starts a fetch instead. Runs on the session's login thread.
#include <functional>
#include <string>

#include "controllers/PipelineContext.h"
#include "im/IMessageIntake.h"

class SystemMessageIntake : public IMessageIntake {
public:
    // fetchMail: a new-mail notice came; enqueue: a notice to show.
    SystemMessageIntake(const PipelineContext& context, std::function<void()> fetchMail,
                        EnqueueMessage enqueue)
        : context_(context), fetchMail_(std::move(fetchMail)), enqueue_(std::move(enqueue)) {}
    virtual ~SystemMessageIntake() = default;

    void OnSystemMessage(const std::string& text, int type, const std::string& sender) override;

private:
    const PipelineContext& context_;
    std::function<void()> fetchMail_;
    EnqueueMessage enqueue_;
};

// A notice body as the site sends it: Base64 of UTF-8, possibly with a byte-order mark,
// in the program's 8-bit text without the mark.
std::string DecodeNoticeBody(const std::string& base64);
