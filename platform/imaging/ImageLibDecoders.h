#pragma once
// Folder-private: readers that stand on the image libraries (PNG, JPEG, GIF,
// TIFF). Each decodes the whole picture while reading the header and hands
// it over in ReadImage.

#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLPicDecoder.h"

namespace plimaging {

class LibDecoder : public PLPicDecoder {
protected:
    void ReadImage(PLBmp& bmp) override;
    bool HandsOverPicture() const override { return true; }
    /// Creates m_picture once the size is known (checked against the limits).
    void CreatePicture(long long width, long long height, int bpp, bool hasAlpha);

    PLBmp m_picture;
};

class PngDecoder : public LibDecoder {
protected:
    void ReadHeader() override;
};

class JpegDecoder : public LibDecoder {
protected:
    void ReadHeader() override;
};

class GifDecoder : public LibDecoder {
protected:
    void ReadHeader() override;
};

class TiffDecoder : public LibDecoder {
protected:
    void ReadHeader() override;
};

} // namespace plimaging
