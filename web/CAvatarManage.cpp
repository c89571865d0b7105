/*
 * Implements the avatar cache. RequestAvatar adds entries under the mutex, and a background thread
 * started by ResetAvatarCache walks the entries that are not yet done. It downloads and reads each
 * one outside the lock, then FinishEntry appends a colour copy and a gray copy to parallel lists
 * and tells the sink. A generation counter, raised each time a thread is stopped, makes a thread
 * that has been stopped drop its results. Stopped threads are kept in retired_ and joined only
 * after they flag themselves finished, or in the destructor.
 */
#include "web/CAvatarManage.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "common/Jid.h"
#include "web/AvatarPixels.h"
#include "web/SiteEnvironment.h"
#include "web/http/CHttpClient.h"

namespace {

// The same limit is used for the connect and for the overall request timeout.
constexpr uint32_t kDownloadTimeoutMs = 1000;

bool IsDecimal(const std::string& text) {
    // Characters are compared as unsigned char; an empty id is not decimal.
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

CAvatarManage::CAvatarManage() : CAvatarManage(Options{}) {}

CAvatarManage::CAvatarManage(Options options) : options_(std::move(options)) {
    if (!options_.download) {
        options_.download = DownloadAvatar;
    }
}

CAvatarManage::~CAvatarManage() {
    // The destructor joins every retired thread, including one still inside a download, so it can
    // wait up to the download timeouts.
    StopThread();
    JoinFinishedWorkers(true);
}

void CAvatarManage::SetPictureReader(PictureReader read, AvatarPicture defaultPicture) {
    // The default picture is masked once here; each reset then puts it at index 0 of both lists.
    MaskBlack(defaultPicture);
    std::lock_guard lock(mutex_);
    read_ = std::move(read);
    defaultPicture_ = std::move(defaultPicture);
}

void CAvatarManage::SetSink(ObserverSinkPtr<IAvatarWnd> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void CAvatarManage::RequestAvatar(const std::string& jid) {
    {
        std::lock_guard lock(mutex_);
        // The cap is checked first, so a full list inserts nothing. emplace tests for a duplicate
        // and stores entries_.size(), which is exactly where push_back puts the entry.
        if (entries_.size() >= kMaxEntries || !index_.emplace(jid, entries_.size()).second) {
            return;
        }
        entries_.push_back(AvatarEntry{UserPart(jid), jid, kDefaultPicture, false});
        pending_.fetch_add(1);
    }
    // Notifying after the lock is released; the download thread's wait predicate looks only at the
    // generation, so new requests are picked up at its next interval.
    wake_.notify_all();
}

void CAvatarManage::AnnounceAvatars() {
    std::vector<std::pair<std::string, int>> known;
    ObserverSinkPtr<IAvatarWnd> sink;
    {
        std::lock_guard lock(mutex_);
        // The sink and the index list are copied under the lock and delivered outside it, so the
        // sink's callbacks run without holding mutex_.
        sink = sink_;
        if (!sink) {
            return;
        }
        known.reserve(entries_.size());
        for (const AvatarEntry& entry : entries_) {
            known.emplace_back(entry.jid, entry.picture);
        }
    }
    sink->Deliver([&](IAvatarWnd& wnd) {
        for (const auto& [jid, colour] : known) {
            wnd.OnAvatarReady(jid, colour);
        }
    });
}

void CAvatarManage::ResetAvatarCache() {
    // StopThread takes mutex_ itself, so it must run before the lock_guard below.
    StopThread();
    std::lock_guard lock(mutex_);
    entries_.clear();
    index_.clear();
    pending_.store(0);
    // A reset withdraws the sink, so SetSink must be called again afterwards.
    sink_.reset();
    const std::uint64_t generation = ++generation_;
    const auto picture = std::make_shared<const AvatarPicture>(defaultPicture_);
    // The default picture is never gray.
    colour_.assign(1, picture);
    gray_.assign(1, picture);
    running_ = true;
    finished_ = std::make_shared<std::atomic<bool>>(false);
    // The thread gets its generation by value and compares it with generation_ to know when to
    // quit.
    thread_ = std::thread(&CAvatarManage::AvatarThread, this, generation, finished_);
}

void CAvatarManage::StopAvatarCache() {
    // Unlike a reset, stopping keeps the sink; it also leaves the lists empty, so Picture and
    // ColourPicture return null.
    StopThread();
    std::lock_guard lock(mutex_);
    entries_.clear();
    index_.clear();
    pending_.store(0);
    colour_.clear();
    gray_.clear();
}

// The thread is told to stop and left to finish the download it may be in; it adds
// nothing after that (its generation has passed). It is joined once it has ended, or when
// the cache goes away, so no caller waits for the network.
void CAvatarManage::StopThread() {
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return;
        }
        running_ = false;
        // Raising the generation ends the thread's wait predicate and makes NextRequest and
        // FinishEntry refuse that thread.
        ++generation_;
        retired_.push_back(Worker{std::move(thread_), std::move(finished_)});
    }
    wake_.notify_all();
    JoinFinishedWorkers(false);
}

void CAvatarManage::JoinFinishedWorkers(bool all) {
    std::vector<Worker> joinable;
    {
        std::lock_guard lock(mutex_);
        // stable_partition keeps unfinished workers at the front; when all is true the predicate
        // is false for every worker, so every worker is joined.
        auto ended = std::stable_partition(retired_.begin(), retired_.end(), [&](const Worker& w) {
            return !all && !w.finished->load();
        });
        std::move(ended, retired_.end(), std::back_inserter(joinable));
        retired_.erase(ended, retired_.end());
    }
    // Joins run outside the lock because a worker still downloading needs mutex_ in FinishEntry
    // before it can end.
    for (Worker& worker : joinable) {
        worker.thread.join();
    }
}

AvatarPicturePtr CAvatarManage::Picture(const std::string& jid, bool online) const {
    std::lock_guard lock(mutex_);
    const auto it = index_.find(jid);
    // An unknown jid falls back to the default picture, index 0.
    const int picture = it != index_.end() ? entries_[it->second].picture : kDefaultPicture;
    const std::vector<AvatarPicturePtr>& list = online ? colour_ : gray_;
    return static_cast<size_t>(picture) < list.size() ? list[picture] : nullptr;
}

bool CAvatarManage::Known(const std::string& jid) const {
    std::lock_guard lock(mutex_);
    return index_.count(jid) > 0;
}

AvatarPicturePtr CAvatarManage::ColourPicture(int index) const {
    std::lock_guard lock(mutex_);
    return index >= 0 && static_cast<size_t>(index) < colour_.size() ? colour_[index] : nullptr;
}

size_t CAvatarManage::EntryCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void CAvatarManage::AvatarThread(std::uint64_t generation,
                                 std::shared_ptr<std::atomic<bool>> finished) {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // The thread wakes every wakeInterval, or at once when the generation changes.
            wake_.wait_for(lock, options_.wakeInterval, [&] { return generation_ != generation; });
            if (generation_ != generation) {
                break;
            }
        }
        // pending_ is atomic, so it is read without the lock to skip the pass when nothing is
        // waiting.
        if (pending_.load() > 0) {
            ProcessAvatarRequests(generation);
        }
    }
    finished->store(true);
}

