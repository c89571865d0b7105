#pragma once
// The emoticon picker: a small tool window with the grid, two page buttons, the page
// label and an animated preview of the emoticon under the mouse. The keyboard walks the
// grid with the arrow keys, turns pages with PageUp/PageDown and closes it with Escape. A choice
// goes to the chat window (its parent) as UM_EMOTICON_CHOSEN; losing activation as
// UM_EMOTICON_CLOSE, on which the chat window deletes the picker.
#include <QDialog>
#include <QRect>
#include <vector>

#include "chat/EmoticonList.h"

class CPictureSelectorWnd;
class QLabel;
class QMovie;

class CEmoticonDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 219;
    static constexpr int kPreviousId = 1039;
    static constexpr int kNextId = 1008;
    static constexpr int kPageLabelId = 1064;
    static constexpr int kPreviewId = 1075;

    explicit CEmoticonDlg(QWidget* chatWindow, const std::vector<EmoticonEntry>& emoticons =
                                                   EmoticonList::Instance().Entries());

    // Shows the picker at the mouse point, kept inside the desktop's area.
    void OpenAt(QPoint mouse, QRect desktop);
    // Where a window of the size opens for the mouse point: to the left of it or above it
    // when it would leave the desktop on the right or at the bottom.
    static QPoint PlaceFor(QPoint mouse, QSize size, QSize desktop);

    CPictureSelectorWnd* Grid() const { return grid_; }
    // The picture the preview plays; empty before any hover.
    QString PreviewFile() const;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowPreview(int index);
    void TurnPage(bool forward);
    void UpdatePageLabel();

    const std::vector<EmoticonEntry>& emoticons_;
    CPictureSelectorWnd* grid_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLabel* preview_ = nullptr;
    QMovie* movie_ = nullptr;
};
