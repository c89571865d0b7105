/*
 * Tests DiskSerial and FirstAdapterAddress against a fake /sys tree that LUMORA_SYS_ROOT points
 * at, one folder per test. The fixture's helpers create block devices and network adapters,
 * marking a hardware device with a "device" subfolder that virtual ones lack. Each test then adds
 * entries step by step and checks which one is chosen.
 */
#include "platform/MachineId.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/IsolatedUserFolders.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {
// A device tree of the test's own, laid out as the kernel lays out /sys.
class DeviceTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the test keeps each test from seeing another test's devices.
        root_ = IsolatedUserFolders::Root() /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(root_ / "block");
        fs::create_directories(root_ / "class" / "net");
        setenv("LUMORA_SYS_ROOT", root_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("LUMORA_SYS_ROOT");
        fs::remove_all(root_);
    }

    fs::path Disk(const std::string& name, bool hardware = true, bool removable = false) {
        const fs::path disk = root_ / "block" / name;
        fs::create_directories(hardware ? disk / "device" : disk);
        // Like sysfs files, each value ends with a newline.
        WriteText(disk / "removable", removable ? "1\n" : "0\n");
        return disk;
    }

    void Adapter(const std::string& name, const std::string& address, int index,
                 bool hardware = true, const std::string& type = "1") {
        const fs::path adapter = root_ / "class" / "net" / name;
        fs::create_directories(hardware ? adapter / "device" : adapter);
        WriteText(adapter / "address", address + "\n");
        WriteText(adapter / "ifindex", std::to_string(index) + "\n");
        WriteText(adapter / "type", type + "\n");
    }

    fs::path root_;
};
}  // namespace

TEST_F(DeviceTree, SerialOfTheFirstFixedDisk) {
    // With no disks at all the serial is empty.
    EXPECT_EQ(DiskSerial(), "");
    Disk("loop0", false);
    WriteText(Disk("sda", true, true) / "device" / "serial", "USBSTICK\n");
    // Neither the virtual loop device nor the removable disk counts, even though the removable
    // disk has a serial.
    EXPECT_EQ(DiskSerial(), "");

    // The field as the disk reports it: leading blanks kept, cut to 20 characters.
    WriteText(Disk("sdb") / "device" / "serial", "   S3Z9NB0K123456X7890123\n");
    // The 25-character serial keeps its three leading blanks plus the next 17 characters, 20 in
    // all.
    EXPECT_EQ(DiskSerial(), "   S3Z9NB0K123456X78");
    WriteText(Disk("nvme0n1") / "device" / "serial", "NV-01  \n");
    // Adding nvme0n1 changes the result to its serial, and trailing blanks are kept as well.
    EXPECT_EQ(DiskSerial(), "NV-01  ");
}

TEST_F(DeviceTree, SerialFromTheOtherPlacesTheKernelPutsIt) {
    const fs::path disk = Disk("vda");
    EXPECT_EQ(DiskSerial(), "");
    // The unit serial number page: 4-byte header with the length last.
    WriteText(disk / "device" / "vpd_pg80", std::string("\0\x80\0\x0A  WD-12345", 14));
    EXPECT_EQ(DiskSerial(), "  WD-12345");
    WriteText(disk / "serial", "1066631428");
    // A serial file in the disk's own folder wins over the page.
    EXPECT_EQ(DiskSerial(), "1066631428");
}

TEST_F(DeviceTree, AddressOfTheFirstAdapterBesidesTheLoopback) {
    EXPECT_EQ(FirstAdapterAddress(), "");
    Adapter("lo", "00:00:00:00:00:00", 1, false, "772");
    Adapter("ifb0", "32:96:a9:9c:c3:8a", 2, false);
    // lo is passed over, and ifb0, though virtual, is then the only candidate; its address comes
    // back upper-cased with the colons removed.
    EXPECT_EQ(FirstAdapterAddress(), "3296A99CC38A");
    // Adapters backed by hardware come before virtual ones, then by their index.
    Adapter("eth1", "02:fc:00:00:00:02", 5);
    Adapter("eth0", "02:fc:00:00:00:01", 4);
    // eth0 wins over eth1 with its lower index of 4, even though it was added second.
    EXPECT_EQ(FirstAdapterAddress(), "02FC00000001");
}

TEST_F(DeviceTree, AdaptersWithoutAHardwareAddressAreSkipped) {
    Adapter("tun0", "", 2, false);
    Adapter("ib0", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:3b:9d", 3);
    // tun0 has an empty address, and only the first six of ib0's 20 address bytes are used.
    EXPECT_EQ(FirstAdapterAddress(), "80000208FE80");
}
