/*
 * Sorts a site notice by searching its body for markers. The same silent test runs at intake and
 * at dequeue, so a silent notice is never shown at either point.
 */
#include "chat/NoticeMarkers.h"

namespace {

bool Has(std::string_view body, std::string_view marker) {
    return body.find(marker) != std::string_view::npos;
}

// The markers of notices that are never shown, in the order they are tested.
bool SilentNotice(std::string_view body, int onlineHint) {
    // The online-note marker silences a notice only when onlineHint is 0; the other four always
    // do.
    return (Has(body, kOnlineNoteMarker) && onlineHint == 0) || Has(body, kJpaiMarker) ||
           Has(body, kAddCartMarker) || Has(body, kEscapeCartMarker) || Has(body, kKickCartMarker);
}

}  // namespace

NoticeIntake IntakeOfNotice(std::string_view body, int onlineHint) {
    if (SilentNotice(body, onlineHint)) {
        return NoticeIntake::Drop;
    }
    return Has(body, kSendEmailMarker) ? NoticeIntake::FetchMail : NoticeIntake::Queue;
}

bool NoticeHandledOnDequeue(std::string_view body, int onlineHint) {
    return SilentNotice(body, onlineHint);
}
