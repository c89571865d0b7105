// Two members chat through the site stand-in: each side is a received-message pipeline with
// the program's chat windows, its own message store and the site's real REST calls over
// HTTP; the process signs in as the member whose side acts. A message sent from one
// window is fetched, stored and shown in the other's window, with its emoticon and link,
// at once or through the message box; the answer goes back; closing marks mail read; line
// breaks typed in one window, or written by other clients, show as lines everywhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <atomic>
#include <ctime>

#include "chat/ChatTextConversions.h"
#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/SiteEnvironmentFor.h"
#include "controllers/tests/PipelineHarness.h"
#include "tests/integration/DevSiteSuite.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/chat/LoadEmoticons.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/notices/CMessageBoxDlg.h"
#include "ui/tests/ChatSideWindows.h"
#include "ui/tests/UiTestSupport.h"
#include "web/RestCalls.h"

namespace {

using namespace std::chrono_literals;

void SignIn(const std::string& memberId, const std::string& password) {
    AppSettings::Instance().memberId = memberId;
    AppSettings::Instance().password = password;
    InstallSiteEnvironment(AppSettings::Instance());
}

struct Side {
    explicit Side(const std::string& id) : memberId(id) {
        harness.store.Open(id);
        harness.UseSiteFetch();
        windows.Attach();
    }
    // The windows go before their factory.
    ~Side() {
        harness.pipeline->Logout();
        harness.contacts.ClearContacts();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Signs in as this member and runs the pipeline until `fetches` fetches are done.
    void Fetch(size_t fetches) {
        SignIn(memberId, memberId == "10001" ? "demo1234" : "123456");
        if (fetches == 1) {
            harness.pipeline->Login();
        } else {
            harness.NotifyNewMail();
        }
        ASSERT_TRUE(harness.WaitForFetches(fetches, 10s));
        harness.Pump();
        QApplication::processEvents();
    }
    CMessageDlg* WindowOf(const std::string& peer) {
        for (CMessageDlg* window : windows.made) {
            if (window->PeerJid() == MakeJid(peer) && window->HasWindow()) {
                return window;
            }
        }
        return nullptr;
    }
    void Send(CMessageDlg& window, const char* utf8) {
        SignIn(memberId, memberId == "10001" ? "demo1234" : "123456");
        window.Input()->setPlainText(QString::fromUtf8(utf8));
        FindControl<QPushButton>(&window, CMessageDlg::kSendId)->click();
        ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
    }
    // Types keys into the window's input as a member does: text character by character,
    // "{R}" Return and "{C}" Ctrl+Return; then waits for a send the keys started.
    void TypeKeys(CMessageDlg& window, const QString& keys) {
        SignIn(memberId, memberId == "10001" ? "demo1234" : "123456");
        static const QRegularExpression kReturn(QStringLiteral("\\{([RC])\\}"));
        QPlainTextEdit* input = window.Input();
        qsizetype typed = 0;
        for (auto it = kReturn.globalMatch(keys); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            TypeText(input, keys.mid(typed, match.capturedStart() - typed));
            QTest::keyClick(
                input, Qt::Key_Return,
                match.captured(1) == QLatin1String("C") ? Qt::ControlModifier : Qt::NoModifier);
            typed = match.capturedEnd();
        }
        TypeText(input, keys.mid(typed));
        QApplication::processEvents();
        ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
    }
    static void TypeText(QWidget* input, const QString& text) {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // The history with the peer: "> body" sent, "< body" received, oldest first.
    std::vector<std::string> History(const std::string& peer) {
        std::vector<std::string> lines;
        for (const HistoryRecord& row : harness.store.Message().LoadPage(peer, 100, 1)) {
            lines.push_back((row.IsSendto ? "> " : "< ") + AnsiToUtf8(row.body));
        }
        return lines;
    }

    std::string memberId;
    PipelineHarness harness;
    ChatSideWindows windows{harness, memberId};
};

class ChatEndToEndTest : public DevSiteSuite {
protected:
    static void SetUpTestSuite() {
        StartSiteWithoutXmpp();
        LoadEmoticons(LUMORA_SOURCE_DIR "/dist/emoticon/emoticon.ini",
                      LUMORA_SOURCE_DIR "/dist/emoticon/");
    }
};

const char* const kHello = "你好 /微笑 http://www.veloria.com/u/5";

TEST_F(ChatEndToEndTest, MembersTalkBothWaysAndClosingMarksTheMailRead) {
    Side demo("10001");
    Side peer("10002");
    demo.Fetch(1);  // the demo account's waiting mail opens its windows, 10002's among them
    CMessageDlg* demoWindow = demo.WindowOf("10002");
    ASSERT_NE(demoWindow, nullptr);
    demo.Send(*demoWindow, kHello);

    peer.Fetch(1);
    CMessageDlg* peerWindow = peer.WindowOf("10001");
    ASSERT_NE(peerWindow, nullptr);
    ASSERT_TRUE(peerWindow->isVisible());
    const QString html = peerWindow->View()->toHtml();
    EXPECT_TRUE(peerWindow->View()->toPlainText().contains(QString::fromUtf8("你好")));
    EXPECT_TRUE(html.contains("href=\"http://www.veloria.com/u/5\"")) << html.toStdString();
    EXPECT_TRUE(html.contains("<img")) << html.toStdString();

    peer.Send(*peerWindow, "收到，谢谢");
    demo.Fetch(2);
    EXPECT_TRUE(demoWindow->View()->toPlainText().contains(QString::fromUtf8("收到，谢谢")));
    SaveScreenshot(*demoWindow, "chat_window_conversation");

    const auto demoHistory = demo.History("10002");
    ASSERT_GE(demoHistory.size(), 2u);
    EXPECT_EQ(demoHistory[demoHistory.size() - 2].substr(0, 8), "> 你好");
    EXPECT_EQ(demoHistory.back(), "< 收到，谢谢");
    const auto peerHistory = peer.History("10001");
    ASSERT_EQ(peerHistory.size(), 2u);
    EXPECT_EQ(peerHistory[0].substr(0, 8), "< 你好");
    EXPECT_EQ(peerHistory[1], "> 收到，谢谢");

    // Closing the window in which the message was received marks the peer's mail read:
    // the next offline fetch of 10002 brings nothing from 10001.
    SignIn("10002", "123456");
    peerWindow->close();
    ASSERT_TRUE(peer.harness.WaitForFetches(2, 10s));  // the mark waits for a fetch
    ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
    std::vector<std::string> senders;
    struct Mail : IRecvMessageObserver {
        std::vector<std::string>* senders;
        std::atomic<bool> done{false};
        void OnRecvMessage(const std::string& uid, const std::string&, int64_t, int64_t) override {
            senders->push_back(uid);
        }
        void OnRecvFinished(int) override { done = true; }
    } mail;
    mail.senders = &senders;
    auto sink = ObserverSink<IRecvMessageObserver>::Make(&mail);
    RequestMail(0, sink);
    ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
    EXPECT_TRUE(mail.done);
    EXPECT_EQ(std::count(senders.begin(), senders.end(), "10001"), 0);
    sink->Cancel();
}

// A member's mail of a megabyte: the history keeps it whole; the chat window and the
// history viewer show its first kMaxShownBytes with the note, so their layout stays short.
// The messages a view shows, oldest first, in UTF-8 with each line break as "\n": the
// message blocks of a chat window, the records of a history viewer.
std::vector<std::string> ShownMessages(const CHtmlCtrlEx& view) {
    const auto lines = [](QString text) {
        return text.replace(QChar::LineSeparator, '\n')
            .replace(QChar::ParagraphSeparator, '\n')
            .toStdString();
    };
    std::vector<std::string> messages;
    const QTextDocument* document = view.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().property(CHtmlCtrlEx::kIdProperty) ==
            QStringLiteral("ChatContent")) {
            messages.push_back(lines(block.text()));
        }
    }
    for (QTextFrame* record : document->rootFrame()->childFrames()) {
        QTextCursor cursor = record->firstCursorPosition();
        cursor.setPosition(record->lastPosition(), QTextCursor::KeepAnchor);
        messages.push_back(lines(cursor.selectedText()));
    }
    return messages;
}

// The site marks all of a peer's mail read. Mail that reached it after the last fetch and
// before the member closed the window is fetched and kept before the mark goes out, not
// marked read unseen.
TEST_F(ChatEndToEndTest, MailArrivingBeforeTheCloseIsFetchedBeforeTheReadMark) {
    Side sender("10009");
    Side receiver("10010");
    SiteDatabase& db = site_->Site().Database();
    ASSERT_GT(db.AddNote(10009, 10010, "first", std::time(nullptr)), 0);
    receiver.Fetch(1);
    CMessageDlg* window = receiver.WindowOf("10009");
    ASSERT_NE(window, nullptr);
    ASSERT_GT(db.AddNote(10009, 10010, "second", std::time(nullptr)), 0);

    window->close();
    ASSERT_TRUE(receiver.harness.WaitForFetches(2, 10s));
    ASSERT_TRUE(RestCall::WaitUntilIdle(5s));
    receiver.harness.Pump();
    EXPECT_EQ(receiver.History("10009"), (std::vector<std::string>{"< first", "< second"}));
    EXPECT_TRUE(db.FetchUnread(10010).empty());  // and the mark went out after the fetch
}

// What a member types, with EnterSend 1 (Return sends, Ctrl+Return types a line break) or
// 0 (the reverse): the key that sends types nothing, typed line breaks go to the site as
// "\r\n" and show as lines on both sides and in both histories; spaces and line breaks
// alone send nothing and leave the input empty.
TEST_F(ChatEndToEndTest, TypedLineBreaksReachTheSiteAsCrLfAndShowAsLinesOnBothSides) {
    struct Case {
        int enterSend;
        const char* keys;  // "{R}" Return, "{C}" Ctrl+Return
        const char* sent;  // what the site records; empty: nothing sent
        const char* shown;
        const char* kept;  // the input afterwards
    };
    const Case cases[] = {
        {1, "第一行{C}第二行{C}第三行{R}", "第一行\r\n第二行\r\n第三行", "第一行\n第二行\n第三行",
         ""},
        {1, "hello{R}", "hello", "hello", ""},
        {0, "one{R}{R}two{R}{C}", "one\r\n\r\ntwo\r\n", "one\n\ntwo", ""},
        // The emoticon is a picture: one object character in the view's text.
        {0, "末尾 /微笑  {C}", "末尾 /微笑", "末尾 \uFFFC", ""},
        {1, "   {R}", "", "", ""},
        {1, "{C} {C}{R}", "", "", ""},
        {0, "{R}{R}{C}", "", "", ""},
    };
    Side sender("10006");
    Side receiver("10007");
    sender.harness.contacts.RegisterContact(MakeJid("10007"), "10007");
    sender.harness.contacts.SetPresence(MakeJid("10007"), 1);
    IChatWnd* made = sender.windows.Chats().Open(MakeJid("10007"));
    ASSERT_NE(made, nullptr);
    CMessageDlg* window = sender.windows.made.back();
    ASSERT_NE(window, nullptr);
    window->show();
    std::vector<std::string> sent;
    std::vector<std::string> shown;
    for (const Case& c : cases) {
        sender.harness.settings.enterSend = c.enterSend;
        sender.TypeKeys(*window, QString::fromUtf8(c.keys));
        EXPECT_EQ(window->Input()->toPlainText(), QString::fromUtf8(c.kept)) << c.keys;
        window->Input()->clear();
        if (*c.sent != '\0') {
            sent.push_back(c.sent);
            shown.push_back(c.shown);
        }
    }
    std::vector<std::string> recorded;
    for (const Note& note : site_->Site().Database().FetchUnread(10007)) {
        if (note.fromUid == 10006) {
            recorded.push_back(note.content);
        }
    }
    EXPECT_EQ(recorded, sent);
    std::vector<std::string> stored;
    for (const std::string& body : sent) {
        stored.push_back("> " + body);
    }
    EXPECT_EQ(sender.History("10007"), stored);
    EXPECT_EQ(ShownMessages(*window->View()), shown);

    receiver.Fetch(1);
    CMessageDlg* received = receiver.WindowOf("10006");
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(ShownMessages(*received->View()), shown);
    for (std::string& line : stored) {
        line[0] = '<';
    }
    EXPECT_EQ(receiver.History("10006"), stored);
    received->ToggleHistory();
    ASSERT_NE(received->History(), nullptr);
    EXPECT_EQ(ShownMessages(*received->History()->View()), shown);

    window->resize(420, 460);
    received->resize(420, 460);
    QApplication::processEvents();
    SaveScreenshot(*window, "chat_window_lines_sender");
    SaveScreenshot(*received, "chat_window_lines_receiver");
    SaveScreenshot(*received->History(), "history_viewer_lines");
}

// Mail written elsewhere (the site's own pages, other clients) may break its lines with
// "\r\n", "\n" or "\r": each shows as a line break in the window and the history viewer,
// and a break that ends the mail opens no empty line. The history keeps the text as sent.
TEST_F(ChatEndToEndTest, MailOfOtherClientsShowsEveryLineBreak) {
    const std::vector<std::string> mails = {"甲\r\n乙", "丙\n丁\n", "戊\r己\r", "庚\n\n辛\r\n"};
    const std::vector<std::string> shown = {"甲\n乙", "丙\n丁", "戊\n己", "庚\n\n辛"};
    for (const std::string& mail : mails) {
        ASSERT_TRUE(site_->Site().AddMail(10008, 10009, mail));
    }
    Side receiver("10009");
    receiver.Fetch(1);
    std::vector<std::string> stored;
    for (const std::string& mail : mails) {
        stored.push_back("< " + mail);
    }
    EXPECT_EQ(receiver.History("10008"), stored);
    CMessageDlg* window = receiver.WindowOf("10008");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ShownMessages(*window->View()), shown);
    window->ToggleHistory();
    ASSERT_NE(window->History(), nullptr);
    EXPECT_EQ(ShownMessages(*window->History()->View()), shown);
}

