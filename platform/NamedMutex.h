#pragma once
// A named mutex between processes: an flock on a lock file in the user's runtime folder.
// "Exists" means some process holds it.
#include <string>
#include <string_view>

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Takes the mutex for this process; false when another process already holds it.
    bool Create(std::string_view name);
    // Releases it (no-op when not held).
    void Close();
    bool Held() const { return fd_ >= 0; }

    // Whether any process holds the named mutex.
    static bool Exists(std::string_view name);
    // The lock file of a name.
    static std::string PathFor(std::string_view name);

private:
    int fd_ = -1;
    std::string path_;
};
