#pragma once
// The members' avatar pictures as the windows draw them. The avatar cache owns every
// picture and which member has which; the windows only ask. Any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A decoded picture: width × height pixels, row by row, each 0xAARRGGBB (not premultiplied).
struct AvatarPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool operator==(const AvatarPicture&) const = default;
};

using AvatarPicturePtr = std::shared_ptr<const AvatarPicture>;

class IAvatarPictures {
public:
    // The member's own picture, in colour when online and gray when not; the default
    // picture (never gray) for a member without one. Null while the cache holds no pictures
    // (before the first login, after a logout).
    virtual AvatarPicturePtr Picture(const std::string& jid, bool online) const = 0;
    // Whether the member's picture was asked for in this logged-in period, found or not.
    virtual bool Known(const std::string& jid) const = 0;
    // The colour picture that a ready notice names by its index; null for none.
    virtual AvatarPicturePtr ColourPicture(int index) const = 0;

protected:
    ~IAvatarPictures() = default;
};
