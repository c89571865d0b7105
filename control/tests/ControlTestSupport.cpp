/*
 * Sets up the test program's shared surroundings. A global gtest environment points the control's
 * registry file, open-URL log and device-tree root into the isolated test root. A loopback HTTP
 * server plays the account-safety service, and a temporary device tree supplies the machine
 * identity. The fake service and the device tree each point an environment variable at their own
 * files while they live and reset it afterwards.
 */
#include "control/tests/ControlTestSupport.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "platform/HostMap.h"
#include "tests/support/IsolatedUserFolders.h"

namespace fs = std::filesystem;

namespace {
// The user folders of every test, plus the files the control finds through variables; an
// empty device tree unless a test provides one.
class ControlUserFolders : public IsolatedUserFolders {
public:
    // As a global environment this runs once, before the first test, after the base class has set
    // up the folders.
    void SetUp() override {
        IsolatedUserFolders::SetUp();
        setenv("LUMORA_REGISTRY_FILE", (TestRoot() + "registry.ini").c_str(), 1);
        setenv("LUMORA_OPEN_URL_LOG", OpenUrlLogPath().c_str(), 1);
        setenv("LUMORA_SYS_ROOT", (TestRoot() + "sys").c_str(), 1);
    }
};

// gtest takes ownership of the environment; the variable exists only so that registration happens
// during static initialisation.
[[maybe_unused]] testing::Environment* const kUserFolders =
    testing::AddGlobalTestEnvironment(new ControlUserFolders);
}  // namespace

std::string TestRoot() {
    return IsolatedUserFolders::Root().string() + "/";
}
std::string OpenUrlLogPath() {
    return TestRoot() + "opened.txt";
}

FakeSafetyService::FakeSafetyService() {
    server_.Post("/messenger/client/client_api_dsafety.php",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     // The delay is read under its own short lock, so Answer and Delay are not
                     // held up while a request sleeps.
                     std::this_thread::sleep_for(DelayOf());
                     std::lock_guard lock(mutex_);
                     // The target is the raw path with its query undecoded, while params holds the
                     // decoded values.
                     targets_.push_back(request.target);
                     lastParams_ = request.params;
                     response.status = status_;
                     response.set_content(body_, "text/plain");
                 });
    // The system picks the port. The constructor spins until the server thread is listening, so no
    // report can arrive before the server accepts.
    const int port = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string map = mapFolder_.Path() + "hosts.map";
    WriteText(map, "im.veloria.com:80 = 127.0.0.1:" + std::to_string(port) + "\n");
    setenv("LUMORA_HOST_MAP", map.c_str(), 1);
    HostMap::Reload();
}

FakeSafetyService::~FakeSafetyService() {
    // stop ends listen so that join returns; the variable is then removed and the map reloaded, so
    // later lookups stop using this server.
    server_.stop();
    thread_.join();
    unsetenv("LUMORA_HOST_MAP");
    HostMap::Reload();
}

void FakeSafetyService::Answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
}

void FakeSafetyService::Delay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

std::chrono::milliseconds FakeSafetyService::DelayOf() const {
    std::lock_guard lock(mutex_);
    return delay_;
}

std::vector<std::string> FakeSafetyService::Targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
}

httplib::Params FakeSafetyService::LastParams() const {
    std::lock_guard lock(mutex_);
    return lastParams_;
}

FakeDeviceTree::FakeDeviceTree(const std::string& diskSerial, const std::string& adapterAddress) {
    const std::string disk = root_.Path() + "block/sda/";
    fs::create_directories(disk + "device");
    // A removable value of 0 marks sda as the fixed disk; the serial file is written only when a
    // serial is given.
    WriteText(disk + "removable", "0\n");
    if (!diskSerial.empty())
        WriteText(disk + "device/serial", diskSerial + "\n");
    const std::string adapter = root_.Path() + "class/net/eth0/";
    fs::create_directories(adapter + "device");
    WriteText(adapter + "address", adapterAddress + "\n");
    WriteText(adapter + "type", "1\n");
    WriteText(adapter + "ifindex", "2\n");
    setenv("LUMORA_SYS_ROOT", root_.Path().c_str(), 1);
}

FakeDeviceTree::~FakeDeviceTree() {
    // Restores the global environment's device root rather than unsetting the variable.
    setenv("LUMORA_SYS_ROOT", (TestRoot() + "sys").c_str(), 1);
}
