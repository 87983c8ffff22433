/*
 * Shows the subtitle or video frame that belongs to the clock's current frame. For subtitles, Draw
 * turns the clock frame into a track frame, Select finds the list entry for it, and when that
 * entry changes ShowText or ShowImage refills one of two quads, which m_pActive then points to.
 * The scenes build one drawable each: they own it, while the slot's list merely borrows the
 * pointer. A subtitle drawable needs its clock before its source, because the frame rate ratio is
 * computed in SetSource, and its frame rectangle before it draws.
 */
#include "create/CD3DTrackScenes.h"

#include "assets/core/CAsset.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetImage.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/text/DvdErr.h"
#include "create/CD3DClock.h"
#include "create/CD3DItemDrawable.h"
#include "create/CD3DMediaObjTexture.h"
#include "create/CD3DMenuScene.h"
#include "model/menus/CDvdColorPalette.h"
#include "model/menus/CDvdText.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "model/tracks/SubtitleFit.h"
#include "platform/mfc/CObList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// The origin is the middle and y points up, so 768 x 576 gives left -384, top 288, right 384,
// bottom -288.
RECT CentredFrame(SIZE size)
{
    return RECT{-size.cx / 2, size.cy / 2, size.cx / 2, -size.cy / 2};
}

}  // namespace

// ---- CD3DSubtitleDrawable ----------------------------------------------------------

CD3DSubtitleDrawable::CD3DSubtitleDrawable(int directColours) : m_direct(directColours) {}

CD3DSubtitleDrawable::~CD3DSubtitleDrawable() = default;

void CD3DSubtitleDrawable::SetDevice(IDirect3DDevice8* device)
{
    CSingleLock lock(&m_lock, TRUE);
    CD3DDrawable::SetDevice(device);
    m_imageQuad.SetDevice(device);
    m_textQuad.SetDevice(device);
}

void CD3DSubtitleDrawable::SetClock(CD3DClock* clock)
{
    CSingleLock lock(&m_lock, TRUE);
    // m_rate is not recomputed here; a clock with another frame rate takes effect at the next
    // SetSource.
    m_pClock = clock;
    m_textQuad.SetClock(clock);
}

void CD3DSubtitleDrawable::SetFrameRect(const RECT& frame)
{
    CSingleLock lock(&m_lock, TRUE);
    m_frame = frame;
    m_safe = TvSafeRect(frame);
}

int CD3DSubtitleDrawable::SetSource(const CPtrList* list)
{
    CSingleLock lock(&m_lock, TRUE);
    m_imageQuad.Release();
    m_textQuad.SetText(nullptr, 255, 255, FALSE);
    m_pActive = nullptr;
    m_list.clear();
    m_cursor = m_current = m_shown = -1;
    m_rate = 0.0;
    if (!list || list->IsEmpty())
        return 0;
    // The pointers are copied but not owned. The cast is unchecked, so the list must hold nothing
    // but CDvdTrackSubpic, and later changes to it go unseen until SetSource runs again.
    for (POSITION pos = list->GetHeadPosition(); pos;)
        m_list.push_back(static_cast<CDvdTrackSubpic*>(list->GetNext(pos)));
    m_cursor = 0;
    // The first subtitle's track sets the rate for the whole list: 25 track frames against a clock
    // of 50 give 0.5. Without a clock the rate stays 0 and Draw stays at track frame 0.
    if (m_pClock) {
        const CDvdTrack* track = m_list.front()->GetTrack();
        const double trackRate = track ? track->GetFrameRate() : CDvdTrack::GetDefaultFrameRate();
        const double fps = m_pClock->GetFps();
        // A clock without a positive frame rate counts track frames.
        m_rate = fps > 0 ? trackRate / fps : 1.0;
    }
    return 0;
}

CDvdTrackSubpic* CD3DSubtitleDrawable::GetCurrent() const
{
    return m_current >= 0 ? m_list[static_cast<std::size_t>(m_current)] : nullptr;
}

CDvdTrackSubpic* CD3DSubtitleDrawable::GetCursor() const
{
    return m_cursor >= 0 ? m_list[static_cast<std::size_t>(m_cursor)] : nullptr;
}

