/*
 * Stores contacts' remark names in the contact_aliases_1_0 table keyed by uid, with every
 * operation run through RunOnStore on the shared CDbConnection. Strings are bound as UTF-16
 * converted from the program's narrow text and are converted back when read. EnsureTable creates
 * the table only when the count query finds none.
 */
#include "store/CDbAliase.h"

#include "common/TextConv.h"
#include "store/DbOperation.h"
#include "store/IContactWnd.h"
#include "store/Sqlite3xCommand.h"
#include "store/Sqlite3xLock.h"
#include "store/Sqlite3xReader.h"

using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_reader;

namespace {

void InsertRow(sqlite3_connection& db, const std::string& uid, const std::string& truename) {
    // uid is the primary key, so a second insert for the same uid throws.
    sqlite3_command command(db, u"INSERT INTO contact_aliases_1_0 VALUES(?,?);");
    command.bind(1, AnsiToWide(uid));
    command.bind(2, AnsiToWide(truename));
    command.executenonquery();
}

void UpdateRow(sqlite3_connection& db, const std::string& uid, const std::string& truename) {
    // Bind indexes follow the placeholders: truename is 1, uid is 2.
    sqlite3_command command(db, u"UPDATE contact_aliases_1_0 SET truename=? WHERE uid==?;");
    command.bind(1, AnsiToWide(truename));
    command.bind(2, AnsiToWide(uid));
    command.executenonquery();
}

}  // namespace

void CDbAliase::EnsureTable() {
    EnsureTableExists(*m_connection,
                      u"select count(*) from sqlite_master where name='contact_aliases_1_0';",
                      u"CREATE TABLE contact_aliases_1_0 (uid nvarchar(256) PRIMARY KEY, "
                      u"truename nvarchar(256));");
}

bool CDbAliase::Insert(const std::string& uid, const std::string& truename) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        InsertRow(db, uid, truename);
        return true;
    });
}

bool CDbAliase::Save(const std::string& uid, const std::string& truename) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        // Insert and update as one step for the other threads on the connection.
        sqlite3x::connection_lock oneAtATime(db.db());
        try {
            InsertRow(db, uid, truename);
        } catch (const std::exception&) {
            UpdateRow(db, uid, truename);
        }
        return true;
    });
}

bool CDbAliase::RemoveByUid(const std::string& uid) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        sqlite3_command command(db, u"DELETE FROM contact_aliases_1_0 WHERE uid=?");
        command.bind(1, AnsiToWide(uid));
        command.executenonquery();
        return true;
    });
}

bool CDbAliase::LoadAll(IContactWnd* sink) {
    // A null sink fails before the store is touched.
    if (sink == nullptr) {
        return false;
    }
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        sqlite3_command command(db, u"SELECT uid, truename FROM contact_aliases_1_0");
        sqlite3_reader reader = command.executereader();
        while (reader.read()) {
            sink->ApplyAlias(WideToAnsi(reader.getstring16(0)), WideToAnsi(reader.getstring16(1)));
        }
        return true;
    });
}
