#pragma once
// The counters poll: every 30 seconds while logged in the contact panel starts one on a
// thread of its own. A poll started while another runs is dropped.
#include <memory>

#include "web/ICountersObserver.h"
#include "web/ObserverSink.h"

class CBlockUsersManage;

// One poll, then OnCountersChanged, also when the poll failed (the panel redraws the old
// values). A poll dropped because another runs calls nothing.
void CountersThread(CBlockUsersManage& blockList, ObserverSinkPtr<ICountersObserver> panel);
// Runs CountersThread on a detached thread, which keeps the block list alive while it runs.
void StartCountersThread(std::shared_ptr<CBlockUsersManage> blockList,
                         ObserverSinkPtr<ICountersObserver> panel);
// Fetches the poll document and applies it to SiteCounters and blockList; false when
// nothing arrived or the answer is not a well-formed document (nothing changes).
bool PollSiteCounters(CBlockUsersManage& blockList);
