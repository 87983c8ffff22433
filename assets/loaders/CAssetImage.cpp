/*
 * Decodes a picture from a file or from bytes in memory and hands out copies of it. Both Load
 * variants end in DecodeInto, which keeps the new bitmap to itself until decoding has succeeded.
 * CImageSource pins the asset before it touches the size or the pixels. Failures travel as codes:
 * the imaging kit's exceptions become IMAGE_LIB_ERR and failed allocations OUT_OF_MEM. Unload
 * drops the pixels but leaves the size.
 */
#include "assets/loaders/CAssetImage.h"

#include "assets/core/CAssetKinds.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetLayered.h"
#include "core/text/DvdErr.h"
#include "platform/imaging/PLAnyPicDecoder.h"
#include "platform/imaging/PLFilter.h"
#include "platform/imaging/PLTextException.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// The nothrow form returns null when memory runs out, so the caller must check the result.
CAsset* CreateImage(CAssetManager& manager, const CAssetToken& token, const CString&)
{
    return new (std::nothrow) CAssetImage(manager, token);
}

CAsset* CreateImageZip(CAssetManager& manager, const CAssetToken& token, const CString& member)
{
    return new (std::nothrow) CAssetImageZip(manager, token, member);
}

CAsset* CreateLayered(CAssetManager& manager, const CAssetToken& token, const CString&)
{
    return new (std::nothrow) CAssetLayered(manager, token);
}

CAsset* CreateLayeredZip(CAssetManager& manager, const CAssetToken& token, const CString& member)
{
    return new (std::nothrow) CAssetLayeredZip(manager, token, member);
}

} // namespace

void AddImageAssetKinds(std::vector<CAssetKind>& table)
{
    table.push_back({ASSET_RANK_LAYERED, u"psd", &CreateLayered, &CreateLayeredZip});
    table.push_back({ASSET_RANK_STILL, kStillImageExtensions, &CreateImage, &CreateImageZip});
}

// ---- CImageSource ------------------------------------------------------------

CAsset* CImageSource::GetAsset() const
{
    return m_asset;
}

int CImageSource::GetSize(int& width, int& height)
{
    if (m_asset == nullptr)
        return IMAGE_LIB_ERR;
    // The size is set by a load, so the asset must be pinned even though Unload keeps the numbers.
    CAssetLock lock(m_asset);
    if (!lock.IsLocked())
        return lock.GetStatus();
    width = m_asset->m_width;
    height = m_asset->m_height;
    return 0;
}

int CImageSource::GetImage(PLBmp& dst, const PLFilter* filter)
{
    if (m_asset == nullptr)
        return IMAGE_LIB_ERR;
    CAssetLock lock(m_asset);
    if (!lock.IsLocked())
        return lock.GetStatus();
    // A successful pin does not by itself prove that there is a picture, so null is checked before
    // the dereference.
    if (!m_asset->m_picture)
        return IMAGE_LIB_ERR;
    return CAssetImage::CopyPicture(*m_asset->m_picture, dst, filter);
}

// ---- CAssetImage -------------------------------------------------------------

CAssetImage::CAssetImage(CAssetManager& manager, const CAssetToken& token)
    : CAsset(manager, token), m_imageSource(*this)
{
}

CAssetImage::~CAssetImage() = default;

CAssetInterface* CAssetImage::GetInterface(DWORD id)
{
    return id == ASSET_CAP_IMAGE ? &m_imageSource : nullptr;
}

// Exceptions thrown by the filter, such as the one RequireArea raises for a source without area,
// also end here as IMAGE_LIB_ERR.
int CAssetImage::CopyPicture(PLBmp& src, PLBmp& dst, const PLFilter* filter)
{
    try {
        if (filter)
            dst.CreateFilteredCopy(src, *filter);
        else
            dst.CreateCopy(src);
    } catch (const PLTextException&) {
        return IMAGE_LIB_ERR;
    } catch (const std::bad_alloc&) {
        return OUT_OF_MEM;
    }
    return 0;
}

// The bitmap becomes the asset's only after decode returns. When decode throws, the old picture
// and size stay and the new bitmap is freed.
template <class Decode>
int CAssetImage::DecodeInto(Decode decode)
{
    auto picture = std::unique_ptr<PLDIBSection>(new (std::nothrow) PLDIBSection);
    if (!picture)
        return OUT_OF_MEM;
    try {
        PLAnyPicDecoder decoder;
        decode(decoder, picture.get());
        m_width = decoder.GetWidth();
        m_height = decoder.GetHeight();
    } catch (const PLTextException&) {
        return IMAGE_LIB_ERR;
    } catch (const std::bad_alloc&) {
        return OUT_OF_MEM;
    }
    m_picture = std::move(picture);
    return 0;
}

int CAssetImage::Load()
{
    const std::string path = GetPath().ToUtf8();
    return DecodeInto([&](PLAnyPicDecoder& decoder, PLDIBSection* picture) {
        decoder.MakeBmpFromFile(path.c_str(), picture, 32);
    });
}

// The bitmap is local and freed on return, so each check costs a full decode.
int CAssetImage::CheckPicture(const CString& path)
{
    try {
        PLDIBSection picture;
        PLAnyPicDecoder decoder;
        decoder.MakeBmpFromFile(path.ToUtf8().c_str(), &picture, 32);
    } catch (const PLTextException&) {
        return IMAGE_LIB_ERR;
    } catch (const std::bad_alloc&) {
        return OUT_OF_MEM;
    }
    return 0;
}

int CAssetImage::DecodeMemory(const std::uint8_t* data, std::size_t size)
{
    return DecodeInto([&](PLAnyPicDecoder& decoder, PLDIBSection* picture) {
        decoder.MakeBmpFromMemory(data, size, picture, 32);
    });
}

void CAssetImage::Unload()
{
    m_picture.reset();
}

// Bytes per line times height: 400 bytes by 50 rows gives 20000. Negative values are raised to 0
// first, since the cast to size_t would make them huge.
std::size_t CAssetImage::PictureBytes(const PLBmp* picture)
{
    if (!picture)
        return 0;
    return static_cast<std::size_t>(std::max(picture->GetBytesPerLine(), 0))
           * static_cast<std::size_t>(std::max(picture->GetHeight(), 0));
}

std::size_t CAssetImage::GetLoadedBytes() const
{
    return PictureBytes(m_picture.get());
}

// ---- CAssetImageZip ----------------------------------------------------------

int CAssetImageZip::Load()
{
    // The buffer only has to last for the decode; it is freed on return and read anew at the next
    // load.
    std::vector<std::uint8_t> buffer;
    const int code = ReadMember(buffer);
    if (code != 0)
        return code;
    return DecodeMemory(buffer.data(), buffer.size());
}
