/*
 * Draws one rectangle on the Direct3D 8 device, textured from a picture source or filled with a
 * flat colour, then any text over it. The loading methods build the source and the text quad ahead
 * of time from m_pDevice and m_rect, so the device and the rectangle belong before them; Draw then
 * only sets stage states and submits the fan. Setters, Release and Draw hold m_lock while they
 * work, so loading and drawing may run on different threads.
 */
#include "create/CD3DHighlightQuad.h"

#include "create/CD3DDrawHelpers.h"
#include "create/CD3DImageTexture.h"
#include "create/CD3DQuad.h"
#include "model/menus/CDvdText.h"

using namespace d3ddraw;

CD3DHighlightQuad::CD3DHighlightQuad() = default;

CD3DHighlightQuad::~CD3DHighlightQuad()
{
    delete m_pTextQuad;
    delete m_pSource;
}

void CD3DHighlightQuad::SetAlpha(int alpha)
{
    CSingleLock lock(&m_lock, TRUE);
    // Draw copies this level into all four bytes of the texture factor, so it must fit one byte:
    // 300 becomes 255 and -5 becomes 0. A larger value would carry into the neighbouring bytes.
    m_alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
}

void CD3DHighlightQuad::SetColour(DWORD argb)
{
    CSingleLock lock(&m_lock, TRUE);
    m_colour = argb;
}

DWORD CD3DHighlightQuad::GetColour() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_colour;
}

void CD3DHighlightQuad::SetRect(const RECT& rect)
{
    CSingleLock lock(&m_lock, TRUE);
    // Stored before the rest because PlaceText computes the text position from m_rect.
    m_rect = rect;
    if (m_pSource)
        m_pSource->SetDestSize(RectSize(rect));
    PlaceText();
}

void CD3DHighlightQuad::Release()
{
    CSingleLock lock(&m_lock, TRUE);
    delete m_pTextQuad;
    m_pTextQuad = nullptr;
    delete m_pSource;
    m_pSource = nullptr;
    m_alpha = 255;
}

// The old source goes first, so a null image and a failed load both leave the quad without a
// picture, and Draw uses the flat colour. The unique_ptr frees a source that failed to load; only
// a loaded one passes to m_pSource.
int CD3DHighlightQuad::SetImage(CImageSource* image, const std::uint32_t* from, const std::uint32_t* to, int count,
                                std::uint32_t fill)
{
    CSingleLock lock(&m_lock, TRUE);
    delete m_pSource;
    m_pSource = nullptr;
    if (!image)
        return 0;
    auto source = std::make_unique<CD3DImageTexture>(m_pDevice);
    const int r = (from && to && count > 0)
                      ? source->LoadRecoloured(image, RectSize(m_rect), from, to, count, fill, 1.0f, POINT{0, 0})
                      : source->LoadImage(image, RectSize(m_rect), CD3DTextureSource::FIT_STRETCH, 0, 1.0f,
                                          POINT{0, 0});
    if (r == 0)
        m_pSource = source.release();
    return r;
}

int CD3DHighlightQuad::SetLayer(CLayeredImage* layered, LPCTSTR layerName, const std::uint32_t* from,
                                const std::uint32_t* to, int count, std::uint32_t fill)
{
    CSingleLock lock(&m_lock, TRUE);
    delete m_pSource;
    m_pSource = nullptr;
    if (!layered)
        return 0;
    auto source = std::make_unique<CD3DLayerTexture>(m_pDevice);
    // Recolouring needs both tables and a positive count; a count of 0 takes the plain path.
    const int r = (from && to && count > 0)
                      ? source->LoadRecolouredLayer(layered, layerName, RectSize(m_rect), from, to, count, fill, 1.0f,
                                                    POINT{0, 0})
                      : source->LoadLayer(layered, layerName, RectSize(m_rect), CD3DTextureSource::FIT_STRETCH, 0,
                                          1.0f, POINT{0, 0});
    if (r == 0)
        m_pSource = source.release();
    return r;
}

// Expects the caller to hold m_lock and does nothing while there is no text quad.
void CD3DHighlightQuad::PlaceText()
{
    if (m_pTextQuad)
        m_pTextQuad->SetRect(d3ddraw::PlaceText(m_rect, m_textRect, m_textOffset));
}

int CD3DHighlightQuad::SetText(const CDvdText* text, POINT offset, int bodyAlpha, int outlineAlpha)
{
    CSingleLock lock(&m_lock, TRUE);
    m_textOffset = offset;
    if (!text || text->GetText().IsEmpty()) {
        delete m_pTextQuad;
        m_pTextQuad = nullptr;
        m_pText.reset();
        return 0;
    }
    // The quad is tested as well as the text because Release deletes the quad but keeps m_pText;
    // the same text must then be built again.
    if (!m_pTextQuad || !m_pText || m_pText->IsDifferent(*text)) {
        // Highlights are four-colour subpictures: their text is not smoothed.
        const BOOL antialiased = FALSE;
        auto quad = std::make_unique<CD3DTextQuad>();
        quad->SetDevice(m_pDevice);
        // The new quad is built aside, so on failure the previous quad and its text stay.
        if (int r = quad->SetText(text, bodyAlpha, outlineAlpha, antialiased))
            return r;
        delete m_pTextQuad;
        m_pTextQuad = quad.release();
        m_pText = std::make_unique<CDvdText>(*text);
        text->CalcRect(&m_textRect, antialiased);
    }
    PlaceText();
    return 0;
}

int CD3DHighlightQuad::Draw()
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_pDevice)
        return 0;
    StageCoords coords;
    if (m_pSource) {
        m_pSource->SetupStage(0, coords.uMin, coords.vMax, coords.uMax, coords.vMin);
        if (m_alpha < 255) {
            m_pDevice->SetTexture(1, nullptr);
            // The multiplication repeats the level in every byte: 128 (0x80) gives 0x80808080,
            // which scales colour and alpha alike to about half. Stage 1 samples no texture, it
            // only multiplies the result of stage 0.
            m_pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(m_alpha) * 0x01010101u);
            m_pDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
            m_pDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            m_pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            m_pDevice->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
            m_pDevice->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
            m_pDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            DisableStage(m_pDevice, 2);
        } else {
            DisableStage(m_pDevice, 1);
        }
    } else {
        // Without a source the vertex colour passes straight through, so transparency comes from
        // m_colour and m_alpha has no effect.
        m_pDevice->SetTexture(0, nullptr);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        DisableStage(m_pDevice, 1);
    }
    DrawFan(m_pDevice, m_rect, m_colour, &coords, 1);
    return m_pTextQuad ? m_pTextQuad->Draw() : 0;
}