TEST_F(ChatEndToEndTest, AMegabyteMailIsStoredWholeAndShownCutWithANote) {
    Side peer("10005");
    std::string mail;
    while (mail.size() < (1 << 20)) {
        mail += "长信第" + std::to_string(mail.size()) + "字节，";
    }
    mail += "THE END";
    ASSERT_TRUE(site_->Site().AddMail(10001, 10005, mail));
    peer.Fetch(1);
    EXPECT_EQ(peer.History("10001"), std::vector<std::string>{"< " + mail});

    CMessageDlg* window = peer.WindowOf("10001");
    ASSERT_NE(window, nullptr);
    const QString note = ToQt(CutNote());
    const QString shown = window->View()->toPlainText();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("长信第0字节，")))
        << shown.left(200).toStdString();
    EXPECT_TRUE(shown.contains(note));
    EXPECT_FALSE(shown.contains("THE END"));
    EXPECT_LE(FromQt(shown).size(), kMaxShownBytes + 200u);  // with the first line and header

    window->ToggleHistory();
    ASSERT_NE(window->History(), nullptr);
    const QString record = window->History()->View()->toPlainText();
    EXPECT_TRUE(record.contains(note));
    EXPECT_FALSE(record.contains("THE END"));
    EXPECT_LE(FromQt(record).size(), kMaxShownBytes + 200u);
}

