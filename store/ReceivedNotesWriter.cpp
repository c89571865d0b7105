#include "store/ReceivedNotesWriter.h"

#include <algorithm>
#include <iterator>

#include "platform/DebugOutput.h"
#include "store/CDbConnection.h"
#include "store/CDbMessage.h"
#include "store/PendingNotesFile.h"

namespace {

using namespace std::chrono_literals;

// Long enough for a waiting fetch, sent message or exit to take the lock between two steps.
constexpr auto kPauseBetweenSteps = 1ms;

template <class Record>
void Append(std::vector<Record>& to, std::vector<Record> from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

bool ReceivedNotesWriter::KeptMessages::Add(ReceivedMessage note) {
    if (!ids.insert(note.id).second) {
        return false;
    }
    notes.push_back(std::move(note));
    return true;
}

ReceivedNotesWriter::ReceivedNotesWriter(CDbConnection& connection, CDbMessage& messages)
    : connection_(connection), messages_(messages) {}

std::unique_lock<std::timed_mutex> ReceivedNotesWriter::Lock() {
    std::unique_lock lock(mutex_);
    TakeInQueued();
    return lock;
}

std::vector<ReceivedMessage> ReceivedNotesWriter::Write(const Notes& fetched) {
    const auto lock = Lock();
    TakeBackFromReplacedFile();
    const std::string member = connection_.UserId();
    KeptMessages& kept = kept_[member];
    // A kept note was shown when it first came.
    Notes fresh;
    std::unordered_set<std::int32_t> seen;
    for (const ReceivedMessage& note : fetched) {
        if (!kept.ids.contains(note.id) && seen.insert(note.id).second) {
            fresh.push_back(note);
        }
    }
    Notes added;
    Notes shown;
    if (WriteToStore(fresh, added)) {
        shown = std::move(added);
        // The store takes writes: what was kept goes in too, a step now, the rest after.
        WriteKeptStep();
    } else {
        std::copy_if(fresh.begin(), fresh.end(), std::back_inserter(shown),
                     [&](const ReceivedMessage& note) { return !messages_.HasId(note.id); });
        if (!shown.empty()) {
            DebugOutput("message store: " + std::to_string(shown.size()) +
                        " fetched notes not written, kept until they can be");
            for (const ReceivedMessage& note : shown) {
                kept.Add(note);
            }
            unsaved_.insert(member);
        }
    }
    SaveSideFiles();
    StartRetrying();
    return shown;
}

bool ReceivedNotesWriter::WriteSent(const SentMessage& message) {
    std::unique_lock lock(mutex_, kSentWait);
    if (!lock.owns_lock()) {
        // A step may take seconds (a large side file saved, a store reopened): the member's
        // window must not wait for it.
        {
            std::lock_guard queued(queuedMutex_);
            queued_.push_back({connection_.UserId(), message});
        }
        wake_.notify_all();
        return false;
    }
    TakeInQueued();
    TakeBackFromReplacedFile();
    const std::string member = connection_.UserId();
    KeptMessages& kept = kept_[member];
    // After the ones kept before it, so that none is written twice.
    const bool written = kept.sent.empty() && Reachable() && messages_.AddSent(message);
    if (written) {
        NoteWritten({}, {message});
    } else {
        DebugOutput("message store: a sent message not written, kept until it can be");
        kept.sent.push_back(message);
        unsaved_.insert(member);
    }
    SaveSideFiles();
    StartRetrying();
    return written;
}

bool ReceivedNotesWriter::Flush() {
    const auto lock = Lock();
    while (WriteKeptStep() == Step::Wrote) {
    }
    SaveSideFiles();
    return std::all_of(kept_.begin(), kept_.end(),
                       [](const auto& entry) { return entry.second.Empty(); });
}

void ReceivedNotesWriter::Switch(const std::function<void()>& open) {
    std::string member;
    {
        const auto lock = Lock();
        WriteKeptStep();
        open();
        member = connection_.UserId();
        if (written_.member != member) {
            written_ = WrittenMessages{member, connection_.Replacements(), {}, {}};
        }
        // Another member's kept messages go to their side files and leave memory.
        SaveSideFiles();
        if (kept_.contains(member)) {
            // What the side files hold is in memory already (kept, or written since).
            WriteKeptStep();
            SaveSideFiles();
            StartRetrying();
            return;
        }
    }
    // Read without the lock: a fetch, a sent message or the exit need not wait for it.
    const std::filesystem::path folder = connection_.MemberFolder(member);
    if (folder.empty()) {
        return;
    }
    const PendingNotesFile files(folder);
    auto notes = files.Load();
    auto sent = files.LoadSent();
    const auto lock = Lock();
    TakeIn(member, std::move(notes.records), std::move(sent.records),
           notes.setAside || sent.setAside);
    WriteKeptStep();
    SaveSideFiles();
    StartRetrying();
}

void ReceivedNotesWriter::Close(const std::function<void()>& close) {
    std::jthread retry;
    {
        std::lock_guard lock(mutex_);
        retry = std::move(retry_);
    }
    // Ends the retry thread outside the lock it takes.
    retry = std::jthread();
    const auto lock = Lock();
    WriteKeptStep();
    // Damage under the store's connection shows only to one of its own: what this run
    // wrote then waits in the side files, and the next start, which finds the damage and
    // makes a new file, writes it there.
    const size_t looked = std::min(written_.notes.size(), kLookedUpAtExit);
    if (connection_.UserId() == written_.member &&
        messages_.FoundDamagedAfresh(Notes(written_.notes.end() - looked, written_.notes.end()),
                                     written_.sent)) {
        KeepAgain(written_.replacements);
    }
    SaveSideFiles();
    close();
}

size_t ReceivedNotesWriter::Kept(const std::string& member) {
    const auto lock = Lock();
    const auto found = kept_.find(member);
    return found != kept_.end() ? found->second.notes.size() + found->second.sent.size() : 0;
}

void ReceivedNotesWriter::SetRetryInterval(std::chrono::milliseconds interval) {
    std::lock_guard lock(mutex_);
    interval_ = interval;
}

void ReceivedNotesWriter::TakeInQueued() {
    std::vector<QueuedSent> queued;
    {
        std::lock_guard lock(queuedMutex_);
        queued.swap(queued_);
    }
    for (QueuedSent& sent : queued) {
        kept_[sent.member].sent.push_back(std::move(sent.message));
        unsaved_.insert(sent.member);
    }
}

// A store that could only be read, or not be opened, may take writes again by now.
bool ReceivedNotesWriter::Reachable() {
    return connection_.IsWritable() || connection_.Reopen(connection_.Session());
}

bool ReceivedNotesWriter::WriteToStore(const Notes& notes, Notes& added) {
    added.clear();
    if (notes.empty()) {
        return true;
    }
    // Counted before the write: a replacement meanwhile may have left them in the old file.
    const std::uint64_t replacements = connection_.Replacements();
    if (!Reachable() || !messages_.StoreReceived(notes, added)) {
        return false;
    }
    if (replacements == written_.replacements) {
        NoteWritten(added, {});
    } else {
        // Written again (each once) into the file that replaced the damaged one.
        TakeBackFromReplacedFile();
        for (const ReceivedMessage& note : added) {
            kept_[connection_.UserId()].Add(note);
        }
        unsaved_.insert(connection_.UserId());
    }
    return true;
}

// The sent messages first (few, and they must not be written twice), then a step of notes.
ReceivedNotesWriter::Step ReceivedNotesWriter::WriteKeptStep() {
    TakeBackFromReplacedFile();
    const std::string member = connection_.UserId();
    const auto found = kept_.find(member);
    if (found == kept_.end() || found->second.Empty()) {
        return Step::Nothing;
    }
    KeptMessages& kept = found->second;
    if (!Reachable()) {
        return Step::Failed;
    }
    SentMessages sent;
    while (!kept.sent.empty() && messages_.AddSent(kept.sent.front())) {
        sent.push_back(kept.sent.front());
        kept.sent.erase(kept.sent.begin());
    }
    if (!sent.empty()) {
        NoteWritten({}, sent);
        unsaved_.insert(member);
    }
    if (!kept.sent.empty()) {
        return sent.empty() ? Step::Failed : Step::Wrote;
    }
    // The newest first, from the end of the list: the side file may go on naming written
    // notes until it is saved again; the take-in skips those the history holds.
    size_t count = 0;
    for (size_t bytes = 0; count < std::min(kept.notes.size(), kNotesPerStep) &&
                           (count == 0 || bytes < kBytesPerStep);
         ++count) {
        bytes += kept.notes[kept.notes.size() - 1 - count].body.size();
    }
    Notes step(std::make_move_iterator(kept.notes.end() - static_cast<std::ptrdiff_t>(count)),
               std::make_move_iterator(kept.notes.end()));
    kept.notes.resize(kept.notes.size() - count);
    for (const ReceivedMessage& note : step) {
        kept.ids.erase(note.id);
    }
    Notes added;
    if (!WriteToStore(step, added)) {
        for (ReceivedMessage& note : step) {
            kept.Add(std::move(note));
        }
        return sent.empty() ? Step::Failed : Step::Wrote;
    }
    if (kept.Empty()) {
        unsaved_.insert(member);
    }
    return Step::Wrote;
}

// The file this process wrote into was found damaged and moved aside since: what went
// into it is kept again, for the file that replaced it.
void ReceivedNotesWriter::TakeBackFromReplacedFile() {
    const std::uint64_t replacements = connection_.Replacements();
    if (replacements != written_.replacements) {
        KeepAgain(replacements);
    }
}

void ReceivedNotesWriter::KeepAgain(std::uint64_t replacements) {
    WrittenMessages lost = std::move(written_);
    written_ = WrittenMessages{lost.member, replacements, {}, {}};
    if (lost.notes.empty() && lost.sent.empty()) {
        return;
    }
    DebugOutput("message store: " + std::to_string(lost.notes.size() + lost.sent.size()) +
                " messages written into a damaged file are kept for a new one");
    KeptMessages& kept = kept_[lost.member];
    for (ReceivedMessage& note : lost.notes) {
        kept.Add(std::move(note));
    }
    Append(kept.sent, std::move(lost.sent));
    unsaved_.insert(lost.member);
}

void ReceivedNotesWriter::NoteWritten(const Notes& notes, const SentMessages& sent) {
    written_.notes.insert(written_.notes.end(), notes.begin(), notes.end());
    written_.sent.insert(written_.sent.end(), sent.begin(), sent.end());
    // The newest are what the damage is likeliest to have caught unseen; a long list (a
    // large side file taken in) would only cost memory and time at exit.
    if (written_.notes.size() > 2 * kRemembered) {
        written_.notes.erase(written_.notes.begin(), written_.notes.end() - kRemembered);
    }
    if (written_.sent.size() > 2 * kRemembered) {
        written_.sent.erase(written_.sent.begin(), written_.sent.end() - kRemembered);
    }
}

void ReceivedNotesWriter::TakeIn(const std::string& member, Notes notes, SentMessages sent,
                                 bool setAside) {
    KeptMessages& kept = kept_[member];
    for (ReceivedMessage& note : notes) {
        kept.Add(std::move(note));
    }
    Append(kept.sent, std::move(sent));
    // A file moved aside no longer holds what was taken from it.
    if (setAside) {
        unsaved_.insert(member);
    }
}

void ReceivedNotesWriter::SaveSideFiles() {
    for (auto member = unsaved_.begin(); member != unsaved_.end();) {
        const std::filesystem::path folder = connection_.MemberFolder(*member);
        const auto found = kept_.find(*member);
        const PendingNotesFile files(folder);
        const bool saved =
            folder.empty() ||
            (files.Save(found != kept_.end() ? found->second.notes : Notes()) &&
             files.SaveSent(found != kept_.end() ? found->second.sent : SentMessages()));
        member = saved ? unsaved_.erase(member) : std::next(member);
    }
    // Another member's messages wait in their side files until that member's store opens.
    const std::string current = connection_.UserId();
    std::erase_if(kept_, [&](const auto& entry) {
        return entry.first != current && !unsaved_.contains(entry.first);
    });
}

bool ReceivedNotesWriter::HasWork() const {
    {
        std::lock_guard lock(queuedMutex_);
        if (!queued_.empty()) {
            return true;
        }
    }
    const auto found = kept_.find(connection_.UserId());
    return (found != kept_.end() && !found->second.Empty()) || !unsaved_.empty() ||
           connection_.Replacements() != written_.replacements;
}

void ReceivedNotesWriter::StartRetrying() {
    if (!retry_.joinable()) {
        retry_ = std::jthread([this](std::stop_token stop) { RetryLoop(stop); });
    }
    wake_.notify_all();
}

void ReceivedNotesWriter::RetryLoop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // A damaged file replaced by a read is seen within an interval at the latest.
        wake_.wait_for(lock, stop, interval_, [this] { return HasWork(); });
        if (stop.stop_requested()) {
            return;
        }
        TakeInQueued();
        const Step step = WriteKeptStep();
        SaveSideFiles();
        if (step == Step::Wrote) {
            wake_.wait_for(lock, stop, kPauseBetweenSteps, [] { return false; });
        } else if (HasWork()) {
            wake_.wait_for(lock, stop, interval_, [] { return false; });
        }
    }
}
