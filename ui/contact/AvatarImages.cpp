#include "ui/contact/AvatarImages.h"

#include <QColor>

#include "ui/contact/ContactPictures.h"

namespace {

// The picture's pixels as an image that reads them in place, while the picture lives.
QImage View(const AvatarPicture& picture) {
    // Stride is width × 4: the rows are packed with no padding, as ToAvatarPicture stores them.
    return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width,
                  picture.height, picture.width * 4, QImage::Format_ARGB32);
}

void Draw(const AvatarPicturePtr& picture, QPainter& painter, int x, int y) {
    // A null picture or one with no pixels draws nothing.
    if (picture != nullptr && !picture->pixels.empty()) {
        painter.drawImage(x, y, View(*picture));
    }
}

}  // namespace

QImage DefaultAvatarPicture() {
    // Stretched rather than letterboxed, so any source becomes exactly 48 × 48.
    return QImage(ContactPictureFile(kDefaultAvatarId))
        .scaled(kAvatarSize, kAvatarSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage LoadAvatarPicture(const std::string& file) {
    QImage picture;
    // A file that cannot be loaded, whether missing or in an unknown format, gives a null image.
    if (!picture.load(QString::fromStdString(file))) {
        return {};
    }
    return picture.scaled(kAvatarSize, kAvatarSize, Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation);
}

std::optional<AvatarPicture> ReadAvatarPicture(const std::string& file) {
    const QImage picture = LoadAvatarPicture(file);
    if (picture.isNull()) {
        return std::nullopt;
    }
    return ToAvatarPicture(picture);
}

AvatarPicture ToAvatarPicture(const QImage& image) {
    // Converted first, so each pixel is one 32-bit QRgb whatever the source format is.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    AvatarPicture picture{argb.width(), argb.height(), {}};
    picture.pixels.reserve(static_cast<size_t>(argb.width()) * argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        // Copied a scan line at a time into one contiguous buffer of width × height values.
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        picture.pixels.insert(picture.pixels.end(), line, line + argb.width());
    }
    return picture;
}

QImage ToImage(const AvatarPicturePtr& picture) {
    // copy() detaches the image from the picture's buffer, so it stays valid after the picture
    // goes.
    return picture != nullptr && !picture->pixels.empty() ? View(*picture).copy() : QImage();
}

void DrawAvatar(const IAvatarPictures& pictures, const std::string& jid, bool online,
                QPainter& painter, int x, int y) {
    Draw(pictures.Picture(jid, online), painter, x, y);
}

void DrawFramedAvatar(const IAvatarPictures& pictures, const std::string& jid, QPainter& painter) {
    // Only a jid the cache knows gets the frame; both branches ask for the colour picture.
    if (!pictures.Known(jid)) {
        Draw(pictures.Picture(jid, true), painter, 2, 2);
        return;
    }
    Draw(pictures.Picture(jid, true), painter, 4, 2);
    // The frame fills the one-pixel border of (4, 2)–(52, 50), right and bottom exclusive.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    const QRect frame(4, 2, kAvatarSize, kAvatarSize);
    // With no pen, each drawRect fills exactly its rectangle: the top row at y 2, the bottom at y
    // 49 (bottom() is top + 47), the left at x 4 and the right at x 51.
    painter.drawRect(QRect(frame.left(), frame.top(), frame.width(), 1));
    painter.drawRect(QRect(frame.left(), frame.bottom(), frame.width(), 1));
    painter.drawRect(QRect(frame.left(), frame.top(), 1, frame.height()));
    painter.drawRect(QRect(frame.right(), frame.top(), 1, frame.height()));
    painter.restore();
}
