#include "web/http/CUpdaterHttpClient.h"

CUpdaterHttpClient::CUpdaterHttpClient(long limitMs)
    : CHttpClient(HttpClientOptions{.postSendsAccept = false, .totalTimeoutMs = limitMs}) {}

int CUpdaterHttpClient::ReadToFile(const std::string& path) {
    size_t written = 0;
    return DownloadToFile(path, written) ? 1 : 0;
}
