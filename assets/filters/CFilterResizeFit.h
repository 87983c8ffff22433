#pragma once
// Scales a picture into a box keeping its proportions, centred on a
// background colour: thumbnails, icons of styles and widgets, fitted layers.

#include "platform/imaging/PLFilterResize.h"

#include <cstdint>

class CFilterResizeFit : public PLFilterResize {
public:
    /// background is 0x00BBGGRR; the destination's alpha bytes are not written.
    CFilterResizeFit(int width, int height, std::uint32_t background);

    /// A source of zero width or height raises PLTextException.
    void Apply(PLBmp* src, PLBmp* dst) const override;

private:
    std::uint32_t m_background;
};
