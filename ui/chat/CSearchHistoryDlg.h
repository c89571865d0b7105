#pragma once
// "查找聊天记录": finds any text in the member's whole history. The hits list names the
// peer, the time and the part of the message around the match, newest first, all as plain
// text; opening a hit (double click, Return) shows its page of the conversation in the
// history viewer with the message marked. The search runs off the GUI thread, the list
// fills a batch of rows at a time, and while the store's index is still being built the
// window shows the newest hits first and says so.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controllers/windows/IHistorySearchView.h"

class CHisMsgDlg;
class HistorySearchController;
class QLabel;
class QLineEdit;
class QTreeView;
class SearchHitsModel;

struct SearchHistoryHooks {
    // The name the member knows a peer by (a remark, the site name); empty: the uid.
    std::function<std::string(const std::string& uid)> displayName;
    // The member's own name, heading the messages the member sent.
    std::function<std::string()> ownName;
};

class CSearchHistoryDlg : public QDialog, public IHistorySearchView {
    Q_OBJECT
public:
    static constexpr int kDialogId = 271;
    static constexpr int kTextId = 1001;
    static constexpr int kFindId = 1002;
    static constexpr int kStatusId = 1003;
    static constexpr int kHitsId = 1004;

    CSearchHistoryDlg(std::unique_ptr<HistorySearchController> search, SearchHistoryHooks hooks,
                      QWidget* parent = nullptr);
    ~CSearchHistoryDlg() override;

    // IHistorySearchView
    void RunOnGuiThread(std::function<void()> work) override;
    void ShowSearchResult(const HistorySearchQuery& query,
                          const HistorySearchResult& result) override;

    // At most this many hits, the most recently stored, are listed (200 unless set).
    void SetHitLimit(size_t limit);
    // The viewer the last opened hit is shown in; null before.
    CHisMsgDlg* Viewer() const { return viewer_; }
    // Opens the hit in row `row` of the list.
    void OpenHit(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Find();
    QString NameOf(const std::string& uid) const;

    std::unique_ptr<HistorySearchController> search_;
    SearchHistoryHooks hooks_;
    QLineEdit* text_ = nullptr;
    QLabel* status_ = nullptr;
    QTreeView* hits_ = nullptr;
    SearchHitsModel* model_ = nullptr;
    std::string searched_;
    QPointer<CHisMsgDlg> viewer_;
};
