/*
 * Looks at the fourth byte of each pixel up to the first nonzero one, then either keeps the
 * channel or makes a second pass to fill it.
 */
#include "platform/imaging/DecodeUtil.h"

namespace plimaging {

bool ResolveAlpha(PLBmp& bmp)
{
    if (bmp.IsEmpty())
        return false;
    PLBYTE* bits = bmp.GetBits();
    const std::size_t n = static_cast<std::size_t>(bmp.GetWidth()) * bmp.GetHeight();
    bool anyAlpha = false;
    for (std::size_t i = 0; i < n && !anyAlpha; ++i)
        anyAlpha = bits[4 * i + 3] != 0;
    // One nonzero byte is enough; pixels with alpha 0 then stay transparent.
    if (anyAlpha) {
        bmp.SetHasAlpha(true);
        return true;
    }
    for (std::size_t i = 0; i < n; ++i)
        bits[4 * i + 3] = 255;
    bmp.SetHasAlpha(false);
    return false;
}

} // namespace plimaging
