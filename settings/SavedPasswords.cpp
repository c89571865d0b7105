/*
 * Keeps the two passwords in step between setup.ini and the desktop keyring. Start checks the file
 * for each slot: a sealed value is queued for moving into the keyring, and a mark queues a lookup;
 * a final worker task then releases the WhenLoaded callbacks. Save writes the file at once on the
 * caller's thread and queues keyring stores or clears. Each slot's generation counter is bumped by
 * every Save that changes something, so a keyring answer that was queued earlier sees that it was
 * superseded and drops its result. Slot state, loaded_ and the file path are shared with the
 * worker under mutex_.
 */
#include "settings/SavedPasswords.h"

#include <future>

#include "common/TextConv.h"
#include "platform/ProfileFile.h"
#include "platform/StoredSecret.h"
#include "settings/PasswordItems.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

// A fixed description of one password; worker tasks capture it by reference, which holds because
// the table is a function-local static.
struct SavedPasswords::Slot {
    size_t index;
    std::string AppSettings::*field;
    std::string_view mark;
    // The account password goes with the account when SaveAccount is off at exit.
    bool account;
    PasswordItem (*item)(const AppSettings&);
    // Whose password it is, in the program's own texts (no conversion: the exit uses it).
    std::string (*owner)(const AppSettings&);
    KeyringAttributes (*kind)();
    std::optional<std::string> LoadedPasswords::*loaded;

    // Finds the settings key whose field pointer equals this slot's field, giving the section and
    // key name the password uses in setup.ini.
    const SettingKey& Key() const {
        for (const SettingKey& key : SetupKeys()) {
            if (std::holds_alternative<std::string AppSettings::*>(key.field) &&
                std::get<std::string AppSettings::*>(key.field) == field) {
                return key;
            }
        }
        std::abort();  // every slot's field is a key of the table
    }
};

namespace {

using Slot = SavedPasswords::Slot;

PasswordItem AccountItem(const AppSettings& settings) {
    return AccountPasswordItem(settings.userName);
}

std::string AccountOwner(const AppSettings& settings) {
    return settings.userName;
}

std::string ProxyOwner(const AppSettings& settings) {
    return settings.proxyUserName + "@" + settings.proxyServer + ":" +
           std::to_string(settings.proxyPort);
}

// Made on first use, like the table of keys it refers to.
const std::array<Slot, 2>& Slots() {
    // Each index is the slot's position in slots_, so the two must agree.
    static const std::array<Slot, 2> slots{{
        {0, &AppSettings::password, kAccountPasswordMark, true, AccountItem, AccountOwner,
         AccountPasswordKind, &LoadedPasswords::account},
        {1, &AppSettings::proxyPassword, kProxyPasswordMark, false, ProxyPasswordItem, ProxyOwner,
         ProxyPasswordKind, &LoadedPasswords::proxy},
    }};
    return slots;
}

std::string StoredValue(const ProfileFile& ini, const Slot& slot) {
    // Read with the stored-secret length limit; a missing key reads empty.
    return ini.GetString(slot.Key().section, slot.Key().key, "", kStoredSecretMaxChars);
}

bool Marked(const ProfileFile& ini, const Slot& slot) {
    // Only the value 1 counts as a mark; a missing key reads 0.
    return ini.GetInt(slot.Key().section, slot.mark, 0) == 1;
}

// The password where the keyring does not hold it: sealed, never in the clear.
bool WriteSealed(ProfileFile& ini, const Slot& slot, const std::string& secret) {
    const std::string sealed = EncodeStoredSecret(secret);
    const bool written = ini.WriteString(slot.Key().section, slot.Key().key, sealed);
    // The mark is deleted only when sealing gave text and the write succeeded; otherwise the
    // result is false and any mark stays.
    return !sealed.empty() && written && ini.DeleteKey(slot.Key().section, slot.mark);
}

bool WriteMark(ProfileFile& ini, const Slot& slot) {
    // The value is emptied first; if that fails, the mark is not written.
    return ini.WriteString(slot.Key().section, slot.Key().key, "") &&
           ini.WriteString(slot.Key().section, slot.mark, "1");
}

bool WriteNone(ProfileFile& ini, const Slot& slot) {
    return ini.WriteString(slot.Key().section, slot.Key().key, "") &&
           ini.DeleteKey(slot.Key().section, slot.mark);
}

}  // namespace

