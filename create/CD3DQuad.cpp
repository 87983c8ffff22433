/*
 * Draws single rectangles, filled from up to two texture sources, a plain colour or a rendered
 * text. The media setters free the old source, build a new one and store it under the drawable's
 * lock; Draw takes the same lock, sets up the texture stages from whatever is present and emits
 * one fan. An empty drawable is not an error: Draw then returns 0 without output.
 */
#include "create/CD3DQuad.h"

#include "create/CD3DDrawHelpers.h"
#include "create/CD3DTextTexture.h"
#include "model/menus/CDvdText.h"

#include <algorithm>
#include <iterator>

using namespace d3ddraw;

// ---- Quad --------------------------------------------------------------------

CD3DQuad::~CD3DQuad()
{
    delete m_sources[0];
    delete m_sources[1];
}

void CD3DQuad::SetClock(CD3DClock* clock)
{
    // Only stored: SetVideo hands it to the source it makes, so a later change is not passed on
    // here to a video already loaded.
    m_pClock = clock;
}

void CD3DQuad::SetColour(DWORD argb)
{
    CSingleLock lock(&m_lock, TRUE);
    m_colour = argb;
}

void CD3DQuad::SetRect(const RECT& rect)
{
    CSingleLock lock(&m_lock, TRUE);
    m_rect = rect;
    // Sources made later take their size from m_rect, so the rectangle may be set before or after
    // the media.
    for (CD3DTextureSource* source : m_sources)
        if (source)
            source->SetDestSize(RectSize(rect));
}

// Expects the slot to be freed already, since it overwrites the pointer without deleting it.
int CD3DQuad::Replace(int index, int result, CD3DTextureSource* source)
{
    m_sources[index] = result == 0 ? source : nullptr;
    return result;
}

int CD3DQuad::SetImage(int index, CImageSource* image, int fitMode, float zoom, POINT offset)
{
    CSingleLock lock(&m_lock, TRUE);
    // Keeps the lowest bit only, so an index of 2 means the picture again and the array can't be
    // overrun.
    index &= 1;
    delete m_sources[index];
    m_sources[index] = nullptr;
    if (!image)
        return 0;
    CD3DTextureSource* source = nullptr;
    const int r = MakeImageSource(m_pDevice, image, RectSize(m_rect), fitMode, index == 1, zoom, offset, source);
    return Replace(index, r, source);
}

int CD3DQuad::SetLayer(int index, CLayeredImage* layered, LPCTSTR layerName, int fitMode, float zoom, POINT offset)
{
    CSingleLock lock(&m_lock, TRUE);
    index &= 1;
    delete m_sources[index];
    m_sources[index] = nullptr;
    if (!layered)
        return 0;
    CD3DTextureSource* source = nullptr;
    const int r =
        MakeLayerSource(m_pDevice, layered, layerName, RectSize(m_rect), fitMode, index == 1, zoom, offset, source);
    return Replace(index, r, source);
}

int CD3DQuad::SetVideo(int index, CMpegVideo* video, int start, int end, int loopOffset, double duration_s,
                       int fitMode, float zoom, POINT offset)
{
    CSingleLock lock(&m_lock, TRUE);
    index &= 1;
    delete m_sources[index];
    m_sources[index] = nullptr;
    if (!video)
        return 0;
    CD3DTextureSource* source = nullptr;
    const int r = MakeVideoSource(m_pDevice, m_pClock, video, start, end, loopOffset, duration_s, RectSize(m_rect),
                                  fitMode, index == 1, zoom, offset, source);
    return Replace(index, r, source);
}

int CD3DQuad::Draw()
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_pDevice)
        return 0;
    StageCoords coords[2];
    if (m_sources[0]) {
        m_sources[0]->SetupStage(0, coords[0].uMin, coords[0].vMax, coords[0].uMax, coords[0].vMin);
        DWORD next = 1;
        if (m_sources[1]) {
            m_sources[1]->SetupStage(1, coords[1].uMin, coords[1].vMax, coords[1].uMax, coords[1].vMin);
            next = 2;
        }
        // Ends the stage chain behind the last one in use: stage 1 for a picture alone, stage 2
        // when a mask follows it. Otherwise settings left by another drawable could still take
        // part.
        DisableStage(m_pDevice, next);
        DrawFan(m_pDevice, m_rect, 0, coords, 2);
        return 0;
    }
    // Only the full value 0 counts as no colour; a mask without a picture then draws nothing
    // either.
    if (m_colour == 0)
        return 0;
    // Without a picture the mask moves down to stage 0, where it shapes the diffuse colour.
    if (m_sources[1])
        m_sources[1]->SetupStage(0, coords[0].uMin, coords[0].vMax, coords[0].uMax, coords[0].vMin);
    else
        DisableStage(m_pDevice, 0);
    DisableStage(m_pDevice, 1);
    DrawFan(m_pDevice, m_rect, m_colour, coords, 1);
    return 0;
}

// ---- Text quad -------------------------------------------------------------------

CD3DTextQuad::~CD3DTextQuad()
{
    delete m_pTexture;
}

void CD3DTextQuad::SetClock(CD3DClock* clock)
{
    m_pClock = clock;
}

void CD3DTextQuad::SetRect(const RECT& rect)
{
    // Whole edges are widened to float so that both overloads share one store and Draw needs one
    // path.
    const float edges[4] = {static_cast<float>(rect.left), static_cast<float>(rect.top),
                            static_cast<float>(rect.right), static_cast<float>(rect.bottom)};
    SetRect(edges);
}

void CD3DTextQuad::SetRect(const float (&edges)[4])
{
    CSingleLock lock(&m_lock, TRUE);
    std::copy(std::begin(edges), std::end(edges), m_edges);
}

int CD3DTextQuad::SetText(const CDvdText* text, int bodyAlpha, int outlineAlpha, BOOL antialiased)
{
    CSingleLock lock(&m_lock, TRUE);
    delete m_pTexture;
    m_pTexture = nullptr;
    if (!text || text->GetText().IsEmpty())
        return 0;
    auto* texture = new CD3DTextTexture(m_pDevice);
    if (int r = texture->LoadText(text, bodyAlpha, outlineAlpha, antialiased)) {
        delete texture;
        return r;
    }
    // Stored only once loading has succeeded, so Draw can't meet a half-made texture. After a
    // failure the quad is empty, because the old texture is already gone.
    m_pTexture = texture;
    return 0;
}

int CD3DTextQuad::Draw()
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_pTexture || !m_pDevice)
        return 0;
    StageCoords coords;
    m_pTexture->SetupStage(0, coords.uMin, coords.vMax, coords.uMax, coords.vMin);
    DisableStage(m_pDevice, 1);
    DrawFan(m_pDevice, m_edges, 0, &coords, 1);
    return 0;
}
