#pragma once
// Reader of Targa files: colour-mapped, true-colour and grey pictures,
// uncompressed or run-length encoded, at 8, 15, 16, 24 and 32 bits per pixel.

#include "platform/imaging/PLPicDecoder.h"

#include <vector>

class PLTGADecoder : public PLPicDecoder {
public:
    /// Whether the first bytes can be a Targa header (the format has no
    /// signature, so this checks that every header field is plausible).
    static bool LooksLikeTGA(const PLBYTE* data, std::size_t size);

protected:
    void ReadHeader() override;
    void ReadImage(PLBmp& bmp) override;

private:
    std::vector<PLPixel32> m_colorMap;
    std::size_t m_dataOffset = 0;
    int m_imageType = 0;
    int m_pixelDepth = 0;
    int m_alphaBits = 0;
    int m_mapFirst = 0;
    bool m_rightToLeft = false;
    bool m_topDown = false;
};
