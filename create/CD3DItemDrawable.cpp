/*
 * Draws a menu item from up to three picture layers and a text, through one of two interchangeable
 * implementations behind a forwarder. Loading a layer creates its quad or texture source from the
 * stored device, clock and rectangle, so those are set first. Draw then goes from picture and mask
 * to the overlay or its video replacement and ends with the text, stopping at the first error a
 * quad returns. Both implementations share the text handling and one lock per item, held during
 * loading and drawing.
 */
#include "create/CD3DItemDrawable.h"

#include "core/state/CGlobal.h"
#include "create/CD3DDrawHelpers.h"
#include "create/CD3DTextureSource.h"
#include "model/menus/CDvdText.h"

using namespace d3ddraw;

namespace {
constexpr POINT kNoOffset{0, 0};
}

// The picture is cropped to fill the item without distortion; mask and overlay are stretched to
// its full rectangle.
int CD3DItemBase::FitModeOf(int index)
{
    return index == LAYER_PICTURE ? CD3DTextureSource::FIT_CROP : CD3DTextureSource::FIT_STRETCH;
}

// ---- Shared parts ---------------------------------------------------------------

CD3DItemImpl::CD3DItemImpl() = default;
// Defined here because unique_ptr needs the complete CDvdText to delete it, and the header only
// declares the class.
CD3DItemImpl::~CD3DItemImpl() = default;

// Only the text quad is updated at this level. Other quads and sources receive the device when
// they are created, so a device set after a layer was loaded does not reach that layer from here;
// the same holds for SetClock.
void CD3DItemImpl::SetDevice(IDirect3DDevice8* device)
{
    CSingleLock lock(&m_lock, TRUE);
    CD3DDrawable::SetDevice(device);
    m_textQuad.SetDevice(device);
}

void CD3DItemImpl::SetClock(CD3DClock* clock)
{
    CSingleLock lock(&m_lock, TRUE);
    m_pClock = clock;
    m_textQuad.SetClock(clock);
}

// The quad starts at the current m_rect. One made before the first SetRect has an empty rectangle
// until SetRect passes the real one on.
std::unique_ptr<CD3DQuad> CD3DItemImpl::NewQuad() const
{
    auto quad = std::make_unique<CD3DQuad>();
    quad->SetDevice(m_pDevice);
    quad->SetClock(m_pClock);
    quad->SetRect(m_rect);
    return quad;
}

// Uses the size measured by the last successful SetText, so a move or a new offset needs no new
// measuring. The caller holds m_lock.
void CD3DItemImpl::PlaceText()
{
    m_textQuad.SetRect(d3ddraw::PlaceText(m_rect, m_textRect, m_textOffset));
}

int CD3DItemImpl::SetText(const CDvdText* text, POINT offset)
{
    CSingleLock lock(&m_lock, TRUE);
    m_textOffset = offset;
    if (!text || text->GetText().IsEmpty()) {
        m_textQuad.SetText(nullptr, 255, 255, TRUE);
        // Forgetting the last text makes a later SetText load it again, even when it equals the
        // one just removed.
        m_pText.reset();
        return 0;
    }
    if (!m_pText || m_pText->IsDifferent(*text)) {
        // Cleared before loading, so m_pText only ever names a text that the quad accepted. After
        // a failure the same text counts as new and is tried again.
        m_pText.reset();
        if (int r = m_textQuad.SetText(text, 255, 255, TRUE))
            return r;
        m_pText = std::make_unique<CDvdText>(*text);
        text->CalcRect(&m_textRect, TRUE);
    }
    PlaceText();
    return 0;
}

// ---- Two passes ----------------------------------------------------------------------

CD3DItemTwoPass::~CD3DItemTwoPass() = default;

void CD3DItemTwoPass::SetRect(const RECT& centred, const RECT& pixels)
{
    CSingleLock lock(&m_lock, TRUE);
    m_rect = centred;
    // Kept for the shared state only; the quads of this implementation work from the centred
    // rectangle.
    m_pixelRect = pixels;
    if (m_pMain)
        m_pMain->SetRect(centred);
    if (m_pSecond)
        m_pSecond->SetRect(centred);
    PlaceText();
}

