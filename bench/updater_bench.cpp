// The updater's download and replacement of 20 files from a loopback server, with the
// updater's peak memory. The server runs in a child process so that its memory is not
// counted. Run one size per process to compare peaks (the peak only ever grows):
//   build/<preset>/bench/updater_bench --benchmark_filter='/1$'   (0: empty files, the cost of the
//   requests) build/<preset>/bench/updater_bench --benchmark_filter='/16$'
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "updater/IUpdaterHost.h"
#include "updater/ReleaseManifest.h"
#include "updater/SignedVersionFile.h"
#include "updater/UpdateKeys.h"
#include "updater/Updater.h"

namespace fs = std::filesystem;

namespace {

// The number of files in each release; it is also used for the bytes counted per iteration.
constexpr int kFiles = 20;

// A host whose callbacks do nothing. Ask always answers false, and Wait and EndProcess return at
// once, so the update runs without pausing.
class SilentHost : public IUpdaterHost {
public:
    void PostToWindow(unsigned, uintptr_t) override {}
    void ShowMessage(const std::string&, const std::string&) override {}
    bool Ask(const std::string&, const std::string&, const std::string&) override { return false; }
    void ShowProgress(int, const std::string&) override {}
    void Wait(int) override {}
    void EndProcess(int) override {}
};

// Serves files of a folder in pieces, never holding a whole file.
[[noreturn]] void ServeFolder(const std::string& root, int listenFd) {
    // The child gets SIGTERM when its parent dies, so the server does not outlive the benchmark.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    httplib::Server server;
    // Everything after the leading slash is taken as a path relative to the served root.
    server.Get(R"(/(.+))", [&](const httplib::Request& request, httplib::Response& response) {
        const std::string path = root + "/" + request.matches[1].str();
        std::error_code ec;
        // The error_code overload turns a missing file into a 404 instead of an exception.
        const auto size = fs::file_size(path, ec);
        if (ec) {
            response.status = 404;
            return;
        }
        if (size == 0) {  // a provider of no bytes is never asked, so the reply would hang
            response.set_content("", "application/octet-stream");
            return;
        }
        // httplib calls the provider with offsets until `size` bytes are sent. Each call reopens
        // the file, seeks, and reads at most 64 KiB. gcount passes on only the bytes actually
        // read.
        response.set_content_provider(
            size, "application/octet-stream",
            [path](size_t offset, size_t length, httplib::DataSink& sink) {
                std::ifstream in(path, std::ios::binary);
                in.seekg(static_cast<std::streamoff>(offset));
                std::string piece(std::min<size_t>(length, 64 * 1024), '\0');
                in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
                return sink.write(piece.data(), static_cast<size_t>(in.gcount()));
            });
    });
    // Binds to a free loopback port and keeps that port number to report to the parent.
    const int port = server.bind_to_any_port("127.0.0.1");
    (void)!write(listenFd, &port, sizeof port);
    close(listenFd);
    // Serves until stopped. _exit then skips the static destructors the child inherited from the
    // parent, including the one that removes the release folders.
    server.listen_after_bind();
    _exit(0);
}

// root is the temporary area, programFolder ends in a slash because file names are appended to it,
// and port is the child server's port.
struct Release {
    fs::path root;
    std::string programFolder;
    int port = 0;
};

// An update area with kFiles files of the given size, signed, and a program folder that
// trusts its key.
Release MakeRelease(int megabytes) {
    Release release;
    char pattern[] = "/tmp/lumora-updater-bench-XXXXXX";
    release.root = mkdtemp(pattern);
    const fs::path files = release.root / "site/messenger/client/lumora";
    fs::create_directories(files);
    // A 1 MiB block filled with the byte pattern (i*131+7), so the files are not all zeros; i=1
    // gives 138.
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 7);
    // Each file is `megabytes` copies of the block, so size 0 gives 20 empty files.
    for (int f = 0; f < kFiles; ++f) {
        std::ofstream out(files / ("file" + std::to_string(f) + ".bin"), std::ios::binary);
        for (int m = 0; m < megabytes; ++m)
            out << block;
    }
    UpdatePublicKey publicKey;
    UpdateSecretKey secretKey;
    // A fresh key pair per release. The secret key signs the version text and the public key goes
    // into the program folder.
    GenerateUpdateKeyPair(publicKey, secretKey);
    ReleaseOptions options;
    options.version = "9.0";
    std::string body, error;
    // The body is built before the version file is written, so it describes only the .bin files.
    BuildVersionText(files.string(), options, body, error);
    std::ofstream(files / "lumora_version.txt", std::ios::binary)
        << SignVersionText(body, secretKey);
    release.programFolder = (release.root / "program").string() + "/";
    fs::create_directories(release.programFolder);
    WritePublicKeyFile(release.programFolder + kUpdateKeyFile, publicKey);
    // The local version 1.0 is older than the release's 9.0.
    std::ofstream(release.programFolder + kLocalVersionFile) << "[im]\nversion=1.0\n";

    // The pipe carries the child's port back. The read below waits until the child has bound its
    // port.
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    if (fork() == 0) {
        close(fds[0]);
        ServeFolder((release.root / "site").string(), fds[1]);
    }
    // The parent keeps only the read end.
    close(fds[1]);
    if (read(fds[0], &release.port, sizeof release.port) != sizeof release.port)
        std::abort();
    close(fds[0]);
    return release;
}

// One release per size, built on first use. The folders are removed when the program exits.
struct Releases {
    ~Releases() {
        for (const auto& [size, release] : bySize)
            fs::remove_all(release.root);
    }
    std::map<int, Release> bySize;
};

// ru_maxrss is this process's peak resident size in kilobytes, so the child server is not counted.
long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_UpdateTwentyFiles(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    // Static so that a size's files and server are built once, however often the benchmark
    // function is entered for that size.
    static Releases releases;
    if (!releases.bySize.count(megabytes))
        releases.bySize[megabytes] = MakeRelease(megabytes);
    const Release& release = releases.bySize[megabytes];
    // The peak taken before the loop, to compare with the peak after it.
    const long before = PeakRssKb();
    for (auto _ : state) {
        SilentHost host;
        UpdaterContext context;
        context.programFolder = release.programFolder;
        context.dataFolder = release.programFolder;
        context.webHost = "127.0.0.1";
        context.webPort = release.port;
        Updater updater(context, host);
        updater.LoadLocalVersions();
        // && stops at the first step that fails, and the iteration is then marked as an error.
        const bool ok = updater.CheckForUpdate() && updater.CollectUpdateFiles() &&
                        updater.DownloadUpdateFiles() && updater.ReplaceUpdateFiles();
        if (!ok)
            state.SkipWithError("update failed");
    }
    // For 16 MiB this is 20 × 16 × 1,048,576 = 335,544,320 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * kFiles * (int64_t{megabytes} << 20));
    state.counters["peak_rss_kb_before"] = static_cast<double>(before);
    state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

}  // namespace

BENCHMARK(BM_UpdateTwentyFiles)->Arg(0)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
