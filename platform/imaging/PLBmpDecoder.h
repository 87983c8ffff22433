#pragma once
// Reader of Windows and OS/2 bitmap files: 1, 4, 8, 16, 24 and 32 bits per
// pixel, palettes, bit-field masks, RLE4 and RLE8, bottom-up and top-down.

#include "platform/imaging/PLPicDecoder.h"

#include <array>
#include <cstdint>

class PLBmpDecoder : public PLPicDecoder {
protected:
    void ReadHeader() override;
    void ReadImage(PLBmp& bmp) override;

private:
    void ReadRle(PLBmp& bmp, bool rle4);
    void ReadPlain(PLBmp& bmp);

    std::array<PLPixel32, 256> m_palette{};
    std::uint32_t m_masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    std::size_t m_dataOffset = 0;
    int m_bitCount = 0;
    std::uint32_t m_compression = 0;
    bool m_topDown = false;
};
