#pragma once
// The viewer of one stored conversation: shows the page it is given in place of the one
// shown, and the results of its searches. GUI thread, except RunOnGuiThread.
#include <vector>

#include "common/HistoryRecords.h"
#include "controllers/windows/IHistorySearchView.h"

struct HistoryPage {
    int page = 0;  // from 1; 0 when the conversation holds no message
    int pageCount = 0;
    std::vector<HistoryRecord> records;  // in ascending time
};

class IHistoryView : public IHistorySearchView {
public:
    virtual void ShowPage(const HistoryPage& page) = 0;

protected:
    ~IHistoryView() = default;
};
