// The chat window offscreen over a real message store, with the site calls, the browser
// and the message boxes recorded: sending and its refusals, the first lines, receiving,
// blocking, emoticons, the history viewer and the destroy step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <atomic>
#include <thread>

#include "chat/ChatTextConversions.h"
#include "chat/EmoticonList.h"
#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/ChatDrafts.h"
#include "controllers/ContactList.h"
#include "controllers/Conversations.h"
#include "controllers/UnreadQueue.h"
#include "controllers/windows/WindowMessages.h"
#include "settings/AppSettings.h"
#include "store/UserStore.h"
#include "tests/support/TempFolder.h"
#include "ui/chat/CEmoticonDlg.h"
#include "ui/chat/CHisMsgDlg.h"
#include "ui/chat/CMessageDlg.h"
#include "ui/chat/ChatViewFactory.h"
#include "ui/chat/ChatWindowPlacement.h"
#include "ui/chat/LoadEmoticons.h"
#include "ui/contact/AvatarImages.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/controls/WindowMessageEvent.h"
#include "ui/tests/DisplayedText.h"
#include "ui/tests/LargerText.h"
#include "ui/tests/MarkupShown.h"
#include "ui/tests/OpenedChat.h"
#include "ui/tests/UiTestSupport.h"
#include "web/CAvatarManage.h"
#include "web/CBlockUsersManage.h"
#include "web/RestCodes.h"

namespace {

// The peer every window here talks to. Calls out to the site, the stored records and the URLs
// carry the bare uid "20002", not this built form.
const std::string kPeer = MakeJid("20002");

// One chat window's surroundings with nothing leaving the process. Settings, block list, unread
// queue, drafts and a store in a temporary folder are real. Each call to the site is recorded in a
// vector, and message boxes and menus are answered from `answer` and `choose` instead of being
// shown. Every test builds its own bed, so no records carry over between tests.
struct ChatBed {
    ChatBed() {
        // The store is opened for the own uid before any window exists, because an opening window
        // reads its last stored messages from it.
        store.Open("10001");
        // The chat code takes ANSI text, so the own name is converted. Headers of sent lines start
        // with it, as in "Green|我 ".
        own.name = Utf8ToAnsi("我");
        own.sex = 0;
        // Avatars come from the default picture. The cache's loader in the member initialiser
        // returns no picture for any uid.
        avatars.SetPictureReader(ReadAvatarPicture, ToAvatarPicture(DefaultAvatarPicture()));
        avatars.ResetAvatarCache();
        // Emoticons are loaded so that codes in text become images and the picker has entries to
        // choose.
        LoadEmoticons(LUMORA_SOURCE_DIR "/dist/emoticon/emoticon.ini",
                      LUMORA_SOURCE_DIR "/dist/emoticon/");
    }

    // The avatar cache is stopped in the body, which runs before any member is destroyed.
    ~ChatBed() { avatars.StopAvatarCache(); }

    // Builds a fresh context on every call. Its lambdas capture `this`, so the bed must outlive
    // every window opened from it.
    ChatContext Context() {
        ChatContext context;
        context.settings = &settings;
        context.blockList = &blockList;
        context.queue = &queue;
        context.store = &store;
        context.drafts = &drafts;
        // Returns a copy of `own` at the time of the call, so the headers of later sends pick up a
        // changed profile.
        context.ownProfile = [this] { return own; };
        context.memberLevel = [] { return 1; };
        // Records "uid text" and keeps the observer sink. No send completes until a test delivers
        // a result through a kept sink, as the failed-send test does from another thread.
        context.sendEmail = [this](const std::string& uid, const std::string& text,
                                   ObserverSinkPtr<ISendEmailObserver> sink) {
            sent.push_back(uid + " " + text);
            sinks.push_back(std::move(sink));
        };
        // The recorders let tests check which calls a window made, in order, and that a call was
        // not repeated.
        context.makeRead = [this](const std::string& uid) { madeRead.push_back(uid); };
        context.setBlack = [this](const std::string& uid) { blacked.push_back(uid); };
        context.openUrl = [this](const std::string& url) { opened.push_back(url); };
        // Profile and report addresses are built from the uid alone, so a click shows which peer
        // the window passed.
        context.profileUrl = [](const std::string& uid) {
            return "http://www.veloria.com/p/" + uid;
        };
        context.reportUrl = [](const std::string& uid) {
            return "http://www.veloria.com/r/" + uid;
        };
        context.certificateUrl = [] { return std::string("http://www.veloria.com/?page=cert"); };
        // A fixed clock keeps headers and stored times the same on every run.
        context.now = [] { return std::int64_t{1'790'000'000}; };
        return context;
    }

    // Hooks for the widgets, built fresh per window like the context, and capturing `this` in the
    // same way.
    ChatViewHooks ViewHooks() {
        ChatViewHooks hooks;
        hooks.settings = &settings;
        hooks.avatars = &avatars;
        // Nothing modal is shown. A QMessageBox's text is recorded twice, raw and as its text
        // format displays it, and `answer` is returned. Because `answer` starts at No, the first
        // Block only asks.
        hooks.runModal = [this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text());
                boxesShown.push_back(DisplayedText(box->textFormat(), box->text()));
            }
            return answer;
        };
        // Returns the menu action whose text equals `choose`. When no action matches, it returns
        // null, which stands for a dismissed menu.
        hooks.runMenu = [this](QMenu& menu, QPoint) -> QAction* {
            for (QAction* action : menu.actions()) {
                if (action->text() == choose) {
                    return action;
                }
            }
            return nullptr;
        };
        hooks.cursorPos = [] { return QPoint(200, 200); };
        // A clicked link in the view is recorded instead of opening a browser, and true reports it
        // as handled.
        hooks.view = {[this](std::string_view url) {
                          browsed.emplace_back(url);
                          return true;
                      },
                      LUMORA_SOURCE_DIR "/dist/emoticon/"};
        // With no one-second timer, queued messages reach a window only when a test calls OnTimer.
        hooks.runTimer = false;
        return hooks;
    }

