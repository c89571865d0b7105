#include "store/ReceivedNotesWriter.h"

#include <algorithm>
#include <iterator>

#include "platform/DebugOutput.h"
#include "store/CDbConnection.h"
#include "store/CDbMessage.h"
#include "store/PendingNotesFile.h"

namespace {

bool Holds(const std::vector<ReceivedMessage>& notes, std::int32_t id) {
    return std::any_of(notes.begin(), notes.end(),
                       [id](const ReceivedMessage& note) { return note.id == id; });
}

}  // namespace

ReceivedNotesWriter::ReceivedNotesWriter(CDbConnection& connection, CDbMessage& messages)
    : connection_(connection), messages_(messages) {}

std::vector<ReceivedMessage> ReceivedNotesWriter::Write(const Notes& fetched) {
    std::lock_guard lock(mutex_);
    const std::string member = connection_.UserId();
    Notes& kept = kept_[member];
    // A kept note was shown when it first came.
    Notes fresh;
    for (const ReceivedMessage& note : fetched) {
        if (!Holds(kept, note.id) && !Holds(fresh, note.id)) {
            fresh.push_back(note);
        }
    }
    Notes all = kept;
    all.insert(all.end(), fresh.begin(), fresh.end());
    Notes added;
    Notes shown;
    if (WriteToStore(all, added)) {
        if (!kept.empty()) {
            kept.clear();
            unsaved_.insert(member);
        }
        std::copy_if(fresh.begin(), fresh.end(), std::back_inserter(shown),
                     [&](const ReceivedMessage& note) { return Holds(added, note.id); });
    } else {
        std::copy_if(fresh.begin(), fresh.end(), std::back_inserter(shown),
                     [&](const ReceivedMessage& note) { return !messages_.HasId(note.id); });
        if (!shown.empty()) {
            DebugOutput("message store: " + std::to_string(shown.size()) +
                        " fetched notes not written, kept until they can be");
            kept.insert(kept.end(), shown.begin(), shown.end());
            unsaved_.insert(member);
        }
    }
    SaveSideFiles();
    StartRetrying();
    return shown;
}

bool ReceivedNotesWriter::Flush() {
    std::lock_guard lock(mutex_);
    return FlushLocked();
}

void ReceivedNotesWriter::Switch(const std::function<void()>& open) {
    std::lock_guard lock(mutex_);
    FlushLocked();
    open();
    TakeInSideFile();
    FlushLocked();
    StartRetrying();
}

void ReceivedNotesWriter::Close(const std::function<void()>& close) {
    std::jthread retry;
    {
        std::lock_guard lock(mutex_);
        retry = std::move(retry_);
    }
    // Ends the timer outside the lock its thread takes.
    retry = std::jthread();
    std::lock_guard lock(mutex_);
    FlushLocked();
    close();
}

size_t ReceivedNotesWriter::Kept(const std::string& member) const {
    std::lock_guard lock(mutex_);
    const auto found = kept_.find(member);
    return found != kept_.end() ? found->second.size() : 0;
}

void ReceivedNotesWriter::SetRetryInterval(std::chrono::milliseconds interval) {
    std::lock_guard lock(mutex_);
    interval_ = interval;
}

bool ReceivedNotesWriter::WriteToStore(const Notes& notes, Notes& added) {
    added.clear();
    if (notes.empty()) {
        return true;
    }
    // A store that could only be read, or not be opened, may take writes again by now.
    if (!connection_.IsWritable() && !connection_.Reopen(connection_.Session())) {
        return false;
    }
    return messages_.StoreReceived(notes, added);
}

bool ReceivedNotesWriter::FlushLocked() {
    const std::string member = connection_.UserId();
    const auto found = kept_.find(member);
    Notes added;
    if (found != kept_.end() && !found->second.empty() && WriteToStore(found->second, added)) {
        found->second.clear();
        unsaved_.insert(member);
    }
    SaveSideFiles();
    return kept_.empty();
}

void ReceivedNotesWriter::TakeInSideFile() {
    const std::string member = connection_.UserId();
    const std::filesystem::path folder = connection_.MemberFolder(member);
    if (folder.empty()) {
        return;
    }
    Notes& kept = kept_[member];
    for (ReceivedMessage& note : PendingNotesFile(folder).Load()) {
        if (!Holds(kept, note.id)) {
            kept.push_back(std::move(note));
        }
    }
}

void ReceivedNotesWriter::SaveSideFiles() {
    for (auto member = unsaved_.begin(); member != unsaved_.end();) {
        const std::filesystem::path folder = connection_.MemberFolder(*member);
        const auto found = kept_.find(*member);
        const Notes notes = found != kept_.end() ? found->second : Notes();
        if (folder.empty() || PendingNotesFile(folder).Save(notes)) {
            member = unsaved_.erase(member);
        } else {
            ++member;
        }
    }
    // Another member's notes wait in their side file until that member's store opens.
    const std::string current = connection_.UserId();
    std::erase_if(kept_, [&](const auto& entry) {
        return entry.second.empty() || (entry.first != current && !unsaved_.contains(entry.first));
    });
}

bool ReceivedNotesWriter::HasWork() const {
    return !kept_.empty() || !unsaved_.empty();
}

void ReceivedNotesWriter::StartRetrying() {
    if (!HasWork()) {
        return;
    }
    if (!retry_.joinable()) {
        retry_ = std::jthread([this](std::stop_token stop) { RetryLoop(stop); });
    }
    wake_.notify_all();
}

void ReceivedNotesWriter::RetryLoop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (wake_.wait(lock, stop, [this] { return HasWork(); })) {
        wake_.wait_for(lock, stop, interval_, [] { return false; });
        if (stop.stop_requested()) {
            return;
        }
        FlushLocked();
    }
}
