/*
 * Builds the avatar path for a member id, maps such a path back to an id, and draws a small PNG
 * for the id using only zlib. ThumbnailUid accepts a path only if ThumbnailPath rebuilds exactly
 * the same string, so the two must change together. ThumbnailPng writes the PNG signature and then
 * the IHDR, IDAT and IEND chunks. IDAT holds the zlib-compressed pixel rows, and each chunk
 * carries its length and CRC.
 */
#include "devsite/Thumbnail.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/Hosts.h"

namespace {

constexpr const char* kNamePrefix = "cut_image_";
constexpr const char* kNameSuffix = "_2.jpg=-=60_70_thumbnails.jpg";
constexpr size_t kPrefixLength = std::char_traits<char>::length(kNamePrefix);
constexpr int kWidth = 60;
constexpr int kHeight = 70;

// PNG stores sizes big-endian, most significant byte first; for example, 70 becomes 00 00 00 46.
void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// The CRC covers the four type bytes plus the data but not the length field, which is why it is
// computed over typed.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBigEndian(out, static_cast<uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// The head is a circle of radius 13 centred at (30, 26). The shoulders are the upper part of an
// ellipse centred at (30, 72), below the picture, with half-widths 42 across and 28 down, drawn
// only from row 44.
bool InFigure(int x, int y) {
    const int hx = x - kWidth / 2;
    const int hy = y - 26;
    if (hx * hx + hy * hy <= 13 * 13) {
        return true;  // head
    }
    const int bx = x - kWidth / 2;
    const int by = y - 72;
    return bx * bx * 4 + by * by * 9 <= 28 * 28 * 9 && y >= 44;  // shoulders
}

// shade runs from 0 to 59; for example, uid 5 gives 185 mod 60 = 5, and with a nonzero sex the
// background is (75, 125, 192). Each row is one filter byte plus 3 bytes per pixel, 181 bytes, so
// 70 rows make 12670 bytes.
std::string PixelRows(int uid, int sex) {
    const int shade = (uid * 37) % 60;
    const unsigned char r = static_cast<unsigned char>(sex ? 70 + shade : 200 + shade / 2);
    const unsigned char g = static_cast<unsigned char>(sex ? 120 + shade : 110 + shade);
    const unsigned char b = static_cast<unsigned char>(sex ? 190 + shade / 2 : 150 + shade);
    std::string rows;
    for (int y = 0; y < kHeight; ++y) {
        rows += '\0';  // filter: none
        for (int x = 0; x < kWidth; ++x) {
            const bool figure = InFigure(x, y);
            rows += static_cast<char>(figure ? 245 : r);
            rows += static_cast<char>(figure ? 245 : g);
            rows += static_cast<char>(figure ? 245 : b);
        }
    }
    return rows;
}

}  // namespace

// For example, uid "123456" makes w "1234562", giving the folders "62" and "4562".
std::string ThumbnailPath(std::string_view uid) {
    const std::string w = std::string(uid) + "2";
    if (w.size() < 4) {
        return {};
    }
    return std::string("/") + MFS_HOST + "/test/sld/" + w.substr(w.size() - 2) + "/" +
           w.substr(w.size() - 4) + "/" + kNamePrefix + std::string(uid) + kNameSuffix;
}

// rfind takes the last prefix and suffix. The id must be 1 to 9 digits, so atoi cannot overflow
// int. Rebuilding the path then refuses any other host, folder or extra text.
int ThumbnailUid(std::string_view path) {
    const size_t start = path.rfind(kNamePrefix);
    const size_t end = path.rfind(kNameSuffix);
    if (start == std::string_view::npos || end == std::string_view::npos || end < start) {
        return 0;
    }
    const std::string uid(path.substr(start + kPrefixLength, end - start - kPrefixLength));
    if (uid.empty() || uid.size() > 9 || uid.find_first_not_of("0123456789") != std::string::npos ||
        ThumbnailPath(uid) != path) {
        return 0;
    }
    return std::atoi(uid.c_str());
}

std::string ThumbnailPng(int uid, int sex) {
    const std::string rows = PixelRows(uid, sex);
    // compressBound gives a buffer compress2 cannot overrun; compress2 writes the real size back
    // into packedSize, and the string is shrunk to it.
    uLongf packedSize = compressBound(rows.size());
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(rows.data()), rows.size(), Z_BEST_SPEED);
    packed.resize(packedSize);

    std::string header;
    PutBigEndian(header, kWidth);
    PutBigEndian(header, kHeight);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", "");
    return png;
}