// Chooses the quad and the index within it, then lets the caller's lambda load there. Picture and
// mask share the main quad at 0 and 1, so loading one must keep the other and the quad is reused.
template <class Load>
int CD3DItemTwoPass::LoadLayer(int index, Load load)
{
    CSingleLock lock(&m_lock, TRUE);
    if (index == LAYER_OVERLAY) {
        // The overlay gets a fresh quad at index 0, which also drops a video pair or coloured
        // mask, including a mask left at index 1.
        m_pSecond = NewQuad();
        return load(*m_pSecond, 0);
    }
    if (!m_pMain)
        m_pMain = NewQuad();
    return load(*m_pMain, index & 1);
}

int CD3DItemTwoPass::SetImage(int index, CImageSource* image, float zoom, POINT offset)
{
    // The fit mode follows the layer, not the index in the quad: the overlay is layer 2 but sits
    // at index 0, and using 0 would crop it like a picture.
    return LoadLayer(index, [&](CD3DQuad& quad, int at) { return quad.SetImage(at, image, FitModeOf(index), zoom, offset); });
}

int CD3DItemTwoPass::SetLayer(int index, CLayeredImage* layered, LPCTSTR layerName, float zoom, POINT offset)
{
    return LoadLayer(index, [&](CD3DQuad& quad, int at) {
        return quad.SetLayer(at, layered, layerName, FitModeOf(index), zoom, offset);
    });
}

int CD3DItemTwoPass::SetVideo(int index, CMpegVideo* video, int start, int end, int loopOffset, double duration_s,
                              float zoom, POINT offset)
{
    return LoadLayer(index, [&](CD3DQuad& quad, int at) {
        return quad.SetVideo(at, video, start, end, loopOffset, duration_s, FitModeOf(index), zoom, offset);
    });
}

int CD3DItemTwoPass::SetVideoPair(CMpegVideo* video, CMpegVideo* mask, int start, int end, int loopOffset,
                                  double duration_s)
{
    CSingleLock lock(&m_lock, TRUE);
    // Either video missing removes the whole second quad, and with it an overlay loaded there.
    if (!video || !mask) {
        m_pSecond.reset();
        return 0;
    }
    if (!m_pSecond)
        m_pSecond = NewQuad();
    // Picture and mask get the same start, end, loop offset and duration, so that both cover the
    // same stretch of time.
    if (int r = m_pSecond->SetVideo(0, video, start, end, loopOffset, duration_s, CD3DTextureSource::FIT_STRETCH,
                                    1.0f, kNoOffset))
        return r;
    return m_pSecond->SetVideo(1, mask, start, end, loopOffset, duration_s, CD3DTextureSource::FIT_STRETCH, 1.0f,
                               kNoOffset);
}

int CD3DItemTwoPass::SetColourMask(DWORD argb, CMpegVideo* mask, int start, int end, int loopOffset,
                                   double duration_s)
{
    CSingleLock lock(&m_lock, TRUE);
    if (!mask) {
        m_pSecond.reset();
        return 0;
    }
    if (!m_pSecond)
        m_pSecond = NewQuad();
    m_pSecond->SetColour(argb);
    // A reused second quad may still carry an overlay or a pair's picture at index 0, so that
    // place is set to no video and the colour is used instead.
    m_pSecond->SetVideo(0, nullptr, 0, 0, 0, 0, CD3DTextureSource::FIT_STRETCH, 1.0f, kNoOffset);
    return m_pSecond->SetVideo(1, mask, start, end, loopOffset, duration_s, CD3DTextureSource::FIT_STRETCH, 1.0f,
                               kNoOffset);
}

CD3DTextureSource* CD3DItemTwoPass::GetLayerSource(int index) const
{
    CSingleLock lock(&m_lock, TRUE);
    // The overlay lies at index 0 of its own quad; while a video pair has its place, this asks for
    // the pair's picture.
    if (index == LAYER_OVERLAY)
        return m_pSecond ? m_pSecond->GetSource(0) : nullptr;
    return m_pMain && index >= 0 ? m_pMain->GetSource(index) : nullptr;
}

// Later fans cover earlier ones, so the order is picture with mask, then the second quad, then the
// text. A nonzero result skips the rest.
int CD3DItemTwoPass::Draw()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_pMain)
        if (int r = m_pMain->Draw())
            return r;
    if (m_pSecond)
        if (int r = m_pSecond->Draw())
            return r;
    return m_textQuad.Draw();
}

// ---- One pass ----------------------------------------------------------------------------

CD3DItemSinglePass::~CD3DItemSinglePass() = default;