    // By default the peer is of the other sex, present and allowed to be written to. The refusal
    // test passes sex 0 or allowed false to get each note. Showing and processing events lays the
    // window out before tests measure it.
    OpenedChat Open(int sex = 1, int presence = 1, bool allowed = true) {
        OpenedChat window =
            OpenChat(ChatWindowInit{kPeer, Utf8ToAnsi("小红(24岁)"), "", sex, presence, allowed},
                     Context(), ViewHooks());
        window->show();
        QApplication::processEvents();
        return window;
    }

    AppSettings settings;
    CBlockUsersManage blockList;
    UnreadQueue queue;
    // Every uid's picture lookup comes back empty.
    CAvatarManage avatars{CAvatarManage::Options{
        std::chrono::hours(1), [](const std::string&) { return std::optional<std::string>(); }}};
    // The folder is declared before the store so its path exists when the store is built. Members
    // are destroyed in reverse order, so the store goes before the folder.
    TempFolder folder;
    UserStore store{folder.Path()};
    ChatDrafts drafts;
    MyProfile own;
    int answer = QMessageBox::No;
    QString choose;
    // These vectors are filled by the context and view hooks above.
    std::vector<std::string> sent, madeRead, blacked, opened, browsed;
    std::vector<ObserverSinkPtr<ISendEmailObserver>> sinks;
    QStringList boxes;
    QStringList boxesShown;  // what each box showed of its text
};

// The view's lines: "<id>|<text>" for tagged blocks, the text for others; empty ones left out.
QStringList Lines(const CMessageDlg& window) {
    // Blocks are walked in document order. An empty block is skipped, so blank spacer blocks don't
    // shift indexes. A block tagged "Red" with text "x" gives "Red|x".
    QStringList lines;
    const QTextDocument* document = window.View()->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString id = block.blockFormat().property(CHtmlCtrlEx::kIdProperty).toString();
        if (!block.text().isEmpty()) {
            lines.push_back(id.isEmpty() ? block.text() : id + "|" + block.text());
        }
    }
    return lines;
}

void Type(CMessageDlg& window, const QString& text) {
    // Replaces the whole input at once, with no key events. The paste bound is only checked
    // through the clipboard paths in the bound test.
    window.Input()->setPlainText(text);
}

// Checks the first look of a window for a peer who can be written to.
TEST(ChatWindowTest, OpensWithTitleLinkAndLayout) {
    ChatBed bed;
    auto window = bed.Open();
    // The label shows the description passed in whole. The title keeps only the part before the
    // bracket and adds the uid.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("小红(20002)"));
    EXPECT_EQ(FindControl<QLabel>(window.get(), CMessageDlg::kLinkId)->text(),
              QStringLiteral("小红(24岁)"));
    // The window cannot be made smaller than this minimum.
    EXPECT_EQ(window->minimumSize(), QSize(380, 320));
    EXPECT_TRUE(window->Initialised());
    window->resize(500, 400);
    QApplication::processEvents();
    // Resized to 500×400, the view runs from y 54 down to 224 above the bottom, so it is 176 high.
    // The input starts at 257 and is 115 high, ending at 372. The send button sits just below it
    // at y 377.
    EXPECT_EQ(window->View()->geometry(), QRect(0, 54, 500, 400 - 224));
    EXPECT_EQ(window->Input()->geometry(), QRect(0, 400 - 143, 500, 115));
    EXPECT_EQ(FindControl<QPushButton>(window.get(), CMessageDlg::kSendId)->pos(),
              QPoint(420, 377));
    EXPECT_EQ(FindControl<QPushButton>(window.get(), CMessageDlg::kBlockId)->width(), 83);
    // A fresh window with nothing stored holds only the caution line.
    EXPECT_EQ(Lines(*window),
              QStringList{QStringLiteral("※ 交谈中请勿轻信汇款、中奖信息，勿轻易拨打陌生电话。")});

    // Profile and report open their addresses through openUrl, in click order, each built from the
    // uid.
    QTest::mouseClick(FindControl<QPushButton>(window.get(), CMessageDlg::kProfileId),
                      Qt::LeftButton);
    QTest::mouseClick(FindControl<QPushButton>(window.get(), CMessageDlg::kReportId),
                      Qt::LeftButton);
    EXPECT_EQ(bed.opened, (std::vector<std::string>{"http://www.veloria.com/p/20002",
                                                    "http://www.veloria.com/r/20002"}));
    // The screenshot is saved for looking at, not compared.
    SaveScreenshot(*window, "chat_window_online");
}

