#pragma once
// Still-image assets: a picture decoded by the imaging kit, offered through
// CImageSource (capability 0x40000). CAssetImageZip reads its picture from a
// zip member at every load.

#include "assets/core/AssetZipMember.h"
#include "assets/core/CAsset.h"
#include "platform/imaging/PLDIBSection.h"

#include <memory>

class CAssetImage;
class PLAnyPicDecoder;
class PLFilter;

/// A picture's size and a copy of it. Each call pins its asset (loading it
/// again when the cache dropped it) and answers the pin's code when that fails.
/// Other assets that can show a picture (a video's poster picture) and derived
/// pictures derive from it and override all three operations.
class CImageSource : public CAssetInterface {
public:
    explicit CImageSource(CAssetImage& asset) : m_asset(&asset) {}
    CAsset* GetAsset() const override;
    /// 0 and the picture's size.
    virtual int GetSize(int& width, int& height);
    /// 0 and dst the picture's copy (through filter when given);
    /// 104 IMAGE_LIB_ERR when the kit fails.
    virtual int GetImage(PLBmp& dst, const PLFilter* filter = nullptr);

protected:
    CImageSource() = default;

private:
    CAssetImage* m_asset = nullptr;  // null in derived sources that are not still images
};

class CAssetImage : public CAsset {
public:
    CAssetImage(CAssetManager& manager, const CAssetToken& token);
    ~CAssetImage() override;

    CAssetInterface* GetInterface(DWORD id) override;
    int Load() override;
    void Unload() override;
    std::size_t GetLoadedBytes() const override;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    /// The decoded picture; null while unloaded.
    PLDIBSection* GetPicture() const { return m_picture.get(); }
    /// Copies src to dst, through filter when given; 104 when the kit throws.
    static int CopyPicture(PLBmp& src, PLBmp& dst, const PLFilter* filter);
    /// The bytes of a picture's pixels; 0 for null.
    static std::size_t PictureBytes(const PLBmp* picture);
    /// Decodes the file as a load would, keeping nothing: 0 when it reads
    /// as a picture, 104 IMAGE_LIB_ERR when the kit cannot read it (not a
    /// picture, damaged, or of a format the kit does not read), 102 when
    /// memory runs out.
    static int CheckPicture(const CString& path);

protected:
    /// Decodes from memory instead of the file (zip members).
    int DecodeMemory(const std::uint8_t* data, std::size_t size);
    /// Runs decode(decoder, picture) and keeps the picture and its size.
    template <class Decode>
    int DecodeInto(Decode decode);

    CImageSource m_imageSource;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<PLDIBSection> m_picture;

    friend class CImageSource;
};

class CAssetImageZip : public CAssetZipPacked<CAssetImage> {
public:
    using CAssetZipPacked::CAssetZipPacked;
    int Load() override;
};
