#pragma once
// Base of the picture readers. A decoder is opened on a data source (reading
// the file's header), asked for the image, and closed; width, height and the
// file's own depth stay readable until the next Open or Close. Every failure
// raises PLTextException: a damaged or truncated file never crashes a reader.

#include "platform/imaging/PLDataSource.h"

#include <memory>

class PLBmp;

class PLPicDecoder {
public:
    PLPicDecoder();
    PLPicDecoder(const PLPicDecoder&) = delete;
    PLPicDecoder& operator=(const PLPicDecoder&) = delete;
    virtual ~PLPicDecoder();

    /// Decodes a whole file into bmp. bpp is the depth asked for: 0 (the
    /// file's own) or 32; the bitmap always has 32 bits per pixel.
    void MakeBmpFromFile(const char* path, PLBmp* bmp, int bpp = 0);
    void MakeBmpFromMemory(const PLBYTE* data, std::size_t size, PLBmp* bmp, int bpp = 0);
    void MakeBmp(PLDataSource* source, PLBmp* bmp, int bpp = 0);

    /// Opens a file (kept in memory until Close) and reads its header.
    void OpenFile(const char* path);
    /// Reads the header from source, which must stay open until Close.
    void Open(PLDataSource* source);
    /// Decodes the picture of the open file into bmp.
    void GetImage(PLBmp& bmp);
    /// Lets go of the source; the picture's facts stay readable.
    virtual void Close();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    /// Bits per pixel of the file's own picture (e.g. 1, 8, 24, 32).
    int GetBitsPerPixel() const { return m_bpp; }
    bool HasAlpha() const { return m_hasAlpha; }

    /// Lowers the largest picture this decoder accepts (PL_ERRDIB_TOO_LARGE).
    void SetMaxPixels(long long maxPixels) { m_maxPixels = maxPixels; }
    long long GetMaxPixels() const { return m_maxPixels; }

protected:
    /// Reads the header at the start of the data; calls SetImageInfo.
    virtual void ReadHeader() = 0;
    /// Decodes the picture into bmp (already created at the picture's size,
    /// unless HandsOverPicture).
    virtual void ReadImage(PLBmp& bmp) = 0;
    /// True for a reader whose ReadImage replaces bmp with a picture of its
    /// own: no bitmap is made for it first, which would only be thrown away.
    virtual bool HandsOverPicture() const { return false; }

    /// Records the picture's facts after checking the size limit.
    void SetImageInfo(long long width, long long height, int bpp, bool hasAlpha);
    /// Corrects the alpha flag once the pixels show whether alpha is used.
    void SetHasAlphaInfo(bool hasAlpha) { m_hasAlpha = hasAlpha; }
    const PLBYTE* Data() const;
    std::size_t DataSize() const;
    PLDataSource* Source() const { return m_source; }

private:
    void DecodeAndClose(PLBmp& bmp);

    PLDataSource* m_source = nullptr;
    std::unique_ptr<PLDataSource> m_ownedSource;
    long long m_maxPixels;
    int m_width = 0;
    int m_height = 0;
    int m_bpp = 0;
    bool m_hasAlpha = false;
};
