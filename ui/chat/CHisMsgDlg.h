#pragma once
// The stored conversation with one peer, ten records to a page, newest page first. The
// member pages through it, jumps to a page by number, copies or selects text, deletes
// single received messages (a left click selects one) and clears the whole conversation.
#include <QDialog>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/windows/IHistoryView.h"
#include "platform/Clock.h"
#include "ui/controls/CFixHtmlView.h"
#include "ui/controls/ModalRunner.h"

class CHtmlCtrlEx;
class HistoryController;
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

class CHisMsgDlg : public QDialog, public IHistoryView {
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
    // The search of this conversation: Return finds the newest match, each further Return
    // the next older one.
    static constexpr int kSearchEditId = 1110;
    static constexpr int kSearchStatusId = 1111;

    // Shows the conversation of `history`; peerName is cut before its first "("; ownName
    // heads the member's own messages. Placed beside ownerGeometry (the owner's frame) with
    // its height, whole on the screen (PlaceBesideOwner), when that is valid.
    CHisMsgDlg(const std::string& peerName, std::string ownName,
               std::unique_ptr<HistoryController> history, QRect ownerGeometry,
               HistoryViewerHooks hooks = {}, QWidget* parent = nullptr);
    ~CHisMsgDlg() override;

    // IHistoryView
    void RunOnGuiThread(std::function<void()> work) override;
    void ShowPage(const HistoryPage& page) override;
    void ShowSearchResult(const HistorySearchQuery& query,
                          const HistorySearchResult& result) override;

    const std::string& PeerUid() const;
    int CurrentPage() const;
    int PageCount() const;
    int SelectedRecord() const { return selected_; }
    // Shows the page that holds the row and marks the message (its record highlighted,
    // the first match of `found` in it selected and scrolled to); false when the
    // conversation has no such row.
    bool ShowMessage(std::int64_t rowid, const std::string& found);
    // The place on the page of the marked message; -1 for none.
    int MarkedPlace() const { return marked_; }
    CHtmlCtrlEx* View() const { return view_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceBeside(const QRect& ownerGeometry);
    void MakeControls();
    void AppendRecord(const HistoryRecord& record);
    void OnPageEditLeft();
    void AskToClear();
    void SelectRecord(int id);
    void ShowMenu(QPoint viewPoint);
    void RunCommand(int command);
    void DeleteSelectedRecord();
    void MakeSearchControls();
    void Search();
    void ShowNextHit();
    void MarkFoundRecord(const QString& found);

    std::string peerName_;
    std::string ownName_;
    std::unique_ptr<HistoryController> history_;
    HistoryViewerHooks hooks_;
    CHtmlCtrlEx* view_ = nullptr;
    QLineEdit* pageEdit_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    int selected_ = 0;
    int marked_ = -1;
    QLineEdit* searchEdit_ = nullptr;
    QLabel* searchStatus_ = nullptr;
    std::string searched_;  // the text of the hits below
    std::vector<HistorySearchHit> hits_;
    size_t nextHit_ = 0;
    bool indexing_ = false;
};