// Walks from the last position instead of searching the whole list, so playback costs few steps;
// this relies on time order. A subtitle's end is exclusive. With subtitles 0 to 50 and 100 to 150,
// t = 70 walks from the first to the second and stops there with no current one, since 100 > 70; t
// = 120 then finds it without a step.
void CD3DSubtitleDrawable::Select(int t)
{
    CSingleLock lock(&m_lock, TRUE);
    m_lastWalk = 0;
    int i = m_current >= 0 ? m_current : m_cursor;
    if (i < 0)
        return;
    const int last = static_cast<int>(m_list.size()) - 1;
    auto startOf = [&](int k) { return static_cast<long long>(m_list[static_cast<std::size_t>(k)]->GetStart()); };
    auto endOf = [&](int k) { return m_list[static_cast<std::size_t>(k)]->GetEnd(); };
    if (t < startOf(i)) {
        while (i > 0 && startOf(i) > t) {
            --i;
            ++m_lastWalk;
        }
    } else {
        while (i < last && endOf(i) <= t) {
            ++i;
            ++m_lastWalk;
        }
    }
    m_cursor = i;
    m_current = startOf(i) <= t && t < endOf(i) ? i : -1;
}

double CD3DSubtitleDrawable::TargetColumnsPerUnit() const
{
    D3DVIEWPORT8 viewport{};
    const LONG frameWidth = m_frame.right - m_frame.left;
    if (!m_pDevice || frameWidth <= 0 || FAILED(m_pDevice->GetViewport(&viewport)) || viewport.Width == 0)
        return 1.0;
    // A viewport of 720 columns for a frame 1024 wide gives 0.703.
    return static_cast<double>(viewport.Width) / frameWidth;
}

int CD3DSubtitleDrawable::Draw()
{
    CSingleLock lock(&m_lock, TRUE);
    const int frame = m_pClock ? m_pClock->GetFrame() : 0;
    // Adding 0.5 rounds to the nearest track frame. The limit below is needed because converting a
    // double beyond the int range is undefined.
    const double position = frame * m_rate + 0.5;
    const int t = position >= 2147483647.0 ? 2147483647 : static_cast<int>(position);
    Select(t);
    // A text drawn for the target's columns is drawn again when they change
    // (a preview window resized).
    const bool resized = m_pActive == &m_textQuad && TargetColumnsPerUnit() != m_shownAcross;
    if (m_current != m_shown || resized) {
        m_pActive = nullptr;
        // Recorded before the build, so a subtitle that fails is not rebuilt at every frame. Its
        // error is returned once; later draws show nothing and return 0 until the selection
        // changes.
        m_shown = m_current;
        if (CDvdTrackSubpic* subtitle = GetCurrent()) {
            const int result = subtitle->GetMode() == CDvdTrackSubpic::MODE_TEXT ? ShowText(subtitle)
                                                                                  : ShowImage(subtitle);
            if (result != 0) {
                // Tried again when the subtitle changes next.
                return result;
            }
        }
    }
    return m_pActive ? m_pActive->Draw() : 0;
}

void CD3DSubtitleDrawable::EntryColour(CDvdTrackSubpic* subtitle, int entry, COLORREF& colour, int& alpha) const
{
    const CDvdColor& colours = subtitle->GetColor();
    if (m_direct) {
        colour = colours.GetRGB(entry);
        alpha = 255;
        return;
    }
    COLORREF palette[CDvdColorPalette::kColors];
    if (const CDvdColorPalette* own = colours.GetColorPalette())
        own->GetPalette(palette);
    else
        CDvdColorPalette::GetApplicationPalette(palette);
    colour = palette[colours.GetColorIndex(entry) & 0x0F];
    // Spreads a contrast of 0 to 15 over 0 to 255: 8 becomes 136 and 15 becomes 255.
    alpha = colours.GetContrast(entry) * 17;
}

