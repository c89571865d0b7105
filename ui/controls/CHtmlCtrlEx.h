#pragma once
// The conversation view of the chat window and the history viewer. Fragments are added at
// the end of the document, never by rebuilding it: coloured header lines, message blocks,
// warning lines and record blocks that the history viewer finds under the mouse and
// highlights. Every element carries the tag, id and class of its markup as properties
// (kTagProperty, kIdProperty, kClassProperty) on its block or, for records, its frame.
#include <QTextFormat>
#include <string>

#include "ui/controls/CFixHtmlView.h"

class QTextFrame;

class CHtmlCtrlEx : public CFixHtmlView {
    Q_OBJECT
public:
    static constexpr int kTagProperty = QTextFormat::UserProperty + 1;
    static constexpr int kIdProperty = QTextFormat::UserProperty + 2;
    static constexpr int kClassProperty = QTextFormat::UserProperty + 3;

    explicit CHtmlCtrlEx(HtmlViewHooks hooks = HtmlViewHooks::Process(), QWidget* parent = nullptr);

    // Takes the place of the dialog's control 1035, with a thin border.
    bool CreateInPlace(QWidget* dialog);

    // The html unchanged.
    void AppendHtml(const std::string& html);
    // A message block (div id "ChatContent").
    void AppendContent(const std::string& html);
    // A record block with the record's id (div class "ChatRecord").
    void AppendRecord(int id, const std::string& html);
    // A warning line (p id "Red").
    void AppendRedLine(const std::string& html);
    // The header of a sent message (p id "Green").
    void AppendSentHeader(const std::string& html);
    // The header of a received message (p id "Blue").
    void AppendReceivedHeader(const std::string& html);
    // A message of the stored history, greyed: its header (p id "RecentHeader") and its
    // text (div id "RecentContent"); the line after them (p id "RecentEnd").
    void AppendRecent(const std::string& header, const std::string& html);
    void AppendRecentEnd(const std::string& html);

    // The header lines of received messages (p ids "Blue" and "RecentHeader") that begin
    // with the name `shown` begin with `name` instead, in the same colour.
    void RenameInHeaders(const std::string& shown, const std::string& name);

    // Bytes of html appended since the last ClearView, wrappers not counted.
    int ContentLength() const { return contentLength_; }
    void ClearView();
    void ScrollToEnd();
    // The record under a point of the viewport; 0 over anything else, a link or a picture
    // inside a record included.
    int RecordIdAt(QPoint point) const;
    // Gives the first record with the id the class "Selected" or "UnSelected"; false when
    // there is none.
    bool MarkRecord(int id, bool selected);

private:
    struct Element;

    void AppendBlock(const Element& element, const std::string& html);
    void Appended(const std::string& html);
    QTextFrame* RecordFrame(int id) const;

    int contentLength_ = 0;
};
