#include "control/tests/ControlTestSupport.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/HostMap.h"

namespace fs = std::filesystem;

namespace {
std::string MakeTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "parlo-test-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return std::string(made ? made : "/tmp") + "/";
}

// Runs before any test: nothing of the developer's own configuration is read or written.
struct PrivateUserFolders {
    std::string root = MakeTempFolder();
    PrivateUserFolders() {
        for (const char* sub : {"home", "config", "runtime", "data", "cache"}) {
            fs::create_directories(root + sub);
        }
        setenv("HOME", (root + "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "runtime").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "cache").c_str(), 1);
        setenv("LUMORA_REGISTRY_FILE", (root + "registry.ini").c_str(), 1);
        setenv("LUMORA_OPEN_URL_LOG", (root + "opened.txt").c_str(), 1);
        // An empty device tree unless a test provides one.
        setenv("LUMORA_SYS_ROOT", (root + "sys").c_str(), 1);
        unsetenv("LUMORA_HOST_MAP");
    }
    ~PrivateUserFolders() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

PrivateUserFolders& Folders() {
    static PrivateUserFolders folders;
    return folders;
}

const bool kFoldersReady = !Folders().root.empty();
}  // namespace

const std::string& TestRoot() {
    return Folders().root;
}
std::string OpenUrlLogPath() {
    return TestRoot() + "opened.txt";
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TempFolder::TempFolder() : path_(MakeTempFolder()) {}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

FakeSafetyService::FakeSafetyService() {
    server_.Post("/messenger/client/client_api_dsafety.php",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     std::lock_guard lock(mutex_);
                     targets_.push_back(request.target);
                     lastParams_ = request.params;
                     response.status = status_;
                     response.set_content(body_, "text/plain");
                 });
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
    setenv("LUMORA_SYS_ROOT", (TestRoot() + "sys").c_str(), 1);
}
