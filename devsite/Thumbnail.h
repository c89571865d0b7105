#pragma once
// Member thumbnails on THUMB_HOST: the path rule of the avatar download and a picture
// made in code for each member (a PNG; the client reads pictures by their content).
#include <string>
#include <string_view>

// "/" MFS_HOST "/test/sld/" S2 "/" S4 "/cut_image_" uid "_2.jpg=-=60_70_thumbnails.jpg",
// where S2 and S4 are the last 2 and 4 characters of uid followed by "2". Empty for ids
// shorter than 3 digits.
std::string ThumbnailPath(std::string_view uid);
// The member id of a thumbnail path, or 0 when the path does not follow the rule.
int ThumbnailUid(std::string_view path);
// A 60 x 70 PNG: a head-and-shoulders figure on a background that depends on the id and
// the sex (blue for men, rose for women).
std::string ThumbnailPng(int uid, int sex);
