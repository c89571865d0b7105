// lumora_sound FILE: plays one event sound and ends once it has been played. The client
// starts it for each sound, so the sound server's client libraries never stay in the
// client's own process.
#include <canberra.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int kSoundId = 1;
constexpr auto kPoll = std::chrono::milliseconds(50);
// An event sound is short; a sound server that never reports the end does not keep the
// process.
constexpr auto kLongest = std::chrono::seconds(30);

void WaitUntilPlayed(ca_context* context) {
    const auto end = std::chrono::steady_clock::now() + kLongest;
    int playing = 1;
    while (std::chrono::steady_clock::now() < end &&
           ca_context_playing(context, kSoundId, &playing) == CA_SUCCESS && playing != 0) {
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: lumora_sound FILE\n", stderr);
        return 2;
    }
    ca_context* context = nullptr;
    if (ca_context_create(&context) != CA_SUCCESS) {
        return 1;
    }
    const bool started =
        ca_context_play(context, kSoundId, CA_PROP_MEDIA_FILENAME, argv[1], nullptr) == CA_SUCCESS;
    if (started) {
        WaitUntilPlayed(context);
    }
    ca_context_destroy(context);
    return started ? 0 : 1;
}