// The four tool buttons show only an icon and keep their tip. The history button alone keeps a
// text.
TEST(ChatWindowTest, ToolButtonsShowPicturesAndKeepTheirTips) {
    ChatBed bed;
    auto window = bed.Open();
    const std::pair<int, QString> tools[] = {
        {CMessageDlg::kProfileId, QStringLiteral("资料")},
        {CMessageDlg::kReportId, QStringLiteral("举报")},
        {CMessageDlg::kEmoticonId, QStringLiteral("插入表情符号")},
        {CMessageDlg::kBlockId, QStringLiteral("加入黑名单")},
    };
    for (const auto& [id, tip] : tools) {
        const auto* button = FindControl<QPushButton>(window.get(), id);
        EXPECT_TRUE(button->text().isEmpty()) << id;
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull()) << id;
        EXPECT_EQ(button->toolTip(), tip) << id;
    }
    EXPECT_EQ(FindControl<QPushButton>(window.get(), CMessageDlg::kHistoryId)->text(),
              QStringLiteral("消息记录"));
}

// The enterSend setting decides which key sends. With 1, plain Return sends and Ctrl+Return breaks
// the line; with 0, the reverse.
TEST(ChatWindowTest, ReturnSendsByTheEnterSendSetting) {
    struct Case {
        int enterSend;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    };
    const Case cases[] = {{1, Qt::NoModifier, true},
                          {1, Qt::ControlModifier, false},
                          {0, Qt::NoModifier, false},
                          {0, Qt::ControlModifier, true}};
    for (const Case& c : cases) {
        // Each case gets its own bed, so `sent` starts empty.
        ChatBed bed;
        bed.settings.enterSend = c.enterSend;
        auto window = bed.Open();
        Type(*window, QStringLiteral("hi"));
        // Moving the cursor to the end makes the line break that is not a send land after "hi",
        // which gives "hi\n".
        window->Input()->moveCursor(QTextCursor::End);
        QTest::keyClick(window->Input(), Qt::Key_Return, c.modifiers);
        QApplication::processEvents();
        EXPECT_EQ(bed.sent.size(), c.sends ? 1u : 0u) << c.enterSend << " " << int(c.modifiers);
        // The key that sends types nothing; the other one types a line break.
        if (c.sends) {
            EXPECT_EQ(bed.sent[0], "20002 hi");
            EXPECT_TRUE(window->Input()->toPlainText().isEmpty());
        } else {
            EXPECT_EQ(window->Input()->toPlainText(), QStringLiteral("hi\n"));
        }
    }
}

// Checks that a sent text is trimmed, shown and stored.
TEST(ChatWindowTest, SendsTrimmedTextShowsAndStoresIt) {
    ChatBed bed;
    auto window = bed.Open();
    // Blank: nothing sent, and nothing left to begin the next message with.
    Type(*window, QStringLiteral("   "));
    // Blank input sends nothing and returns false. The spaces are still cleared.
    EXPECT_FALSE(window->SendChatText());
    EXPECT_TRUE(window->Input()->toPlainText().isEmpty());

    // The trailing spaces are trimmed before sending. The sent text is ANSI, so it is converted
    // back before comparing.
    Type(*window, QStringLiteral("你好 /微笑 http://www.veloria.com/u/5  "));
    EXPECT_TRUE(window->SendChatText());
    ASSERT_EQ(bed.sent.size(), 1u);
    EXPECT_EQ(AnsiToUtf8(bed.sent[0]), "20002 你好 /微笑 http://www.veloria.com/u/5");
    EXPECT_TRUE(window->Input()->toPlainText().isEmpty());
    const QStringList lines = Lines(*window);
    // Three lines: the caution line, the own header and the content.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Green|我 "))) << lines[1].toStdString();
    // The address in the text becomes a link, and the emoticon code becomes an image.
    EXPECT_TRUE(window->View()->toHtml().contains("http://www.veloria.com/u/5\""));
    EXPECT_TRUE(window->View()->toHtml().contains("emoticon"));

    // The send is stored under the bare uid, marked as sent, with the link kept as anchor markup.
    const std::vector<HistoryRecord> stored = bed.store.Message().LoadPage("20002", 10, 1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].IsSendto);
    EXPECT_EQ(stored[0].uid, "20002");
    EXPECT_NE(stored[0].body.find("<a href=\"http://www.veloria.com/u/5\""), std::string::npos);
}

