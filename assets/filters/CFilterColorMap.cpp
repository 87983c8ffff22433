/*
 * Recolours a bitmap by exact colour match. The destination is first flooded with the fill colour,
 * then each colour pair masks its matching source pixels and writes its new colour through that
 * mask. Pixels matching no pair keep the fill colour.
 */
#include "assets/filters/CFilterColorMap.h"

#include "assets/filters/FilterSupport.h"

#include <memory>

using namespace filter_detail;

namespace {

// A 0xAARRGGBB value as the four bytes of a pixel in memory.
void ToBytes(std::uint32_t value, Ipp8u bytes[4])
{
    // Lowest byte first: 0xFF102030 becomes 30 20 10 FF.
    bytes[0] = static_cast<Ipp8u>(value);
    bytes[1] = static_cast<Ipp8u>(value >> 8);
    bytes[2] = static_cast<Ipp8u>(value >> 16);
    bytes[3] = static_cast<Ipp8u>(value >> 24);
}

struct MaskFree {
    void operator()(Ipp8u* mask) const noexcept { ippiFree(mask); }
};

} // namespace

CFilterColorMap::CFilterColorMap(const std::uint32_t* sourceColors, const std::uint32_t* destColors,
                                 std::uint32_t count, std::uint32_t fillColor)
    : m_count(sourceColors && destColors ? count : 0), m_fillColor(fillColor)
{
    // If either array was null the count is 0, so Apply produces only the fill colour.
    if (m_count > 0) {
        m_sourceColors.assign(sourceColors, sourceColors + m_count);
        m_destColors.assign(destColors, destColors + m_count);
    }
}

void CFilterColorMap::Apply(PLBmp* src, PLBmp* dst) const
{
    if (src == nullptr || dst == nullptr)
        return;
    PrepareDestination(src, *dst, src->GetWidth(), src->GetHeight());
    if (dst->IsEmpty())
        return;
    const IppiSize size = BlockSize(*src);
    Ipp8u fill[4];
    ToBytes(m_fillColor, fill);
    ippiSet_8u_C4R(fill, BlockStart(*dst), BlockStep(*dst), size);

    int maskStep = 0;
    std::unique_ptr<Ipp8u, MaskFree> mask(ippiMalloc_8u_C1(size.width, size.height, &maskStep));
    if (!mask)
        return;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        Ipp8u from[4];
        Ipp8u to[4];
        ToBytes(m_sourceColors[i], from);
        ToBytes(m_destColors[i], to);
        // The mask marks a pixel only when all four bytes match, alpha included. Comparing against
        // src, not dst, keeps pairs from chaining between separate bitmaps: with A to B and B to
        // C, A ends as B. For a repeated source colour the later pair wins.
        if (ippiCompareC_8u_C4R(BlockStart(*src), BlockStep(*src), from, mask.get(), maskStep, size, ippCmpEq) !=
            ippStsNoErr)
            continue;
        if (ippiSet_8u_C4MR(to, BlockStart(*dst), BlockStep(*dst), size, mask.get(), maskStep) != ippStsNoErr)
            break;
    }
}
