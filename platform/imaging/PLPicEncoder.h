#pragma once
// Writers of pictures: PLJPEGEncoder (quality 0..100) and PLBmpEncoder
// (24 bits, or 32 with the alpha byte when the bitmap has alpha). Failures
// raise PLTextException; a file that could not be written whole is removed.

#include "platform/imaging/PLPixel32.h"

#include <vector>

class PLBmp;

class PLPicEncoder {
public:
    PLPicEncoder() = default;
    PLPicEncoder(const PLPicEncoder&) = delete;
    PLPicEncoder& operator=(const PLPicEncoder&) = delete;
    virtual ~PLPicEncoder();

    void MakeFileFromBmp(const char* path, PLBmp* bmp);
    /// The encoded file's bytes.
    std::vector<PLBYTE> MakeMemoryFromBmp(const PLBmp& bmp);

protected:
    virtual std::vector<PLBYTE> Encode(const PLBmp& bmp) = 0;
};

class PLJPEGEncoder : public PLPicEncoder {
public:
    /// Quality 0..100 (clamped); 75 until set.
    void SetQuality(int quality);
    int GetQuality() const { return m_quality; }

protected:
    std::vector<PLBYTE> Encode(const PLBmp& bmp) override;

private:
    int m_quality = 75;
};

class PLBmpEncoder : public PLPicEncoder {
protected:
    std::vector<PLBYTE> Encode(const PLBmp& bmp) override;
};
