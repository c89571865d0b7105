/*
 * Answers the site's HTML, XML, plain-text and JSON pages from SiteDatabase. The counters, the
 * news feed and the signed-in pages go through SignedMember. It accepts client_usr_id only when
 * password equals the stored MD5 digest and auth_mac equals Md5Hex(uid + digest + AuthSalt); a
 * result of 0 gives the 403 page. Page dispatches on the page field. It checks desktop_client and
 * machine_state before the kPages table, and any other name gives the home page. Database text
 * passes through HtmlEscape before it enters HTML or XML.
 */
#include "devsite/WebPages.h"

#include <json/json.h>

#include <cstdlib>

#include "common/Md5Hex.h"
#include "devsite/MemberSeeder.h"

namespace {

struct PageSpec {
    const char* name;
    const char* title;
    // Pages with signedIn set need SignedMember and show the member named by prof_id or about_id;
    // the others return a fixed body.
    bool signedIn;
};

constexpr PageSpec kPages[] = {
    {"my_home", "我的首页", true},      {"profile_view", "会员资料", true},
    {"collection", "我的购物车", true}, {"who_viewed", "谁看过我", true},
    {"report_abuse", "举报", true},     {"task_list", "我的任务", true},
    {"certificate", "身份验证", true},  {"join", "免费注册", false},
    {"forgot", "找回密码", false},      {"feedback", "意见反馈", false},
};

SiteAnswer Forbidden() {
    return SiteAnswer{403, "text/html; charset=utf-8",
                      "<html><body><p>登录验证失败,请重新登录。</p></body></html>"};
}

// Accepts 1 to 9 plain digits so atoi stays within int. Empty, signed or longer text gives 0.
int ParseUid(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::atoi(text.c_str());
}

// The page of the site that reaches the desktop client through the browser extension's
// window.veloriaDesktop; "@UID@" stands for the member it checks. The machine check answers
// the page nothing, so the page asks the site for the report it received.
constexpr const char* kDesktopClientContent = R"page(
<p>桌面客户端: <span id="login-state">查询中…</span></p>
<p><button id="share">分享本页到客户端</button> <span id="share-state"></span></p>
<p><button id="safe-check">本机安全检查</button> <span id="check-state"></span></p>
<script>
(() => {
  const uid = "@UID@";
  const show = (id, text) => { document.getElementById(id).textContent = text; };
  const desktop = window.veloriaDesktop;
  if (!desktop) {
    show("login-state", "未安装Veloria网桌面助手");
    for (const id of ["share", "safe-check"]) document.getElementById(id).disabled = true;
    return;
  }
  const failed = (id) => (error) => show(id, error.message);
  function showReport(triesLeft) {
    fetch("/?page=machine_state&uid=" + uid).then((answer) => answer.json()).then((state) => {
      if (state.reported) {
        show("check-state", "本机已登记: 网卡 " + state.adapter + ", 硬盘 " + (state.disk || "无"));
      } else if (triesLeft > 0) {
        setTimeout(() => showReport(triesLeft - 1), 250);
      } else {
        show("check-state", "站点没有收到新的报告(本机可能已经登记过)");
      }
    }, failed("check-state"));
  }
  desktop.isImLogined().then((on) => show("login-state", on ? "已登录" : "未登录"),
                             failed("login-state"));
  document.getElementById("share").onclick = () => {
    show("share-state", "正在分享…");
    desktop.shareTolumora(location.href).then(() => show("share-state", "已交给客户端"),
                                              failed("share-state"));
  };
  document.getElementById("safe-check").onclick = () => {
    show("check-state", "正在检查…");
    desktop.safeCheck(uid).then(() => showReport(20), failed("check-state"));
  };
})();
</script>
)page";

std::string Element(const char* name, const std::string& text) {
    return std::string("<") + name + ">" + HtmlEscape(text) + "</" + name + ">";
}

}  // namespace

// Replaces the five characters that could open a tag, end an entity or close a quoted attribute;
// for example, "a<b" becomes "a&lt;b". Any other byte, UTF-8 included, is copied unchanged.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

WebPages::WebPages(SiteDatabase& db, SiteSettings settings)
    : db_(db), settings_(std::move(settings)) {}

// For example, uid 42 with digest D needs auth_mac equal to Md5Hex("42" + D + AuthSalt). Both the
// digest and the mac are compared as exact strings, so letter case matters.
int WebPages::SignedMember(const FormFields& query) const {
    const int uid = ParseUid(FindField(query, "client_usr_id").value_or(""));
    const std::string digest = FindField(query, "password").value_or("");
    const std::string mac = FindField(query, "auth_mac").value_or("");
    const auto member = db_.FindMember(uid);
    if (!member || digest != member->passwordMd5 ||
        mac != Md5Hex(std::to_string(uid) + digest + settings_.authSalt)) {
        return 0;
    }
    return uid;
}

SiteAnswer WebPages::MemberId(const FormFields& query) const {
    const auto uid = db_.FindUidByLogin(FindField(query, "email").value_or(""));
    // Answers the id as plain text, or "-999999" when no email or verified mobile matches,
    // including an empty email field.
    return SiteAnswer{200, "text/plain; charset=utf-8", uid ? std::to_string(*uid) : "-999999"};
}

