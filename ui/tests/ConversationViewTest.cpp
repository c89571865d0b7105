// The conversation view and the simple view: markup of every append, clearing, the record
// under the mouse, highlighting, links, pictures only from the emoticon folder, and
// animations that stop with the window.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include "chat/ChatHtml.h"
#include "controllers/windows/WindowMessages.h"
#include "tests/support/TempFolder.h"
#include "ui/chat/LoadEmoticons.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/CHtmlCtrlEx.h"
#include "ui/controls/QtText.h"
#include "ui/controls/WindowMessageEvent.h"
#include "ui/tests/UiTestSupport.h"
#include "web/http/tests/LoopbackServer.h"

namespace {

// One element as the view tagged it: the tag, id and class stored as format properties, plus its
// plain text. Defaulted equality lets whole lists be compared with EXPECT_EQ.
struct Markup {
    QString tag, id, className, text;
    bool operator==(const Markup&) const = default;
};

// Lets googletest show a Markup in failure messages as tag#id.class text.
void PrintTo(const Markup& m, std::ostream* os) {
    *os << m.tag.toStdString() << "#" << m.id.toStdString() << "." << m.className.toStdString()
        << " " << m.text.toStdString();
}

Markup MarkupOf(const QTextFormat& format, const QString& text) {
    return {format.property(CHtmlCtrlEx::kTagProperty).toString(),
            format.property(CHtmlCtrlEx::kIdProperty).toString(),
            format.property(CHtmlCtrlEx::kClassProperty).toString(), text};
}

// Selects from the frame's first position to its last, so a div frame's whole contents are read as
// one string.
QString FrameText(QTextFrame* frame) {
    QTextCursor cursor = frame->firstCursorPosition();
    cursor.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// The document's elements in order, as the view marked them; empty untagged lines left out.
std::vector<Markup> Elements(const QTextDocument& document) {
    std::vector<Markup> elements;
    // Walks only the root frame's direct children. A child frame counts as one element holding all
    // its text, and the blocks inside it are not visited separately.
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            elements.push_back(MarkupOf(frame->frameFormat(), FrameText(frame)));
        } else if (const QTextBlock block = it.currentBlock();
                   !block.text().isEmpty() ||
                   block.blockFormat().hasProperty(CHtmlCtrlEx::kTagProperty)) {
            // A block counts if it has text or carries a tag, so an empty tagged paragraph is
            // still listed while untagged empty blocks are not.
            elements.push_back(MarkupOf(block.blockFormat(), block.text()));
        }
    }
    return elements;
}

// The viewport point in the middle of the character at the document position.
QPoint PointAt(const CHtmlCtrlEx& view, int position) {
    QTextCursor cursor(view.document());
    cursor.setPosition(position);
    const QRect rect = view.cursorRect(cursor);
    // Three pixels right of the left edge lands inside the character rather than on its boundary
    // with the previous one.
    return {rect.left() + 3, rect.center().y()};
}

// Searches from the start of the document, so the tests pick words that occur only once.
int PositionOf(const QTextDocument& document, const QString& text) {
    return document.find(text).selectionStart();
}

// An emoticon folder with one picture, and the view over it.
struct ViewBed {
    // Writes a 24 by 24 picture into the temporary folder and maps /wx to it, so the emoticon
    // folder holds exactly one picture. The view is shown so that layout and painting take place.
    ViewBed() {
        QImage picture(24, 24, QImage::Format_RGB32);
        picture.fill(QColor(255, 200, 0));
        picture.save(ToQt(folder.Path() + "smile.png"));
        emoticons = {{"/wx", folder.Path() + "smile.png"}};
        view.resize(360, 240);
        view.show();
    }
    // The link opener records each URL it receives and reports success. The temporary folder goes
    // to the view as its emoticon folder.
    HtmlViewHooks Hooks() {
        return {[this](std::string_view url) {
                    opened.emplace_back(url);
                    return true;
                },
                folder.Path()};
    }

