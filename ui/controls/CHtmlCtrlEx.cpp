/*
 * Builds the conversation page only by appending at the document's end. AppendBlock and
 * AppendRecord both insert through InsertHtml, which copies a parsed scratch document piece by
 * piece, and both finish in Appended, which repaints, scrolls to the end and adds up the html's
 * bytes. Tagged appends set tag and id properties on their blocks; records become child frames of
 * the root frame that carry a decimal id, which RecordIdAt, RecordFrame and MarkRecord read back.
 * ClearView empties the document and reapplies the page's font, style sheet and margin.
 */
#include "ui/controls/CHtmlCtrlEx.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>

#include "common/LeadingInt.h"
#include "ui/controls/QtText.h"

// The look of the conversation page: 12 px text on white, links underlined in #019ed8,
// paragraphs without margins, message and record blocks 10 px in from both sides.
struct CHtmlCtrlEx::Element {
    // Null means the html goes in as it is, with no properties or margins (AppendHtml).
    const char* tag;
    const char* id;
    // Left and right block margin in pixels; 0 for single lines.
    int sideMargin;
    const char* color;  // of the text; null keeps the page's
};

namespace {

constexpr int kTextPixels = 12;
constexpr int kPageMargin = 8;
const QColor kRecordBorder(0xF7, 0xF3, 0xF7);
const QColor kSelectedBackground(0xDE, 0xF7, 0xFF);
constexpr int kRecordPadding = 5;
constexpr int kBlockSideMargin = 10;
// Messages of the stored history above a conversation are greyed.
constexpr auto kRecentColour = "#999999";
constexpr auto kPageStyle = "a { color: #019ed8; font-size: 12px; text-decoration: underline; }";

// A record's frame has a 1 px solid border with 5 px padding inside it and 10 px side margins. Its
// id is stored as decimal text so RecordFrame and RecordIdAt can find it.
QTextFrameFormat RecordFormat(int id) {
    QTextFrameFormat format;
    format.setBorder(1);
    format.setBorderBrush(kRecordBorder);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setPadding(kRecordPadding);
    format.setLeftMargin(kBlockSideMargin);
    format.setRightMargin(kBlockSideMargin);
    format.setTopMargin(0);
    format.setBottomMargin(0);
    format.setProperty(CHtmlCtrlEx::kTagProperty, QStringLiteral("div"));
    format.setProperty(CHtmlCtrlEx::kIdProperty, QString::number(id));
    format.setProperty(CHtmlCtrlEx::kClassProperty, QStringLiteral("ChatRecord"));
    return format;
}

// Inserts html at the cursor. The html is read into a scratch document of its own and
// copied over with the cursor's text and image calls: a fragment with pictures inserted
// as html makes every later layout of the view walk the whole document, so appends would
// slow down as the conversation grows. The scratch document loads nothing. Blocks, text,
// links and pictures are copied; tables and lists (which no chat text holds) become their
// text. A line break that ends the html opens no empty line, as in a browser.
void InsertHtml(QTextCursor& cursor, const QString& html) {
    QTextDocument scratch;
    // Every resource request gets nothing, so parsing fetches no picture; the inserted images are
    // loaded later by the view's own document.
    scratch.setResourceProvider([](const QUrl&) { return QVariant(); });
    // The page's style sheet is used while parsing, so the copied char formats already carry its
    // link colour and underline.
    scratch.setDefaultStyleSheet(cursor.document()->defaultStyleSheet());
    scratch.setHtml(html);
    for (QTextBlock block = scratch.begin(); block.isValid(); block = block.next()) {
        // The first block takes over the block the cursor is in; each later one opens a new block
        // with its own formats.
        if (block == scratch.begin()) {
            cursor.setBlockFormat(block.blockFormat());
        } else {
            cursor.insertBlock(block.blockFormat(), block.charFormat());
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat()) {
                // The text keeps its whole char format, link anchors included.
                cursor.insertText(fragment.text(), format);
                continue;
            }
            // One fragment can hold several neighbouring pictures with the same format, one
            // character each, so its length is the picture count.
            for (int i = 0; i < fragment.length(); ++i) {
                cursor.insertImage(format.toImageFormat());
            }
        }
    }
    // For example, "hi<br>" parses to "hi" and a line separator; the separator is dropped so the
    // next append shows no empty line.
    if (cursor.document()->characterAt(cursor.position() - 1) == QChar::LineSeparator) {
        cursor.deletePreviousChar();
    }
}

