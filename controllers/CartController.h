#pragma once
// The shopping cart: the members the member collected on the site, asked for at login
// and again after a pause when that fails; the tool row shows how many there are.
//
// Threads: the answers arrive on worker threads and are posted to the GUI thread, where
// everything else runs. A login or logout cancels the request under way and drops its
// answers already posted.
#include <set>
#include <string>

#include "controllers/ContactPanelContext.h"
#include "controllers/GuiPost.h"
#include "controllers/RetriedRequest.h"
#include "controllers/SessionSink.h"
#include "controllers/windows/IContactPanelView.h"

class PanelMembers;

class CartController : public IGetCollectionListObserver {
public:
    CartController(const ContactPanelContext& context, IContactPanelView& view,
                   PanelMembers& members);
    CartController(const CartController&) = delete;
    CartController& operator=(const CartController&) = delete;

    void NewSession();
    void OnLoginReady() { collection_.Start(); }
    void OnLoginLost();

    // The answers, on worker threads.
    void OnCollectionItem(const std::string& uid) override;
    void OnCollectionFinished(int code) override;

private:
    void RequestCollection();
    void AddItem(const std::string& uid);
    void Finish(int code);

    const ContactPanelContext& context_;
    IContactPanelView& view_;
    PanelMembers& members_;
    std::set<std::string> jids_;
    GuiPost<CartController> answers_;
    SessionSink<IGetCollectionListObserver> sink_{this};
    RetriedRequest collection_;
};