int CD3DSubtitleDrawable::ShowText(CDvdTrackSubpic* subtitle)
{
    m_textQuad.SetText(nullptr, 255, 255, FALSE);
    // Long lines broken at blanks and cut to the safe area: the check before
    // the build names every subtitle that does not show whole.
    CDvdText text(subtitle->GetText());
    text.SetText(FitSubtitleText(text, SIZE{m_safe.right - m_safe.left, m_safe.top - m_safe.bottom}).text);
    // A render target of fewer columns than the frame is wide (a 16:9 or PAL
    // frame on the 720 columns of a disc's picture) would drop whole columns
    // of the letters, strokes of small ones among them: the text is drawn
    // narrowed to the target's columns instead, one texel to a column.
    const double across = TargetColumnsPerUnit();
    m_shownAcross = across;
    // Text is narrowed but never widened: 0.703 gives 70 percent.
    if (across < 1.0)
        text.SetWidthPercent(std::max(1, static_cast<int>(across * 100.0 + 0.5)));
    // Measured after the width is set, so w below counts target columns when across is under 1.
    RECT r = text.CalcRect(nullptr, FALSE);
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    LONG top = 0;  // y up
    switch (text.GetStyle() & CDvdText::STYLE_VMASK) {
    case CDvdText::STYLE_TOP:
        top = m_safe.top;
        break;
    case CDvdText::STYLE_MIDDLE:
        top = (m_safe.top + m_safe.bottom) / 2 + h / 2;
        break;
    default:
        top = m_safe.bottom + h;
        break;
    }
    if (across < 1.0) {
        // Centred on the safe area, its left edge on a whole column.
        const double centre = ((m_safe.left + m_safe.right) / 2.0 - m_frame.left) * across;
        // Works in target columns from the frame's left edge, then converts back to frame units.
        // For a frame 1024 wide on 720 columns with a centred safe area, the centre is column 360;
        // a text of 201 columns starts at 260. Dividing by across puts its left edge at -512 +
        // 369.8 = -142.2.
        const double left = std::floor(centre - w / 2.0 + 0.5);
        const float edges[4] = {static_cast<float>(m_frame.left + left / across), static_cast<float>(top),
                                static_cast<float>(m_frame.left + (left + w) / across), static_cast<float>(top - h)};
        m_textQuad.SetRect(edges);
    } else {
        const LONG left = (m_safe.left + m_safe.right) / 2 - w / 2;
        m_textQuad.SetRect(RECT{left, top, left + w, top - h});
    }
    COLORREF body = 0, outline = 0;
    int bodyAlpha = 255, outlineAlpha = 255;
    EntryColour(subtitle, 3, body, bodyAlpha);
    EntryColour(subtitle, 1, outline, outlineAlpha);
    text.SetColor(body);
    text.SetOutlineColor(outline);
    if (int r2 = m_textQuad.SetText(&text, bodyAlpha, outlineAlpha, FALSE))
        return r2;
    // Set after everything has succeeded, so a failure leaves no half-built text to draw.
    m_pActive = &m_textQuad;
    return 0;
}

