#pragma once
// The message box's list of senders (1087): 40-pixel lines, the sender's name in bold
// above the first waiting message, sorted by text. Each line carries the sender's user id.
#include <QListWidget>
#include <cstdint>

class CMsgBoxListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 40;
    static constexpr int kSenderRole = Qt::UserRole;

    explicit CMsgBoxListBox(QWidget* parent);

    // The line of the sender id; -1 when there is none.
    int FindSender(std::int64_t senderId) const;
    void AddLine(const QString& text, std::int64_t senderId);
    std::int64_t SenderAt(int index) const;
};
