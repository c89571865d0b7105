/*
 * Turns one request text into one answer text. The text is parsed into a JSON object, and its
 * method, origin and string arguments are checked. The call then goes to the control host, whose
 * result, or whose failure code mapped to a short message, becomes the answer. Every failure after
 * parsing still yields an answer object with an "error" member and the copied "id".
 */
#include "control/host/HostRequests.h"

#include <json/json.h>

#include <vector>

#include "common/JsonText.h"
#include "common/TextConv.h"
#include "control/host/ControlHost.h"

namespace {
std::string Write(const Json::Value& answer) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, answer);
}

Json::Value ResultValue(const VARIANT& result) {
    // Only booleans, 32-bit integers and strings carry over; any other variant type, an empty one
    // included, answers null.
    switch (result.vt) {
        case VT_BOOL:
            return result.boolVal != VARIANT_FALSE;
        case VT_I4:
            return result.lVal;
        case VT_BSTR:
            // The BSTR goes first to the program's 8-bit text, then to UTF-8 for JSON.
            return AnsiToUtf8(BstrToAnsi(result.bstrVal));
        default:
            return Json::nullValue;
    }
}

const char* CallError(HRESULT hr) {
    if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND)
        return "unknown method";
    if (hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_TYPEMISMATCH)
        return "bad arguments";
    return "call failed";
}

// A request is one flat object with a list of texts; deeper nesting is refused early.
constexpr int kMaxRequestDepth = 8;

bool ParseRequest(std::string_view text, Json::Value& request) {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = kMaxRequestDepth;
    // Unparsable text, nesting beyond the limit and non-objects such as a bare array all count as
    // bad requests.
    return ParseJsonText(builder, text, request) && request.isObject();
}

// The arguments in the program's 8-bit text; false when one is not a string.
bool Arguments(const Json::Value& request, std::vector<std::string>& args) {
    const Json::Value& list = request["args"];
    // A missing "args" member means a call with no arguments.
    if (list.isNull())
        return true;
    if (!list.isArray())
        return false;
    for (const Json::Value& arg : list) {
        if (!arg.isString())
            return false;
        args.push_back(Utf8ToAnsi(arg.asString()));
    }
    return true;
}
}  // namespace

std::string HostErrorAnswer(std::string_view error) {
    Json::Value answer(Json::objectValue);
    answer["error"] = std::string(error);
    return Write(answer);
}

std::string AnswerHostRequest(ControlHost& host, std::string_view text) {
    Json::Value request;
    if (!ParseRequest(text, request))
        return HostErrorAnswer("bad request");
    Json::Value answer(Json::objectValue);
    // The id is copied only when present, so an answer to an id-less request carries none.
    if (request.isMember("id"))
        answer["id"] = request["id"];
    std::vector<std::string> args;
    const Json::Value& method = request["method"];
    const Json::Value& origin = request["origin"];
    // A missing origin is allowed; asString on null then yields an empty text, which is what
    // reaches the call.
    if (!method.isString() || !(origin.isString() || origin.isNull()) ||
        !Arguments(request, args)) {
        answer["error"] = "bad request";
    } else if (!host.Loaded()) {
        answer["error"] = "control not available";
    } else {
        VARIANT result;
        // Initialised before the call so that VariantClear is valid even when Call leaves the
        // variant untouched.
        VariantInit(&result);
        const HRESULT hr =
            host.Call(Utf8ToAnsi(origin.asString()), method.asString(), args, &result);
        if (SUCCEEDED(hr)) {
            answer["result"] = ResultValue(result);
        } else {
            answer["error"] = CallError(hr);
        }
        VariantClear(&result);
    }
    // jsoncpp writes members sorted by key, so {"method":"IsImLogined","args":[],"id":7} answered
    // true comes out as {"id":7,"result":true}.
    return Write(answer);
}
