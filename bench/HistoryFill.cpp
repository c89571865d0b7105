/*
 * Fills the history table of an existing store with generated rows through one prepared INSERT
 * inside a single transaction. The two public entry points differ only in the function that builds
 * each body. Row numbers drive every column, so a given row count and peer count always produce
 * the same data.
 */
#include "bench/HistoryFill.h"

#include <sqlite3.h>

std::string BenchPeerUid(int peer) {
    // Peer 0 is "100000" and peer 7 is "100007".
    return std::to_string(100000 + peer);
}

namespace {

using BodyOf = std::string (*)(int row);

std::string PlainBody(int row) {
    return "你好，今天过得怎么样？ note " + std::to_string(row);
}

std::string VariedBody(int row) {
    static const char* const phrases[] = {"你好",
                                          "今天过得怎么样？",
                                          "周末有空吗",
                                          "一起去看电影吧",
                                          "我在北京工作",
                                          "你喜欢吃火锅吗",
                                          "哈哈",
                                          "晚安",
                                          "早上好",
                                          "最近很忙",
                                          "下班了吗",
                                          "明天见",
                                          "好的",
                                          "谢谢你",
                                          "我也是",
                                          "真的吗",
                                          "在吗",
                                          "发张照片看看",
                                          "你是哪里人",
                                          "我喜欢旅游",
                                          "生日快乐😀🎂",
                                          "下雨了",
                                          "注意身体",
                                          "想你了",
                                          "周末去爬山",
                                          "Hello",
                                          "see you in Beijing",
                                          "OK",
                                          "lol",
                                          "good night",
                                          "我们见面吧",
                                          "你多大了",
                                          "我的工作是老师",
                                          "聊得很开心",
                                          "有机会一起吃饭",
                                          "嗯嗯",
                                          "👍",
                                          "这个周末加班",
                                          "你平时喜欢做什么",
                                          "看书和跑步",
                                          "我养了一只猫",
                                          "电话多少",
                                          "加个微信吧",
                                          "不好意思刚才在忙",
                                          "路上小心",
                                          "到家了吗",
                                          "今天好冷",
                                          "春节回家吗",
                                          "我妈妈做饭很好吃",
                                          "一起去唱歌"};
    constexpr unsigned count = sizeof phrases / sizeof phrases[0];
    // The state is seeded from the row alone, so a row always gets the same three phrases.
    unsigned state = static_cast<unsigned>(row) * 2654435761u + 12345u;
    std::string body;
    for (int i = 0; i < 3; ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of this power-of-two linear congruential step repeat with a short period,
        // so the bits from 16 up choose the phrase.
        body += phrases[(state >> 16) % count];
        // The first two phrases are each followed by a full-width comma and the third by " #", so
        // row 42 gives "A，B，C #42".
        body += i < 2 ? "，" : " #";
    }
    return body + std::to_string(row);
}

// Each step runs only while ok holds, so the first failure skips the rest. finalize and close
// still run, and both accept a null handle.
bool Fill(const std::filesystem::path& file, int rows, int peers, BodyOf bodyOf) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    // Prepare fails when the file lacks history_1_3, for instance a fresh file that sqlite3_open
    // has just created.
    ok = ok && sqlite3_prepare_v2(db,
                                  "INSERT INTO history_1_3 (id, Date, IsSendto, uid, body) "
                                  "VALUES (?,?,?,?,?);",
                                  -1, &insert, nullptr) == SQLITE_OK;
    // With rows at 0 or below, no row is inserted, but the empty transaction is still committed.
    for (int row = 0; ok && row < rows; ++row) {
        // Peers are taken in turn: with peers = 1000, rows 0 and 1000 both go to "100000".
        const std::string uid = BenchPeerUid(row % peers);
        const std::string body = bodyOf(row);
        // Ids run from 1 to rows, and dates increase by one second per row from 1700000000.
        sqlite3_bind_int64(insert, 1, row + 1);
        sqlite3_bind_int64(insert, 2, 1700000000LL + row);
        // Rows 0, 3, 6 and so on are marked as sent, one row in three.
        sqlite3_bind_int64(insert, 3, row % 3 == 0 ? 1 : 0);
        // SQLITE_TRANSIENT makes SQLite copy the text, because uid and body are destroyed at the
        // end of each pass.
        sqlite3_bind_text(insert, 4, uid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, body.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // The reset lets the same statement take the next row's bindings.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Skipped after a failed step, in which case closing with the transaction still open discards
    // it. The TRUNCATE checkpoint moves the write-ahead log into the main file, so that file alone
    // holds the rows.
    ok = ok && sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace

bool FillHistory(const std::filesystem::path& file, int rows, int peers) {
    return Fill(file, rows, peers, PlainBody);
}

bool FillVariedHistory(const std::filesystem::path& file, int rows, int peers) {
    return Fill(file, rows, peers, VariedBody);
}
