/*
 * Holds the target size for scaling filters and implements the bilinear stretch on top of the IPP
 * resize call. The size is stored unchecked by the constructor and SetNewSize; Apply validates it
 * on each run, before creating the result bitmap.
 */
#include "platform/imaging/PLFilterResize.h"

#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLTextException.h"
#include "platform/ipp/IppImage.h"

#include <string>
#include <utility>

PLFilterResize::PLFilterResize(int newWidth, int newHeight)
    : m_newWidth(newWidth)
    , m_newHeight(newHeight)
{
}

void PLFilterResize::SetNewSize(int newWidth, int newHeight)
{
    m_newWidth = newWidth;
    m_newHeight = newHeight;
}

void PLFilterResizeBilinear::Apply(PLBmp* src, PLBmp* dst) const
{
    if (src == nullptr || dst == nullptr || src->IsEmpty())
        throw PLTextException(PL_ERRBAD_PARAMETER, "Cannot resize an empty picture");
    if (m_newWidth < 1 || m_newHeight < 1)
        throw PLTextException(PL_ERRBAD_PARAMETER, "Cannot resize to " + std::to_string(m_newWidth) +
                                                        " x " + std::to_string(m_newHeight));
    // The source may be the destination (in-place use), so build aside.
    PLBmp result;
    result.Create(m_newWidth, m_newHeight, 32, src->HasAlpha());
    const IppiSize srcSize{src->GetWidth(), src->GetHeight()};
    // Both bitmaps are passed from their lowest address with positive strides. Both are stored
    // bottom-up, so the picture keeps its orientation. The factors are destination over source:
    // going from 200 to 50 pixels gives 0.25.
    const IppStatus st = ippiResize_8u_C4R(
        src->GetBits(), srcSize, src->GetBytesPerLine(), IppiRect{0, 0, srcSize.width, srcSize.height},
        result.GetBits(), result.GetBytesPerLine(), IppiSize{m_newWidth, m_newHeight},
        double(m_newWidth) / srcSize.width, double(m_newHeight) / srcSize.height, IPPI_INTER_LINEAR);
    // Any status but ippStsNoErr counts as failure, IPP's positive warning codes included. The
    // exception leaves dst untouched, because it is assigned only afterwards.
    if (st != ippStsNoErr)
        throw PLTextException(PL_ERRINTERNAL, "Resize failed with status " + std::to_string(st));
    *dst = std::move(result);
}