void CAvatarManage::ProcessAvatarRequests(std::uint64_t generation) {
    size_t index = 0;
    std::string uid;
    std::string jid;
    while (NextRequest(generation, index, uid, jid)) {
        // Downloading and reading happen without mutex_, so the interface thread is never blocked
        // by the network.
        FinishEntry(generation, index, ReadCopies(options_.download(uid)));
        ++index;
    }
}

std::optional<CAvatarManage::Copies> CAvatarManage::ReadCopies(
    const std::optional<std::string>& file) const {
    PictureReader read;
    {
        std::lock_guard lock(mutex_);
        read = read_;
    }
    // No file, or no reader set, gives nothing, and the entry is finished with the default
    // picture.
    std::optional<AvatarPicture> picture = file && read ? read(*file) : std::nullopt;
    if (!picture) {
        return std::nullopt;
    }
    // The gray copy is made before the colour copy is masked, and it is masked after graying, so a
    // colour that grays to 0 also becomes transparent: pure blue gives g = (7×0 + 3×0)/10 = 0.
    AvatarPicture gray = *picture;
    MakeGray(gray);
    MaskBlack(gray);
    MaskBlack(*picture);
    return Copies{std::make_shared<const AvatarPicture>(std::move(*picture)),
                  std::make_shared<const AvatarPicture>(std::move(gray))};
}

