/*
 * Ties the control client to IM_HOST on port 80 and to its fixed 100-byte answer buffer.
 */
#include "web/http/CControlHttpClient.h"

#include "common/Hosts.h"

CControlHttpClient::CControlHttpClient()
    : CHttpClient(HttpClientOptions{.postSendsAccept = false, .postForcesReload = false}) {}

bool CControlHttpClient::Connect() {
    return CHttpClient::Connect(IM_HOST, 80);
}

size_t CControlHttpClient::ReadToBuffer(char (&buffer)[kReplyCapacity]) {
    return CHttpClient::ReadToBuffer(buffer, kReplyCapacity);
}
