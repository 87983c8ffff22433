#pragma once
// Folder-private helpers shared by the picture readers.

#include "platform/imaging/PLBmp.h"

#include <cstring>

namespace plimaging {

inline void PutPixel(PLBYTE* row, int x, PLPixel32 p)
{
    std::memcpy(row + 4 * static_cast<std::size_t>(x), &p, 4);
}

/// A file that stores an alpha byte but leaves it 0 everywhere means an
/// opaque picture (writers that do not know alpha leave the byte empty).
/// Sets such alpha to 255 and answers whether the alpha channel is real.
bool ResolveAlpha(PLBmp& bmp);

/// Scales a sample of 0..maxval to 0..255 with rounding.
inline PLBYTE ScaleSample(unsigned v, unsigned maxval)
{
    if (v >= maxval)
        return 255;
    return static_cast<PLBYTE>((v * 255u + maxval / 2) / maxval);
}

} // namespace plimaging