    TempFolder folder;
    std::vector<EmoticonEntry> emoticons;
    std::vector<std::string> opened;
    // Declared after folder and opened, so Hooks(), which runs while this member is initialised,
    // sees a folder that already exists and a vector that is already constructed.
    CHtmlCtrlEx view{Hooks()};
};

TEST(ConversationViewTest, AppendsKeepOrderAndMarkupAndAddUpTheirLength) {
    ViewBed bed;
    bed.view.AppendSentHeader("me 2026-12-01 10:00:00");
    bed.view.AppendContent("hello <b>there</b>");
    bed.view.AppendReceivedHeader("peer 2026-12-01 10:01:00");
    bed.view.AppendRecord(42, "record text");
    bed.view.AppendRedLine("warning");
    bed.view.AppendHtml("<p>raw</p>");
    // Headers and the red line become p blocks with a colour id, content and records become div
    // frames, and raw HTML keeps no tag.
    const std::vector<Markup> expected = {{"p", "Green", "", "me 2026-12-01 10:00:00"},
                                          {"div", "ChatContent", "", "hello there"},
                                          {"p", "Blue", "", "peer 2026-12-01 10:01:00"},
                                          {"div", "42", "ChatRecord", "record text"},
                                          {"p", "Red", "", "warning"},
                                          {"", "", "", "raw"}};
    EXPECT_EQ(Elements(*bed.view.document()), expected);
    // ContentLength adds up the lengths of the strings as passed, markup included: 22, then 18 for
    // "hello <b>there</b>" with its tags, then 24, 11, 7 and 10 for "<p>raw</p>", which makes 92.
    EXPECT_EQ(bed.view.ContentLength(), 22 + 18 + 24 + 11 + 7 + 10);
    const auto colourOf = [&](const QString& text) {
        QTextCursor cursor(bed.view.document());
        // A cursor's char format is that of the character before it, so one past the match start
        // reads the first character's colour.
        cursor.setPosition(PositionOf(*bed.view.document(), text) + 1);
        return cursor.charFormat().foreground().color();
    };
    EXPECT_EQ(colourOf("me 2026"), QColor(0x00, 0x82, 0x42));
    EXPECT_EQ(colourOf("peer"), QColor(0x00, 0x6D, 0xFF));
    EXPECT_EQ(colourOf("warning"), QColor(0xFF, 0x00, 0x00));
}

TEST(ConversationViewTest, ClearThenOneAppendLeavesOnlyItAndItsLength) {
    ViewBed bed;
    for (int i = 0; i < 5; ++i) {
        bed.view.AppendReceivedHeader("peer");
        bed.view.AppendContent("message " + std::to_string(i));
    }
    // Clearing resets the running length as well, so the next append counts from zero and gives 4
    // for "only".
    bed.view.ClearView();
    EXPECT_EQ(bed.view.ContentLength(), 0);
    bed.view.AppendRedLine("only");
    EXPECT_EQ(Elements(*bed.view.document()), (std::vector<Markup>{{"p", "Red", "", "only"}}));
    EXPECT_EQ(bed.view.ContentLength(), 4);
}

TEST(ConversationViewTest, RecordUnderTheMouseIsItsTextNotItsPictureOrLink) {
    ViewBed bed;
    bed.view.AppendReceivedHeader("peer");
    bed.view.AppendRecord(7,
                          TextToChatHtml("before /wx after", bed.emoticons) +
                              "<a href=\"http://www.veloria.com/\" target=\"_blank\">linktext</a>");
    // Lets the view lay out the record, so that cursorRect returns real positions.
    QApplication::processEvents();
    const QTextDocument& document = *bed.view.document();
    EXPECT_EQ(bed.view.RecordIdAt(PointAt(bed.view, PositionOf(document, "before"))), 7);
    // One before "after" is the space, so two before is the picture standing for /wx. A picture
    // inside a record yields no record id.
    EXPECT_EQ(bed.view.RecordIdAt(PointAt(bed.view, PositionOf(document, "after") - 2)), 0);
    EXPECT_EQ(bed.view.RecordIdAt(PointAt(bed.view, PositionOf(document, "linktext") + 2)), 0);
    // Header lines belong to no record.
    EXPECT_EQ(bed.view.RecordIdAt(PointAt(bed.view, PositionOf(document, "peer"))), 0);
    EXPECT_EQ(bed.view.RecordIdAt(QPoint(300, 220)), 0);  // below every record
}

