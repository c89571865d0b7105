#include "platform/Sound.h"

#include <canberra.h>

#include <mutex>

namespace {

std::mutex& SoundMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& Observer() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

// One context for the process, made on first use; null when it cannot be made.
ca_context* Context() {
    static ca_context* context = [] {
        ca_context* made = nullptr;
        return ca_context_create(&made) == CA_SUCCESS ? made : nullptr;
    }();
    return context;
}

}  // namespace

void PlaySoundAsync(const std::string& path) {
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(SoundMutex());
        observer = Observer();
    }
    if (observer) {
        observer(path);
        return;
    }
    std::lock_guard lock(SoundMutex());
    if (ca_context* context = Context()) {
        ca_context_play(context, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), nullptr);
    }
}

void SetSoundObserver(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(SoundMutex());
    Observer() = std::move(observer);
}