SiteAnswer WebPages::Counters(const FormFields& query) const {
    const int uid = SignedMember(query);
    if (uid == 0) {
        return Forbidden();
    }
    const MemberCounters c = db_.Counters(uid);
    // The element names are fixed, and every value, the mood and block list included, is escaped
    // by Element.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>";
    xml += Element("wm_new_email", std::to_string(c.unreadMail));
    xml += Element("wm_new_wink", std::to_string(c.winks));
    xml += Element("wm_new_cart", std::to_string(c.cartEvents));
    xml += Element("who_viewed", std::to_string(c.visitors));
    xml += Element("my_mini_blog", c.mood);
    xml += Element("update_roster", std::to_string(c.updateRoster));
    xml += Element("my_level", std::to_string(c.level));
    xml += Element("block_users", c.blockUsers);
    xml += Element("task_count", std::to_string(c.tasks));
    xml += "</data>\n";
    return SiteAnswer{200, "text/xml; charset=utf-8", xml};
}

SiteAnswer WebPages::AccountSafety(const FormFields& query) const {
    const auto get = [&](const char* name) { return FindField(query, name).value_or(""); };
    // key must equal Md5Hex(AuthSalt + u + m + d) over the raw field texts; for example, u "42", m
    // "A" and d "" hash AuthSalt + "42A". A match answers "1" even when u is not a number, but
    // only a numeric u stores the report.
    const std::string expected = Md5Hex(settings_.authSalt + get("u") + get("m") + get("d"));
    const bool accepted = !get("u").empty() && get("key") == expected;
    if (accepted && ParseUid(get("u")) != 0) {
        db_.SetMachine(ParseUid(get("u")), MachineReport{get("m"), get("d")});
    }
    return SiteAnswer{200, "text/plain; charset=utf-8", accepted ? "1" : "0"};
}

// Escapes only the title; content goes in as it is, so callers must escape any database text
// inside it.
SiteAnswer WebPages::PageFor(const std::string& title, const std::string& content) const {
    return SiteAnswer{200, "text/html; charset=utf-8",
                      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                          HtmlEscape(title) + " - Veloria网</title></head><body><h1>" +
                          HtmlEscape(title) + "</h1>" + content + "</body></html>\n"};
}

// A missing or malformed uid falls back to DemoAccount::kUid. The replacement comes from
// to_string, so only digits reach the script, and 5 is the length of "@UID@".
SiteAnswer WebPages::DesktopClientPage(const FormFields& query) const {
    const int uid = ParseUid(FindField(query, "uid").value_or(""));
    std::string content = kDesktopClientContent;
    content.replace(content.find("@UID@"), 5, std::to_string(uid != 0 ? uid : DemoAccount::kUid));
    return PageFor("桌面客户端", content);
}

// Needs no signature and answers compact JSON, since indentation is empty; with no stored report
// it is {"reported":false}. The desktop page polls it at most 21 times, 250 ms apart.
SiteAnswer WebPages::MachineState(const FormFields& query) const {
    const auto report = db_.Machine(ParseUid(FindField(query, "uid").value_or("")));
    Json::Value state(Json::objectValue);
    state["reported"] = report.has_value();
    if (report) {
        state["adapter"] = report->adapter;
        state["disk"] = report->disk;
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return SiteAnswer{200, "application/json; charset=utf-8", Json::writeString(writer, state)};
}

SiteAnswer WebPages::Page(const FormFields& query) const {
    const std::string name = FindField(query, "page").value_or("");
    if (name == "desktop_client") {
        return DesktopClientPage(query);
    }
    if (name == "machine_state") {
        return MachineState(query);
    }
    for (const PageSpec& page : kPages) {
        if (name != page.name) {
            continue;
        }
        if (!page.signedIn) {
            return PageFor(page.title, "<p>本页面由本地测试站点提供。</p>");
        }
        const int uid = SignedMember(query);
        if (uid == 0) {
            return Forbidden();
        }
        std::string content = "<p>已登录会员: " + std::to_string(uid) + "</p>";
        // report_abuse reads about_id and the other signed pages read prof_id. An unknown or
        // malformed id adds no member paragraph.
        const int about = ParseUid(
            FindField(query, name == "report_abuse" ? "about_id" : "prof_id").value_or(""));
        if (const auto member = db_.FindMember(about)) {
            content += "<p>" + HtmlEscape(member->name) + " (" + std::to_string(member->uid) +
                       "), " + HtmlEscape(member->province) + " " + HtmlEscape(member->city) +
                       ", 身高 " + std::to_string(member->height) + " 厘米</p>";
        }
        return PageFor(page.title, content);
    }
    return PageFor("Veloria网", "<p>欢迎来到Veloria网。</p>");
}

// Lists every member with a non-empty mood, the signed member included, in the uid order of
// AllMembers.
SiteAnswer WebPages::NewsFeed(const FormFields& query) const {
    if (SignedMember(query) == 0) {
        return Forbidden();
    }
    std::string items;
    for (const Member& member : db_.AllMembers()) {
        if (!member.mood.empty()) {
            items +=
                "<li><b>" + HtmlEscape(member.name) + "</b>: " + HtmlEscape(member.mood) + "</li>";
        }
    }
    return PageFor("好友动态", "<ul>" + items + "</ul>");
}
