#pragma once
// The three picture lists of the avatar cache (colour, gray, framed) as the windows keep
// them. The cache itself only downloads and books indices; the lists hold the pictures.
// Every list is rebuilt for each logged-in period, numbered by a generation, so a
// download that finishes after a reset can no longer add to the new lists.
#include <cstdint>
#include <string>

struct AvatarIndices {
    int colour = 0;
    int framed = 0;
    int gray = 0;
};

class IAvatarImages {
public:
    virtual ~IAvatarImages() = default;
    // Empties the lists, adds the default picture to each and makes generation current;
    // the indices of the default picture.
    virtual AvatarIndices Rebuild(std::uint64_t generation) = 0;
    // Empties the lists; nothing can be drawn or added until the next Rebuild.
    virtual void Drop() = 0;
    // Loads the file and adds its colour, framed and gray copies, unless generation is
    // no longer current or the file is not a picture; false then.
    virtual bool AddPicture(std::uint64_t generation, const std::string& file,
                            AvatarIndices& indices) = 0;
};
