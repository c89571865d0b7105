#pragma once
// One request of the browser extension and its answer, both JSON:
//   {"origin": "https://www.veloria.com/page", "method": "IsImLogined", "args": [], "id": 7}
//   {"result": true, "id": 7}   or   {"error": "unknown method", "id": 7}
// "origin" is the address of the calling page as the browser reported it to the extension;
// "args" holds strings; "id", when present, is echoed so callers can pair answers.
#include <string>
#include <string_view>

class ControlHost;

std::string AnswerHostRequest(ControlHost& host, std::string_view request);
std::string HostErrorAnswer(std::string_view error);