// Each refusal shows its note when the window opens and again on every refused send. Nothing is
// sent, and the typed text stays in the input.
TEST(ChatWindowTest, RefusedPeersGetTheirNoteAtOpeningAndEverySend) {
    struct Case {
        const char* what;
        int sex;
        bool allowed;
        bool blocked;
        QString line;
    };
    const QString blockedLine =
        QStringLiteral("Red|您已经把TA加入了黑名单,如需联系请登录网站把TA从黑名单里删除!");
    const Case cases[] = {
        {"same sex", 0, true, false, QStringLiteral("※ 同性之间不允许聊天,您的消息将不能被发送。")},
        {"blocked", 1, true, true, blockedLine},
        {"must verify", 1, false, false,
         QStringLiteral("hi，为了你们能够顺利沟通，请先进行邮箱认证或手机认证!")},
    };
    for (const Case& c : cases) {
        ChatBed bed;
        if (c.blocked) {
            bed.blockList.AddBlocked(kPeer);
        }
        auto window = bed.Open(c.sex, 1, c.allowed);
        Type(*window, QStringLiteral("hello"));
        EXPECT_FALSE(window->SendChatText()) << c.what;
        // One note from opening plus one from the send give two identical lines.
        EXPECT_EQ(Lines(*window), (QStringList{c.line, c.line})) << c.what;
        EXPECT_TRUE(bed.sent.empty()) << c.what;
        EXPECT_EQ(window->Input()->toPlainText(), QStringLiteral("hello")) << c.what;
        // Only a blocked peer leaves the window not initialised.
        EXPECT_EQ(window->Initialised(), !c.blocked) << c.what;
        EXPECT_EQ(window->TimerRunning(), false);
        // The file name follows the case: blocked first, then allowed (same sex), otherwise
        // verify.
        SaveScreenshot(*window, std::string("chat_window_") + (c.blocked   ? "blocked"
                                                               : c.allowed ? "same_sex"
                                                                           : "verify"));
    }
}

// Checks that the link in the verification note opens the browser hook.
TEST(ChatWindowTest, TheVerificationLinkOpensTheBrowser) {
    ChatBed bed;
    auto window = bed.Open(1, 1, false);
    CHtmlCtrlEx* view = window->View();
    // One character into the link text, so the click lands inside the link, 3 pixels right of that
    // character's left edge at the middle of its line.
    const int at = view->document()->toPlainText().indexOf(QStringLiteral("邮箱认证")) + 1;
    QTextCursor cursor(view->document());
    cursor.setPosition(at);
    const QRect rect = view->cursorRect(cursor);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 3, rect.center().y()));
    QApplication::processEvents();
    // The click reaches the view's URL hook with the certificate address, not openUrl.
    EXPECT_EQ(bed.browsed, (std::vector<std::string>{"http://www.veloria.com/?page=cert"}));
}

// With `answer` still No, the first Block only asks: one box, and nothing is blocked.
TEST(ChatWindowTest, BlockAsksThenAddsTheRedLine) {
    ChatBed bed;
    auto window = bed.Open();
    window->Block();
    // The box names the peer by the part of the description before the bracket.
    EXPECT_EQ(bed.boxes, QStringList{QStringLiteral("确定要把 小红 加入黑名单吗?")});
    EXPECT_FALSE(bed.blockList.IsBlocked(kPeer));

    // With Yes the peer is blocked, setBlack is called once and a red success line is added.
    bed.answer = QMessageBox::Yes;
    window->Block();
    EXPECT_TRUE(bed.blockList.IsBlocked(kPeer));
    EXPECT_EQ(bed.blacked, std::vector<std::string>{"20002"});
    EXPECT_EQ(Lines(*window).back(), QStringLiteral("Red|小红 加入黑名单成功!"));

    const int lines = Lines(*window).size();
    // Once blocked, Block only reports it in a box. No line is added and setBlack is not called
    // again.
    window->Block();
    EXPECT_EQ(bed.boxes.back(), QStringLiteral("小红 已经被您加入黑名单!"));
    EXPECT_EQ(Lines(*window).size(), lines);
    EXPECT_EQ(bed.blacked.size(), 1u);
}

// A nickname holding markup appears as literal text on the label, in the title, after
// SetDescription, and in both block boxes.
TEST(ChatWindowTest, ANicknameWithMarkupIsShownAsItStands) {
    ChatBed bed;
    const QString nick = QStringLiteral("<b>x</b><img src=/etc/passwd>");
    OpenedChat window = OpenChat(ChatWindowInit{kPeer, FromQt(nick), "", 1, 1, true}, bed.Context(),
                                 bed.ViewHooks());
    QApplication::processEvents();
    const auto* link = FindControl<QLabel>(window.get(), CMessageDlg::kLinkId);
    // DisplayedText gives what the label shows under its text format, which must equal the
    // nickname character for character.
    EXPECT_EQ(DisplayedText(link->textFormat(), link->text()), nick);
    EXPECT_EQ(window->windowTitle(), nick + QStringLiteral("(20002)"));
    window.Chat().SetDescription(FromQt(nick));
    QApplication::processEvents();
    // The check passes only when MarkupShown returns an empty list.
    EXPECT_EQ(MarkupShown(*window, nick), std::vector<std::string>{});

    // The first Block is answered No. The peer is then blocked directly, so the second Block gives
    // the already-blocked box.
    window->Block();
    bed.blockList.AddBlocked(kPeer);
    window->Block();
    EXPECT_EQ(bed.boxesShown, (QStringList{QStringLiteral("确定要把 %1 加入黑名单吗?").arg(nick),
                                           QStringLiteral("%1 已经被您加入黑名单!").arg(nick)}));
}