bool CAvatarManage::NextRequest(std::uint64_t generation, size_t& index, std::string& uid,
                                std::string& jid) const {
    std::lock_guard lock(mutex_);
    if (!running_ || generation_ != generation) {
        return false;
    }
    // index carries over between calls, so one pass scans the list once and skips entries already
    // done.
    while (index < entries_.size() && entries_[index].done) {
        ++index;
    }
    if (index >= entries_.size()) {
        return false;
    }
    uid = entries_[index].uid;
    jid = entries_[index].jid;
    return true;
}

void CAvatarManage::FinishEntry(std::uint64_t generation, size_t index,
                                std::optional<Copies> copies) {
    ObserverSinkPtr<IAvatarWnd> sink;
    std::string jid;
    int picture = 0;
    {
        std::lock_guard lock(mutex_);
        // A thread whose generation has passed drops its result, and the entry is left as it was.
        if (!running_ || generation_ != generation || index >= entries_.size()) {
            return;
        }
        AvatarEntry& entry = entries_[index];
        if (copies) {
            // Both lists grow together, so the new index is valid in each; just after a reset the
            // first picture read gets index 1.
            entry.picture = static_cast<int>(colour_.size());
            colour_.push_back(std::move(copies->colour));
            gray_.push_back(std::move(copies->gray));
            // The sink is told only when a picture was read; a failed entry stays on the default
            // picture, is marked done, and is not tried again.
            sink = sink_;
        }
        entry.done = true;
        pending_.fetch_sub(1);
        jid = entry.jid;
        picture = entry.picture;
    }
    if (sink) {
        sink->Deliver([&](IAvatarWnd& wnd) { wnd.OnAvatarReady(jid, picture); });
    }
}

std::string AvatarThumbnailPath(const std::string& uid) {
    // For uid "12345", w is "123452", so the path is the prefix +
    // "52/3452/cut_image_12345_2.jpg=-=60_70_thumbnails.jpg"; a uid needs at least 3 digits.
    const std::string w = uid + "2";
    if (!IsDecimal(uid) || w.size() < 4) {
        return {};
    }
    return SiteEnvironment::Current().thumbnailPathPrefix + w.substr(w.size() - 2) + "/" +
           w.substr(w.size() - 4) + "/cut_image_" + uid + "_2.jpg=-=60_70_thumbnails.jpg";
}

std::optional<std::string> DownloadAvatar(const std::string& uid) {
    const std::string path = AvatarThumbnailPath(uid);
    if (path.empty()) {
        return std::nullopt;
    }
    const SiteEnvironment settings = SiteEnvironment::Current();
    const std::string file = settings.avatarFolder + uid + ".jpg";
    HttpClientOptions options;
    options.connectTimeoutMs = kDownloadTimeoutMs;
    CHttpClient http(options);
    http.SetTimeout(kDownloadTimeoutMs);
    std::optional<std::string> result;
    if (http.Connect(settings.thumbnailHost) && http.SendGet(path.c_str())) {
        // An existing file is removed so that the download rewrites it.
        if (access(file.c_str(), F_OK) == 0 && std::remove(file.c_str()) != 0) {
            result = file;  // the picture already there serves
        } else if (http.ReadToFile(file) > 0) {
            result = file;
        }
    }
    http.Close();
    return result;
}
