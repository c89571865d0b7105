#pragma once
// The avatar cache: every member's thumbnail is fetched once per logged-in period from
// the thumbnail host into the avatar folder, read, and kept with a gray copy; the windows
// draw the pictures it keeps (IAvatarPictures). One download thread does all downloads, one
// at a time; the user-interface thread never waits for it. The picture lists are rebuilt
// for each logged-in period, numbered by a generation, so a download that finishes after a
// reset can no longer add to the new lists.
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

#include "common/IAvatarPictures.h"
#include "web/IAvatarWnd.h"
#include "web/ObserverSink.h"

struct AvatarEntry {
    std::string uid;
    std::string jid;
    int picture = 0;  // in the colour and the gray list
    bool done = false;
};

class CAvatarManage : public IAvatarPictures {
public:
    static constexpr size_t kMaxEntries = 20000;
    // The default picture's index in both lists.
    static constexpr int kDefaultPicture = 0;

    // Fetches one member's thumbnail into its file; the file on success.
    using Downloader = std::function<std::optional<std::string>(const std::string& uid)>;
    // Reads a picture file at the size the windows draw it; nothing when it is no picture.
    using PictureReader = std::function<std::optional<AvatarPicture>(const std::string& file)>;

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

    // How pictures are read, and the default picture; set once by the windows' side before
    // the first reset (reading a picture file takes the windows' toolkit).
    void SetPictureReader(PictureReader read, AvatarPicture defaultPicture);
    // Receives OnAvatarReady; null withdraws it.
    void SetSink(ObserverSinkPtr<IAvatarWnd> sink);

    // Appends an entry unless the jid is known or the list is full.
    void RequestAvatar(const std::string& jid);
    // Tells the sink every entry's picture index, in request order.
    void AnnounceAvatars();
    // Fresh lists holding the default picture, no requests, a new idle download thread.
    void ResetAvatarCache();
    // No thread, no requests, no lists.
    void StopAvatarCache();

    size_t EntryCount() const;
    int PendingCount() const { return pending_.load(); }

    // IAvatarPictures
    AvatarPicturePtr Picture(const std::string& jid, bool online) const override;
    bool Known(const std::string& jid) const override;
    AvatarPicturePtr ColourPicture(int index) const override;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    // A member's picture in colour and in gray.
    struct Copies {
        AvatarPicturePtr colour;
        AvatarPicturePtr gray;
    };

    void StopThread();
    void JoinFinishedWorkers(bool all);
    void AvatarThread(std::uint64_t generation, std::shared_ptr<std::atomic<bool>> finished);
    void ProcessAvatarRequests(std::uint64_t generation);
    // The next entry not yet done, as (index, uid, jid); false when there is none or the
    // generation has passed.
    bool NextRequest(std::uint64_t generation, size_t& index, std::string& uid,
                     std::string& jid) const;
    // The picture the file holds; nothing when it cannot be read.
    std::optional<Copies> ReadCopies(const std::optional<std::string>& file) const;
    void FinishEntry(std::uint64_t generation, size_t index, std::optional<Copies> copies);

    Options options_;
    mutable std::mutex mutex_;  // entries, generation, sink, reader, pictures
    std::condition_variable wake_;
    std::vector<AvatarEntry> entries_;
    std::unordered_map<std::string, size_t> index_;  // jid → entry, so lookups stay cheap
    std::atomic<int> pending_{0};
    std::uint64_t generation_ = 0;
    bool running_ = false;
    PictureReader read_;
    AvatarPicture defaultPicture_;
    std::vector<AvatarPicturePtr> colour_;
    std::vector<AvatarPicturePtr> gray_;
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
