#include "web/http/CUpdaterHttpClient.h"

CUpdaterHttpClient::CUpdaterHttpClient(long limitMs)
    : CHttpClient(HttpClientOptions{.postSendsAccept = false, .totalTimeoutMs = limitMs}) {}

int CUpdaterHttpClient::ReadToFile(const std::string& path) {
    size_t written = 0;
    // Program files: readable by every member, as the umask allows.
    return DownloadToFile(path, written, 0666) ? 1 : 0;
}
