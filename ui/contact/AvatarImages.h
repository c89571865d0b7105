#pragma once
// The avatar pictures on the windows' side: the avatar cache (IAvatarPictures) keeps every
// picture; these read picture files for it with Qt and draw what it keeps. The default
// picture is 208, every picture 48 × 48.
#include <QImage>
#include <QPainter>
#include <optional>
#include <string>

#include "common/IAvatarPictures.h"

inline constexpr int kAvatarSize = 48;
inline constexpr int kDefaultAvatarId = 208;

// The default avatar picture 208, 48 × 48.
QImage DefaultAvatarPicture();
// A picture file scaled to 48 × 48; a null image when it cannot be read.
QImage LoadAvatarPicture(const std::string& file);
// The same, as the cache keeps it: its picture reader.
std::optional<AvatarPicture> ReadAvatarPicture(const std::string& file);
// The image's pixels as the cache keeps them.
AvatarPicture ToAvatarPicture(const QImage& image);
// A copy of the picture as a Qt image; a null image for none.
QImage ToImage(const AvatarPicturePtr& picture);

// The member's colour picture when online, gray when not; the default colour picture for
// a member without one. At (x, y), 48 × 48.
void DrawAvatar(const IAvatarPictures& pictures, const std::string& jid, bool online,
                QPainter& painter, int x, int y);
// The chat window's picture: at (4, 2) with a white frame to (52, 50) for a member whose
// picture was asked for, the default at (2, 2) without a frame otherwise.
void DrawFramedAvatar(const IAvatarPictures& pictures, const std::string& jid, QPainter& painter);
