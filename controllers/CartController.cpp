/*
 * Keeps the set of collected members behind the cart row. RequestCollection asks the site through
 * the session's sink. The answers, arriving on worker threads, are posted to the GUI thread as
 * AddItem and Finish. Finish tells the retried request whether the list came through.
 */
#include "controllers/CartController.h"

#include <functional>

#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/PanelMembers.h"

CartController::CartController(const ContactPanelContext& context, IContactPanelView& view,
                               PanelMembers& members)
    : context_(context),
      view_(view),
      members_(members),
      answers_(*this, context.runOnGuiThread),
      collection_([this] { RequestCollection(); },
                  std::bind_front(&IContactPanelView::RunLater, &view), context.tick) {}

void CartController::NewSession() {
    sink_.Renew();
    answers_.Renew();
    collection_.DropWaiting();
}

void CartController::OnLoginLost() {
    jids_.clear();
    view_.ClearRows(MemberList::Cart);
}

void CartController::RequestCollection() {
    context_.site.collection(sink_.Get());
}

void CartController::OnCollectionItem(const std::string& uid) {
    answers_.Post(&CartController::AddItem, uid);
}

void CartController::OnCollectionFinished(int code) {
    answers_.Post(&CartController::Finish, code);
}

void CartController::AddItem(const std::string& uid) {
    const std::string jid = MakeJid(uid);
    // A uid already listed adds no second row, whether it is repeated within one answer or kept
    // from an earlier request. The set is emptied only by OnLoginLost.
    if (jids_.insert(jid).second) {
        members_.AddRow(MemberList::Cart, jid, Utf8ToAnsi("我的购物车"));
    }
}

void CartController::Finish(int code) {
    // A nonzero code counts as a failure for the retried request; rows already added stay, but the
    // list is not completed and no count is shown.
    collection_.OnAnswer(code == 0);
    if (code != 0) {
        return;
    }
    members_.OnListComplete();
    view_.ShowCartCount(jids_.size());
}
