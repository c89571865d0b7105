/*
 * Builds the emoticon picker and routes its events. The picture grid posts hover and choice
 * messages; the dialog plays the hovered picture or forwards the choice to the chat window and
 * hides. Page buttons and PageUp/PageDown turn the grid's pages and refresh the "page/count"
 * label. Closing is posted to the parent on deactivation or, for a pop-up, on hiding.
 */
#include "ui/chat/CEmoticonDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

#include "controllers/windows/WindowMessages.h"
#include "ui/app/UiContext.h"
#include "ui/chat/CPictureSelectorWnd.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/QtText.h"
#include "ui/controls/WindowMessageEvent.h"
#include "widgets/DialogUnits.h"

namespace {

// Top of the bottom band in pixels. The buttons and label share it, and the preview sits one pixel
// higher.
constexpr int kBandTop = 186;

}  // namespace

// Where the client may not place its windows (Wayland), a pop-up of the chat window is
// the one kind of window the desktop puts where the client asks.
CEmoticonDlg::CEmoticonDlg(QWidget* chatWindow, const std::vector<EmoticonEntry>& emoticons)
    : QDialog(chatWindow, PlatformPlacesWindows() ? Qt::Tool : Qt::Popup), emoticons_(emoticons) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("表情符号选择"));
    setFixedSize(DluSize(184, 140));
    grid_ = new CPictureSelectorWnd(emoticons_, this);
    // Under the grid of fixed pictures; the band grows with the member's larger text.
    const auto px = TextScaled;
    auto* previous = new QPushButton(QStringLiteral("上一页"), this);
    previous->setObjectName(QString::number(kPreviousId));
    previous->setGeometry(px(4), kBandTop, px(56), px(22));
    auto* next = new QPushButton(QStringLiteral("下一页"), this);
    next->setObjectName(QString::number(kNextId));
    next->setGeometry(px(64), kBandTop, px(56), px(22));
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QString::number(kPageLabelId));
    pageLabel_->setGeometry(px(128), kBandTop, px(60), px(22));
    preview_ = new QLabel(this);
    preview_->setObjectName(QString::number(kPreviewId));
    // This is a 32 by 24 box with 4 px to spare at the right edge; width() is already fixed by
    // setFixedSize, so this must follow it.
    preview_->setGeometry(width() - 36, kBandTop - 1, 32, 24);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setStyleSheet(QStringLiteral("background-color: rgb(206, 238, 251);"));
    movie_ = new QMovie(this);
    preview_->setMovie(movie_);
    for (QPushButton* button : {previous, next}) {
        // Not auto-default, so Enter in the dialog presses no page button.
        button->setAutoDefault(false);
    }
    connect(previous, &QPushButton::clicked, this, [this] { TurnPage(false); });
    connect(next, &QPushButton::clicked, this, [this] { TurnPage(true); });
    UpdatePageLabel();
}

QPoint CEmoticonDlg::PlaceFor(QPoint mouse, QSize size, QSize desktop) {
    // Mouse (900, 500), size 200x150, desktop 1024x768: since 900+200 > 1024, x = 700; since
    // 500+150 <= 768, y stays 500.
    return {mouse.x() + size.width() > desktop.width() ? mouse.x() - size.width() : mouse.x(),
            mouse.y() + size.height() > desktop.height() ? mouse.y() - size.height() : mouse.y()};
}

void CEmoticonDlg::OpenAt(QPoint mouse, QRect desktop) {
    // Placed in desktop-relative coordinates and shifted back, so an area that does not start at
    // (0,0) still works; the frame size counts the decorations.
    move(desktop.topLeft() +
         PlaceFor(mouse - desktop.topLeft(), frameGeometry().size(), desktop.size()));
    show();
    raise();
    activateWindow();
    // Focus goes to the grid so the arrow keys walk it at once.
    grid_->setFocus();
}

void CEmoticonDlg::TurnPage(bool forward) {
    if (forward) {
        grid_->NextPage();
    } else {
        grid_->PreviousPage();
    }
    UpdatePageLabel();
}

void CEmoticonDlg::keyPressEvent(QKeyEvent* event) {
    // PageDown goes forward and PageUp back. Other keys, Escape included, go to QDialog.
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) {
        TurnPage(event->key() == Qt::Key_PageDown);
        return;
    }
    QDialog::keyPressEvent(event);
}

QString CEmoticonDlg::PreviewFile() const {
    return movie_->fileName();
}

void CEmoticonDlg::UpdatePageLabel() {
    pageLabel_->setText(QStringLiteral("%1/%2").arg(grid_->Page()).arg(grid_->PageCount()));
}

void CEmoticonDlg::ShowPreview(int index) {
    // Out-of-range indexes leave the current preview playing.
    if (index < 0 || index >= static_cast<int>(emoticons_.size())) {
        return;
    }
    movie_->stop();
    movie_->setFileName(ToQt(emoticons_[index].path));
    movie_->start();
}

bool CEmoticonDlg::event(QEvent* event) {
    // Only window messages are handled here, and each one is consumed, even an unknown kind.
    if (event->type() != WindowMessageEvent::Type()) {
        return QDialog::event(event);
    }
    const auto* message = static_cast<WindowMessageEvent*>(event);
    if (message->Message() == UM_EMOTICON_HOVER) {
        ShowPreview(static_cast<int>(message->WParam()));
    } else if (message->Message() == UM_EMOTICON_CHOSEN) {
        // Forwards the grid's wParam unchanged as a posted message, then hides the picker.
        WindowMessageEvent::Post(parentWidget(), UM_EMOTICON_CHOSEN, message->WParam());
        hide();
    }
    return true;
}

void CEmoticonDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Losing activation, such as a click elsewhere, asks the chat window to close the picker.
    // Posting lets this handler return before the parent deletes the picker.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        WindowMessageEvent::Post(parentWidget(), UM_EMOTICON_CLOSE);
    }
}

// A pop-up is closed by a click outside it rather than by losing the keyboard.
void CEmoticonDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (windowType() == Qt::Popup) {
        WindowMessageEvent::Post(parentWidget(), UM_EMOTICON_CLOSE);
    }
}
