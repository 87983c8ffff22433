/*
 * Compares and digests the sources that tie an asset interface to a kind of use, and makes
 * pictures derived from them. The two shape sources wrap a base still in an inner image, which
 * fetches the base's pixels at each GetImage call and then changes them in the bitmap.
 * FitSourcePicture draws on a source through its interface to make a thumbnail.
 */
#include "model/menus/CVisualSource.h"

#include "assets/core/CAsset.h"
#include "assets/filters/CFilterResizeFit.h"
#include "assets/loaders/CAssetLayered.h"
#include "core/md5/MD5.h"
#include "core/text/DvdErr.h"
#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLTextException.h"
#include "platform/ipp/IppImage.h"

// The kind itself is not digested, so a source without values of its own, such as a still, adds
// nothing.
void CVisualSource::AddToDigest(MD5&) const {}

bool CVisualSource::IsEqual(const CVisualSource& other) const
{
    return m_nKind == other.m_nKind && GetInterface() == other.GetInterface();
}

void CVisualMotion::AddToDigest(MD5& digest) const
{
    // The flag is reduced to true or false, so that every nonzero BOOL gives the same digest.
    digest.AddBool(m_bMotion != FALSE);
    digest.AddInt(m_nPosterFrame);
    digest.AddInt(m_nStartFrame);
    digest.AddInt(m_nEndFrame);
    digest.AddInt(m_nOffset);
    digest.AddDouble(m_dDuration);
}

bool CVisualMotion::IsEqual(const CVisualSource& other) const
{
    if (!CVisualSource::IsEqual(other))
        return false;
    const auto* o = dynamic_cast<const CVisualMotion*>(&other);
    return o && m_bMotion == o->m_bMotion && m_nPosterFrame == o->m_nPosterFrame &&
           m_nStartFrame == o->m_nStartFrame && m_nEndFrame == o->m_nEndFrame && m_nOffset == o->m_nOffset &&
           m_dDuration == o->m_dDuration;
}

void CVisualLayers::AddToDigest(MD5& digest) const
{
    for (const CString& name : m_layerNames)
        digest.AddString(name);
}

bool CVisualLayers::IsEqual(const CVisualSource& other) const
{
    if (!CVisualSource::IsEqual(other))
        return false;
    const auto* o = dynamic_cast<const CVisualLayers*>(&other);
    return o && m_layerNames == o->m_layerNames;
}

// The base is held by reference and must outlive this image, and its asset must be a CAssetImage.
CDerivedImage::CDerivedImage(CImageSource& base)
    : CImageSource(static_cast<CAssetImage&>(*base.GetAsset())), m_base(base)
{
}

CVisualAlphaShape::CVisualAlphaShape(CImageSource* base)
    : CVisualSource(nullptr, KIND_STILL), m_pBase(base), m_image(base ? std::make_unique<Image>(*base) : nullptr)
{
    // The inner image does not exist yet when the base class is constructed, so the interface is
    // filled in here.
    m_pInterface = m_image.get();
}

int CVisualAlphaShape::Image::GetImage(PLBmp& dst, const PLFilter* filter)
{
    // The picture is fetched without the filter, which CopyPicture applies once the pixels are
    // black.
    PLBmp picture;
    if (const int status = GetBase().GetImage(picture))
        return status;
    PLPixel32** lines = picture.GetLineArray32();
    for (int y = 0; lines && y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            lines[y][x].Set(0, 0, 0, lines[y][x].GetA());
        }
    }
    return CAssetImage::CopyPicture(picture, dst, filter);
}

CVisualOutlineShape::CVisualOutlineShape(CImageSource* base, int width)
    : CVisualSource(base, KIND_STILL), m_pBase(base), m_nWidth(width),
      m_image(base ? std::make_unique<Image>(*base, *this) : nullptr)
{
}

CAssetInterface* CVisualOutlineShape::GetInterface() const
{
    // m_pInterface holds the base and serves here only as a switch: after DropInterface the answer
    // is null, although m_image still exists.
    return m_pInterface ? m_image.get() : nullptr;
}

bool CVisualOutlineShape::IsEqual(const CVisualSource& other) const
{
    // The inherited test would call two equal outlines different, since each has its own inner
    // image. Base and width are compared instead.
    const auto* o = dynamic_cast<const CVisualOutlineShape*>(&other);
    return o && m_nKind == o->m_nKind && m_pBase == o->m_pBase && m_nWidth == o->m_nWidth;
}

int CVisualOutlineShape::Image::GetImage(PLBmp& dst, const PLFilter* filter)
{
    // The filter runs first, so the frame is w pixels wide in the final picture rather than scaled
    // with it.
    if (const int status = GetBase().GetImage(dst, filter))
        return status;
    // The width is asked for at each call, so SetWidth takes effect without a new image.
    const int w = m_owner.GetWidth();
    const int width = dst.GetWidth();
    const int height = dst.GetHeight();
    // The width may come from a file: doubled in 64 bits so that no width
    // wraps round into a region outside the picture.
    const long long border = 2LL * w;
    // With no inside left the picture stays whole: 100 x 40 with w = 20 has a border of 40 and is
    // not cleared.
    if (w <= 0 || border >= width || border >= height)
        return 0;
    // Clear the inside to transparent white, leaving a frame w pixels wide.
    static const Ipp8u kClear[4] = {255, 255, 255, 0};
    PLBYTE** lines = dst.GetLineArray();
    const IppiSize roi{width - 2 * w, height - 2 * w};
    // Rows lie bottom-up in memory: the region starts at its lowest row.
    if (!lines || ippiSet_8u_C4R(kClear, lines[height - w - 1] + 4 * w, dst.GetBytesPerLine(), roi) != ippStsNoErr)
        return IMAGE_LIB_ERR;
    return 0;
}

std::unique_ptr<PLBmp> FitSourcePicture(const CVisualSource* source, int width, int height)
{
    if (!source)
        return nullptr;
    auto bitmap = std::make_unique<PLBmp>();
    if (source->GetKind() == CVisualSource::KIND_STILL) {
        auto* image = dynamic_cast<CImageSource*>(source->GetInterface());
        try {
            // An exception from the imaging library ends as a null result, like any other failed
            // copy.
            const CFilterResizeFit fit(width, height, 0);
            if (image && image->GetImage(*bitmap, &fit) == 0)
                return bitmap;
        } catch (const PLTextException&) {
        }
        return nullptr;
    }
    if (const auto* layers = dynamic_cast<const CVisualLayers*>(source)) {
        auto* layered = dynamic_cast<CLayeredImage*>(layers->GetInterface());
        // Several layers are not combined here; such a source gives null.
        if (layered && layers->m_layerNames.size() == 1 &&
            layered->GetLayerFitted(*bitmap, layers->m_layerNames[0], width, height) == 0)
            return bitmap;
    }
    return nullptr;
}
