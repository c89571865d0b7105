#pragma once
// The pixel steps that make an avatar's colour and gray copies.
#include "common/IAvatarPictures.h"

// Black pixels become transparent, as the design's masked picture lists keep them.
void MaskBlack(AvatarPicture& picture);
// Each pixel becomes gray: g = (7 × green + 3 × red) / 10, its alpha kept.
void MakeGray(AvatarPicture& picture);
