#pragma once
#include <string>

class CDbConnection;
class IContactWnd;

// The remark names the member gave to contacts (table contact_aliases_1_0).
class CDbAliase {
public:
    explicit CDbAliase(CDbConnection& connection) : m_connection(&connection) {}
    virtual ~CDbAliase() = default;

    void EnsureTable();
    // False when the contact already has a remark name.
    bool Insert(const std::string& uid, const std::string& truename);
    // Inserts or replaces the contact's remark name.
    bool Save(const std::string& uid, const std::string& truename);
    bool RemoveByUid(const std::string& uid);
    // Hands every stored remark name to the sink.
    bool LoadAll(IContactWnd* sink);

private:
    CDbConnection* m_connection;
};
