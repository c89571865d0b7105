#pragma once
#include <string>

#include "store/CDbAliase.h"
#include "store/CDbConnection.h"
#include "store/CDbLastChat.h"
#include "store/CDbMessage.h"
#include "store/CDbSearchCondition.h"
#include "store/HistoryIndexBuilder.h"
#include "store/ReceivedNotesWriter.h"

// A member's message store: the connection and its four tables.
class UserStore {
public:
    // dataFolder ends with "/"; the program's store lives in DataFolder().
    explicit UserStore(std::string dataFolder);
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // Opens the member's file, creates the tables it lacks and brings its schema up to
    // date. A failed open leaves the store closed: every operation then fails quietly.
    // Received notes that wait to be written go into the file they belong to first.
    // History stored before the full-text index existed is indexed in the background, and
    // the build goes on when the file takes writes again (it had room for none, refused
    // them, or was damaged and replaced) without a new login.
    void Open(const std::string& uid);
    // At exit: the index build stops, the waiting received notes are written once more
    // (or left in their side files), then the file closes.
    void Close();

    CDbConnection& Connection() { return m_connection; }
    CDbMessage& Message() { return m_message; }
    CDbLastChat& LastChat() { return m_lastChat; }
    CDbAliase& Aliase() { return m_aliase; }
    CDbSearchCondition& Search() { return m_searchCondition; }
    // Where the notes of the mail fetches go into the history.
    ReceivedNotesWriter& Notes() { return m_notes; }
    HistoryIndexBuilder& IndexBuilder() { return m_indexBuilder; }

private:
    // Creates the tables a file lacks and brings its schema up to date.
    void MakeTables();
    void StartIndexBuild();

    CDbConnection m_connection;
    CDbMessage m_message;
    CDbLastChat m_lastChat;
    CDbAliase m_aliase;
    CDbSearchCondition m_searchCondition;
    ReceivedNotesWriter m_notes;
    HistoryIndexBuilder m_indexBuilder;
};

// The program's one store, in the program folder; closed until the first login.
UserStore& TheUserStore();

// Opens the program's store for the member who logs in.
void OpenUserStore(const std::string& uid);