TEST(ConversationViewTest, MarkRecordPaintsTheSelectedBackground) {
    ViewBed bed;
    bed.view.AppendRecord(3, "first");
    bed.view.AppendRecord(4, "second");
    // An id that was never appended is reported as not found.
    EXPECT_FALSE(bed.view.MarkRecord(99, true));
    ASSERT_TRUE(bed.view.MarkRecord(4, true));
    QApplication::processEvents();
    const QPoint inside = PointAt(bed.view, PositionOf(*bed.view.document(), "second"));
    // One pixel left of the character, inside the record's padding, so the pixel shows background
    // rather than glyph ink.
    const QPoint padding(inside.x() - 4, inside.y());
    const auto pixel = [&] { return bed.view.viewport()->grab().toImage().pixelColor(padding); };
    EXPECT_EQ(pixel(), QColor(0xDE, 0xF7, 0xFF));
    // Index 1 is record 4, because record 3 was appended first.
    EXPECT_EQ(Elements(*bed.view.document())[1].className, "Selected");
    ASSERT_TRUE(bed.view.MarkRecord(4, false));
    QApplication::processEvents();
    EXPECT_EQ(pixel(), QColor(Qt::white));
    EXPECT_EQ(Elements(*bed.view.document())[1].className, "UnSelected");
}

// Records every window message its children post to it.
class MessageSink : public QWidget {
public:
    // Window message events are recorded and reported as handled. Every other event goes to
    // QWidget, so showing and resizing still work.
    bool event(QEvent* event) override {
        if (event->type() == WindowMessageEvent::Type()) {
            messages.push_back(static_cast<WindowMessageEvent*>(event)->Message());
            return true;
        }
        return QWidget::event(event);
    }
    std::vector<unsigned> messages;
};

TEST(ConversationViewTest, LinksOpenInTheBrowserAndNeverNavigateTheView) {
    struct Case {
        std::string href;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"http://www.veloria.com/space/5", true}, {"app:close", false}, {"APP:Close", false}};
    for (const Case& c : cases) {
        // A fresh bed for each case keeps opened empty at the start of every check.
        ViewBed bed;
        bed.view.AppendContent("<a href=\"" + c.href + "\" target=\"_blank\">clickme</a>");
        ClickText(bed.view, "clickme");
        EXPECT_EQ(bed.opened,
                  c.opens ? std::vector<std::string>{c.href} : std::vector<std::string>{})
            << c.href;
        // An empty source and unchanged text show that the click never made the view load the link
        // target itself.
        EXPECT_TRUE(bed.view.source().isEmpty());
        EXPECT_EQ(bed.view.document()->toPlainText().trimmed(), "clickme");
    }
}

