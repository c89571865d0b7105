/*
 * Tests the machine check. The check reports a member id, the machine's MAC and disk serial to a
 * safety service, and on acceptance stores the member in a local-machine registry value. The
 * fixture clears that value before each test and holds a fake service, which records request
 * targets and parameters and answers as told. It also holds a fake device tree with a padded
 * serial field and a MAC. Tests follow the request URL and its MD5 key, which answers count as
 * accepted, unreadable hardware, an unreachable host and the threaded start holding the COM module
 * lock.
 */
#include "control/MachineCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/Md5Hex.h"
#include "control/tests/ControlTestSupport.h"
#include "platform/HostMap.h"
#include "platform/Registry.h"
#include "platform/com/ComModule.h"

namespace {
// Salt passed to every check; it comes first in the MD5 key input.
constexpr const char* kSalt = "Ab3dE6g";

std::optional<std::string> Reported() {
    return Registry::ReadString(RegistryRoot::LocalMachine, kMachineCheckKey, kMachineCheckValue);
}

void SetReported(const std::string& uid) {
    ASSERT_TRUE(Registry::WriteString(RegistryRoot::LocalMachine, kMachineCheckKey,
                                      kMachineCheckValue, uid));
}

class MachineCheckFixture : public ::testing::Test {
protected:
    void SetUp() override { Registry::DeleteKey(RegistryRoot::LocalMachine, kMachineCheckKey); }

    FakeSafetyService service_;
    FakeDeviceTree devices_{"  0042WD-XY12  ", "02:fc:00:0a:0b:01"};
};
}  // namespace

// "  12 34AB56  " gives "AB56  ": everything before the first letter is dropped and trailing
// spaces stay, while a field with no letter ("0123456789", "  1234 5678   ") comes back whole.
TEST(MachineCheck, SerialStartsAtItsFirstLetter) {
    struct Case {
        const char* field;
        const char* serial;
    };
    for (const Case& c : std::vector<Case>{{"      WD-WCAV12345678", "WD-WCAV12345678"},
                                           {"  12 34AB56  ", "AB56  "},
                                           {"0123456789", "0123456789"},
                                           {"  1234 5678   ", "  1234 5678   "},
                                           {"", ""}}) {
        EXPECT_EQ(SerialFromField(c.field), c.serial) << c.field;
    }
}

TEST_F(MachineCheckFixture, AcceptedReportRemembersTheMember) {
    EXPECT_EQ(RunMachineCheck("123", kSalt), MachineCheckResult::Accepted);
    EXPECT_EQ(Reported(), "123");
    ASSERT_EQ(service_.Targets().size(), 1u);
    // From the field "  0042WD-XY12  " the serial starts at W and keeps two trailing spaces; the
    // MAC "02:fc:00:0a:0b:01" becomes "02FC000A0B01".
    const std::string serial = "WD-XY12  ";
    // The key hashes salt, member, MAC and serial joined together; in the URL the serial's
    // trailing spaces appear as %20%20, but the key uses them raw.
    EXPECT_EQ(service_.Targets()[0],
              "/messenger/client/client_api_dsafety.php?u=123&m=02FC000A0B01&d=WD-XY12%20%20&key=" +
                  Md5Hex(std::string(kSalt) + "123" + "02FC000A0B01" + serial));
    // The service reads back exactly the values that were keyed.
    EXPECT_EQ(service_.LastParams().find("d")->second, serial);
}

TEST_F(MachineCheckFixture, OnlyAnExactlyEqualMemberIsNotReportedAgain) {
    SetReported("a123");
    EXPECT_EQ(RunMachineCheck("a123", kSalt), MachineCheckResult::AlreadyReported);
    EXPECT_TRUE(service_.Targets().empty());

    // The match is case-sensitive: "A123" differs from the stored "a123", so it is sent and
    // replaces the stored value.
    EXPECT_EQ(RunMachineCheck("A123", kSalt), MachineCheckResult::Accepted);
    EXPECT_EQ(service_.Targets().size(), 1u);
    EXPECT_EQ(Reported(), "A123");
}

