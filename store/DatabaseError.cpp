/*
 * Builds the layer's exceptions: fixed texts carry code 0.
 */
#include "store/DatabaseError.h"

#include <sqlite3.h>

namespace sqlite3x {

database_error::database_error(const char* fixedText) : std::runtime_error(fixedText) {}

database_error::database_error(sqlite3* db)
    : std::runtime_error(sqlite3_errmsg(db)), m_code(sqlite3_errcode(db) & 0xff) {}

}  // namespace sqlite3x
