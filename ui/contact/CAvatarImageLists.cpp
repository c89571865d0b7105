/*
 * Keeps three image lists (colour, framed and gray) behind one mutex. Rebuild starts a generation
 * with the default picture at index 0 in each list. AddPicture prepares a file outside the lock,
 * then appends it to all three lists only if its generation is still current and nonzero, and
 * returns the new indices. Drawing looks up a jid's indices in the CAvatarManage cache and paints
 * from the chosen list; an index out of range draws nothing.
 */
#include "ui/contact/CAvatarImageLists.h"

#include <QColor>
#include <QFile>

#include "ui/contact/ContactPictures.h"

namespace {

// Pictures are kept with black as transparent, as the lists' masked add did.
QImage Masked(QImage image) {
    // The mask ignores alpha, so any pure black pixel, such as 0xFF000000, becomes fully
    // transparent 0.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0x00FFFFFF) == 0) {
                line[x] = 0;
            }
        }
    }
    return image;
}

}  // namespace

void MakeGray(QImage& image) {
    // ARGB32 and RGB32 both hold one QRgb per pixel and are changed in place; any other format is
    // converted first.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_ARGB32);
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only green and red count, weighted 7 and 3: red 200 and green 100 give (700 + 600) /
            // 10 = 130.
            const int g = (7 * qGreen(line[x]) + 3 * qRed(line[x])) / 10;
            // Alpha is kept, so masked pixels stay transparent.
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
}

QImage DefaultAvatarPicture() {
    return QImage(ContactPictureFile(kDefaultAvatarId))
        .scaled(kAvatarSize, kAvatarSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage LoadAvatarPicture(const std::string& file) {
    QImage picture;
    if (!picture.load(QString::fromStdString(file))) {
        return {};
    }
    return picture.scaled(kAvatarSize, kAvatarSize, Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation);
}

AvatarIndices CAvatarImageLists::Rebuild(std::uint64_t generation) {
    // Loaded and masked before the lock is taken, so reading the file does not hold it.
    const QImage picture = Masked(DefaultAvatarPicture());
    std::lock_guard lock(mutex_);
    generation_ = generation;
    for (auto& list : lists_) {
        // Each list is left with only the default picture, so index 0 of every list is the default
        // that the returned indices name.
        list.assign(1, picture);
    }
    return {0, 0, 0};
}

void CAvatarImageLists::Drop() {
    std::lock_guard lock(mutex_);
    // With the generation at 0, every AddPicture fails until the next Rebuild.
    generation_ = 0;
    for (auto& list : lists_) {
        list.clear();
    }
}

bool CAvatarImageLists::AddPicture(std::uint64_t generation, const std::string& file,
                                   AvatarIndices& indices) {
    const QImage picture = LoadAvatarPicture(file);
    if (picture.isNull()) {
        return false;
    }
    const QImage colour = Masked(picture);
    QImage gray = picture;
    MakeGray(gray);
    gray = Masked(gray);
    std::lock_guard lock(mutex_);
    // A picture loaded for an older generation, or after Drop, is discarded. For example,
    // Rebuild(5) followed by a late AddPicture(4, …) returns false and leaves the lists as they
    // are.
    if (generation != generation_ || generation == 0) {
        return false;
    }
    // All three lists start from one default picture and grow together, so the three indices set
    // below are the same number.
    lists_[kColour].push_back(colour);
    lists_[kFramed].push_back(colour);
    lists_[kGray].push_back(gray);
    indices.colour = static_cast<int>(lists_[kColour].size()) - 1;
    indices.framed = static_cast<int>(lists_[kFramed].size()) - 1;
    indices.gray = static_cast<int>(lists_[kGray].size()) - 1;
    return true;
}

void CAvatarImageLists::Draw(List list, int index, QPainter& painter, int x, int y) const {
    std::lock_guard lock(mutex_);
    const auto& images = lists_[list];
    if (index >= 0 && static_cast<size_t>(index) < images.size()) {
        painter.drawImage(x, y, images[index]);
    }
}

void CAvatarImageLists::DrawAvatar(const CAvatarManage& cache, const std::string& jid, bool online,
                                   QPainter& painter, int x, int y) const {
    bool found = false;
    const AvatarIndices indices = cache.Lookup(jid, &found);
    // The gray picture is used only for a known jid that is offline; an unknown jid gets the
    // default colour picture, online or not.
    if (found && !online) {
        Draw(kGray, indices.gray, painter, x, y);
    } else {
        Draw(kColour, found ? indices.colour : cache.DefaultIndices().colour, painter, x, y);
    }
}

void CAvatarImageLists::DrawFramedAvatar(const CAvatarManage& cache, const std::string& jid,
                                         QPainter& painter) const {
    bool found = false;
    const AvatarIndices indices = cache.Lookup(jid, &found);
    if (!found) {
        // An unknown jid gets the default framed picture at (2, 2) and no frame.
        Draw(kFramed, cache.DefaultIndices().framed, painter, 2, 2);
        return;
    }
    Draw(kFramed, indices.framed, painter, 4, 2);
    // The frame fills the one-pixel border of (4, 2)–(52, 50), right and bottom exclusive.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    const QRect frame(4, 2, kAvatarSize, kAvatarSize);
    painter.drawRect(QRect(frame.left(), frame.top(), frame.width(), 1));
    painter.drawRect(QRect(frame.left(), frame.bottom(), frame.width(), 1));
    painter.drawRect(QRect(frame.left(), frame.top(), 1, frame.height()));
    painter.drawRect(QRect(frame.right(), frame.top(), 1, frame.height()));
    painter.restore();
}

QImage CAvatarImageLists::ColourPicture(int index) const {
    std::lock_guard lock(mutex_);
    const auto& images = lists_[kColour];
    // Returns the stored image, or a null image for a negative or out-of-range index.
    return index >= 0 && static_cast<size_t>(index) < images.size() ? images[index] : QImage();
}

size_t CAvatarImageLists::ColourCount() const {
    std::lock_guard lock(mutex_);
    return lists_[kColour].size();
}
