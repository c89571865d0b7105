/*
 * Searches the site for members, one page at a time, and fills the online list from the answers.
 * RunSearch builds the query from the stored SearchCondition and page_. At login, search_ starts
 * the search and repeats it after a failure, while paging calls RunSearch directly. Answers come
 * through sink_ on worker threads, and answers_ posts them to the GUI thread, where AddResult and
 * Finish run. clearBeforeResults_ keeps the old page's rows until the new search yields a result
 * or ends successfully, and jids_ keeps one row per jid.
 */
#include "controllers/OnlineListController.h"

#include <functional>

#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/PanelMembers.h"
#include "store/UserStore.h"

OnlineListController::OnlineListController(const ContactPanelContext& context,
                                           IContactPanelView& view, PanelMembers& members)
    : context_(context),
      view_(view),
      members_(members),
      answers_(*this, context.runOnGuiThread),
      search_([this] { RunSearch(); }, std::bind_front(&IContactPanelView::RunLater, &view),
              context.tick) {}

// Renewing the sink and the poster detaches the answers of the previous session's search, and
// DropWaiting drops a repeat that is still waiting.
void OnlineListController::NewSession() {
    sink_.Renew();
    answers_.Renew();
    search_.DropWaiting();
}

void OnlineListController::OnLoginReady() {
    page_ = 1;
    view_.ShowSearchPage(page_);
    // Paging stays off until Finish sees a successful answer.
    view_.EnablePaging(false);
    search_.Start();
}

void OnlineListController::OnLoginLost() {
    jids_.clear();
    view_.ClearRows(MemberList::Online);
}

void OnlineListController::RunSearch() {
    SearchCondition condition;
    context_.store->Search().Load(condition);
    UserSearchQuery query;
    query.page = page_;
    query.provinceId = condition.StateId;
    query.cityId = condition.CityId;
    query.ageMin = condition.MinAge;
    query.ageMax = condition.MaxAge;
    query.heightMin = condition.MinHeight;
    query.heightMax = condition.MaxHeight;
    query.onlineOnly = condition.Online;
    context_.site.search(query, sink_.Get());
}

// The old rows stay until the first result or a successful empty answer arrives. After a failed
// answer, Finish returns early, so the rows stay and paging remains off.
void OnlineListController::ShowSearchPage(int page) {
    page_ = page;
    view_.EnablePaging(false);
    clearBeforeResults_ = true;
    RunSearch();
    view_.ShowSearchPage(page_);
}

void OnlineListController::PreviousPage() {
    // Nothing below page 1. NextPage has no upper limit here.
    if (page_ > 1) {
        ShowSearchPage(page_ - 1);
    }
}

void OnlineListController::OnSearchUser(const std::string& uid) {
    answers_.Post(&OnlineListController::AddResult, uid);
}

void OnlineListController::OnSearchFinished(int code) {
    answers_.Post(&OnlineListController::Finish, code);
}

void OnlineListController::ClearBeforeResults() {
    if (clearBeforeResults_) {
        jids_.clear();
        view_.ClearRows(MemberList::Online);
        clearBeforeResults_ = false;
    }
}

void OnlineListController::AddResult(const std::string& uid) {
    ClearBeforeResults();
    const std::string jid = MakeJid(uid);
    // insert reports false for a jid already listed, so a member reported twice gets only one row.
    if (jids_.insert(jid).second) {
        members_.AddRow(MemberList::Online, jid, Utf8ToAnsi("在线用户"));
    }
}

void OnlineListController::Finish(int code) {
    // search_ hears of every answer, success or failure, before a failure returns early.
    search_.OnAnswer(code == 0);
    if (code != 0) {
        return;
    }
    // An empty page leaves the earlier results cleared too.
    ClearBeforeResults();
    members_.OnListComplete();
    view_.EnablePaging(true);
}
