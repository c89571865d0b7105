#pragma once
// The contact panel's window as its controllers drive it: three member lists, the
// paging row, the counters, the mood text, the profile line, the own avatar and the two
// questions the member answers. Every call is made on the GUI thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "web/SiteUser.h"

// The three member lists of the panel, in tab order.
enum class MemberList { Online = 0, Recent = 1, Cart = 2 };

class IContactPanelView {
public:
    virtual ~IContactPanelView() = default;

    // Runs work on the GUI thread after ms milliseconds, never once the view is gone.
    virtual void RunLater(std::uint32_t ms, std::function<void()> work) = 0;

    // A row showing the jid, appended to the online list or the cart under the label.
    virtual void AddMemberRow(MemberList list, const std::string& jid,
                              const std::string& groupLabel) = 0;
    // A recent chat showing the jid, first or last; it replaces any row of the jid.
    virtual void AddRecentRow(const std::string& jid, bool first) = 0;
    // A recent chat described by the record, appended.
    virtual void AddRecentRow(const SiteUser& user) = 0;
    // The recent chat's activity time; the list is sorted newest first.
    virtual void TouchRecentRow(const std::string& jid, std::int64_t time) = 0;
    virtual void RemoveRecentRow(const std::string& jid) = 0;
    virtual void ClearRows(MemberList list) = 0;
    // In every list: the member's rows.
    virtual void DescribeMember(const SiteUser& user) = 0;
    virtual void ShowOnline(const std::string& jid) = 0;
    virtual void ShowAllOffline() = 0;
    // An empty remark shows the member's description again.
    virtual void ShowRemark(const std::string& jid, const std::string& remark) = 0;
    // The member's picture arrived.
    virtual void RepaintMember(const std::string& jid) = 0;

    // The search page shown: "上页" and "首页" only beyond page 1.
    virtual void ShowSearchPage(int page) = 0;
    virtual void EnablePaging(bool enable) = 0;
    virtual void ShowCartCount(std::size_t count) = 0;
    virtual void ShowCounters(const std::string& mail, const std::string& visitors,
                              const std::string& tasks) = 0;

    // Texts in the ANSI code page.
    virtual std::string MoodEditorText() const = 0;
    virtual bool MoodEditorFocused() const = 0;
    // The mood display and editor both show the text.
    virtual void ShowMoodText(const std::string& text) = 0;
    virtual void ShowProfileLine(const std::string& line) = 0;
    // The member's cached picture file, or the default picture when it does not load.
    virtual void ShowOwnAvatarFile(const std::string& file) = 0;
    // The member's picture arrived in the avatar lists.
    virtual void ShowOwnAvatar(int colourIndex) = 0;

    // The remark dialog with the row's text; the new remark, or nothing when cancelled.
    virtual std::optional<std::string> AskRemark(const std::string& currentText) = 0;
    virtual bool ConfirmRemoveRecent(const std::string& name) = 0;
};
