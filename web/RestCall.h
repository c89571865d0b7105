#pragma once
// One REST request: a signed form POSTed to API_HOST "/open/rest/server.php". The body
// lists the given fields in order, then api_key, format ("JSON"), method and sig. Every
// value is percent-encoded in the body; the signature is computed over the raw values,
// so the service checks it as before.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "web/RestField.h"

class RestCall {
public:
    using AnswerHandler = std::function<void(const std::string& answer)>;
    using FailureHandler = std::function<void()>;

    RestCall(std::string method, std::vector<RestField> fields, std::string apiKey,
             std::string signKey);

    const std::string& Method() const { return method_; }
    // The fields that are signed: the given ones, api_key, format and method.
    std::vector<RestField> SignedFields() const;
    std::string Signature() const;
    std::string Body() const;

    // The HTTP exchange; false on a connection failure, a status other than 200 or an
    // answer of no bytes.
    bool Exchange(std::string& answer) const;

    // Runs the exchange on a detached thread of its own and hands a received answer to
    // onAnswer on that thread; a failed exchange calls onFailure there instead.
    static void Start(RestCall call, AnswerHandler onAnswer, FailureHandler onFailure = {});
    // Waits until no started call is running any more; false when limit passed first.
    // Used at exit and by tests.
    static bool WaitUntilIdle(std::chrono::milliseconds limit);

private:
    std::string method_;
    std::vector<RestField> fields_;
    std::string apiKey_;
    std::string signKey_;
};
