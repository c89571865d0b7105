#include "ui/ChatWindowFactory.h"

#include "controllers/PipelineContext.h"
#include "web/RestCalls.h"
#include "web/SiteCounters.h"
#include "web/SiteLinks.h"

ChatWindowFactory::ChatWindowFactory(ChatWindowHooks base, const PipelineContext* pipeline)
    : base_(std::move(base)), pipeline_(pipeline) {
    base_.ownProfile = [this] { return OwnProfile(); };
}

std::unique_ptr<IChatWnd> ChatWindowFactory::CreateChatWindow(const ChatWindowInit& init) {
    ChatWindowHooks hooks = base_;
    if (pipeline_ != nullptr) {
        hooks.mainWnd = pipeline_->mainWnd;
        hooks.chatActivity = pipeline_->chatActivity;
        hooks.filter = &pipeline_->filter;
    }
    return std::make_unique<CMessageDlg>(init, std::move(hooks));
}

void ChatWindowFactory::SetOwnProfile(const MyProfile& profile) {
    std::lock_guard lock(mutex_);
    profile_ = profile;
}

MyProfile ChatWindowFactory::OwnProfile() const {
    std::lock_guard lock(mutex_);
    return profile_;
}

ChatWindowHooks ChatWindowFactory::SiteHooks() {
    ChatWindowHooks hooks;
    hooks.memberLevel = [] { return SiteCounters::Current().level; };
    hooks.sendEmail = [](const std::string& uid, const std::string& text,
                         ObserverSinkPtr<ISendEmailObserver> sink) {
        RequestSendEmail(uid, text, std::move(sink));
    };
    hooks.makeRead = [](const std::string& uid) { RequestMakeRead(uid); };
    hooks.setBlack = [](const std::string& uid) { RequestSetBlack(uid); };
    hooks.openUrl = [](const std::string& url) { OpenSitePage(url); };
    hooks.profileUrl = [](const std::string& uid) { return ProfilePageUrl(uid); };
    hooks.reportUrl = [](const std::string& uid) { return ReportPageUrl(uid); };
    hooks.certificateUrl = [] { return VerificationPageUrl(); };
    return hooks;
}
