#pragma once
// Writes the notes of every mail fetch into the history, each once, and keeps those the
// store cannot take (a full disk, a file that refuses to be written) until it can: the
// site counts fetched mail as delivered, so a note the member was shown exists nowhere
// else. The member's own sent messages that the store cannot take are kept the same way.
// One per process, beside the store; it outlives every login.
//
// Kept messages are written again at the next fetch, by the retry thread (at once, in
// steps of kNotesPerStep, while the store takes them; every retry interval while it does
// not), when the store is opened again and at exit; a read-only or closed store is
// reopened first. Meanwhile they wait in the member's side files too (PendingNotesFile),
// so that neither a restart nor a crash loses them, and the next start of the member's
// store takes them in.
//
// A store file found damaged in use (by any read or write) is moved aside and replaced by
// a new one: what this process wrote into the damaged file is kept again, so that the new
// file gets it. Damage done under the store's connection may read fine through its cache
// until the end: at exit the file is looked at through a connection of its own, and when
// that finds it damaged, what this process wrote into it waits in the side files for the
// next start, which replaces the file.
//
// Threads: the fetch workers, the login thread (the store's switch), the GUI thread (sent
// messages, exit) and the retry thread. One mutex makes every write one step: it is held
// while the store and the side files are written (one step at most), never while a side
// file is read, and nothing the store calls takes it. A sent message waits for a step
// kSentWait at most: while a longer one runs it is queued, and whoever takes the mutex
// next takes it in first.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "store/DbRecords.h"

class CDbConnection;
class CDbMessage;

class ReceivedNotesWriter {
public:
    // Kept notes written in one transaction (as many, or as many bytes of text, at most);
    // the mutex is let go between two steps.
    static constexpr size_t kNotesPerStep = 2000;
    static constexpr size_t kBytesPerStep = size_t{1} << 20;
    // How many of the messages written into the current file are remembered in case it
    // turns out damaged, and how many of them are looked up afresh at exit.
    static constexpr size_t kRemembered = 10000;
    static constexpr size_t kLookedUpAtExit = 1000;
    // How long a sent message waits for a step of another thread before it is queued.
    static constexpr std::chrono::milliseconds kSentWait{50};

    ReceivedNotesWriter(CDbConnection& connection, CDbMessage& messages);
    ReceivedNotesWriter(const ReceivedNotesWriter&) = delete;
    ReceivedNotesWriter& operator=(const ReceivedNotesWriter&) = delete;

    // Writes the fetched notes into the member's history. Gives the fetched notes the
    // member has not been shown yet, each once, in order: those written now, or, when the
    // store cannot take them, those it does not hold, which are kept.
    std::vector<ReceivedMessage> Write(const std::vector<ReceivedMessage>& fetched);
    // Writes a message the member sent into the member's history; false when the store
    // cannot take it now, or a step holds the writer, and it is kept (written in order
    // after the sent messages kept before it).
    bool WriteSent(const SentMessage& message);
    // Writes the kept messages now; true when none is left waiting.
    bool Flush();
    // Runs `open`, which switches the store to another file (or the same one anew): what
    // waits for the old one is written first (a step), and what waits in the side files of
    // the new one is taken in (read without the lock) and written (a step; the retry
    // thread writes the rest).
    void Switch(const std::function<void()>& open);
    // The store is about to close for good (exit): the retry thread stops and the kept
    // messages are written once more (a step); what is left stays in the side files.
    void Close(const std::function<void()>& close);

    // Messages kept for the member, not yet in the history.
    size_t Kept(const std::string& member);
    // How long the retry thread waits after the store did not take the kept messages.
    void SetRetryInterval(std::chrono::milliseconds interval);

private:
    using Notes = std::vector<ReceivedMessage>;
    using SentMessages = std::vector<SentMessage>;

    struct KeptMessages {
        Notes notes;
        std::unordered_set<std::int32_t> ids;  // of `notes`
        SentMessages sent;

        bool Empty() const { return notes.empty() && sent.empty(); }
        // Adds the note unless one with its id is kept already; true when added.
        bool Add(ReceivedMessage note);
    };
    // What this process wrote into the current store file (the newest kRemembered at
    // least), kept again if it is found damaged and replaced.
    struct WrittenMessages {
        std::string member;
        std::uint64_t replacements = 0;  // the connection's count when they were written
        Notes notes;
        SentMessages sent;
    };
    struct QueuedSent {
        std::string member;
        SentMessage message;
    };
    enum class Step { Nothing, Wrote, Failed };

    // Takes mutex_ and the sent messages queued meanwhile.
    std::unique_lock<std::timed_mutex> Lock();

    // Called with mutex_ held.
    void TakeInQueued();
    bool Reachable();
    bool WriteToStore(const Notes& notes, Notes& added);
    Step WriteKeptStep();
    void TakeBackFromReplacedFile();
    void KeepAgain(std::uint64_t replacements);
    void NoteWritten(const Notes& notes, const SentMessages& sent);
    void TakeIn(const std::string& member, Notes notes, SentMessages sent, bool setAside);
    void SaveSideFiles();
    bool HasWork() const;
    void StartRetrying();

    void RetryLoop(std::stop_token stop);

    CDbConnection& connection_;
    CDbMessage& messages_;

    mutable std::timed_mutex mutex_;
    // Kept messages by the member whose history they belong to.
    std::map<std::string, KeptMessages> kept_;
    // Members whose side files do not yet hold what is kept for them.
    std::set<std::string> unsaved_;
    WrittenMessages written_;
    std::chrono::milliseconds interval_{std::chrono::seconds(15)};
    std::condition_variable_any wake_;
    // Sent messages that came while mutex_ was held, in order.
    mutable std::mutex queuedMutex_;
    std::vector<QueuedSent> queued_;
    // Started with the first open store; ends (and is joined) first.
    std::jthread retry_;
};
