#include <gtest/gtest.h>

#include <vector>

#include "platform/Sound.h"

namespace {

TEST(SoundTest, ObserverSeesThePathsAndPlayingWithoutASoundServerIsSilent) {
    std::vector<std::string> played;
    SetSoundObserver([&](const std::string& path) { played.push_back(path); });
    PlaySoundAsync("/nowhere/msg.wav");
    SetSoundObserver({});
    EXPECT_EQ(played, std::vector<std::string>{"/nowhere/msg.wav"});
    // A missing file (and, on a build machine, no sound server) is not reported.
    PlaySoundAsync("/nowhere/notify.wav");
    EXPECT_EQ(played.size(), 1u);
}

}  // namespace
