#pragma once
// Reader of PC Paintbrush files: 1 bit (one or four planes), 2, 4 and 8 bits
// with a palette, and 24 or 32 bits as three or four 8-bit planes.

#include "platform/imaging/PLPicDecoder.h"

#include <array>

class PLPCXDecoder : public PLPicDecoder {
public:
    static bool LooksLikePCX(const PLBYTE* data, std::size_t size);

protected:
    void ReadHeader() override;
    void ReadImage(PLBmp& bmp) override;

private:
    std::array<PLPixel32, 256> m_palette{};
    int m_bitsPerPixel = 0;
    int m_planes = 0;
    int m_bytesPerLine = 0;
    bool m_rle = true;
};
