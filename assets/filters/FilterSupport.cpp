/*
 * Readies destination bitmaps and rejects sources without area before a filter scales them.
 */
#include "assets/filters/FilterSupport.h"

#include "platform/imaging/PLTextException.h"

#include <string>

namespace filter_detail {

// A null source counts as having no alpha. A bitmap that already matches keeps its old pixels, so
// callers must overwrite them.
void PrepareDestination(const PLBmp* src, PLBmp& dst, int width, int height)
{
    const bool alpha = src ? src->HasAlpha() : false;
    if (dst.GetWidth() == width && dst.GetHeight() == height && dst.GetBitsPerPixel() == 32 &&
        dst.HasAlpha() == alpha)
        return;
    dst.Create(width, height, 32, alpha);
}

void RequireArea(const PLBmp& src, const char* filterName)
{
    if (src.GetWidth() <= 0 || src.GetHeight() <= 0)
        throw PLTextException(PL_ERRBAD_PARAMETER,
                              std::string(filterName) + ": the source picture has no pixels to scale");
}

} // namespace filter_detail