// With the member's larger text the chat window and its emoticon picker cut no text.
TEST(ChatWindowTest, AtLargerTextTheWindowAndThePickerCutNoText) {
    // Each scale gets its own LargerText, bed and window inside the loop's scope.
    for (const double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        const LargerText larger(scale);
        ChatBed bed;
        auto window = bed.Open();
        // The size is given in dialog units, so it grows with the text scale.
        window->resize(DluSize(252, 236));
        QApplication::processEvents();
        EXPECT_EQ(CutTexts(*window), std::vector<std::string>{});
        // The picker is made as a child of the window and checked while shown.
        CEmoticonDlg picker(window.get());
        picker.show();
        EXPECT_EQ(CutTexts(picker), std::vector<std::string>{});
    }
}

// Checks cascading through the real factory and Conversations, with placement switched on.
TEST(ChatWindowTest, WindowsMadeOneAfterTheOtherCascade) {
    ChatBed bed;
    ChatViewFactory views(bed.ViewHooks());
    views.SetPlacesWindows(true);
    ContactList contacts;
    Conversations chats(contacts, bed.Context());
    chats.SetViews(&views);
    // Present with ToFront shows the window, so it gets a place.
    const auto open = [&chats](const char* uid) {
        IChatWnd* chat = chats.Open(MakeJid(uid));
        chat->Present(Attention::ToFront);
        return chat;
    };
    // The view behind a chat is reached through its controller and cast to the dialog.
    const auto window = [](IChatWnd* chat) {
        return dynamic_cast<CMessageDlg*>(static_cast<ChatController*>(chat)->View());
    };
    const auto first = open("20002");
    const auto second = open("20003");
    QApplication::processEvents();
    const QPoint firstPlace = window(first)->pos();
    // The second window opens 24 pixels right and down of the first, as in the placement tests.
    EXPECT_EQ(window(second)->pos(), firstPlace + QPoint(24, 24));
    // A closed window's place is free again.
    window(second)->close();
    // Closing the second frees its place, so the third window takes that place again.
    EXPECT_EQ(window(open("20004"))->pos(), firstPlace + QPoint(24, 24));
}

