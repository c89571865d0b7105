#include "web/http/CUpdaterHttpClient.h"

CUpdaterHttpClient::CUpdaterHttpClient()
    : CHttpClient(HttpClientOptions{.postSendsAccept = false, .totalTimeoutMs = kDownloadLimitMs}) {
}

int CUpdaterHttpClient::ReadToFile(const std::string& path) {
    size_t written = 0;
    return DownloadToFile(path, written) ? 1 : 0;
}
