#include "assets/filters/CFilterResizeFit.h"

#include "assets/filters/FilterSupport.h"

#include <algorithm>

using namespace filter_detail;

CFilterResizeFit::CFilterResizeFit(int width, int height, std::uint32_t background)
    : PLFilterResize(width, height), m_background(background)
{
}

void CFilterResizeFit::Apply(PLBmp* src, PLBmp* dst) const
{
    if (dst == nullptr)
        return;
    PrepareDestination(src, *dst, m_newWidth, m_newHeight);
    // 0x00BBGGRR as the blue, green and red bytes of a pixel.
    const Ipp8u colour[3] = {static_cast<Ipp8u>(m_background >> 16), static_cast<Ipp8u>(m_background >> 8),
                             static_cast<Ipp8u>(m_background)};
    if (!dst->IsEmpty())
        ippiSet_8u_AC4R(colour, BlockStart(*dst), BlockStep(*dst), BlockSize(*dst));
    if (src == nullptr)
        return;
    RequireArea(*src, "Fit resize");
    if (dst->IsEmpty())
        return;

    const int W = m_newWidth;
    const int H = m_newHeight;
    const int w = src->GetWidth();
    const int h = src->GetHeight();
    // The factor is kept in single precision: 100 x 50 into 96 x 96 gives
    // 0.96f, just below 0.96, and so 95 x 47, as pictures sized before expect.
    const float factor = static_cast<float>(std::min(static_cast<double>(W) / w, static_cast<double>(H) / h));
    const int fitW = static_cast<int>(w * static_cast<double>(factor));
    const int fitH = static_cast<int>(h * static_cast<double>(factor));
    if (fitW <= 0 || fitH <= 0)
        return;
    // With an odd difference the extra row goes to the top (rows count from
    // the bottom line).
    const int left = (W - fitW) / 2;
    const int below = (H - fitH) / 2;
    Ipp8u* to = BlockStart(*dst) + static_cast<long long>(below) * BlockStep(*dst) + static_cast<long long>(left) * 4;
    ippiResize_8u_C4R(BlockStart(*src), BlockSize(*src), BlockStep(*src), {0, 0, w, h}, to, BlockStep(*dst),
                      {fitW, fitH}, static_cast<double>(factor), static_cast<double>(factor), IPPI_INTER_LINEAR);
}