void CD3DItemSinglePass::SetRect(const RECT& centred, const RECT& pixels)
{
    CSingleLock lock(&m_lock, TRUE);
    m_rect = centred;
    m_pixelRect = pixels;
    // Sources hold no position, so they need only the pixel size; the position comes from m_rect
    // when Draw submits the fan.
    for (auto& source : m_sources)
        if (source)
            source->SetDestSize(RectSize(pixels));
    if (m_pMaskQuad)
        m_pMaskQuad->SetRect(centred);
    PlaceText();
}

// Empties the layer, then has the caller's lambda create a new source through the reference. An
// index outside 0..2 changes nothing and returns 0, which keeps the array access in range.
template <class Make>
int CD3DItemSinglePass::LoadLayer(int index, Make make)
{
    CSingleLock lock(&m_lock, TRUE);
    if (index < 0 || index > LAYER_OVERLAY)
        return 0;
    // Overlay and mask quad exclude each other: loading one removes the other, here and in
    // LoadMaskQuad.
    if (index == LAYER_OVERLAY)
        m_pMaskQuad.reset();
    m_sources[index].reset();
    CD3DTextureSource* source = nullptr;
    const int r = make(RectSize(m_pixelRect), FitModeOf(index), index == LAYER_MASK ? 1 : 0, source);
    m_sources[index].reset(source);
    return r;
}

// The pointer is borrowed and the lock ends on return; loading the same layer again deletes the
// source behind it.
CD3DTextureSource* CD3DItemSinglePass::GetLayerSource(int index) const
{
    CSingleLock lock(&m_lock, TRUE);
    return index >= LAYER_PICTURE && index <= LAYER_OVERLAY ? m_sources[index].get() : nullptr;
}

int CD3DItemSinglePass::SetImage(int index, CImageSource* image, float zoom, POINT offset)
{
    return LoadLayer(index, [&](SIZE dest, int fit, int mask, CD3DTextureSource*& out) {
        // For a null image the out pointer stays null, so the call clears the layer and reports
        // success. SetLayer and SetVideo work the same way.
        return image ? MakeImageSource(m_pDevice, image, dest, fit, mask, zoom, offset, out) : 0;
    });
}

int CD3DItemSinglePass::SetLayer(int index, CLayeredImage* layered, LPCTSTR layerName, float zoom, POINT offset)
{
    return LoadLayer(index, [&](SIZE dest, int fit, int mask, CD3DTextureSource*& out) {
        return layered ? MakeLayerSource(m_pDevice, layered, layerName, dest, fit, mask, zoom, offset, out) : 0;
    });
}

int CD3DItemSinglePass::SetVideo(int index, CMpegVideo* video, int start, int end, int loopOffset,
                                 double duration_s, float zoom, POINT offset)
{
    return LoadLayer(index, [&](SIZE dest, int fit, int mask, CD3DTextureSource*& out) {
        return video ? MakeVideoSource(m_pDevice, m_pClock, video, start, end, loopOffset, duration_s, dest, fit,
                                       mask, zoom, offset, out)
                     : 0;
    });
}

// Removes the overlay and the old mask quad, then fills a new quad aside. It is kept only on
// success, so a failed load leaves neither of them and Draw never meets a half-filled mask quad.
template <class Fill>
int CD3DItemSinglePass::LoadMaskQuad(Fill fill)
{
    CSingleLock lock(&m_lock, TRUE);
    m_pMaskQuad.reset();
    m_sources[LAYER_OVERLAY].reset();
    auto quad = NewQuad();
    const int r = fill(*quad);
    if (r == 0)
        m_pMaskQuad = std::move(quad);
    return r;
}

int CD3DItemSinglePass::SetVideoPair(CMpegVideo* video, CMpegVideo* mask, int start, int end, int loopOffset,
                                     double duration_s)
{
    if (!video || !mask) {
        // This branch locks for itself because LoadMaskQuad, which locks otherwise, is not
        // reached. An overlay source is left alone.
        CSingleLock lock(&m_lock, TRUE);
        m_pMaskQuad.reset();
        return 0;
    }
    return LoadMaskQuad([&](CD3DQuad& quad) {
        if (int r = quad.SetVideo(0, video, start, end, loopOffset, duration_s, CD3DTextureSource::FIT_STRETCH, 1.0f,
                                  kNoOffset))
            return r;
        return quad.SetVideo(1, mask, start, end, loopOffset, duration_s, CD3DTextureSource::FIT_STRETCH, 1.0f,
                             kNoOffset);
    });
}

