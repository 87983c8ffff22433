#pragma once
// Reader of portable bitmaps, grey maps and pixmaps, as text (P1, P2, P3) or
// binary (P4, P5, P6), with sample maxima up to 65535.

#include "platform/imaging/PLPicDecoder.h"

class PLPNMDecoder : public PLPicDecoder {
public:
    static bool LooksLikePNM(const PLBYTE* data, std::size_t size);

protected:
    void ReadHeader() override;
    void ReadImage(PLBmp& bmp) override;

private:
    std::size_t m_dataOffset = 0;
    unsigned m_maxval = 1;
    int m_kind = 0; // the digit after 'P'
};