TEST(ConversationViewTest, SimpleViewTellsItsOwnerAfterOpeningALink) {
    MessageSink owner;
    std::vector<std::string> opened;
    // Created with new and owner as its parent, so owner deletes it.
    auto* view = new CHtmlCtrl({[&opened](std::string_view url) {
                                    opened.emplace_back(url);
                                    return true;
                                },
                                ""},
                               &owner);
    view->resize(300, 120);
    owner.resize(300, 120);
    owner.show();
    view->SetContent(
        "<p>notice <a href=\"http://www.veloria.com/n\">open</a> "
        "<a href=\"App:x\">cmd</a></p>");
    // Messages reach the owner as posted events, so the queue is run after each click before
    // anything is checked.
    QApplication::processEvents();
    ClickText(*view, "cmd");
    QApplication::processEvents();
    // With no appCommand hook set, an App: link notifies nobody.
    EXPECT_TRUE(owner.messages.empty());
    ClickText(*view, "open");
    QApplication::processEvents();
    EXPECT_EQ(opened, std::vector<std::string>{"http://www.veloria.com/n"});
    EXPECT_EQ(owner.messages, std::vector<unsigned>{UM_LINK_FOLLOWED});
}

// A notice is the site's HTML: only its web links reach the member's browser; a file:,
// javascript:, mailto: or made-up address opens nothing and leaves the pop-up open, and an
// "app:" command goes to the page's owner where it has one.
TEST(ConversationViewTest, OnlyWebLinksAreOpenedAndAppCommandsGoToTheOwner) {
    MessageSink owner;
    std::vector<std::string> opened;
    std::vector<std::string> commands;
    HtmlViewHooks hooks{[&opened](std::string_view url) {
                            opened.emplace_back(url);
                            return true;
                        },
                        ""};
    // Once appCommand is set, app: links reach this hook with the scheme removed, as the click on
    // "five" shows.
    hooks.appCommand = [&commands](const std::string& command) { commands.push_back(command); };
    auto* view = new CHtmlCtrl(hooks, &owner);
    view->resize(400, 200);
    owner.resize(400, 200);
    owner.show();
    view->SetContent(
        "<p><a href=\"file:///etc/passwd\">one</a> <a href=\"javascript:alert(1)\">two</a> "
        "<a href=\"mailto:x@y.com\">three</a> <a href=\"tg://resolve\">four</a> "
        "<a href=\"app:messagebox\">five</a> <a href=\"HTTPS://www.veloria.com/s\">six</a></p>");
    QApplication::processEvents();
    for (const char* text : {"one", "two", "three", "four"}) {
        ClickText(*view, text);
        QApplication::processEvents();
        EXPECT_TRUE(opened.empty()) << text;
        EXPECT_TRUE(owner.messages.empty()) << text;
    }
    ClickText(*view, "five");
    QApplication::processEvents();
    EXPECT_EQ(commands, std::vector<std::string>{"messagebox"});
    ClickText(*view, "six");
    QApplication::processEvents();
    // The opener receives the scheme lowercased, with the rest of the URL unchanged.
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.veloria.com/s"});
    // The app command and the web link each post one UM_LINK_FOLLOWED to the owner.
    EXPECT_EQ(owner.messages, (std::vector<unsigned>{UM_LINK_FOLLOWED, UM_LINK_FOLLOWED}));
}

