#pragma once
// Writes the notes of every mail fetch into the history, each once, and keeps those the
// store cannot take (a full disk, a file that refuses to be written) until it can: the
// site counts fetched mail as delivered, so a note the member was shown exists nowhere
// else. One per process, beside the store; it outlives every login.
//
// Kept notes are written again at the next fetch, on a timer, when the store is opened
// again and at exit; a read-only or closed store is reopened first. Meanwhile they wait
// in the member's side file too (PendingNotesFile), so that neither a restart nor a crash
// loses them, and the next start of the member's store takes them in.
//
// Threads: the fetch workers, the login thread (the store's switch), the GUI thread (exit)
// and the retry thread. One mutex makes every write one step: it is held while the store
// and the side file are written, and nothing the store calls takes it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "store/DbRecords.h"

class CDbConnection;
class CDbMessage;

class ReceivedNotesWriter {
public:
    ReceivedNotesWriter(CDbConnection& connection, CDbMessage& messages);
    ReceivedNotesWriter(const ReceivedNotesWriter&) = delete;
    ReceivedNotesWriter& operator=(const ReceivedNotesWriter&) = delete;

    // Writes the fetched notes, with those kept for the member, into the member's history.
    // Gives the fetched notes the member has not been shown yet, each once, in order: those
    // written now, or, when the store cannot take them, those it does not hold, which are
    // kept.
    std::vector<ReceivedMessage> Write(const std::vector<ReceivedMessage>& fetched);
    // Writes the kept notes now; true when none is left waiting.
    bool Flush();
    // Runs `open`, which switches the store to another file (or the same one anew): what
    // waits for the old one is written first, and what waits in the side file of the new
    // one is taken in and written.
    void Switch(const std::function<void()>& open);
    // The store is about to close for good (exit): the retry timer stops and the kept
    // notes are written once more; what is left stays in the side files.
    void Close(const std::function<void()>& close);

    // Notes kept for the member, not yet in the history.
    size_t Kept(const std::string& member) const;
    // How long the timer waits between two writes of kept notes.
    void SetRetryInterval(std::chrono::milliseconds interval);

private:
    using Notes = std::vector<ReceivedMessage>;

    // Called with mutex_ held.
    bool WriteToStore(const Notes& notes, Notes& added);
    bool FlushLocked();
    void TakeInSideFile();
    void SaveSideFiles();
    bool HasWork() const;
    void StartRetrying();

    void RetryLoop(std::stop_token stop);

    CDbConnection& connection_;
    CDbMessage& messages_;

    mutable std::mutex mutex_;
    // Kept notes by the member whose history they belong to.
    std::map<std::string, Notes> kept_;
    // Members whose side file does not yet hold what is kept for them.
    std::set<std::string> unsaved_;
    std::chrono::milliseconds interval_{std::chrono::seconds(15)};
    std::condition_variable_any wake_;
    // Started with the first kept note; ends (and is joined) first.
    std::jthread retry_;
};
