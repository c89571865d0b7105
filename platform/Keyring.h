#pragma once
// The desktop's keyring: the Secret Service (org.freedesktop.secrets) on the session bus,
// through libsecret. Each call blocks its caller until the service answers, at most for the
// time limit it is given: a missing service fails at once, one that does not answer (or an
// unlock prompt the member leaves open) is given up at the limit. Callers are worker
// threads, never the GUI thread. The calls of a process run one at a time.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using KeyringAttributes = std::map<std::string, std::string>;

enum class KeyringStatus {
    Ok,
    NotFound,
    // No service, a locked keyring the member did not open, an error or the time limit.
    Unavailable,
};

struct KeyringLookup {
    KeyringStatus status = KeyringStatus::Unavailable;
    std::string secret;
};

class Keyring {
public:
    using Limit = std::chrono::milliseconds;

    // The items' schema: its name (shown by password managers) and the attribute names its
    // items may carry.
    Keyring(std::string schemaName, std::vector<std::string> attributeNames);
    ~Keyring();
    Keyring(const Keyring&) = delete;
    Keyring& operator=(const Keyring&) = delete;

    // The secret of the item with these attributes.
    KeyringLookup Lookup(const KeyringAttributes& attributes, Limit limit);
    // Adds the item, or replaces the secret of the one with the same attributes.
    KeyringStatus Store(const std::string& label, const KeyringAttributes& attributes,
                        const std::string& secret, Limit limit);
    // Removes every item that has these attributes (Ok also when there was none).
    KeyringStatus Clear(const KeyringAttributes& attributes, Limit limit);

    // From any thread: gives up the call in hand at once, and every later call fails at
    // once (the program is ending).
    void Abort();

private:
    friend class KeyringCall;
    struct Schema;

    std::unique_ptr<Schema> schema_;
    std::mutex mutex_;
    void* running_ = nullptr;  // the GCancellable of the call in hand
    bool aborted_ = false;
};