TEST_F(MachineCheckFixture, AnythingButTheAnswerOneLeavesTheMemberUnreported) {
    struct Case {
        int status;
        const char* body;
        MachineCheckResult result;
    };
    // Only status 200 with the body exactly "1" is accepted; any other 200 body is Refused, any
    // other status is NotDelivered, and neither writes the registry.
    for (const Case& c : std::vector<Case>{{200, "1x", MachineCheckResult::Refused},
                                           {200, "true", MachineCheckResult::Refused},
                                           {200, "", MachineCheckResult::Refused},
                                           {200, " 1", MachineCheckResult::Refused},
                                           {500, "1", MachineCheckResult::NotDelivered},
                                           {404, "1", MachineCheckResult::NotDelivered}}) {
        service_.Answer(c.status, c.body);
        EXPECT_EQ(RunMachineCheck("123", kSalt), c.result) << c.status << " " << c.body;
        EXPECT_EQ(Reported(), std::nullopt);
    }
    // An answer longer than the 100-byte buffer is never taken for "1".
    service_.Answer(200, "1" + std::string(150, ' '));
    EXPECT_EQ(RunMachineCheck("123", kSalt), MachineCheckResult::Refused);
    EXPECT_EQ(Reported(), std::nullopt);
}

TEST_F(MachineCheckFixture, UnreadableMachineSendsEmptyValues) {
    // An empty serial field and an unparsable MAC give empty m and d, and the key hashes only salt
    // plus member.
    FakeDeviceTree nothing("", "not-an-address");
    EXPECT_EQ(RunMachineCheck("123", kSalt), MachineCheckResult::Accepted);
    ASSERT_EQ(service_.Targets().size(), 1u);
    EXPECT_EQ(service_.Targets()[0], "/messenger/client/client_api_dsafety.php?u=123&m=&d=&key=" +
                                         Md5Hex(std::string(kSalt) + "123"));
}

TEST(MachineCheck, UnreachableServiceWritesNothing) {
    Registry::DeleteKey(RegistryRoot::LocalMachine, kMachineCheckKey);
    TempFolder folder;
    // A port nobody listens on.
    WriteText(folder.Path() + "hosts.map", "im.veloria.com:80 = 127.0.0.1:9\n");
    setenv("LUMORA_HOST_MAP", (folder.Path() + "hosts.map").c_str(), 1);
    // Reload picks up the changed environment variable; the second Reload restores the usual map
    // for later tests.
    HostMap::Reload();
    EXPECT_EQ(RunMachineCheck("123", kSalt), MachineCheckResult::NotDelivered);
    unsetenv("LUMORA_HOST_MAP");
    HostMap::Reload();
    EXPECT_EQ(Reported(), std::nullopt);
}

TEST_F(MachineCheckFixture, StartedCheckRunsOnItsOwnThreadAndHoldsTheModule) {
    // The check's thread raises the module lock count while it runs; polling every 10 ms for up to
    // 10 s waits for the count to fall back before the stored report is checked.
    const int32_t before = ComModule::LockCount();
    StartMachineCheck("777", kSalt);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ComModule::LockCount() != before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ComModule::LockCount(), before);
    EXPECT_EQ(Reported(), "777");
}

TEST_F(MachineCheckFixture, CallsWhileACheckRunsStartNoOther) {
    service_.Answer(200, "0");  // refused: every check that runs would report again
    // The delay keeps the first check in flight while the other 49 calls arrive; a single recorded
    // target shows that they were dropped rather than queued.
    service_.Delay(std::chrono::milliseconds(300));
    const int32_t before = ComModule::LockCount();
    for (int call = 0; call < 50; ++call) {
        StartMachineCheck("888", kSalt);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ComModule::LockCount() != before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ComModule::LockCount(), before);
    EXPECT_EQ(service_.Targets().size(), 1u);
}
