#pragma once
// The online list: the members the site's search finds with the member's stored search
// condition, a page at a time. Each page's results replace the list when they come; the
// paging row is off while a search runs. A failed search is repeated after a pause.
//
// Threads: the search's answers arrive on worker threads and are posted to the GUI
// thread, where everything else runs. A login or logout cancels the search under way and
// drops its answers already posted.
#include <set>
#include <string>

#include "controllers/ContactPanelContext.h"
#include "controllers/GuiPost.h"
#include "controllers/RetriedRequest.h"
#include "controllers/SessionSink.h"
#include "controllers/windows/IContactPanelView.h"

class PanelMembers;

class OnlineListController : public ISearchUsersObserver {
public:
    OnlineListController(const ContactPanelContext& context, IContactPanelView& view,
                         PanelMembers& members);
    OnlineListController(const OnlineListController&) = delete;
    OnlineListController& operator=(const OnlineListController&) = delete;

    void NewSession();
    // Page 1 of the search.
    void OnLoginReady();
    void OnLoginLost();

    // The paging row: a page number (1 and up), the same page again, the first page.
    void ShowSearchPage(int page);
    void NextPage() { ShowSearchPage(page_ + 1); }
    void PreviousPage();
    int Page() const { return page_; }

    // The answers, on worker threads.
    void OnSearchUser(const std::string& uid) override;
    void OnSearchFinished(int code) override;

private:
    void RunSearch();
    void AddResult(const std::string& uid);
    void Finish(int code);
    void ClearBeforeResults();

    const ContactPanelContext& context_;
    IContactPanelView& view_;
    PanelMembers& members_;
    int page_ = 1;
    bool clearBeforeResults_ = false;
    std::set<std::string> jids_;
    GuiPost<OnlineListController> answers_;
    SessionSink<ISearchUsersObserver> sink_{this};
    RetriedRequest search_;
};
