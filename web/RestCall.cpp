/*
 * Builds one signed REST POST, sends it, and runs the exchange on a detached thread, while a
 * process-wide counter tracks the started calls that have not yet ended. Start raises the count
 * before any thread exists. CallEnded lowers it once the handlers have returned, or at once when
 * no thread could be created, so WaitUntilIdle sees every call that Start accepted.
 */
#include "web/RestCall.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/Hosts.h"
#include "platform/DebugOutput.h"
#include "web/PercentEncode.h"
#include "web/SignText.h"
#include "web/http/CHttpClient.h"

namespace {

constexpr uint32_t kTimeoutMs = 1000;

// Counts the calls still running. Never destroyed: detached calls may still end while
// the process exits.
struct RunningCalls {
    std::mutex mutex;
    std::condition_variable idle;
    int count = 0;
};

RunningCalls& Running() {
    static auto* running = new RunningCalls;
    return *running;
}

// The count is lowered under the lock and the notify is sent after the lock is released; the
// waiter's predicate rereads count under the lock, so no wake-up is lost.
void CallEnded() {
    {
        std::lock_guard lock(Running().mutex);
        --Running().count;
    }
    Running().idle.notify_all();
}

}  // namespace

RestCall::RestCall(std::string method, std::vector<RestField> fields, std::string apiKey,
                   std::string signKey)
    : method_(std::move(method)),
      fields_(std::move(fields)),
      apiKey_(std::move(apiKey)),
      signKey_(std::move(signKey)) {}

// Body and Signature both build on this list, so the fields sent and the fields signed are the
// same set: the caller's fields first, then the three added here.
std::vector<RestField> RestCall::SignedFields() const {
    std::vector<RestField> fields = fields_;
    fields.push_back({"api_key", apiKey_});
    fields.push_back({"format", "JSON"});
    fields.push_back({"method", method_});
    return fields;
}

std::string RestCall::Signature() const {
    return SignText(SignedFields(), signKey_);
}

std::string RestCall::Body() const {
    std::string body;
    for (const auto& field : SignedFields()) {
        body += field.name + "=" + PercentEncode(field.value) + "&";
    }
    // The trailing '&' of the last field joins sig; sig itself is never among the signed fields.
    return body + "sig=" + Signature();
}

bool RestCall::Exchange(std::string& answer) const {
    CHttpClient http;
    http.SetTimeout(kTimeoutMs);
    const bool ok =
        http.Connect(API_HOST) && http.SendRestPost(Body()) && http.ReadToString(answer) > 0;
    http.Close();
    if (!ok) {
        DebugOutput("REST " + method_ + ": no answer");
    }
    return ok;
}

void RestCall::Start(RestCall call, AnswerHandler onAnswer, FailureHandler onFailure) {
    {
        std::lock_guard lock(Running().mutex);
        ++Running().count;
    }
    // Copied before call is moved into the thread, so the no-thread message can still name the
    // method.
    const std::string method = call.Method();
    try {
        std::thread([call = std::move(call), onAnswer = std::move(onAnswer),
                     onFailure = std::move(onFailure)] {
            std::string answer;
            if (!call.Exchange(answer)) {
                if (onFailure) {
                    onFailure();
                }
            } else if (onAnswer) {
                onAnswer(answer);
            }
            CallEnded();
        }).detach();
    } catch (const std::system_error&) {
        DebugOutput("REST " + method + ": no thread");
        CallEnded();
    }
}

bool RestCall::WaitUntilIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(Running().mutex);
    return Running().idle.wait_for(lock, limit, [] { return Running().count == 0; });
}