void ApplyPage(QTextDocument& document) {
    QFont font = document.defaultFont();
    font.setPixelSize(kTextPixels);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet(QLatin1String(kPageStyle));
    document.setDocumentMargin(kPageMargin);
}

}  // namespace

CHtmlCtrlEx::CHtmlCtrlEx(HtmlViewHooks hooks, QWidget* parent)
    : CFixHtmlView(std::move(hooks), parent) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    // The palette's WindowText colour is what the Box frame from CreateInPlace is drawn in.
    colours.setColor(QPalette::WindowText, QColor(0xA0, 0xA0, 0xA0));  // the thin border
    setPalette(colours);
    setFrameStyle(QFrame::NoFrame);
    ApplyPage(*document());
}

bool CHtmlCtrlEx::CreateInPlace(QWidget* dialog) {
    if (!ReplacePlaceholder(dialog)) {
        return false;
    }
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    return true;
}

void CHtmlCtrlEx::AppendHtml(const std::string& html) {
    // With no tag, AppendBlock inserts the html and stops before any block formatting.
    static const Element raw{nullptr, nullptr, 0, nullptr};
    AppendBlock(raw, html);
}

void CHtmlCtrlEx::AppendContent(const std::string& html) {
    static const Element content{"div", "ChatContent", kBlockSideMargin, nullptr};
    AppendBlock(content, html);
}

void CHtmlCtrlEx::AppendRedLine(const std::string& html) {
    static const Element red{"p", "Red", 0, "#FF0000"};
    AppendBlock(red, html);
}

void CHtmlCtrlEx::AppendSentHeader(const std::string& html) {
    static const Element green{"p", "Green", 0, "#008242"};
    AppendBlock(green, html);
}

void CHtmlCtrlEx::AppendReceivedHeader(const std::string& html) {
    static const Element blue{"p", "Blue", 0, "#006DFF"};
    AppendBlock(blue, html);
}

void CHtmlCtrlEx::AppendRecent(const std::string& header, const std::string& html) {
    static const Element recentHeader{"p", "RecentHeader", 0, kRecentColour};
    static const Element recentContent{"div", "RecentContent", kBlockSideMargin, kRecentColour};
    AppendBlock(recentHeader, header);
    AppendBlock(recentContent, html);
}

void CHtmlCtrlEx::AppendRecentEnd(const std::string& html) {
    static const Element end{"p", "RecentEnd", 0, kRecentColour};
    AppendBlock(end, html);
    // The cursor ends in the last block of the RecentEnd html, so only that line is centred.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

void CHtmlCtrlEx::AppendBlock(const Element& element, const std::string& html) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // The empty line a new page or a record leaves at the end takes the next element.
    const QTextBlock last = cursor.block();
    // A tagged block is never reused, even when empty, so an element with empty html still keeps
    // its own line.
    if (!last.text().isEmpty() || last.blockFormat().hasProperty(kTagProperty)) {
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    // start is where the element's first block begins; selecting from it to the end later reaches
    // every block the html produced.
    const int start = cursor.position();
    QString inner = ToQt(html);
    if (element.color != nullptr) {
        // The span wraps the html, so colours set inside the html still win over the element's
        // colour.
        inner = QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(QLatin1String(element.color), inner);
    }
    InsertHtml(cursor, inner);
    if (element.tag == nullptr) {
        cursor.endEditBlock();
        Appended(html);
        return;
    }
    QTextBlockFormat format;
    // The margins are set explicitly so they override any paragraph margins the html brought.
    format.setTopMargin(0);
    format.setBottomMargin(0);
    format.setLeftMargin(element.sideMargin);
    format.setRightMargin(element.sideMargin);
    format.setProperty(kTagProperty, QLatin1String(element.tag));
    format.setProperty(kIdProperty, QLatin1String(element.id));
    // For example, a message with two paragraphs gets the ChatContent margins and id on both
    // blocks.
    cursor.setPosition(start, QTextCursor::KeepAnchor);
    cursor.mergeBlockFormat(format);
    cursor.endEditBlock();
    Appended(html);
}

void CHtmlCtrlEx::RenameInHeaders(const std::string& shown, const std::string& name) {
    const QString before = ToQt(shown);
    const QString after = ToQt(name);
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString id = block.blockFormat().property(kIdProperty).toString();
        const QString text = block.text();
        const bool header = id == QLatin1String("Blue") || id == QLatin1String("RecentHeader");
        // For example, shown "Guest" matches "Guest 10:02" and "Guest", but not "Guest2 10:02".
        const bool named = text.startsWith(before) &&
                           (text.size() == before.size() || text.at(before.size()) == ' ');
        // An empty shown name would match every header, so it renames nothing.
        if (!header || before.isEmpty() || !named) {
            continue;
        }
        QTextCursor cursor(block);
        // Only the name's characters are selected. charFormat here is the format of the name's
        // last character, so the new name keeps the header's colour.
        cursor.setPosition(block.position() + static_cast<int>(before.size()),
                           QTextCursor::KeepAnchor);
        cursor.insertText(after, cursor.charFormat());
    }
}

