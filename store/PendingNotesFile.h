#pragma once
// The side file of a member's received notes that were shown but could not be written into
// the history: "pending-notes.txt" next to the member's "msg.db", readable by the member
// alone. It outlives the process, so that the next start writes them.
//
// Format: the line "lumora pending notes 1", then one line per note: the note id, the time,
// the sender's id in Base64 and the body in Base64, separated by tabs. A line that does not
// read as a note is skipped; the file is only ever replaced as a whole.
#include <filesystem>
#include <vector>

#include "store/DbRecords.h"

class PendingNotesFile {
public:
    // The side file in the member's folder.
    explicit PendingNotesFile(const std::filesystem::path& memberFolder);

    // The notes the file holds, in order; none when it is missing or of another kind.
    std::vector<ReceivedMessage> Load() const;
    // Replaces the file by one holding exactly `notes` (mode 0600, written beside it and
    // renamed over it, so a reader sees the old or the new file whole); no notes remove it.
    // False when the file could not be written or removed.
    bool Save(const std::vector<ReceivedMessage>& notes) const;

    const std::filesystem::path& Path() const { return m_file; }

private:
    std::filesystem::path m_file;
};
