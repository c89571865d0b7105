#pragma once
// The avatar cache's three picture lists as Qt images: colour (online rows), gray
// (offline rows) and framed (the chat window). Each list starts with the default picture
// 208; the gray list holds it unchanged, so the default is never grayed. Pictures are
// added by the download thread and drawn by the GUI thread, under one lock.
#include <QImage>
#include <QPainter>
#include <mutex>
#include <vector>

#include "web/CAvatarManage.h"
#include "web/IAvatarImages.h"

inline constexpr int kAvatarSize = 48;
inline constexpr int kDefaultAvatarId = 208;

// The picture's pixels become gray in place: g = (7 × green + 3 × red) / 10.
void MakeGray(QImage& image);

class CAvatarImageLists : public IAvatarImages {
public:
    AvatarIndices Rebuild(std::uint64_t generation) override;
    void Drop() override;
    bool AddPicture(std::uint64_t generation, const std::string& file,
                    AvatarIndices& indices) override;

    // The member's colour picture when online, gray when not; the default colour picture
    // for a member the cache does not know. At (x, y), 48 × 48.
    void DrawAvatar(const CAvatarManage& cache, const std::string& jid, bool online,
                    QPainter& painter, int x, int y) const;
    // The chat window's picture: at (4, 2) with a white frame to (52, 50) for a known
    // member, the default at (2, 2) without a frame otherwise.
    void DrawFramedAvatar(const CAvatarManage& cache, const std::string& jid,
                          QPainter& painter) const;
    // The colour picture at index; a null image when there is none.
    QImage ColourPicture(int index) const;
    size_t ColourCount() const;

private:
    enum List { kColour, kGray, kFramed };
    void Draw(List list, int index, QPainter& painter, int x, int y) const;

    mutable std::mutex mutex_;
    std::uint64_t generation_ = 0;
    std::vector<QImage> lists_[3];
};

// The default avatar picture 208, 48 × 48.
QImage DefaultAvatarPicture();
// A picture file scaled to 48 × 48; a null image when it cannot be read.
QImage LoadAvatarPicture(const std::string& file);