TEST(ConversationViewTest, PicturesOutsideTheEmoticonFolderShowNothingAndFetchNothing) {
    ViewBed bed;
    // The handler does nothing; only the server's count of accepted connections matters, and it
    // must stay zero.
    LoopbackServer server([](int) {});
    TempFolder elsewhere;
    QImage other(24, 24, QImage::Format_RGB32);
    other.fill(Qt::blue);
    other.save(ToQt(elsewhere.Path() + "other.png"));
    QFile otherFile(ToQt(elsewhere.Path() + "other.png"));
    ASSERT_TRUE(otherFile.open(QIODevice::ReadOnly));
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.Port()) + "/face.gif";
    // Five ways to name a picture outside the emoticon folder: a remote URL, an absolute path, a
    // path that climbs out with .., a file: URL, and the same picture inlined as a data: URL.
    const std::vector<std::string> sources = {
        remote, elsewhere.Path() + "other.png", bed.folder.Path() + "../other.png",
        "file://" + elsewhere.Path() + "other.png",
        "data:image/png;base64," + otherFile.readAll().toBase64().toStdString()};
    for (const std::string& source : sources) {
        bed.view.AppendContent("<img src=\"" + source + "\">x");
    }
    bed.view.AppendContent("<img src=\"" + bed.emoticons[0].path + "\">");
    QApplication::processEvents();
    // Gives any request for the remote picture time to reach the server before the count is read.
    QTest::qWait(300);
    EXPECT_EQ(server.Accepted(), 0);
    const auto picture = [&](const std::string& source) {
        return bed.view.document()
            ->resource(QTextDocument::ImageResource, QUrl(ToQt(source)))
            .value<QImage>();
    };
    for (const std::string& source : sources) {
        const QImage shown = picture(source);
        // Each refused source resolves to a 1 by 1 fully transparent image. The failure message is
        // cut to 40 characters because the data: URL is long.
        ASSERT_EQ(shown.size(), QSize(1, 1)) << source.substr(0, 40);
        EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0) << source.substr(0, 40);
    }
    // The picture inside the emoticon folder loads at its real 24 by 24 size.
    EXPECT_EQ(picture(bed.emoticons[0].path).size(), QSize(24, 24));
}

TEST(ConversationViewTest, AnimatedEmoticonsPlayOnlyWhileTheViewIsShown) {
    const std::string folder = LUMORA_SOURCE_DIR "/dist/emoticon/";
    // No link opener is given, and the shipped emoticon folder is the view's emoticon folder.
    CHtmlCtrlEx view({{}, folder});
    view.resize(200, 100);
    view.show();
    view.AppendContent("<img src=\"" + folder + "e01.gif\"><img src=\"" + folder + "e01.gif\">");
    QApplication::processEvents();
    // The same file shown twice runs a single animation.
    EXPECT_EQ(view.RunningAnimations(), 1);
    view.hide();
    // Hiding stops the animation without any event processing, showing it again restarts it, and
    // clearing the view drops it.
    EXPECT_EQ(view.RunningAnimations(), 0);
    view.show();
    EXPECT_EQ(view.RunningAnimations(), 1);
    view.ClearView();
    EXPECT_EQ(view.RunningAnimations(), 0);
}

}  // namespace

namespace {

// Renders a sample conversation with emoticons, a link and a red notice, and saves it as an image.
// The only check is that something was appended.
TEST(ConversationViewTest, ScreenshotOfAConversation) {
    const std::string folder = LUMORA_SOURCE_DIR "/dist/emoticon/";
    // Loads the shipped emoticon table and folder before any message text is converted.
    LoadEmoticons(folder + "emoticon.ini", folder);
    CHtmlCtrlEx view({{}, folder});
    view.resize(420, 300);
    view.show();
    // Converts a UTF-8 literal through QString into the narrow string that the append methods
    // take.
    const auto ansi = [](const char* utf8) { return FromQt(QString::fromUtf8(utf8)); };
    view.AppendSentHeader(ansi("我 2026-12-13 09:30:12<br/>"));
    view.AppendContent(TextToChatHtml(ansi("你好！周末有空一起去看电影吗？/微笑")));
    view.AppendReceivedHeader(ansi("小红 2026-12-13 09:31:40<br/>"));
    view.AppendContent(ReceivedChatHtml(ansi(
        "好呀/大笑 我最近很想看那部新片/害羞\r\n<a href=\"http://www.veloria.com/space/20002\" "
        "target=\"_blank\">www.veloria.com/space/20002</a>")));
    view.AppendRedLine(ansi("对方已经离线，消息将在对方上线后送达。"));
    view.AppendSentHeader(ansi("我 2026-12-13 09:32:05<br/>"));
    view.AppendContent(TextToChatHtml(ansi("太好了/爱心/玫瑰 那就说定了/调皮")));
    QApplication::processEvents();
    EXPECT_GT(view.ContentLength(), 0);
    SaveScreenshot(view, "conversation-view");
}

}  // namespace
