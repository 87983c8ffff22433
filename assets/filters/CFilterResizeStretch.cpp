/*
 * Scales each axis by its own factor, so proportions may change; a null source leaves only the
 * black fill.
 */
#include "assets/filters/CFilterResizeStretch.h"

#include "assets/filters/FilterSupport.h"

using namespace filter_detail;

CFilterResizeStretch::CFilterResizeStretch(int width, int height) : PLFilterResize(width, height) {}

void CFilterResizeStretch::Apply(PLBmp* src, PLBmp* dst) const
{
    if (dst == nullptr)
        return;
    PrepareDestination(src, *dst, m_newWidth, m_newHeight);
    const Ipp8u black[3] = {0, 0, 0};
    if (!dst->IsEmpty())
        ippiSet_8u_AC4R(black, BlockStart(*dst), BlockStep(*dst), BlockSize(*dst));
    if (src == nullptr)
        return;
    // Runs before the divisions below and before the empty-destination return, so a source without
    // area throws either way.
    RequireArea(*src, "Stretch resize");
    if (dst->IsEmpty())
        return;
    // A 200 x 100 source into 100 x 100 gives factors 0.5 and 1.0.
    const double xFactor = static_cast<double>(m_newWidth) / src->GetWidth();
    const double yFactor = static_cast<double>(m_newHeight) / src->GetHeight();
    ippiResize_8u_C4R(BlockStart(*src), BlockSize(*src), BlockStep(*src),
                      {0, 0, src->GetWidth(), src->GetHeight()}, BlockStart(*dst), BlockStep(*dst),
                      BlockSize(*dst), xFactor, yFactor, IPPI_INTER_LINEAR);
}
