#pragma once
// The browser control's HTTP client: always talks to IM_HOST on port 80, sends its POST
// requests without an Accept header or forced reload, and reads answers of at most
// 100 bytes.
#include "web/http/CHttpClient.h"

class CControlHttpClient : private CHttpClient {
public:
    static constexpr size_t kReplyCapacity = 100;

    CControlHttpClient();

    bool Connect();
    // Whole chunks of the answer while they fit into the 100 bytes; not terminated.
    size_t ReadToBuffer(char (&buffer)[kReplyCapacity]);

    using CHttpClient::Close;
    using CHttpClient::GetStatusCode;
    using CHttpClient::SendPost;
    using CHttpClient::SetTimeout;
};