void CHtmlCtrlEx::AppendRecord(int id, const std::string& html) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // insertFrame leaves the cursor inside the new frame, so the html fills the record.
    cursor.insertFrame(RecordFormat(id));
    InsertHtml(cursor, ToQt(html));
    cursor.endEditBlock();
    Appended(html);
}

void CHtmlCtrlEx::Appended(const std::string& html) {
    viewport()->update();
    // Every append jumps to the end, even when the reader had scrolled up.
    ScrollToEnd();
    contentLength_ += static_cast<int>(html.size());
}

void CHtmlCtrlEx::ClearView() {
    document()->clear();
    ForgetPictures();
    // The page's font, style sheet and margin are set again for the appends that follow.
    ApplyPage(*document());
    contentLength_ = 0;
}

void CHtmlCtrlEx::ScrollToEnd() {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

int CHtmlCtrlEx::RecordIdAt(QPoint point) const {
    // Adding the scroll offsets turns the viewport point into document coordinates, which the
    // layout's hit tests use.
    const QPointF at =
        QPointF(point) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    // A link or a picture returns 0 even inside a record.
    if (!layout->anchorAt(at).isEmpty() || !layout->imageAt(at).isEmpty()) {
        return 0;
    }
    // Only top-level frames are searched, where AppendRecord puts records. Taking the format's
    // margins off the bounding rectangle means a point in the 10 px gap beside a record misses it.
    for (QTextFrame* frame : document()->rootFrame()->childFrames()) {
        const QTextFrameFormat format = frame->frameFormat();
        const QRectF box = layout->frameBoundingRect(frame).adjusted(
            format.leftMargin(), format.topMargin(), -format.rightMargin(), -format.bottomMargin());
        if (box.contains(at)) {
            // Turns back into an int the decimal id that RecordFormat stored as text.
            return LeadingInt(format.property(kIdProperty).toString().toStdString());
        }
    }
    // 0 also for a point between records or on a plain block.
    return 0;
}

QTextFrame* CHtmlCtrlEx::RecordFrame(int id) const {
    const QString wanted = QString::number(id);
    // The first frame with the id wins; AppendRecord accepts duplicate ids.
    for (QTextFrame* frame : document()->rootFrame()->childFrames()) {
        if (frame->frameFormat().property(kIdProperty).toString() == wanted) {
            return frame;
        }
    }
    return nullptr;
}

bool CHtmlCtrlEx::MarkRecord(int id, bool selected) {
    QTextFrame* frame = RecordFrame(id);
    if (frame == nullptr) {
        return false;
    }
    QTextFrameFormat format = frame->frameFormat();
    // Deselecting paints the record white, the page's colour.
    format.setBackground(selected ? kSelectedBackground : QColor(Qt::white));
    format.setProperty(kClassProperty,
                       selected ? QStringLiteral("Selected") : QStringLiteral("UnSelected"));
    frame->setFrameFormat(format);
    return true;
}