SavedPasswords::SavedPasswords(Keyring::Limit keyringLimit)
    : limit_(keyringLimit), keyring_(MakePasswordKeyring()) {}

SavedPasswords::~SavedPasswords() {
    // Abort comes before Stop, so a worker blocked in a keyring call is released before the worker
    // is stopped.
    keyring_->Abort();
    worker_.Stop();
}

void SavedPasswords::Start(const AppSettings& settings) {
    // The worker is started before the slots below post work to it.
    worker_.Start();
    std::lock_guard lock(mutex_);
    setupFile_ = SetupFilePath(settings);
    const ProfileFile ini(setupFile_);
    for (const Slot& slot : Slots()) {
        SlotState& state = slots_[slot.index];
        const std::string& secret = settings.*slot.field;
        // A stored value takes precedence over a mark. It is moved only when the in-memory secret
        // is non-empty, and the file stays unchanged here until the store succeeds and writes the
        // mark.
        if (!StoredValue(ini, slot).empty()) {
            // A password of an older version's file, or kept there while no keyring answered.
            if (!secret.empty()) {
                AskStore(slot, slot.item(settings), {slot.owner(settings), secret});
            }
        } else if (Marked(ini, slot)) {
            // awaited makes Save leave an empty password alone until the lookup answers; mayHold
            // makes a later clearing Save clear the keyring too.
            state.awaited = true;
            state.mayHold = true;
            AskLookup(slot, slot.item(settings).attributes, slot.owner(settings));
        }
    }
    // Work runs one call at a time in order, so this task runs only after every start-up lookup
    // has answered, failed or been given up.
    worker_.Post([this] { Loaded(); });
}

void SavedPasswords::WhenLoaded(std::function<void(const LoadedPasswords&)> done) {
    std::unique_lock lock(mutex_);
    // Until Loaded has run, the callback waits in the list.
    if (!loadedIn_) {
        whenLoaded_.push_back(std::move(done));
        return;
    }
    // The copy is taken under the lock and the callback runs unlocked, so it may call into this
    // object without deadlock.
    const LoadedPasswords loaded = loaded_;
    lock.unlock();
    done(loaded);
}

void SavedPasswords::Loaded() {
    std::unique_lock lock(mutex_);
    loadedIn_ = true;
    const LoadedPasswords loaded = loaded_;
    // Moving the list out empties it; callbacks added later see loadedIn_ and run at once.
    auto waiting = std::move(whenLoaded_);
    lock.unlock();
    for (const auto& done : waiting) {
        done(loaded);
    }
}

bool SavedPasswords::Save(const AppSettings& settings, bool keepAccount, bool exiting) {
    std::lock_guard lock(mutex_);
    // The path is refreshed on every save, and later worker tasks write their marks to this same
    // file.
    setupFile_ = SetupFilePath(settings);
    bool ok = true;
    for (const Slot& slot : Slots()) {
        // Every slot is saved even after one fails; ok ends false if any failed.
        ok = SaveSlot(slot, settings, keepAccount, exiting) && ok;
    }
    return ok;
}

