/*
 * Keeps the last online-user search condition as at most one row of search_condition: Save deletes
 * every row and inserts the new one under the connection lock, Load reads the first row into the
 * record, and Clear deletes every row. Each operation runs through RunOnStore, so it acts only on
 * an open store and its errors end as false.
 */
#include "store/CDbSearchCondition.h"

#include "store/DbOperation.h"
#include "store/Sqlite3xCommand.h"
#include "store/Sqlite3xLock.h"
#include "store/Sqlite3xReader.h"

using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_reader;

namespace {

// Removes every row; Clear runs it alone, Save under the lock before its insert.
void DeleteAll(sqlite3_connection& db) {
    db.executenonquery(std::string("DELETE FROM search_condition;"));
}

}  // namespace

void CDbSearchCondition::EnsureTable() {
    EnsureTableExists(*m_connection,
                      u"select count(*) from sqlite_master where name='search_condition';",
                      u"CREATE TABLE search_condition (MinAge INTEGER, MaxAge INTEGER, MinHeight "
                      u"INTEGER, MaxHeight INTEGER, StateId INTEGER, CityId INTEGER, Online "
                      u"INTEGER);");
}

void CDbSearchCondition::Clear() {
    RunOnStore(*m_connection, [](sqlite3_connection& db) {
        DeleteAll(db);
        return true;
    });
}

bool CDbSearchCondition::Save(const SearchCondition& condition) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        // Delete and insert as one step, so that two saves cannot leave two rows.
        sqlite3x::connection_lock oneAtATime(db.db());
        DeleteAll(db);
        sqlite3_command command(db,
                                u"INSERT INTO search_condition (MinAge, MaxAge, MinHeight, "
                                u"MaxHeight, StateId, CityId, Online) VALUES (?,?,?,?,?,?,?);");
        // The order here must match the INSERT's column list; the loop binds all 7 in turn.
        const int values[] = {condition.MinAge,    condition.MaxAge,  condition.MinHeight,
                              condition.MaxHeight, condition.StateId, condition.CityId,
                              condition.Online};
        for (int i = 0; i < 7; ++i) {
            command.bind(i + 1, values[i]);
        }
        command.executenonquery();
        return true;
    });
}

bool CDbSearchCondition::Load(SearchCondition& condition) {
    return RunOnStore(*m_connection, [&](sqlite3_connection& db) {
        sqlite3_command command(db, std::string("SELECT MinAge, MaxAge, MinHeight, MaxHeight, "
                                                "StateId, CityId, Online FROM search_condition"));
        sqlite3_reader reader = command.executereader();
        // With no row, and also on a closed store, the result is false and the record keeps its
        // earlier values, the defaults of a new SearchCondition.
        if (!reader.read()) {
            return false;
        }
        // Columns 0 to 6 fill the fields in declaration order, MinAge to Online.
        condition = {reader.getint(0), reader.getint(1), reader.getint(2), reader.getint(3),
                     reader.getint(4), reader.getint(5), reader.getint(6)};
        return true;
    });
}
