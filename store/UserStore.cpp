/*
 * Builds a member's store on one connection that the table objects and the notes writer share, and
 * keeps the background index build in step with whichever file is open. Open and Close each stop
 * the build before the connection changes, and the build starts again only when the connection can
 * take writes.
 */
#include "store/UserStore.h"

#include "platform/RuntimeDir.h"
#include "store/DbSchemaUpgrade.h"

// The members after m_connection keep it, so it is declared first and is built before them.
UserStore::UserStore(std::string dataFolder)
    : m_connection(std::move(dataFolder)),
      m_message(m_connection),
      m_lastChat(m_connection),
      m_aliase(m_connection),
      m_searchCondition(m_connection),
      m_notes(m_connection, m_message) {
    // A file reopened once it takes writes again, or made anew for a damaged one: the
    // index build goes on in it.
    m_connection.SetTableMaker([this] {
        MakeTables();
        StartIndexBuild();
    });
}

void UserStore::Open(const std::string& uid) {
    m_indexBuilder.Stop();
    m_notes.Switch([&] {
        m_connection.Open(uid);
        MakeTables();
    });
    StartIndexBuild();
}

void UserStore::Close() {
    m_indexBuilder.Stop();
    m_notes.Close([this] { m_connection.Close(); });
}

void UserStore::MakeTables() {
    m_lastChat.EnsureTable();
    m_message.EnsureTable();
    m_aliase.EnsureTable();
    m_searchCondition.EnsureTable();
    UpgradeSchema(m_connection);
}

void UserStore::StartIndexBuild() {
    if (m_connection.IsWritable()) {
        m_indexBuilder.Start(m_connection.Path());
    }
}

UserStore& TheUserStore() {
    static UserStore store(DataFolder());
    return store;
}

void OpenUserStore(const std::string& uid) {
    TheUserStore().Open(uid);
}
