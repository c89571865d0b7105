#pragma once
#include "store/DbRecords.h"

class CDbConnection;

// The last online-user search condition: at most one row (table search_condition).
class CDbSearchCondition {
public:
    explicit CDbSearchCondition(CDbConnection& connection) : m_connection(&connection) {}
    virtual ~CDbSearchCondition() = default;

    void EnsureTable();
    void Clear();
    bool Save(const SearchCondition& condition);
    // Fills the record from the stored row; without one the record keeps what it holds.
    bool Load(SearchCondition& condition);

private:
    CDbConnection* m_connection;
};
