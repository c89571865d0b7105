/*
 * Hands event sounds either to the observer set by SetSoundObserver or to one shared SoundPlayer
 * running the lumora_sound helper; the mutex guards only the observer.
 */
#include "platform/Sound.h"

#include <mutex>

#include "platform/ProgramFolder.h"
#include "platform/SoundPlayer.h"

namespace {

std::mutex& SoundMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& Observer() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

SoundPlayer& Player() {
    static SoundPlayer player(ProgramFolder() + "lumora_sound");
    return player;
}

}  // namespace

void PlaySoundAsync(const std::string& path) {
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(SoundMutex());
        // The observer is copied under the lock and called outside it, so it may call
        // SetSoundObserver itself without deadlocking.
        observer = Observer();
    }
    if (observer) {
        observer(path);
        return;
    }
    Player().Play(path);
}

void SetSoundObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(SoundMutex());
    Observer() = std::move(observer);
}
