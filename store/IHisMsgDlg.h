#pragma once
#include <cstdint>
#include <string>

// Receives the history rows of one page, in the order read.
class IHisMsgDlg {
public:
    virtual void OnHistoryRow(std::int32_t id, std::int64_t Date, std::int32_t IsSendto,
                              std::string uid, std::string body) = 0;

protected:
    ~IHisMsgDlg() = default;
};
