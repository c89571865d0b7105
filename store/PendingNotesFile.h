#pragma once
// The side files of a member's messages that could not be written into the history yet,
// next to the member's "msg.db", readable by the member alone. They outlive the process,
// so that the next start writes them.
//
// "pending-notes.txt" holds received notes that were shown: the line
// "lumora pending notes 1", then one line per note: the note id, the time, the sender's
// id in Base64 and the body in Base64, separated by tabs. "pending-sent.txt" holds the
// member's sent messages: the line "lumora pending sent 1", then the time, the peer's id
// in Base64 and the body in Base64 per line. (A program that knows only the first file
// leaves the second alone.)
//
// Both are replaced as a whole and read as SideFile reads: a file the program could not
// have written, or with a line that does not read (a note id below 1, a peer that is no
// member id, Base64 that is not exactly what the program writes), is moved aside whole for
// the member to look at; the lines that read are still taken.
#include <filesystem>
#include <vector>

#include "store/DbRecords.h"
#include "store/SideFile.h"

class PendingNotesFile {
public:
    template <class Record>
    struct Loaded {
        std::vector<Record> records;  // in the file's order
        bool setAside = false;        // the file was moved aside
    };

    // The side files in the member's folder.
    explicit PendingNotesFile(const std::filesystem::path& memberFolder);

    // The received notes the file holds; none when it is missing.
    Loaded<ReceivedMessage> Load() const;
    // Replaces the file by one holding exactly `notes`; no notes remove it. False when the
    // file could not be written or removed.
    bool Save(const std::vector<ReceivedMessage>& notes) const;

    // The same for the sent messages.
    Loaded<SentMessage> LoadSent() const;
    bool SaveSent(const std::vector<SentMessage>& messages) const;

    const std::filesystem::path& Path() const { return m_received.Path(); }
    const std::filesystem::path& SentPath() const { return m_sent.Path(); }

private:
    SideFile m_received;
    SideFile m_sent;
};
