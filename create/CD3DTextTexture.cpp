/*
 * Turns a text into a texture with its own alpha channel. LoadText draws the text twice at its
 * measured size, once in its colours and once in greys that stand for opacity, merges the two and
 * hands the pixels to Fill. The same size then serves as image, aspect and destination, so the
 * text is mapped unscaled.
 */
#include "create/CD3DTextTexture.h"

#include "core/text/DvdErr.h"
#include "model/menus/CDvdText.h"
#include "platform/gdi/CDC.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/ipp/IppImage.h"

#include <cstring>

namespace {

// Draws text into a bitmap that starts transparent black.
void DrawInto(PLDIBSection& bitmap, const CDvdText& text, const RECT& rect, BOOL antialiased)
{
    CDC dc;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (!dc.CreateOnBits(bitmap.GetLineArray()[0], w, h, -static_cast<std::ptrdiff_t>(w) * 4))
        return;
    text.Draw(&dc, &rect, antialiased);
    dc.DeleteDC();
}

}  // namespace

int CD3DTextTexture::LoadText(const CDvdText* text, int bodyAlpha, int outlineAlpha, BOOL antialiased)
{
    if (!text)
        return D3D_CANNOT_DRAW_TEXT;
    const RECT extent = text->CalcRect(nullptr, antialiased);
    // An empty extent still gives a 1 x 1 texture.
    const int w = std::max<int>(1, extent.right - extent.left);
    const int h = std::max<int>(1, extent.bottom - extent.top);
    CDvdText grey(*text);
    // Alpha 128 becomes the grey 0x808080, whose equal channels make byte order irrelevant. Only
    // the low byte counts, so 256 would act as 0. The copy leaves the caller's text unchanged.
    grey.SetColor(static_cast<COLORREF>(bodyAlpha & 0xFF) * 0x010101u);
    grey.SetOutlineColor(static_cast<COLORREF>(outlineAlpha & 0xFF) * 0x010101u);
    if (int r = CreateTexture(w, h))
        return r;
    PLDIBSection colour, alpha;
    colour.Create(w, h, 32, true);
    alpha.Create(w, h, 32, true);
    std::memset(colour.GetBits(), 0, static_cast<std::size_t>(w) * h * 4);
    std::memset(alpha.GetBits(), 0, static_cast<std::size_t>(w) * h * 4);
    const RECT rect{0, 0, w, h};
    DrawInto(colour, *text, rect, antialiased);
    DrawInto(alpha, grey, rect, antialiased);
    // Channel 0 (blue) of the grey drawing becomes channel 3 (alpha).
    if (ippiCopy_8u_C4CR(alpha.GetBits(), w * 4, colour.GetBits() + 3, w * 4, IppiSize{w, h}) != ippStsNoErr)
        return D3D_CANNOT_DRAW_TEXT;
    m_mask = 0;
    m_tint = 0;
    if (int r = Fill(colour.GetBits(), w, h, w * 4))
        return r;
    m_imageSize = m_aspect = SIZE{w, h};
    m_zoom = 1.0f;
    m_offset = POINT{0, 0};
    m_fitMode = FIT_STRETCH;
    m_whole = 0;
    ComputeTexCoords(SIZE{w, h}, m_imageSize, m_fitMode, m_whole, m_aspect, m_zoom, m_offset);
    return 0;
}
