#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/Sound.h"
#include "platform/SoundPlayer.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

namespace {

using namespace std::chrono_literals;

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

// A helper that logs what it was asked, whether it holds the given descriptor of the
// client, and how it ended; "long" plays until it is stopped.
std::string FakeHelper(const std::string& folder, int clientDescriptor) {
    const std::string helper = folder + "helper.sh";
    const std::string log = folder + "log";
    WriteText(helper,
              "#!/bin/sh\n"
              "echo \"start $1\" >> " +
                  log +
                  "\n"
                  "[ -e /proc/$$/fd/" +
                  std::to_string(clientDescriptor) +
                  " ] && "
                  "echo inherited >> " +
                  log +
                  "\n"
                  "trap 'kill $! 2>/dev/null; echo \"stopped $1\" >> " +
                  log +
                  "; exit 0' TERM\n"
                  "[ \"$1\" = long ] && { sleep 30 & wait; }\n"
                  "echo \"played $1\" >> " +
                  log + "\n");
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    return helper;
}

TEST(SoundPlayerTest, ANewSoundEndsThePlayingOneAndTheHelperGetsNoOpenFileOfTheClient) {
    TempFolder folder;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);  // not close-on-exec, as a library may leave its files
    std::uint64_t now = 0;
    SoundPlayer player(FakeHelper(folder.Path(), pipeEnds[0]), [&now] { return now += 1000; });
    const std::string log = folder.Path() + "log";

    ASSERT_TRUE(player.Play("long"));
    ASSERT_TRUE(
        PollUntil([&] { return ReadText(log).find("start long") != std::string::npos; }, 10s));
    ASSERT_TRUE(player.Play("short"));
    EXPECT_TRUE(PollUntil(
        [&] {
            const std::string text = ReadText(log);
            return text.find("stopped long") != std::string::npos &&
                   text.find("played short") != std::string::npos;
        },
        10s))
        << ReadText(log);
    EXPECT_EQ(ReadText(log).find("inherited"), std::string::npos);
    EXPECT_EQ(ReadText(log).find("played long"), std::string::npos);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

// The helper itself, through the sound library, to a device of the library's own
// configuration in the isolated home that writes the samples it is given to a file.
TEST(SoundHelperTest, PlaysTheWholeFileThenEndsAndAMissingFileFails) {
    const std::filesystem::path home = std::getenv("HOME");
    const std::filesystem::path device = home / "device.raw";
    WriteText(home / ".asoundrc", "pcm.!default { type file; slave.pcm \"null\"; file \"" +
                                      device.string() + "\"; format \"raw\" }\n");
    const std::string wav = LUMORA_SOURCE_DIR "/dist/Sounds/msg.wav";
    constexpr std::uintmax_t kWavHeader = 44;

    const ProgramRun played = RunProgram({LUMORA_PROGRAM_DIR "/lumora_sound", wav});
    EXPECT_EQ(played.status, 0) << played.output;
    EXPECT_EQ(std::filesystem::file_size(device), std::filesystem::file_size(wav) - kWavHeader);

    std::filesystem::remove(device);
    const ProgramRun missing = RunProgram({LUMORA_PROGRAM_DIR "/lumora_sound", wav + ".gone"});
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_FALSE(std::filesystem::exists(device));
    std::filesystem::remove(home / ".asoundrc");
}

// 2,000 mails at once are one sound: sounds asked for within the burst gap of the last one
// started start no helper.
TEST(SoundPlayerTest, ABurstOfSoundsStartsOneHelper) {
    TempFolder folder;
    std::uint64_t now = 5000;
    SoundPlayer player(FakeHelper(folder.Path(), -1), [&now] { return now; });
    const std::string log = folder.Path() + "log";
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(player.Play("burst"));
        now += 2;
    }
    ASSERT_TRUE(
        PollUntil([&] { return ReadText(log).find("played burst") != std::string::npos; }, 10s));
    now += SoundPlayer::kBurstGapMs;
    EXPECT_TRUE(player.Play("later"));
    ASSERT_TRUE(
        PollUntil([&] { return ReadText(log).find("played later") != std::string::npos; }, 10s))
        << ReadText(log);
    const std::string text = ReadText(log);
    size_t starts = 0;
    for (size_t at = text.find("start "); at != std::string::npos;
         at = text.find("start ", at + 1)) {
        ++starts;
    }
    EXPECT_EQ(starts, 2u) << text;
}

TEST(SoundPlayerTest, AMissingHelperPlaysNothing) {
    TempFolder folder;
    SoundPlayer player(folder.Path() + "missing");
    EXPECT_FALSE(player.Play("/nowhere/msg.wav"));
    EXPECT_FALSE(player.Play("/nowhere/msg.wav"));
}

}  // namespace
