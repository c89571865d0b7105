#pragma once
// Test fixture parts: a temporary program folder with a recording client, and an update
// area served by a loopback HTTP server, signed with a key pair made for the test.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PollUntil.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"
#include "updater/IUpdaterHost.h"
#include "updater/SignedVersionFile.h"
#include "updater/UpdateKeys.h"
#include "updater/UpdaterContext.h"

namespace fs = std::filesystem;

// A file with the mode the update must keep or give it.
inline void WriteText(const fs::path& path, const std::string& text, fs::perms mode) {
    WriteText(path, text);
    fs::permissions(path, mode);
}

inline std::string Sha256Hex(const std::string& data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return ToHex(digest, sizeof digest);
}

// "fileN=name" and "hashN=<sha-256 of content>" lines of a list section.
inline std::string Listed(int index, const std::string& name, const std::string& content) {
    const std::string n = std::to_string(index);
    return "file" + n + "=" + name + "\nhash" + n + "=" + Sha256Hex(content) + "\n";
}

inline bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
    return PollUntil(done, std::chrono::milliseconds(ms));
}

// Records what the update logic asks of its program; nothing waits and nothing ends.
class RecordingHost : public IUpdaterHost {
public:
    void PostToWindow(unsigned message, uintptr_t wParam) override {
        posted.push_back(message);
        lastParam = wParam;
    }
    void ShowMessage(const std::string& caption, const std::string& text) override {
        messages.push_back(caption + "|" + text);
    }
    // Answers with the next of answers (false once they are used up).
    bool Ask(const std::string& text, const std::string& yes, const std::string& no) override {
        questions.push_back(text + "|" + yes + "|" + no);
        return questions.size() <= answers.size() && answers[questions.size() - 1];
    }
    void ShowProgress(int percent, const std::string& status) override {
        std::lock_guard lock(progressMutex);
        progress.push_back(std::to_string(percent) + " " + status);
    }
    void Wait(int ms) override {
        waits.push_back(ms);
        if (onWait)
            onWait(static_cast<int>(waits.size()));
    }
    void EndProcess(int code) override { exits.push_back(code); }

    std::vector<unsigned> posted;
    uintptr_t lastParam = 0;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<bool> answers;
    std::mutex progressMutex;
    std::vector<std::string> progress;  // "percent status", from the package manager's thread
    std::vector<int> waits;
    std::vector<int> exits;
    std::function<void(int)> onWait;  // called with the number of waits so far
};

class UpdateArea {
public:
    UpdateArea() {
        folder = root_.Path() + "program/";
        files = root_.Path() + "site/messenger/client/lumora";
        fs::create_directories(folder);
        fs::create_directories(files);
        EXPECT_TRUE(GenerateUpdateKeyPair(publicKey, secretKey));
        EXPECT_TRUE(WritePublicKeyFile(folder + kUpdateKeyFile, publicKey));
        InstallClient();
        server_.set_logger(
            [this](const httplib::Request&, const httplib::Response&) { ++requests; });
        server_.set_mount_point("/", root_.Path() + "site");
        port = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        WaitFor([this] { return server_.is_running(); });
    }
    ~UpdateArea() {
        server_.stop();
        thread_.join();
    }

    UpdaterContext Context() const {
        UpdaterContext context;
        context.programFolder = folder;
        context.dataFolder = folder;
        context.webHost = "127.0.0.1";
        context.webPort = port;
        return context;
    }

    // A client that only notes that it was started, and with which arguments (a line each).
    void InstallClient() {
        WriteText(folder + kClientProgram,
                  "#!/bin/sh\nprintf '%s\\n' started \"$@\" >> '" + folder + "client.log'\n",
                  fs::perms(0755));
    }
    bool ClientStarted(int ms = 3000) const {
        return WaitFor([&] { return fs::exists(folder + "client.log"); }, ms);
    }

    void Serve(const std::string& name, const std::string& content) {
        WriteText(files / name, content);
    }
    void PublishRaw(const std::string& text) { Serve("lumora_version.txt", text); }
    void Publish(const std::string& body) { PublishRaw(SignVersionText(body, secretKey)); }

    std::string Local(const std::string& name) const { return ReadText(folder + name); }
    void SetLocal(const std::string& name, const std::string& text) {
        WriteText(folder + name, text);
    }

    int TempFiles() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            count += entry.path().extension() == ".tmp";
        }
        return count;
    }

    std::string folder;  // the program folder, with "/"
    fs::path files;      // the update area's download folder
    int port = 0;
    UpdatePublicKey publicKey{};
    UpdateSecretKey secretKey{};
    std::atomic<int> requests{0};

private:
    TempFolder root_;
    httplib::Server server_;
    std::thread thread_;
};