int CD3DItemSinglePass::SetColourMask(DWORD argb, CMpegVideo* mask, int start, int end, int loopOffset,
                                      double duration_s)
{
    if (!mask) {
        CSingleLock lock(&m_lock, TRUE);
        m_pMaskQuad.reset();
        return 0;
    }
    return LoadMaskQuad([&](CD3DQuad& quad) {
        // The quad is new, so index 0 has no earlier picture to clear before the colour is used.
        quad.SetColour(argb);
        return quad.SetVideo(1, mask, start, end, loopOffset, duration_s, CD3DTextureSource::FIT_STRETCH, 1.0f,
                             kNoOffset);
    });
}

int CD3DItemSinglePass::Draw()
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_pDevice)
        return 0;
    // Layers are packed into consecutive stages: with a picture and an overlay but no mask, the
    // overlay uses stage 1 and coords[1]. Stage and coordinates must advance together, or a
    // texture would be drawn with another layer's coordinates.
    StageCoords coords[3];
    DWORD stage = 0;
    for (auto& source : m_sources) {
        if (!source)
            continue;
        StageCoords& c = coords[stage];
        source->SetupStage(stage, c.uMin, c.vMax, c.uMax, c.vMin);
        ++stage;
    }
    // Ends the chain after the last used stage, so states left by an earlier draw do not blend in;
    // with all three layers this is stage 3.
    DisableStage(m_pDevice, stage);
    DrawFan(m_pDevice, m_rect, 0, coords, 3);
    if (m_pMaskQuad)
        if (int r = m_pMaskQuad->Draw())
            return r;
    return m_textQuad.Draw();
}

// ---- Forwarder -------------------------------------------------------------------------------

bool CD3DItemDrawable::IsSinglePass()
{
    // The static is initialised on the first call only, so a later change of the setting has no
    // effect and all items of the process use the same implementation.
    static const bool singlePass = CGlobal::Instance().GetSettingInt(CGlobal::SETTING_SINGLEPASSBLEND) != 0;
    return singlePass;
}

// One branch always runs, so m_pImpl is never null and the forwarding methods use it unchecked.
CD3DItemDrawable::CD3DItemDrawable()
{
    if (IsSinglePass())
        m_pImpl = std::make_unique<CD3DItemSinglePass>();
    else
        m_pImpl = std::make_unique<CD3DItemTwoPass>();
}

CD3DItemDrawable::~CD3DItemDrawable() = default;

// The forwarder and the implementation are separate drawables, each with its own device pointer,
// so both are set.
void CD3DItemDrawable::SetDevice(IDirect3DDevice8* device)
{
    CD3DDrawable::SetDevice(device);
    m_pImpl->SetDevice(device);
}

int CD3DItemDrawable::Draw()
{
    return m_pImpl->Draw();
}

void CD3DItemDrawable::SetClock(CD3DClock* clock)
{
    m_pImpl->SetClock(clock);
}

void CD3DItemDrawable::SetRect(const RECT& centred, const RECT& pixels)
{
    m_pImpl->SetRect(centred, pixels);
}

int CD3DItemDrawable::SetVideo(int index, CMpegVideo* video, int start, int end, int loopOffset, double duration_s,
                               float zoom, POINT offset)
{
    return m_pImpl->SetVideo(index, video, start, end, loopOffset, duration_s, zoom, offset);
}

int CD3DItemDrawable::SetLayer(int index, CLayeredImage* layered, LPCTSTR layerName, float zoom, POINT offset)
{
    return m_pImpl->SetLayer(index, layered, layerName, zoom, offset);
}

int CD3DItemDrawable::SetImage(int index, CImageSource* image, float zoom, POINT offset)
{
    return m_pImpl->SetImage(index, image, zoom, offset);
}

int CD3DItemDrawable::SetColourMask(DWORD argb, CMpegVideo* mask, int start, int end, int loopOffset,
                                    double duration_s)
{
    return m_pImpl->SetColourMask(argb, mask, start, end, loopOffset, duration_s);
}

int CD3DItemDrawable::SetVideoPair(CMpegVideo* video, CMpegVideo* mask, int start, int end, int loopOffset,
                                   double duration_s)
{
    return m_pImpl->SetVideoPair(video, mask, start, end, loopOffset, duration_s);
}

int CD3DItemDrawable::SetText(const CDvdText* text, POINT offset)
{
    return m_pImpl->SetText(text, offset);
}

CD3DTextureSource* CD3DItemDrawable::GetLayerSource(int index) const
{
    return m_pImpl->GetLayerSource(index);
}