bool SavedPasswords::SaveSlot(const Slot& slot, const AppSettings& settings, bool keepAccount,
                              bool exiting) {
    SlotState& state = slots_[slot.index];
    // The account password with keepAccount false is treated as empty, which removes it from both
    // stores.
    const bool removed = slot.account && !keepAccount;
    const std::string secret = removed ? std::string() : settings.*slot.field;
    // Empty only because the keyring has not answered yet: nothing to change.
    if (secret.empty() && state.awaited && !removed) {
        return true;
    }
    // From here on, every task of this slot queued before this save drops its result.
    ++state.generation;
    state.awaited = false;
    ProfileFile ini(setupFile_);
    if (secret.empty()) {
        state.held.reset();
        // The keyring is cleared only where it may hold an item: one queued by this run, or one
        // the file marks.
        if (state.mayHold || Marked(ini, slot)) {
            AskClear(slot);
        }
        return WriteNone(ini, slot);
    }
    Held wanted{slot.owner(settings), secret};
    // Same owner and secret as the keyring holds: the file needs only the mark, and no keyring
    // work is queued.
    if (state.held && state.held->owner == wanted.owner && state.held->secret == secret) {
        return WriteMark(ini, slot);
    }
    state.held.reset();
    // The exit leaves a new password sealed for the next start to move: the process may be
    // ending from an exit handler, past the point where text conversions still work.
    if (!exiting) {
        AskStore(slot, slot.item(settings), std::move(wanted));
    }
    // The sealed value stays until the queued store succeeds and its task writes the mark over it,
    // provided no later save bumped the generation.
    return WriteSealed(ini, slot, secret);
}

void SavedPasswords::AskLookup(const Slot& slot, const KeyringAttributes& attributes,
                               const std::string& owner) {
    // The generation is taken at queueing time, under the caller's lock.
    const uint64_t generation = slots_[slot.index].generation;
    worker_.Post([this, &slot, attributes, owner, generation] {
        // The keyring is asked outside the lock, so Save is not held up for as long as the limit.
        const KeyringLookup found = keyring_->Lookup(attributes, limit_);
        std::lock_guard lock(mutex_);
        SlotState& state = slots_[slot.index];
        // Any status but Unavailable clears awaited; only Ok yields a secret. Unavailable keeps
        // saves leaving the mark alone.
        if (state.generation != generation || found.status == KeyringStatus::Unavailable) {
            return;
        }
        state.awaited = false;
        if (found.status == KeyringStatus::Ok) {
            state.held = Held{owner, Utf8ToAnsi(found.secret)};
            // This task runs before Loaded's in queue order, so the callbacks see this answer.
            loaded_.*slot.loaded = state.held->secret;
        }
    });
}

// The client keeps one password of each kind: the item replaces any other of its kind (the
// previous account's, say). Once stored, the file keeps the mark instead of the value.
void SavedPasswords::AskStore(const Slot& slot, PasswordItem item, Held held) {
    // Set at queueing time, so a clearing Save before this task runs still clears the keyring.
    slots_[slot.index].mayHold = true;
    const uint64_t generation = slots_[slot.index].generation;
    worker_.Post([this, &slot, item = std::move(item), held = std::move(held), generation] {
        // Clearing the kind first removes any other item of it, such as the previous account's; if
        // either call fails, the file keeps the sealed value.
        if (keyring_->Clear(slot.kind(), limit_) != KeyringStatus::Ok ||
            keyring_->Store(item.label, item.attributes, AnsiToUtf8(held.secret), limit_) !=
                KeyringStatus::Ok) {
            return;
        }
        std::lock_guard lock(mutex_);
        SlotState& state = slots_[slot.index];
        // A Save since queueing may have rewritten this slot's file entry, so the mark is written
        // only while the generation matches.
        if (state.generation == generation) {
            ProfileFile ini(setupFile_);
            if (WriteMark(ini, slot)) {
                state.held = held;
            }
        }
    });
}

void SavedPasswords::AskClear(const Slot& slot) {
    const uint64_t generation = slots_[slot.index].generation;
    worker_.Post([this, &slot, generation] {
        // On failure mayHold stays true, so the next empty Save asks again.
        if (keyring_->Clear(slot.kind(), limit_) != KeyringStatus::Ok) {
            return;
        }
        std::lock_guard lock(mutex_);
        SlotState& state = slots_[slot.index];
        if (state.generation == generation) {
            state.mayHold = false;
        }
    });
}

bool SavedPasswords::Flush(std::chrono::milliseconds limit) {
    // The promise is shared because the task may outlive this call when the wait times out.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    // A refused post counts as nothing pending.
    if (!worker_.Post([done] { done->set_value(); })) {
        return true;
    }
    // The task runs after all work queued before it, so its completion means that work has ended.
    return ended.wait_for(limit) == std::future_status::ready;
}
