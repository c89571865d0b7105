#include "web/http/CUpdaterHttpClient.h"

CUpdaterHttpClient::CUpdaterHttpClient()
    : CHttpClient(HttpClientOptions{.postSendsAccept = false, .totalTimeoutMs = kDownloadLimitMs}) {
}

int CUpdaterHttpClient::ReadToFile(const std::string& path) {
    size_t written = 0;
    // Program files: readable by every member, as the umask allows.
    return DownloadToFile(path, written, 0666) ? 1 : 0;
}
