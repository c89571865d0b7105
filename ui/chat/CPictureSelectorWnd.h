#pragma once
// The grid of the emoticon picker: ten pictures to a row, seven rows to a page, each 24 px
// on a 26 px pitch. The cell under the mouse, or the one the arrow keys moved to, gets a
// red frame; moving onto another emoticon posts UM_EMOTICON_HOVER and a click, Enter or
// Space UM_EMOTICON_CHOSEN to the parent.
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <map>
#include <vector>

#include "chat/EmoticonList.h"

class CPictureSelectorWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kId = 1001;
    static constexpr int kColumns = 10;
    static constexpr int kRows = 7;
    static constexpr int kPerPage = kColumns * kRows;
    static constexpr int kPitch = 26;
    static constexpr int kPicture = 24;

    CPictureSelectorWnd(const std::vector<EmoticonEntry>& emoticons, QWidget* parent);

    int Page() const { return page_; }
    int PageCount() const { return pageCount_; }
    // One page on or back, within the pages; false when there is none.
    bool NextPage();
    bool PreviousPage();
    // The emoticon index under a point; -1 outside the pictures of this page.
    int IndexAt(QPoint point) const;
    // The top-left corner of the cell's picture.
    static QPoint CellOrigin(int column, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const QPixmap& Picture(int index);
    // The emoticon index of a cell of this page; -1 past the last emoticon.
    int IndexOf(QPoint cell) const;
    // Frames the cell and tells the parent when another emoticon is under the frame.
    void Frame(QPoint cell);
    // The cell the arrow key leads to from the framed one, within the page's emoticons.
    QPoint Moved(int key) const;

    const std::vector<EmoticonEntry>& emoticons_;
    int pageCount_;
    int page_ = 1;
    QPoint framed_{-1, -1};  // column and row of the red frame
    int lastHover_ = -1;
    std::map<int, QPixmap> pictures_;
};