TEST_F(ChatEndToEndTest, WithoutPopUpsTheBoxHandsBothSendersOverOnce) {
    Side peer("10003");
    peer.harness.settings.recvShow = 0;
    MessageBoxHooks boxHooks;
    boxHooks.nameOf = [](const std::string&) { return std::string(); };
    boxHooks.deliver = [&](const QueuedMessage& message) {
        return peer.harness.pipeline->Processor().PostShowMessage(message);
    };
    boxHooks.takeAllIntervalMs = 10;
    CMessageBoxDlg box(boxHooks);
    peer.harness.pipeline->Context().messageBox = &box;
    ASSERT_TRUE(site_->Site().AddMail(10001, 10003, "from demo"));
    ASSERT_TRUE(site_->Site().AddMail(10004, 10003, "from 10004"));

    peer.Fetch(1);
    EXPECT_TRUE(peer.windows.made.empty());
    ASSERT_EQ(box.StoredCount(), 2u);

    box.TakeAll();
    ASSERT_TRUE(WaitUntil(
        [&] {
            peer.harness.Pump();
            return peer.windows.made.size() == 2 && box.StoredCount() == 0;
        },
        3000));
    // A second round finds nothing to hand over and nothing came back to the box.
    for (int i = 0; i < 5; ++i) {
        peer.harness.Pump();
        QApplication::processEvents();
    }
    EXPECT_EQ(box.StoredCount(), 0u);
    EXPECT_EQ(peer.windows.made.size(), 2u);
    ASSERT_NE(peer.WindowOf("10001"), nullptr);
    EXPECT_TRUE(peer.WindowOf("10001")->View()->toPlainText().contains("from demo"));
    ASSERT_NE(peer.WindowOf("10004"), nullptr);
    EXPECT_TRUE(peer.WindowOf("10004")->View()->toPlainText().contains("from 10004"));
    peer.harness.pipeline->Context().messageBox = nullptr;
}

}  // namespace
