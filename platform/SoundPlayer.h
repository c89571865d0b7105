#pragma once
// Event sounds, each played by a helper program in a process of its own, one at a time:
// a new sound ends the one still playing, as event sounds do on the desktop the client
// came from. The client itself thus never loads the sound server's libraries.
#include <memory>
#include <string>

class SoundPlayer {
public:
    explicit SoundPlayer(std::string helper);

    // Starts the helper for the file and returns at once; false when it could not be
    // started.
    bool Play(const std::string& path);

private:
    struct Playing;

    const std::string helper_;
    // Shared with the threads that wait for each helper to end, which may outlive this.
    std::shared_ptr<Playing> playing_;
};