// Checks headers and markup of received messages, and that the view clears once past its size
// limit.
TEST(ChatWindowTest, ReceivedMessagesAreHeadedAndTheViewClearsAbove5000Bytes) {
    ChatBed bed;
    auto window = bed.Open();
    window.Chat().ShowReceivedMessage(1'790'000'000, kPeer, Utf8ToAnsi("你好 /微笑"), false);
    window.Chat().ShowReceivedMessage(1'790'000'000, MakeJid("30003"), "hi", false);
    const QStringList lines = Lines(*window);
    // The caution line plus a header and a content line for each of the two messages make five
    // lines.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Blue|小红 ")));
    // A sender other than the window's peer is headed with its address.
    EXPECT_TRUE(lines[3].startsWith(QString::fromStdString("Blue|" + kPeer + " ")));
    // Received html passes the whitelist: no script reaches the view.
    window.Chat().ShowReceivedMessage(0, kPeer, "<script>x</script>ok", false);
    EXPECT_EQ(Lines(*window).back(), QStringLiteral("ChatContent|ok"));

    // The view is filled with 500-byte messages until its content passes kClearAbove.
    while (window->View()->ContentLength() <= CMessageDlg::kClearAbove) {
        window.Chat().ShowReceivedMessage(0, kPeer, std::string(500, 'a'), false);
    }
    window.Chat().ShowReceivedMessage(0, kPeer, "last", false);
    // The next message clears the view first, leaving only its header and "last".
    EXPECT_EQ(Lines(*window).size(), 2);
    EXPECT_EQ(Lines(*window).back(), QStringLiteral("ChatContent|last"));
}

TEST(ChatWindowTest, ClosingSendsMakeReadOnlyAfterSomethingWasReceived) {
    ChatBed bed;
    // A window closed with nothing received never calls makeRead.
    auto quiet = bed.Open();
    quiet->close();
    EXPECT_FALSE(quiet->HasWindow());
    EXPECT_TRUE(bed.madeRead.empty());

    auto window = bed.Open();
    window.Chat().ShowReceivedMessage(0, kPeer, "hi", false);
    // The close button hides the window. makeRead is called only once CloseSelf runs.
    FindControl<QPushButton>(window.get(), CMessageDlg::kCloseId)->click();
    EXPECT_FALSE(window->HasWindow());
    EXPECT_FALSE(window->isVisible());
    // The holder gives up the controller before CloseSelf is called on it.
    window.controller.release()->CloseSelf();
    EXPECT_EQ(bed.madeRead, std::vector<std::string>{"20002"});
    // Deferred deletes are run before the bed is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ChatWindowTest, EmoticonsInsertTheirCodeAndAlwaysFocusTheInput) {
    ChatBed bed;
    auto window = bed.Open();
    const auto& entries = EmoticonList::Instance().Entries();
    ASSERT_FALSE(entries.empty());
    window->OpenEmoticons();
    ASSERT_NE(window->Emoticons(), nullptr);
    // Index 0 inserts the first entry's code into the input.
    WindowMessageEvent::Post(window.get(), UM_EMOTICON_CHOSEN, 0);
    QApplication::processEvents();
    EXPECT_EQ(FromQt(window->Input()->toPlainText()), entries[0].code);

    window->Input()->clear();
    window->Input()->clearFocus();
    // One past the last index inserts nothing, but the input still gets the focus.
    WindowMessageEvent::Post(window.get(), UM_EMOTICON_CHOSEN,
                             static_cast<std::intptr_t>(entries.size()));
    QApplication::processEvents();
    EXPECT_TRUE(window->Input()->toPlainText().isEmpty());
    EXPECT_TRUE(window->Input()->hasFocus() || QApplication::focusWidget() == window->Input());

    // The close message drops the picker, and the window's pointer to it becomes null.
    WindowMessageEvent::Post(window.get(), UM_EMOTICON_CLOSE);
    QApplication::processEvents();
    EXPECT_EQ(window->Emoticons(), nullptr);
}

TEST(ChatWindowTest, AWindowOpensWithItsLastTenStoredMessagesGreyedAboveALine) {
    ChatBed bed;
    // Twelve sent messages are stored, one second apart.
    for (int i = 1; i <= 12; ++i) {
        bed.store.Message().AddSent({1'790'000'000 + i, "20002", "line " + std::to_string(i)});
    }
    auto window = bed.Open();
    const QStringList lines = Lines(*window);
    ASSERT_GE(lines.size(), 22);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("RecentHeader|我 "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("RecentContent|line 3"));
    EXPECT_EQ(lines[19], QStringLiteral("RecentContent|line 12"));
    EXPECT_EQ(lines[20], QStringLiteral("RecentEnd|—— 以上是历史消息 ——"));
    SaveScreenshot(*window, "chat_window_recent_lines");
}

// Checks that the history viewer opens beside the window, whole on the screen, and closes again.
TEST(ChatWindowTest, HistoryOpensBesideTheWindowThenCloses) {
    ChatBed bed;
    bed.store.Message().AddReceived({1, 1'790'000'000, "20002", Utf8ToAnsi("早上好 /微笑")});
    bed.store.Message().AddSent({1'790'000'060, "20002", Utf8ToAnsi("你好")});
    auto window = bed.Open();
    // At the screen's right edge: the viewer cannot open right of it.
    const QRect area = window->screen()->availableGeometry();
    // The window is pushed against the right edge of the available area, so the viewer has to open
    // on its left.
    window->move(area.left() + area.width() - window->frameGeometry().width(), area.top() + 20);
    window.Chat().ShowReceivedMessage(1'790'000'000, kPeer, Utf8ToAnsi("早上好 /微笑"), false);
    auto* button = FindControl<QPushButton>(window.get(), CMessageDlg::kHistoryId);
    button->click();
    ASSERT_NE(window->History(), nullptr);
    QApplication::processEvents();
    const QRect viewer = window->History()->frameGeometry();
    EXPECT_TRUE(area.contains(viewer)) << viewer.x() << "," << viewer.y();
    // The viewer's place equals what PlaceBesideOwner gives for the window's frame, and its height
    // matches the window's.
    EXPECT_EQ(viewer.topLeft(), PlaceBesideOwner(area, window->frameGeometry(), viewer.size()));
    EXPECT_EQ(viewer.height(), window->frameGeometry().height());
    EXPECT_EQ(window->History()->CurrentPage(), 1);
    // Both windows side by side, as the member sees them.
    const QPixmap chat = window->grab();
    const QPixmap history = window->History()->grab();
    QWidget beside;
    beside.resize(chat.width() + history.width(), std::max(chat.height(), history.height()));
    QLabel* left = new QLabel(&beside);
    left->setPixmap(chat);
    left->setGeometry(0, 0, chat.width(), chat.height());
    QLabel* right = new QLabel(&beside);
    right->setPixmap(history);
    right->setGeometry(chat.width(), 0, history.width(), history.height());
    SaveScreenshot(beside, "chat_window_with_history");
    // A second click on the button closes the viewer.
    button->click();
    EXPECT_EQ(window->History(), nullptr);

    // Ctrl+H does what the button does, from the input.
    window->activateWindow();
    // A key click goes to the active window, so the test waits until the chat window is active
    // before pressing Ctrl+H.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->Input()->setFocus();
    QTest::keyClick(window->Input(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_NE(window->History(), nullptr);
}

TEST(ChatWindowTest, TheTimerShowsUnreadMessagesOnlyWhileRecvShowIsOff) {
    ChatBed bed;
    auto window = bed.Open();
    // Two messages are queued, one from the peer and one from another member.
    bed.queue.PushMessage(kPeer, "first", 1'790'000'000, 2);
    bed.queue.PushMessage(MakeJid("30003"), "other", 1'790'000'000, 2);
    // While recvShow keeps its starting value, a tick leaves the queue alone.
    window->OnTimer();
    EXPECT_EQ(bed.queue.Size(), 2u);

    // With recvShow 0, ticks take only the peer's message. The other member's stays, so one entry
    // is left.
    bed.settings.recvShow = 0;
    window->OnTimer();
    window->OnTimer();
    EXPECT_EQ(bed.queue.Size(), 1u);
    EXPECT_EQ(Lines(*window).back(), QStringLiteral("ChatContent|first"));

    // A message far too long for the view comes out cut, with the note at its end.
    bed.queue.PushMessage(kPeer, std::string(1 << 20, 'x'), 1'790'000'000, 2);
    window->OnTimer();
    const QString shown = Lines(*window).back();
    EXPECT_TRUE(shown.endsWith(ToQt(CutNote()))) << shown.right(40).toStdString();
    // The shown text may be at most kMaxShownBytes plus the 12 bytes of "ChatContent|".
    EXPECT_LE(FromQt(shown).size(), kMaxShownBytes + std::string("ChatContent|").size());
}

// With RecvShow 0 the window takes waiting mail itself; the member sees it as the pipeline
// would have shown it: foreign addresses masked, the site's address a link.
TEST(ChatWindowTest, MailTheTimerTakesIsConvertedAsThePipelineConvertsIt) {
    // Checks that mail the timer takes is converted the way the pipeline converts it.
    ChatBed bed;
    bed.settings.recvShow = 0;
    auto window = bed.Open();
    bed.queue.PushMessage(kPeer, "see www.example.com now", 1'790'000'000, 2);
    window->OnTimer();
    const QString masked = Lines(*window).back();
    // The foreign address is masked out of the shown line.
    EXPECT_FALSE(masked.contains(QStringLiteral("example"))) << masked.toStdString();

    bed.queue.PushMessage(kPeer, "see www.veloria.com/p/1 now", 1'790'000'000, 2);
    window->OnTimer();
    // The site address is turned into a link.
    EXPECT_TRUE(
        window->View()->toHtml().contains(QStringLiteral("href=\"http://www.veloria.com/p/1\"")))
        << window->View()->toHtml().toStdString();
}

// Two sends keep two sinks. The results are delivered on a worker thread: the first succeeds, the
// second comes back with an empty answer.
TEST(ChatWindowTest, AFailedSendAddsTheRedLineAndKeepsTheMessage) {
    ChatBed bed;
    auto window = bed.Open();
    Type(*window, QStringLiteral("one"));
    window->SendChatText();
    Type(*window, QStringLiteral("two"));
    window->SendChatText();
    ASSERT_EQ(bed.sinks.size(), 2u);
    std::thread worker([&] {
        bed.sinks[0]->Deliver([](ISendEmailObserver& o) { o.OnEmailSent(kRestOk); });
        bed.sinks[1]->Deliver([](ISendEmailObserver& o) { o.OnEmailSent(kRestEmptyAnswer); });
    });
    worker.join();
    // The delivered results reach the window only once events are processed.
    QApplication::processEvents();
    const QStringList lines = Lines(*window);
    // Only the failed send gets the red line, placed right after "two", and "two" stays shown.
    EXPECT_EQ(lines.count(QStringLiteral("Red|消息发送失败，请重新发送。")), 1);
    EXPECT_EQ(lines.back(), QStringLiteral("Red|消息发送失败，请重新发送。"));
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("ChatContent|two"));
}

// Changes made on another thread are posted to the window, not applied on the spot.
TEST(ChatWindowTest, NamesChangedOnOtherThreadsReachTheWindowWithoutWaiting) {
    ChatBed bed;
    auto window = bed.Open();
    std::thread other([&] {
        window.Chat().SetDescription(Utf8ToAnsi("小兰(25岁)"));
        window.Chat().SetDisplayName(Utf8ToAnsi("兰兰"));
    });
    other.join();
    // Until events are processed, the title is unchanged.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("小红(20002)"));
    QApplication::processEvents();
    // The display name goes to the title and the description to the link label.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("兰兰(20002)"));
    EXPECT_EQ(FindControl<QLabel>(window.get(), CMessageDlg::kLinkId)->text(),
              QStringLiteral("小兰(25岁)"));
}

// Mail that opens a window while the peer is known by the address alone is headed with
// the address; once the contact lists bring the name (on a worker thread), the headers
// show it, as the title does.
TEST(ChatWindowTest, HeadersNamedByTheAddressTakeTheNameOnceKnown) {
    ChatBed bed;
    // One stored message gives a recent header before the window opens.
    bed.store.Message().AddReceived({1, 1'789'999'000, "20002", "earlier"});
    OpenedChat window =
        OpenChat(ChatWindowInit{kPeer, kPeer, kPeer, -1, 0, true}, bed.Context(), bed.ViewHooks());
    window->show();
    QApplication::processEvents();
    window.Chat().ShowReceivedMessage(1'790'000'000, kPeer, "hello", false);
    const QString address = QString::fromStdString(kPeer);
    EXPECT_EQ(window->windowTitle(), address + "(20002)");
    // The recent header and the new message's header both show the address.
    ASSERT_TRUE(Lines(*window).filter(address).size() == 2)
        << Lines(*window).join('\n').toStdString();

    // The description set on a worker thread renames the title and every header.
    std::thread([&] { window.Chat().SetDescription(Utf8ToAnsi("小红(24岁)")); }).join();
    QApplication::processEvents();
    window.Chat().ShowReceivedMessage(1'790'000'060, kPeer, "again", false);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("小红(20002)"));
    const QStringList lines = Lines(*window);
    EXPECT_TRUE(lines.filter(address).isEmpty()) << lines.join('\n').toStdString();
    // The three renamed headers are the recent one, "hello" and "again".
    EXPECT_EQ(
        lines.filter(QRegularExpression(QStringLiteral("^(RecentHeader|Blue)\\|小红 "))).size(), 3)
        << lines.join('\n').toStdString();
    // The name keeps the header's colour.
    const QTextBlock header = window->View()->document()->findBlock(
        window->View()->document()->find(QStringLiteral("小红")).selectionStart());
    // The first fragment of the renamed header keeps the header's grey.
    EXPECT_EQ(header.begin().fragment().charFormat().foreground().color(),
              QColor(0x99, 0x99, 0x99));
    SaveScreenshot(*window, "chat_window_named_later");
}

// The input holds at most what one message carries (kMaxChatTextBytes as sent, line
// breaks as "\r\n"): a paste that does not fit is cut before it reaches the input, what
// the input held stays, and a red note says so; typing stops at the bound. A paste of a
// million characters comes in at once, and so does the draft it leaves.
TEST(ChatWindowTest, TheInputHoldsAtMostOneMessage) {
    // The cases show a bound of 1023 bytes. A million 'a' keep 1023, and 你 at two bytes keeps 511,
    // since 512 would need 1024.
    const QString ni = QStringLiteral("你");
    const QString note =
        QStringLiteral("Red|粘贴的文字过长，只保留了一条消息能容纳的部分（约 500 个汉字）。");
    struct Case {
        const char* what;
        QString before;
        int cursor;  // where the paste goes in `before`
        QString pasted;
        QString after;
    };
    // Pasting 2000 'x' between a and b keeps 1021 'x', so 1 + 1021 + 1 = 1023. Each "a\r\n" costs
    // 3 bytes, so 341 fit (1023), and the input holds "a\n". 1000 + 23 fits exactly, with no note.
    const Case cases[] = {
        {"a line of a million characters", "", 0, QString(1'000'000, 'a'), QString(1023, 'a')},
        {"two bytes a character", "", 0, ni.repeated(600), ni.repeated(511)},
        {"into the middle: the text around stays", "ab", 1, QString(2000, 'x'),
         "a" + QString(1021, 'x') + "b"},
        {"line breaks count as sent", "", 0, QStringLiteral("a\r\n").repeated(400),
         QStringLiteral("a\n").repeated(341)},
        {"fits whole: no note", QString(1000, 'a'), 1000, QString(23, 'b'),
         QString(1000, 'a') + QString(23, 'b')},
    };
    for (const Case& c : cases) {
        ChatBed bed;
        auto window = bed.Open();
        Type(*window, c.before);
        QTextCursor cursor = window->Input()->textCursor();
        cursor.setPosition(c.cursor);
        window->Input()->setTextCursor(cursor);
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(window->Input(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(window->Input()->toPlainText(), c.after) << c.what;
        // A cut is found by comparing lengths, so the case of 400 "a\r\n" (1200 characters against
        // 682) counts as cut.
        const bool cut = c.before.size() + c.pasted.size() != c.after.size();
        EXPECT_EQ(Lines(*window).contains(note), cut) << c.what;
        if (c.pasted.size() == 1'000'000) {
            SaveScreenshot(*window, "chat_window_paste_cut");
        }
    }

    // After a full paste, typed "bc" and an inserted emoticon add nothing.
    ChatBed bed;
    auto window = bed.Open();
    QApplication::clipboard()->setText(QString(1'000'000, 'a'));
    window->Input()->paste();
    window->Input()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->Input(), QStringLiteral("bc"));
    WindowMessageEvent::Post(window.get(), UM_EMOTICON_CHOSEN, 0);
    QApplication::processEvents();
    EXPECT_EQ(window->Input()->toPlainText(), QString(1023, 'a'));
    // The draft left on closing comes back whole, and is sent whole.
    window->close();
    auto again = bed.Open();
    EXPECT_EQ(again->Input()->toPlainText(), QString(1023, 'a'));
    EXPECT_TRUE(again->SendChatText());
    ASSERT_EQ(bed.sent.size(), 1u);
    // The draft is sent whole, all 1023 bytes.
    EXPECT_EQ(bed.sent[0], "20002 " + std::string(1023, 'a'));
}

TEST(ChatWindowTest, TheViewMenuCopiesSelectsAndClears) {
    ChatBed bed;
    auto window = bed.Open();
    window.Chat().ShowReceivedMessage(0, kPeer, "hello", false);
    // The menu hook picks the item by its text. Select all leaves a selection in the view.
    bed.choose = QStringLiteral("全选");
    emit window->View()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(window->View()->textCursor().hasSelection());
    bed.choose = QStringLiteral("清屏");
    // Clear empties the view, the caution line included.
    emit window->View()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(Lines(*window).isEmpty());
}

}  // namespace
