/*
 * Clears the destination to zero in all four channels, then copies the part of the source that
 * lies on the canvas. The horizontal and vertical overlaps are worked out separately, and a null,
 * empty or wholly outside source leaves just the cleared canvas.
 */
#include "assets/filters/CFilterOffsetCopy.h"

#include "assets/filters/FilterSupport.h"

#include <algorithm>

using namespace filter_detail;

CFilterOffsetCopy::CFilterOffsetCopy(int width, int height, int x, int y)
    : m_width(width), m_height(height), m_x(x), m_y(y)
{
}

void CFilterOffsetCopy::Apply(PLBmp* src, PLBmp* dst) const
{
    if (dst == nullptr)
        return;
    PrepareDestination(src, *dst, m_width, m_height);
    if (dst->IsEmpty())
        return;
    const Ipp8u clear[4] = {0, 0, 0, 0};
    ippiSet_8u_C4R(clear, BlockStart(*dst), BlockStep(*dst), BlockSize(*dst));
    if (src == nullptr || src->IsEmpty())
        return;

    // Wide arithmetic: offsets come from files and may be anything.
    const long long W = m_width;
    const long long H = m_height;
    const long long w = src->GetWidth();
    const long long h = src->GetHeight();
    const long long x = m_x;
    const long long y = m_y;
    long long srcX = 0;
    long long dstX = 0;
    long long copyW;
    // A negative x cuts columns off the source's left: x = -10, w = 50, W = 100 copies 40 columns
    // from source column 10.
    if (x < 0) {
        copyW = std::min(W, w + x);
        srcX = -x;
    } else {
        copyW = std::min(w, W - x);
        dstX = x;
    }
    // Rows count from the bottom line, where both blocks start.
    long long srcRow = 0;
    long long dstRow = 0;
    long long copyH;
    // True when the picture reaches below the canvas, so its lowest rows are skipped: H = 100, y =
    // 80, h = 50 gives srcRow 30 and copyH 20.
    if (H - y < h) {
        srcRow = h - (H - y);
        copyH = std::min(H, H - y);
    } else {
        dstRow = H - y - h;
        copyH = std::min(h, h + y);
    }
    if (copyW <= 0 || copyH <= 0)
        return; // wholly outside: nothing to copy
    const Ipp8u* from = BlockStart(*src) + srcRow * BlockStep(*src) + srcX * 4;
    Ipp8u* to = BlockStart(*dst) + dstRow * BlockStep(*dst) + dstX * 4;
    ippiCopy_8u_C4R(from, BlockStep(*src), to, BlockStep(*dst),
                    {static_cast<int>(copyW), static_cast<int>(copyH)});
}
