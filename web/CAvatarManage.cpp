#include "web/CAvatarManage.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "common/Jid.h"
#include "web/SiteEnvironment.h"
#include "web/http/CHttpClient.h"

namespace {

constexpr uint32_t kDownloadTimeoutMs = 1000;

bool IsDecimal(const std::string& text) {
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
    StopThread();
    JoinFinishedWorkers(true);
}

void CAvatarManage::SetImages(std::shared_ptr<IAvatarImages> images) {
    std::lock_guard lock(mutex_);
    images_ = std::move(images);
}

void CAvatarManage::SetSink(ObserverSinkPtr<IAvatarWnd> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void CAvatarManage::RequestAvatar(const std::string& jid) {
    {
        std::lock_guard lock(mutex_);
        if (entries_.size() >= kMaxEntries || !index_.emplace(jid, entries_.size()).second) {
            return;
        }
        entries_.push_back(AvatarEntry{UserPart(jid), jid, defaults_, false});
        pending_.fetch_add(1);
    }
    wake_.notify_all();
}

void CAvatarManage::AnnounceAvatars() {
    std::vector<std::pair<std::string, int>> known;
    ObserverSinkPtr<IAvatarWnd> sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
        if (!sink) {
            return;
        }
        known.reserve(entries_.size());
        for (const AvatarEntry& entry : entries_) {
            known.emplace_back(entry.jid, entry.indices.colour);
        }
    }
    sink->Deliver([&](IAvatarWnd& wnd) {
        for (const auto& [jid, colour] : known) {
            wnd.OnAvatarReady(jid, colour);
        }
    });
}

void CAvatarManage::ResetAvatarCache() {
    StopThread();
    std::shared_ptr<IAvatarImages> images;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
        index_.clear();
        pending_.store(0);
        sink_.reset();
        images = images_;
        generation = ++generation_;
    }
    const AvatarIndices defaults = images ? images->Rebuild(generation) : AvatarIndices{};
    std::lock_guard lock(mutex_);
    defaults_ = defaults;
    running_ = true;
    finished_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread(&CAvatarManage::AvatarThread, this, generation, finished_);
}

void CAvatarManage::StopAvatarCache() {
    StopThread();
    std::shared_ptr<IAvatarImages> images;
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
        index_.clear();
        pending_.store(0);
        images = images_;
    }
    if (images) {
        images->Drop();
    }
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
        auto ended = std::stable_partition(retired_.begin(), retired_.end(), [&](const Worker& w) {
            return !all && !w.finished->load();
        });
        std::move(ended, retired_.end(), std::back_inserter(joinable));
        retired_.erase(ended, retired_.end());
    }
    for (Worker& worker : joinable) {
        worker.thread.join();
    }
}

AvatarIndices CAvatarManage::Lookup(const std::string& jid, bool* found) const {
    std::lock_guard lock(mutex_);
    const auto it = index_.find(jid);
    if (found != nullptr) {
        *found = it != index_.end();
    }
    return it != index_.end() ? entries_[it->second].indices : defaults_;
}

AvatarIndices CAvatarManage::DefaultIndices() const {
    std::lock_guard lock(mutex_);
    return defaults_;
}

size_t CAvatarManage::EntryCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

bool CAvatarManage::Current(std::uint64_t generation) const {
    std::lock_guard lock(mutex_);
    return running_ && generation_ == generation;
}

void CAvatarManage::AvatarThread(std::uint64_t generation,
                                 std::shared_ptr<std::atomic<bool>> finished) {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, options_.wakeInterval, [&] { return generation_ != generation; });
            if (generation_ != generation) {
                break;
            }
        }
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
        const std::optional<std::string> file = options_.download(uid);
        std::shared_ptr<IAvatarImages> images;
        {
            std::lock_guard lock(mutex_);
            images = images_;
        }
        AvatarIndices indices;
        const bool added = file && images && images->AddPicture(generation, *file, indices);
        FinishEntry(generation, index, added ? &indices : nullptr);
        ++index;
    }
}

bool CAvatarManage::NextRequest(std::uint64_t generation, size_t& index, std::string& uid,
                                std::string& jid) const {
    std::lock_guard lock(mutex_);
    if (!running_ || generation_ != generation) {
        return false;
    }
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
                                const AvatarIndices* indices) {
    ObserverSinkPtr<IAvatarWnd> sink;
    std::string jid;
    int colour = 0;
    {
        std::lock_guard lock(mutex_);
        if (!running_ || generation_ != generation || index >= entries_.size()) {
            return;
        }
        AvatarEntry& entry = entries_[index];
        if (indices != nullptr) {
            entry.indices = *indices;
            sink = sink_;
        }
        entry.done = true;
        pending_.fetch_sub(1);
        jid = entry.jid;
        colour = entry.indices.colour;
    }
    if (sink) {
        sink->Deliver([&](IAvatarWnd& wnd) { wnd.OnAvatarReady(jid, colour); });
    }
}

std::string AvatarThumbnailPath(const std::string& uid) {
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
        if (access(file.c_str(), F_OK) == 0 && std::remove(file.c_str()) != 0) {
            result = file;  // the picture already there serves
        } else if (http.ReadToFile(file) > 0) {
            result = file;
        }
    }
    http.Close();
    return result;
}
