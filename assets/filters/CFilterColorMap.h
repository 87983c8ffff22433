#pragma once
// Turns chosen colours of a picture into other colours on a fill colour: every
// pixel equal (all four bytes) to source colour i becomes destination colour
// i, a later pair winning where several match; every other pixel becomes the
// fill colour. The renderer's highlight and subpicture colours come from it.

#include "platform/imaging/PLFilter.h"

#include <cstdint>
#include <vector>

class CFilterColorMap : public PLFilter {
public:
    /// Colours are 0xAARRGGBB values; both arrays hold count entries.
    CFilterColorMap(const std::uint32_t* sourceColors, const std::uint32_t* destColors, std::uint32_t count,
                    std::uint32_t fillColor);

    void Apply(PLBmp* src, PLBmp* dst) const override;

private:
    std::vector<std::uint32_t> m_sourceColors;
    std::vector<std::uint32_t> m_destColors;
    std::uint32_t m_count;
    std::uint32_t m_fillColor;
};
