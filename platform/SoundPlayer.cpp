#include "platform/SoundPlayer.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/ProcessLaunch.h"

// The helper still playing: its process id is kept only until it has been waited on, so
// a stop never reaches another process that took the number over.
struct SoundPlayer::Playing {
    std::mutex mutex;
    int pid = -1;
};

SoundPlayer::SoundPlayer(std::string helper, std::function<std::uint64_t()> clock)
    : helper_(std::move(helper)),
      clock_(clock ? std::move(clock) : std::function<std::uint64_t()>(TickCount)),
      playing_(std::make_shared<Playing>()) {}

bool SoundPlayer::Play(const std::string& path) {
    std::lock_guard lock(playing_->mutex);
    const std::uint64_t now = clock_();
    if (started_ && now - lastStart_ < kBurstGapMs) {
        return true;
    }
    if (playing_->pid > 0) {
        kill(playing_->pid, SIGTERM);
    }
    const int pid = StartProgram(helper_, {path});
    playing_->pid = pid;
    started_ = pid > 0;
    lastStart_ = now;
    if (pid < 0) {
        return false;
    }
    std::thread([playing = playing_, pid] {
        // Waits without reaping: until the number is forgotten, no other process can have it.
        siginfo_t info{};
        while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        {
            std::lock_guard lock(playing->mutex);
            if (playing->pid == pid) {
                playing->pid = -1;
            }
        }
        WaitProgram(pid);
    }).detach();
    return true;
}
