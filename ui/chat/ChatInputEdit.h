#pragma once
// The chat window's input: a plain text edit that holds no more than one message carries
// (kMaxChatTextBytes of the code page, each line break counted as the "\r\n" it is sent
// as). What would go past the bound is left out of what comes in (typing, a paste or a
// drop, an input method's text, a draft, an emoticon), never taken off what is there. A
// paste or a drop is cut before it reaches the document: a line of a million characters
// would hold the GUI thread in its layout for half a minute.
#include <QPlainTextEdit>

class ChatInputEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ChatInputEdit(QWidget* parent = nullptr);

signals:
    // A paste or a drop did not fit whole; its start that fits was inserted.
    void pasteCut();

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Takes out of the characters just added at position what goes past the bound; true
    // when something was taken out.
    bool HoldToBound(int position, int added);

    bool cut_ = false;  // the last addition was cut
};
