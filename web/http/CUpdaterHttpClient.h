#pragma once
// The updater's HTTP client: host and port come from the caller, POST requests carry no
// Accept header, and a download reports plain success (1) or failure (0).
#include "web/http/CHttpClient.h"

class CUpdaterHttpClient : private CHttpClient {
public:
    // A release's files may be large: a download may take two minutes in all.
    static constexpr long kDownloadLimitMs = 120000;

    // limitMs bounds a whole exchange, from connecting to the end of the body.
    explicit CUpdaterHttpClient(long limitMs = kDownloadLimitMs);

    // 1 when the whole body is in the file (also an empty one), else 0; a partial file
    // stays on disk.
    int ReadToFile(const std::string& path);

    using CHttpClient::Close;
    using CHttpClient::Connect;
    using CHttpClient::GetStatusCode;
    using CHttpClient::ReadToBuffer;
    using CHttpClient::ReadToString;
    using CHttpClient::SendGet;
    using CHttpClient::SendPost;
    using CHttpClient::SendRestPost;
    using CHttpClient::SetTimeout;
    using CHttpClient::Timeout;
};
