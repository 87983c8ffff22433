#pragma once
// Shared by the filters (folder-private): the destination's preparation and
// the pixel block of a bitmap as the primitives see it.

#include "platform/imaging/PLBmp.h"
#include "platform/ipp/IppImage.h"

namespace filter_detail {

/// Remakes dst at width x height with the source's alpha flag unless it
/// already has that size, 32 bits per pixel and that flag.
void PrepareDestination(const PLBmp* src, PLBmp& dst, int width, int height);

/// The lowest row address (the bottom line of the kit's bottom-up bitmaps);
/// rows count upward from it by the step.
inline Ipp8u* BlockStart(PLBmp& bmp)
{
    return bmp.GetBits();
}
inline int BlockStep(const PLBmp& bmp)
{
    return bmp.GetBytesPerLine();
}
inline IppiSize BlockSize(const PLBmp& bmp)
{
    return {bmp.GetWidth(), bmp.GetHeight()};
}

/// Raises the kit's exception for a source of zero width or height, which
/// no scale factor can be computed for.
void RequireArea(const PLBmp& src, const char* filterName);

} // namespace filter_detail
