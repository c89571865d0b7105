#pragma once
// The stored conversation with one peer, ten records to a page, newest page first. The
// member pages through it, jumps to a page by number, copies or selects text, deletes
// single received messages (a left click selects one) and clears the whole conversation.
#include <QDialog>
#include <QRect>
#include <functional>
#include <string>

#include "platform/Clock.h"
#include "store/IHisMsgDlg.h"
#include "ui/CFixHtmlView.h"
#include "ui/ModalRunner.h"

class CDbMessage;
class CHtmlCtrlEx;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;

struct HistoryViewerHooks {
    // Runs the "清空" question.
    ModalRunner runModal = RunModal;
    // Opens a context menu at a screen point; the chosen action or null.
    std::function<QAction*(QMenu& menu, QPoint screenPoint)> runMenu;
    HtmlViewHooks view = HtmlViewHooks::Process();
    // Seconds since 1970: the headers show the day of records not from today.
    std::function<std::int64_t()> now = UnixSeconds;
};

class CHisMsgDlg : public QDialog, public IHisMsgDlg {
    Q_OBJECT
public:
    static constexpr int kDialogId = 169;
    static constexpr int kPreviousId = 1039;
    static constexpr int kNextId = 1008;
    static constexpr int kPageEditId = 1034;
    static constexpr int kPageCountId = 1062;
    static constexpr int kClearId = 1009;
    static constexpr int kCmdCopy = 32794;
    static constexpr int kCmdSelectAll = 32796;
    static constexpr int kCmdDeleteRecord = 32816;
    static constexpr int kPageSize = 10;

    // peerName is cut before its first "("; ownName heads the member's own messages.
    // Placed at the right edge of ownerGeometry with its height, when that is valid.
    CHisMsgDlg(std::string peerUid, const std::string& peerName, std::string ownName,
               CDbMessage& history, QRect ownerGeometry, HistoryViewerHooks hooks = {},
               QWidget* parent = nullptr);

    void OnHistoryRow(std::int32_t id, std::int64_t Date, std::int32_t IsSendto, std::string uid,
                      std::string body) override;

    int CurrentPage() const { return currentPage_; }
    int PageCount() const { return pageCount_; }
    int SelectedRecord() const { return selected_; }
    CHtmlCtrlEx* View() const { return view_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeControls();
    void FirstLoad();
    void ShowPage(int page);
    void UpdateLabels();
    void NextPage();
    void PreviousPage();
    void OnPageEditLeft();
    void AskToClear();
    void SelectRecord(int id);
    void ShowMenu(QPoint viewPoint);
    void RunCommand(int command);
    void DeleteSelectedRecord();

    std::string peerUid_;
    std::string peerName_;
    std::string ownName_;
    CDbMessage& history_;
    HistoryViewerHooks hooks_;
    CHtmlCtrlEx* view_ = nullptr;
    QLineEdit* pageEdit_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    int currentPage_ = 1;
    int pageCount_ = 0;
    int selected_ = 0;
};