int CD3DSubtitleDrawable::ShowImage(CDvdTrackSubpic* subtitle)
{
    m_imageQuad.SetImage(nullptr, nullptr, nullptr, 0, 0);
    const CAssetToken token = subtitle->GetImageToken();
    if (token.IsEmpty())
        return D3D_CANNOT_CREATE_TEXTURE;
    CAsset* asset = CAssetManager::Instance().GetAsset(token);
    auto* image = asset ? dynamic_cast<CImageSource*>(asset->GetInterface(ASSET_CAP_IMAGE)) : nullptr;
    if (!image)
        return D3D_CANNOT_CREATE_TEXTURE;
    int w = 0, h = 0;
    if (int r = image->GetSize(w, h))
        return r;
    int x = 0, y = 0;
    subtitle->GetPosition(x, y);
    // The position counts right and down from the frame's top left corner, not from the safe area.
    // In a 768 x 576 frame, position (100, 400) puts the top left at (-284, -112).
    m_imageQuad.SetRect(RECT{m_frame.left + x, m_frame.top - y, m_frame.left + x + w, m_frame.top - y - h});
    int result = 0;
    if (m_direct) {
        result = m_imageQuad.SetImage(image, nullptr, nullptr, 0, 0);
    } else {
        std::uint32_t from[4], to[4];
        for (int i = 0; i < 4; ++i) {
            COLORREF colour = 0;
            int alpha = 255;
            EntryColour(subtitle, i, colour, alpha);
            // Each key colour is mapped to its palette colour with the contrast in the top byte; a
            // contrast of 8 gives an alpha of 0x88.
            from[i] = ArgbOfColorref(subtitle->GetColor().GetRGB(i));
            to[i] = (ArgbOfColorref(colour) & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
        }
        // Pixels of none of the four colours become transparent.
        result = m_imageQuad.SetImage(image, from, to, 4, 0);
    }
    if (result != 0)
        return result;
    m_pActive = &m_imageQuad;
    return 0;
}

// ---- CD3DSubtitleScene --------------------------------------------------------------

CD3DSubtitleScene::~CD3DSubtitleScene()
{
    // Has to run here, not just in the base destructor: by then the virtual Clear would no longer
    // reach this class and the drawable would not be deleted.
    Reset(TRUE, TRUE);
}

void CD3DSubtitleScene::Clear()
{
    // Reset and BeginBuild call this after emptying the slot's list, so no slot still points at
    // the deleted drawable.
    delete m_pDrawable;
    m_pDrawable = nullptr;
}

int CD3DSubtitleScene::SetSource(CPtrList* list, int directColours)
{
    CSingleLock lock(&m_lock, TRUE);
    // Stored first, because the base call builds at once when a device is attached. That call
    // takes the same lock again on this thread.
    m_direct = directColours;
    return CD3DScene::SetSource(list);
}

int CD3DSubtitleScene::Build()
{
    BeginBuild();
    auto* list = dynamic_cast<CPtrList*>(GetSource());
    // Nothing to show is a success: BeginBuild has marked the slot invalid, so it draws nothing.
    if (!list || list->IsEmpty())
        return 0;
    const auto* first = static_cast<CDvdTrackSubpic*>(list->GetHead());
    const SIZE size = TrackDisplaySize(first->GetTrack());
    SetProjection(size.cx, size.cy);
    return BuildDrawables([&](CD3DDrawList& drawList) {
        auto drawable = std::make_unique<CD3DSubtitleDrawable>(m_direct);
        drawable->SetDevice(GetDevice());
        drawable->SetClock(GetClock());
        drawable->SetFrameRect(CentredFrame(size));
        if (int r = drawable->SetSource(list))
            return r;
        // Ownership passes to the scene at this point; on an earlier return the unique_ptr deletes
        // the drawable and the list stays empty.
        m_pDrawable = drawable.release();
        drawList.push_back(m_pDrawable);
        return 0;
    });
}

// ---- CD3DVideoScene -----------------------------------------------------------------

CD3DVideoScene::~CD3DVideoScene()
{
    Reset(TRUE, TRUE);
}

void CD3DVideoScene::Clear()
{
    delete m_pDrawable;
    m_pDrawable = nullptr;
}

int CD3DVideoScene::ShowFrame(int frame)
{
    CD3DTextureSource* source = m_pDrawable ? m_pDrawable->GetLayerSource(CD3DItemBase::LAYER_PICTURE) : nullptr;
    // Yields null both when there is no drawable and when the picture layer holds another kind of
    // source.
    auto* video = dynamic_cast<CD3DMediaObjTexture*>(source);
    return video ? video->ShowFrame(frame) : 0;
}

int CD3DVideoScene::FrameAt(int t) const
{
    CD3DTextureSource* source = m_pDrawable ? m_pDrawable->GetLayerSource(CD3DItemBase::LAYER_PICTURE) : nullptr;
    auto* video = dynamic_cast<CD3DMediaObjTexture*>(source);
    return video ? video->FrameFor(t) : -1;
}

int CD3DVideoScene::Build()
{
    BeginBuild();
    auto* track = dynamic_cast<CDvdTrack*>(GetSource());
    CMpegVideo* video = track ? track->GetVideoInfo() : nullptr;
    // A source that is not a track, or a track without video, leaves an empty scene and no error.
    if (!video)
        return 0;
    const SIZE size = TrackDisplaySize(track);
    SetProjection(size.cx, size.cy);
    return BuildDrawables([&](CD3DDrawList& list) {
        auto item = std::make_unique<CD3DItemDrawable>();
        item->SetDevice(GetDevice());
        item->SetClock(GetClock());
        item->SetRect(CentredFrame(size), RECT{0, 0, size.cx, size.cy});
        if (int r = item->SetVideo(CD3DItemBase::LAYER_PICTURE, video, 0, 0, 0, -1.0, 1.0f, POINT{0, 0}))
            return r;
        m_pDrawable = item.release();
        list.push_back(m_pDrawable);
        return 0;
    });
}
