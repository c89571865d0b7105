/*
 * Reads and writes the two side files of pending messages through SideFile. LoadRecords passes
 * each line after the header to a parser and keeps the records that parse. setAside is the inverse
 * of what SideFile::Load returns. SaveRecords builds the header and one line per record, then
 * replaces the file with that text. Each line holds tab-separated fields: decimal numbers first,
 * then the peer and the body in Base64, so tabs or newlines in them cannot split a line.
 */
#include "store/PendingNotesFile.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "common/Base64.h"
#include "common/Jid.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReceivedHeader = "lumora pending notes 1";
constexpr std::string_view kSentHeader = "lumora pending sent 1";

// The whole field must be a number. "12x" fails because parsing stops at 'x'. A leading '+' fails
// as well, while '-' parses for signed types.
template <class Number>
bool ReadNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Splits "a\tb\t…" into exactly as many fields as `fields` has.
template <size_t N>
bool SplitFields(std::string_view line, std::string_view (&fields)[N]) {
    // Each of the first N-1 fields ends at a tab. For N=4, "5\t9\tQQ==" fails at the third field,
    // and "1\t2\ta\tb" gives four fields.
    for (size_t i = 0; i + 1 < N; ++i) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return false;
        }
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[N - 1] = line;
    // A tab left in the last field means too many fields, so the line is rejected.
    return line.find('\t') == std::string_view::npos;
}

// The peer's id and the body, from their Base64 fields.
bool ReadPeerAndBody(std::string_view peer, std::string_view body, std::string& uid,
                     std::string& text) {
    std::optional<std::string> decodedPeer = Base64DecodeExact(peer);
    std::optional<std::string> decodedBody = Base64DecodeExact(body);
    // uid and text are written only when both fields decode and the peer is a member id.
    if (!decodedPeer || !IsMemberId(*decodedPeer) || !decodedBody) {
        return false;
    }
    uid = std::move(*decodedPeer);
    text = std::move(*decodedBody);
    return true;
}

bool ReadNote(std::string_view line, ReceivedMessage& note) {
    std::string_view fields[4];
    // A parsed id of 0 or below, a negative one included, rejects the line.
    return SplitFields(line, fields) && ReadNumber(fields[0], note.id) && note.id > 0 &&
           ReadNumber(fields[1], note.Date) &&
           ReadPeerAndBody(fields[2], fields[3], note.uid, note.body);
}

bool ReadSent(std::string_view line, SentMessage& message) {
    std::string_view fields[3];
    return SplitFields(line, fields) && ReadNumber(fields[0], message.Date) &&
           ReadPeerAndBody(fields[1], fields[2], message.uid, message.body);
}

std::string NoteLine(const ReceivedMessage& note) {
    return std::to_string(note.id) + '\t' + std::to_string(note.Date) + '\t' +
           Base64Encode(note.uid) + '\t' + Base64Encode(note.body) + '\n';
}

std::string SentLine(const SentMessage& message) {
    return std::to_string(message.Date) + '\t' + Base64Encode(message.uid) + '\t' +
           Base64Encode(message.body) + '\n';
}

template <class Record, class ReadLine>
PendingNotesFile::Loaded<Record> LoadRecords(const SideFile& file, std::string_view header,
                                             ReadLine readLine) {
    PendingNotesFile::Loaded<Record> loaded;
    // Returning false for a line that does not parse passes that failure to SideFile; only parsed
    // records are pushed.
    loaded.setAside = !file.Load(header, [&](std::string_view line) {
        Record record;
        if (!readLine(line, record)) {
            return false;
        }
        loaded.records.push_back(std::move(record));
        return true;
    });
    return loaded;
}

template <class Record, class WriteLine>
bool SaveRecords(const SideFile& file, std::string_view header, const std::vector<Record>& records,
                 WriteLine writeLine) {
    std::string text;
    // With no records, the text stays empty, without even a header line.
    if (!records.empty()) {
        text = std::string(header) + '\n';
        for (const Record& record : records) {
            text += writeLine(record);
        }
    }
    return file.Replace(text);
}

}  // namespace

PendingNotesFile::PendingNotesFile(const fs::path& memberFolder)
    : m_received(memberFolder / "pending-notes.txt"), m_sent(memberFolder / "pending-sent.txt") {}

PendingNotesFile::Loaded<ReceivedMessage> PendingNotesFile::Load() const {
    return LoadRecords<ReceivedMessage>(m_received, kReceivedHeader, ReadNote);
}

bool PendingNotesFile::Save(const std::vector<ReceivedMessage>& notes) const {
    return SaveRecords(m_received, kReceivedHeader, notes, NoteLine);
}

PendingNotesFile::Loaded<SentMessage> PendingNotesFile::LoadSent() const {
    return LoadRecords<SentMessage>(m_sent, kSentHeader, ReadSent);
}

bool PendingNotesFile::SaveSent(const std::vector<SentMessage>& messages) const {
    return SaveRecords(m_sent, kSentHeader, messages, SentLine);
}
