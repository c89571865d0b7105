/*
 * Sets up the notice pop-up's view on top of CFixHtmlView. The constructor gives it a frameless
 * light-blue page, 12-pixel default text, a default style sheet and a 10-pixel document margin,
 * once, so every later SetContent page uses them. SetContent replaces the whole page, and a
 * followed link posts UM_LINK_FOLLOWED to the parent.
 */
#include "ui/controls/CHtmlCtrl.h"

#include <QTextDocument>

#include "controllers/windows/WindowMessages.h"
#include "ui/controls/QtText.h"
#include "ui/controls/WindowMessageEvent.h"

namespace {

// 12 px text on #dff4fd, 10 px from the edges; links in #019ed8 without underline;
// paragraphs 10 px in from both sides.
constexpr int kTextPixels = 12;
constexpr int kPageMargin = 10;
const QColor kPageColour(0xDF, 0xF4, 0xFD);
constexpr auto kPageStyle =
    "a { color: #019ed8; font-size: 12px; text-decoration: none; }"
    "p { margin-top: 0px; margin-bottom: 0px; margin-left: 10px; margin-right: 10px; }"
    "#ChatContent { margin-left: 10px; margin-right: 10px; }";

}  // namespace

CHtmlCtrl::CHtmlCtrl(HtmlViewHooks hooks, QWidget* parent)
    : CFixHtmlView(std::move(hooks), parent) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, kPageColour);
    setPalette(colours);
    setFrameStyle(QFrame::NoFrame);
    // The size goes on the document's default font, so text without its own size is 12 px.
    QFont font = document()->defaultFont();
    font.setPixelSize(kTextPixels);
    document()->setDefaultFont(font);
    // The default style sheet applies to each later setHtml.
    document()->setDefaultStyleSheet(QLatin1String(kPageStyle));
    document()->setDocumentMargin(kPageMargin);
}

bool CHtmlCtrl::CreateInPlace(QWidget* dialog) {
    return ReplacePlaceholder(dialog);
}

void CHtmlCtrl::SetContent(const std::string& html) {
    // Done before setHtml, so the old page's emoticon animations stop.
    ForgetPictures();
    setHtml(ToQt(html));
}

void CHtmlCtrl::OnLinkOpened() {
    // After CreateInPlace, the parent is the dialog that held the placeholder.
    WindowMessageEvent::Post(parentWidget(), UM_LINK_FOLLOWED);
}
