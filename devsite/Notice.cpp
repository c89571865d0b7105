/*
 * Builds push notice bodies: the new-mail HTML starts with the marker and escapes the sender name,
 * and NoticeBody Base64-encodes the whole byte string, byte-order mark included.
 */
#include "devsite/Notice.h"

#include "common/Base64.h"
#include "devsite/WebPages.h"

std::string NoticeBody(std::string_view html, bool withByteOrderMark) {
    return Base64Encode((withByteOrderMark ? std::string("\xEF\xBB\xBF") : std::string()) +
                        std::string(html));
}

std::string NewMailHtml(std::string_view senderName) {
    return std::string(kSendEmailMarker) + "<p>" + HtmlEscape(std::string(senderName)) +
           " 给您发来了一封新邮件。</p>";
}
