/*
 * Pixel steps on 32-bit pixels whose top byte is alpha: clearing black to zero, and weighted
 * graying.
 */
#include "web/AvatarPixels.h"

namespace {

constexpr std::uint32_t kAlpha = 0xFF000000u;

std::uint32_t Channel(std::uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFFu;
}

}  // namespace

void MaskBlack(AvatarPicture& picture) {
    for (std::uint32_t& pixel : picture.pixels) {
        // Only the colour bytes are compared, so black at any alpha becomes 0.
        if ((pixel & ~kAlpha) == 0) {
            pixel = 0;
        }
    }
}

void MakeGray(AvatarPicture& picture) {
    for (std::uint32_t& pixel : picture.pixels) {
        const std::uint32_t g = (7 * Channel(pixel, 8) + 3 * Channel(pixel, 16)) / 10;
        pixel = (pixel & kAlpha) | (g << 16) | (g << 8) | g;
    }
}
