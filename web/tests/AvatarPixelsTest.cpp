// The pixel steps of the avatar pictures: the gray formula and the black mask.
#include <gtest/gtest.h>

#include "web/AvatarPixels.h"

namespace {

// Builds a 1-by-1 picture holding the one given ARGB value.
AvatarPicture OnePixel(std::uint32_t argb) {
    return {1, 1, {argb}};
}

}  // namespace

TEST(AvatarPixelsTest, GrayIsSevenTenthsGreenAndThreeTenthsRedWithTheAlphaKept) {
    struct Case {
        std::uint32_t in;
        std::uint32_t gray;
    };
    // 0xFF0000FF shows that blue is ignored; 0xFF010101 gives 0.7 + 0.3 = 1, so a whole one
    // survives; pure red's 76.5 comes out as 76.
    const std::vector<Case> cases = {{0xFF64C832, 0xFFAAAAAA},  // (100, 200, 50) → 170
                                     {0xFF64C800, 0xFFAAAAAA}, {0xFF0000FF, 0xFF000000},
                                     {0xFFFFFFFF, 0xFFFFFFFF}, {0xFF010101, 0xFF010101},
                                     {0x80FF0000, 0x804C4C4C}};  // (255, 0, 0) → 76
    for (const Case& c : cases) {
        AvatarPicture picture = OnePixel(c.in);
        MakeGray(picture);
        EXPECT_EQ(picture.pixels[0], c.gray) << std::hex << c.in;
    }
}

TEST(AvatarPixelsTest, OnlyBlackBecomesTransparent) {
    struct Case {
        std::uint32_t in;
        std::uint32_t out;
    };
    // Black RGB under any alpha clears the whole pixel to 0, while a single nonzero bit in blue or
    // red leaves the pixel untouched.
    const std::vector<Case> cases = {
        {0xFF000000, 0}, {0x7F000000, 0}, {0xFF000001, 0xFF000001}, {0xFF010000, 0xFF010000}};
    for (const Case& c : cases) {
        AvatarPicture picture = OnePixel(c.in);
        MaskBlack(picture);
        EXPECT_EQ(picture.pixels[0], c.out) << std::hex << c.in;
    }
}
