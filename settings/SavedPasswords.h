#pragma once
// Where the account password and the proxy password are kept: in the desktop's keyring
// when it answers, else sealed in "setup.ini" as before, from where they move into the
// keyring once it answers. A password in the keyring leaves only its mark in the file
// (PasswordItems.h); files without marks read as they always did.
//
// The keyring is asked on a worker thread of this object's own, one call at a time in the
// order asked, each call given up at the keyring limit; nothing here waits for it except
// Flush. The file is written at once by the caller's thread.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Keyring.h"
#include "platform/MessageLoop.h"
#include "settings/AppSettings.h"
#include "settings/PasswordItems.h"

// What the keyring gave at start-up (nullopt: it did not hold that password, or did not
// answer).
struct LoadedPasswords {
    std::optional<std::string> account;
    std::optional<std::string> proxy;
};

class SavedPasswords {
public:
    // Long enough for the member to answer the desktop's prompt to unlock the keyring.
    static constexpr std::chrono::seconds kKeyringLimit{25};

    explicit SavedPasswords(Keyring::Limit keyringLimit = kKeyringLimit);
    // Gives up the keyring call in hand; queued work is dropped.
    ~SavedPasswords();
    SavedPasswords(const SavedPasswords&) = delete;
    SavedPasswords& operator=(const SavedPasswords&) = delete;

    // Start-up, after LoadSettings filled the record: a password the file holds is moved into
    // the keyring, one the file marks as being there is asked for.
    void Start(const AppSettings& settings);
    // done runs once with the start-up's answers: on the worker thread, or at once on the
    // caller's when they are already in.
    void WhenLoaded(std::function<void(const LoadedPasswords&)> done);

    // SaveSettings' writing of the two passwords: the file gets the mark where the keyring
    // already holds the password, else the sealed value until the keyring has taken it; an
    // empty password is removed from both. keepAccount false removes the account password.
    // A password still awaited from the keyring is left as it is; at the exit a password the
    // keyring does not hold yet stays sealed for the next start. false when the file could
    // not be written.
    bool Save(const AppSettings& settings, bool keepAccount, bool exiting);

    // Waits up to limit for the keyring work asked so far; false when it had not ended.
    bool Flush(std::chrono::milliseconds limit);

    // One of the two passwords, with its key and mark in the file and its keyring item.
    struct Slot;

private:
    struct Held {
        std::string owner;
        std::string secret;
    };
    struct SlotState {
        uint64_t generation = 0;
        // The file marks the password as in the keyring, and the keyring has not said.
        bool awaited = false;
        // What the keyring holds, as far as known (after the work queued so far).
        std::optional<Held> held;
        // The keyring may hold an item of this slot that nobody asked for yet.
        bool mayHold = false;
    };

    bool SaveSlot(const Slot& slot, const AppSettings& settings, bool keepAccount, bool exiting);
    void AskLookup(const Slot& slot, const KeyringAttributes& attributes, const std::string& owner);
    void AskStore(const Slot& slot, PasswordItem item, Held held);
    void AskClear(const Slot& slot);
    void Loaded();

    Keyring::Limit limit_;
    std::unique_ptr<Keyring> keyring_;
    std::mutex mutex_;
    std::string setupFile_;
    std::array<SlotState, 2> slots_;
    LoadedPasswords loaded_;
    bool loadedIn_ = false;
    std::vector<std::function<void(const LoadedPasswords&)>> whenLoaded_;
    MessageLoop worker_{"keyring"};
};
