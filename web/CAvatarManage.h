#pragma once
// The avatar cache: every member's thumbnail is fetched once per logged-in period from
// the thumbnail host into the avatar folder and added to the picture lists. One download
// thread does all downloads, one at a time; the user-interface thread never waits for it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "web/IAvatarImages.h"
#include "web/IAvatarWnd.h"
#include "web/ObserverSink.h"

struct AvatarEntry {
    std::string uid;
    std::string jid;
    AvatarIndices indices;
    bool done = false;
};

class CAvatarManage {
public:
    static constexpr size_t kMaxEntries = 20000;

    // Fetches one member's thumbnail into its file; the file on success.
    using Downloader = std::function<std::optional<std::string>(const std::string& uid)>;

    struct Options {
        // How long the download thread sleeps between looks at the request list.
        std::chrono::milliseconds wakeInterval{1000};
        // DownloadAvatar by default.
        Downloader download;
    };

    CAvatarManage();
    explicit CAvatarManage(Options options);
    ~CAvatarManage();
    CAvatarManage(const CAvatarManage&) = delete;
    CAvatarManage& operator=(const CAvatarManage&) = delete;

    // Where the pictures go; set once by the windows before the first reset.
    void SetImages(std::shared_ptr<IAvatarImages> images);
    // Receives OnAvatarReady; null withdraws it.
    void SetSink(ObserverSinkPtr<IAvatarWnd> sink);

    // Appends an entry unless the jid is known or the list is full.
    void RequestAvatar(const std::string& jid);
    // Tells the sink every entry's colour index, in request order.
    void AnnounceAvatars();
    // Fresh lists holding the default picture, no requests, a new idle download thread.
    void ResetAvatarCache();
    // No thread, no requests, no lists.
    void StopAvatarCache();

    // The entry's indices; the default ones (found false) for an unknown jid.
    AvatarIndices Lookup(const std::string& jid, bool* found = nullptr) const;
    AvatarIndices DefaultIndices() const;
    size_t EntryCount() const;
    int PendingCount() const { return pending_.load(); }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    void StopThread();
    void JoinFinishedWorkers(bool all);
    void AvatarThread(std::uint64_t generation, std::shared_ptr<std::atomic<bool>> finished);
    void ProcessAvatarRequests(std::uint64_t generation);
    // The next entry not yet done, as (index, uid, jid); false when there is none or the
    // generation has passed.
    bool NextRequest(std::uint64_t generation, size_t& index, std::string& uid,
                     std::string& jid) const;
    void FinishEntry(std::uint64_t generation, size_t index, const AvatarIndices* indices);
    bool Current(std::uint64_t generation) const;

    Options options_;
    mutable std::mutex mutex_;  // entries, generation, sink, images, defaults
    std::condition_variable wake_;
    std::vector<AvatarEntry> entries_;
    std::unordered_map<std::string, size_t> index_;  // jid → entry, so lookups stay cheap
    std::atomic<int> pending_{0};
    std::uint64_t generation_ = 0;
    bool running_ = false;
    AvatarIndices defaults_;
    std::shared_ptr<IAvatarImages> images_;
    ObserverSinkPtr<IAvatarWnd> sink_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> finished_;
    std::vector<Worker> retired_;
};

// Fetches the member's thumbnail from the thumbnail host into the avatar folder + uid +
// ".jpg"; the path on success. Ids that are not decimal digits, or too short for the
// thumbnail path, are not requested.
std::optional<std::string> DownloadAvatar(const std::string& uid);
// The thumbnail's path on the thumbnail host; empty for ids the path rule cannot serve.
std::string AvatarThumbnailPath(const std::string& uid);
