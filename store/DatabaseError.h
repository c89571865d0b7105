#pragma once
#include <stdexcept>
#include <string>

struct sqlite3;

namespace sqlite3x {

// The fixed texts of the layer's own failures; every other failure carries SQLite's message.
inline constexpr const char* kUnableToOpen = "unable to open database";
inline constexpr const char* kNothingToRead = "nothing to read";
inline constexpr const char* kNotOpen = "database is not open";
inline constexpr const char* kIndexOutOfRange = "index out of range";
inline constexpr const char* kReaderClosed = "reader is closed";

// A failure of the SQLite layer. `code` is SQLite's primary result code when SQLite reported
// the failure, 0 for the layer's own fixed texts.
class database_error : public std::runtime_error {
public:
    explicit database_error(const char* fixedText);
    // Takes the connection's last error; call it while holding the connection's lock
    // (connection_lock) so that another thread's error cannot replace it.
    explicit database_error(sqlite3* db);

    int code() const { return m_code; }

private:
    int m_code = 0;
};

}  // namespace sqlite3x
