#pragma once
// Event sounds, each played by a helper program in a process of its own, one at a time:
// a new sound ends the one still playing, as event sounds do on the desktop the client
// came from. The client itself thus never loads the sound server's libraries. A sound
// asked for within kBurstGapMs of the last one started is not played: a burst of 2,000
// mails is one sound, not 2,000 helpers started on the GUI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SoundPlayer {
public:
    static constexpr std::uint64_t kBurstGapMs = 250;

    // clock: milliseconds of a monotonic clock.
    explicit SoundPlayer(std::string helper, std::function<std::uint64_t()> clock = {});

    // Starts the helper for the file and returns at once (or plays nothing within a
    // burst); false when it could not be started.
    bool Play(const std::string& path);

private:
    struct Playing;

    const std::string helper_;
    std::function<std::uint64_t()> clock_;
    bool started_ = false;
    std::uint64_t lastStart_ = 0;
    // Shared with the threads that wait for each helper to end, which may outlive this.
    std::shared_ptr<Playing> playing_;
};
