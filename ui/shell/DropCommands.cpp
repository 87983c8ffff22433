// What the drop handlers' commands do on each target: new items at the drop
// point, visuals, overlays, widgets, styles, menu audio, tracks made from
// video files, and media set into a track from the timeline.

#include "ui/shell/DropHandlers.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetLayered.h"
#include "assets/loaders/CAssetTextList.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/import/CSubtitleReader.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/shell/CMenuDropCanvas.h"
#include "ui/shell/MessageHelpers.h"

#include <algorithm>

namespace {

CDvdProject* Project()
{
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

// Links a button and a track both ways: the button plays the track, whose
// end returns to the button.
void LinkButtonAndTrack(CDvdMenuButton* button, CDvdTrack* track)
{
    button->SetTarget(track);
    track->SetTarget(button->GetTargetProxy());
}

}  // namespace

// ---- Shared steps of the file handlers ------------------------------------------

int CDropHandlerFile::MakeVisual(CMenuVisual& visual) const
{
    return visual.SetSourceAndNotify(m_token);
}

int CDropHandlerFile::ReplaceVisual(CMenuItemVisualHost* item) const
{
    CMenuVisual visual;
    if (const int status = MakeVisual(visual))
        return status;
    if (const CMenuVisual* old = item->GetVisual(); old && !old->IsEmpty()) {
        // The new picture sits where the old one sat, as far as it may.
        visual.SetOffset(old->GetOffsetX(), old->GetOffsetY());
        visual.SetScale(old->GetScale());
    }
    item->SetVisual(&visual);
    return 0;
}

BOOL CDropHandlerFile::ReplaceVisualFor(CMenuItemVisualHost* item, UINT command, UINT wanted) const
{
    return item && command == wanted && ReplaceVisual(item) == 0;
}

BOOL CDropHandlerFile::SetBackground(CDvdMenu* menu) const
{
    CMenuVisual visual;
    if (MakeVisual(visual))
        return FALSE;
    menu->GetBackground()->SetVisual(&visual);
    return TRUE;
}

namespace {

// Marks the document changed with an undo step and makes the new item
// current, once the canvas holds it.
void AnnounceNewItem(CDvdMenuObj* item)
{
    CGlobal::Instance().SetModified(true, true);
    CGlobal::Instance().SetCurrentObject(item->GetKindTag());
}

// True when the menu holds all the buttons it may: the user is told, as when
// adding a button any other way, since the drop then makes nothing.
bool RefusesButton(const CDvdMenu& menu)
{
    if (menu.GetButtonCount() < menu.GetMaxButtons())
        return false;
    ShowButtonLimitMsg();
    return true;
}

// The drop point in the canvas window's client coordinates.
POINT CanvasPoint(CMenuDropCanvas& canvas, int screenX, int screenY)
{
    POINT point{screenX, screenY};
    if (CWnd* window = canvas.GetCanvasWindow())
        window->ScreenToClient(&point);
    return point;
}

}  // namespace

BOOL CDropHandlerFile::NewItem(CWnd* window, CDvdMenu* menu, const CMenuVisual& visual, bool button,
                               CDvdTrack* track)
{
    auto* canvas = dynamic_cast<CMenuDropCanvas*>(window);
    if (!canvas || !menu || (button && RefusesButton(*menu)))
        return FALSE;
    int w = 0;
    int h = 0;
    visual.GetSourceSize(w, h);
    // A new item takes at most a quarter (button) or half (drop zone) of the
    // canvas each way: the picture is halved until it fits both ways.
    const int divisor = button ? 4 : 2;
    const int maxW = menu->GetCanvasWidth() / divisor;
    const int maxH = menu->GetCanvasHeight() / divisor;
    while ((w > maxW || h > maxH) && w >= 1 && h >= 1) {
        w /= 2;
        h /= 2;
    }
    if (w < 1 || h < 1)
        return FALSE;

    const POINT point = CanvasPoint(*canvas, m_dropX, m_dropY);
    const int canvasW = menu->GetCanvasWidth();
    const int canvasH = menu->GetCanvasHeight();
    int left = point.x - w / 2;
    int top = point.y - h / 2;
    if (left < 0)
        left = 10;
    if (top < 0)
        top = 10;
    if (left + w >= canvasW)
        left = canvasW - w - 10;
    if (top + h >= canvasH)
        top = canvasH - h - 10;
    // An item as wide as the canvas would start left of it.
    left = std::max(left, 0);
    top = std::max(top, 0);
    const RECT rect{left, top, left + w, top + h};

    CDvdMenuObj* inserted = nullptr;
    if (button) {
        CDvdMenuButton prototype;
        prototype.SetButtonRect(rect);
        prototype.SetVisual(&visual);
        inserted = canvas->InsertDroppedItem(&prototype);
        auto* made = dynamic_cast<CDvdMenuButton*>(inserted);
        if (!made)
            return FALSE;
        if (track)
            LinkButtonAndTrack(made, track);
    } else {
        CDvdMenuDropZone prototype;
        prototype.SetFrameRect(rect);
        prototype.SetVisual(&visual);
        inserted = canvas->InsertDroppedItem(&prototype);
        if (!dynamic_cast<CDvdMenuDropZone*>(inserted))
            return FALSE;
    }
    AnnounceNewItem(inserted);
    return TRUE;
}

// ---- Audio -----------------------------------------------------------------------

BOOL CDropHandlerAudio::DropOnMenu(CWnd*, CDvdMenu* menu, UINT)
{
    int streams = 0;
    AudioInfo(streams);
    if (!menu || streams < 1)
        return FALSE;
    if (const int status = menu->SetAudio(m_token)) {
        ShowAudioCompatErrorFor(status, m_token);
        return FALSE;
    }
    return TRUE;
}

BOOL CDropHandlerAudio::DropOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command)
{
    int streams = 0;
    AudioInfo(streams);
    if (!(kinds & DROP_ON_AUDIO_BAR) || !track)
        return FALSE;
    if (streams < 1)
        return CDropHandlerFile::DropOnTimeline(kinds, bar, compact, track, command);
    if (const int status = track->SetAudio(m_token, 0, bar)) {
        ShowAudioCompatErrorFor(status, m_token);
        return FALSE;
    }
    return TRUE;
}

// ---- Still images ----------------------------------------------------------------

BOOL CDropHandlerImage::DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command)
{
    if (!menu)
        return FALSE;
    CMenuVisual visual;
    switch (command) {
    case DropCmd::IMAGE_NEW_BUTTON:
    case DropCmd::IMAGE_NEW_DROPZONE:
        if (MakeVisual(visual))
            return FALSE;
        return NewItem(window, menu, visual, command == DropCmd::IMAGE_NEW_BUTTON, nullptr);
    case DropCmd::IMAGE_BACKGROUND:
        return SetBackground(menu);
    default:
        return FALSE;
    }
}

BOOL CDropHandlerImage::DropOnDropZone(CWnd*, CDvdMenuDropZone* item, UINT command)
{
    return ReplaceVisualFor(item, command);
}

BOOL CDropHandlerImage::DropOnButton(CWnd*, CDvdMenuButton* item, UINT command)
{
    return ReplaceVisualFor(item, command);
}

// ---- Layered images --------------------------------------------------------------

int CDropHandlerLayered::SetOverlay(CDvdMenu* menu) const
{
    CMenuVisual visual;
    MakeVisual(visual);
    auto* layers = dynamic_cast<CVisualLayers*>(visual.GetSource());
    auto* file = layers ? dynamic_cast<CLayeredImage*>(layers->GetInterface()) : nullptr;
    if (!file)
        return ASSET_INCOMPAT_TYPE;
    layers->m_layerNames.clear();
    CStringArray names;
    if (file->GetLayerNamesInFileOrder(names) != 0)
        return ASSET_INCOMPAT_TYPE;
    if (names.GetSize() == 0)
        return ASSET_NO_SUCH_PSD_LAYER;
    CString chosen = names[names.GetSize() - 1];
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        if (names[i].CompareNoCase(CMenuVisual::kOverlayLayer) == 0
            || names[i].CompareNoCase(CMenuVisual::kHighlightLayer) == 0) {
            chosen = names[i];
            break;
        }
    }
    layers->m_layerNames.push_back(chosen);
    menu->GetBackground()->SetOverlay(&visual);
    return 0;
}

BOOL CDropHandlerLayered::DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command)
{
    if (!menu)
        return FALSE;
    CMenuVisual visual;
    switch (command) {
    case DropCmd::LAYERED_BACKGROUND:
        return SetBackground(menu);
    case DropCmd::LAYERED_OVERLAY:
        return SetOverlay(menu) == 0;
    case DropCmd::LAYERED_BOTH:
        return SetBackground(menu) && SetOverlay(menu) == 0;
    case DropCmd::LAYERED_NEW_BUTTON:
    case DropCmd::LAYERED_NEW_DROPZONE:
        if (MakeVisual(visual))
            return FALSE;
        return NewItem(window, menu, visual, command == DropCmd::LAYERED_NEW_BUTTON, nullptr);
    default:
        return FALSE;
    }
}

BOOL CDropHandlerLayered::DropOnItem(CMenuItemVisualHost* item, UINT command)
{
    if (!item)
        return FALSE;
    if (command == DropCmd::LAYERED_WIDGET) {
        CWidget widget;
        if (widget.Load(m_token) != 0)
            return FALSE;
        item->SetWidget(&widget);
        return TRUE;
    }
    return ReplaceVisualFor(item, command, DropCmd::LAYERED_REPLACE_VISUAL);
}

BOOL CDropHandlerLayered::DropOnDropZone(CWnd*, CDvdMenuDropZone* item, UINT command)
{
    return DropOnItem(item, command);
}

BOOL CDropHandlerLayered::DropOnButton(CWnd*, CDvdMenuButton* item, UINT command)
{
    return DropOnItem(item, command);
}

// ---- Video -----------------------------------------------------------------------

int CDropHandlerVideo::MakeVideoVisual(CMenuVisual& visual) const
{
    const int status = MakeVisual(visual);
    if (status == MPEG_INDEX_FAIL)
        ShowMpegIndexFailMsg();
    return status;
}

CDvdTrack* CDropHandlerVideo::MakeTrack()
{
    m_created = nullptr;
    CDvdProject* project = Project();
    if (!HasVideo() || !project)
        return nullptr;
    CDvdTrack* track = project->AddTrack(-1, nullptr);
    if (!track) {
        ShowTrackLimitMsg();
        return nullptr;
    }
    if (const int status = track->SetVideo(m_token, FALSE)) {
        ShowVideoCompatErrorFor(status, m_token);
        project->DeleteTrack(track);
        return nullptr;
    }
    // A track has eight audio slots; streams beyond them stay out.
    int streams = 0;
    AudioInfo(streams);
    for (int i = 0; i < streams; ++i) {
        if (const int status = track->SetAudio(m_token, i, i))
            ShowAudioCompatErrorFor(status, m_token);
    }
    m_created = track;
    return track;
}

void CDropHandlerVideo::DropCreatedTrack()
{
    if (CDvdProject* project = m_created ? Project() : nullptr)
        project->DeleteTrack(m_created);
    m_created = nullptr;
}

BOOL CDropHandlerVideo::MenuCommand(CWnd* window, CDvdMenu* menu, UINT command)
{
    if (!menu)
        return FALSE;
    CMenuVisual visual;
    if (MakeVideoVisual(visual))
        return FALSE;
    switch (command) {
    case DropCmd::VIDEO_NEW_BUTTON:
    case DropCmd::VIDEO_NEW_DROPZONE:
        return NewItem(window, menu, visual, command == DropCmd::VIDEO_NEW_BUTTON, nullptr);
    case DropCmd::VIDEO_NEW_TRACK_BUTTON: {
        // Without a track the button is made all the same, jumping nowhere;
        // a full menu gets no track either, and without the button the track
        // goes again.
        if (RefusesButton(*menu))
            return FALSE;
        CDvdTrack* track = MakeTrack();
        if (NewItem(window, menu, visual, true, track))
            return TRUE;
        DropCreatedTrack();
        return FALSE;
    }
    case DropCmd::VIDEO_BACKGROUND:
        menu->GetBackground()->SetVisual(&visual);
        return TRUE;
    case DropCmd::VIDEO_MENU_AUDIO:
        if (const int status = menu->SetAudio(m_token)) {
            ShowAudioCompatErrorFor(status, m_token);
            return FALSE;
        }
        return TRUE;
    case DropCmd::VIDEO_BACKGROUND_AUDIO:
        menu->GetBackground()->SetVisual(&visual);
        // A video without sound keeps the menu silent without a word.
        if (const int status = menu->SetAudio(m_token); status && status != ASSET_NO_AUDIO)
            ShowAudioCompatErrorFor(status, m_token);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDropHandlerVideo::DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command)
{
    return Used(MenuCommand(window, menu, command));
}

BOOL CDropHandlerVideo::DropOnDropZone(CWnd*, CDvdMenuDropZone* item, UINT command)
{
    return Used(ReplaceVisualFor(item, command));
}

BOOL CDropHandlerVideo::DropOnButton(CWnd*, CDvdMenuButton* item, UINT command)
{
    return Used(ButtonCommand(item, command));
}

BOOL CDropHandlerVideo::DropOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command)
{
    if (!(kinds & DROP_ON_VIDEO_BAR) && (kinds & DROP_ON_AUDIO_BAR)) {
        int streams = 0;
        AudioInfo(streams);
        if (streams < 1)
            return CDropHandlerFile::DropOnTimeline(kinds, bar, compact, track, command);
    }
    return Used(TimelineCommand(kinds, bar, compact, track, command));
}

BOOL CDropHandlerVideo::Used(BOOL made)
{
    // A video cut off inside its last pictures is taken as far as it goes,
    // and the user hears so once, after the drop made something of it. A
    // long video is known to be damaged only once a track has indexed it.
    if (made && !m_damageTold) {
        CAssetPinHolder pin;
        CAsset* asset = CAssetManager::Instance().GetAsset(m_token, &pin);
        if (auto* video = asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr)
            m_damageTold = ShowVideoDamage(*video, CAssetManager::Instance().ExpectedPath(m_token));
    }
    return made;
}

BOOL CDropHandlerVideo::ButtonCommand(CDvdMenuButton* item, UINT command)
{
    if (!item)
        return FALSE;
    switch (command) {
    case DropCmd::VIDEO_BUTTON_TRACK: {
        CMenuVisual visual;
        if (MakeVideoVisual(visual))
            return FALSE;
        CDvdTrack* track = MakeTrack();
        if (!track)
            return FALSE;
        LinkButtonAndTrack(item, track);
        return TRUE;
    }
    case DropCmd::VIDEO_BUTTON_VISUAL:
        return ReplaceVisual(item) == 0;
    case DropCmd::VIDEO_BUTTON_VISUAL_TRACK: {
        CMenuVisual probe;
        if (MakeVideoVisual(probe))
            return FALSE;
        CDvdTrack* track = MakeTrack();
        // Without a track the button stays as it was.
        if (!track || ReplaceVisual(item) != 0)
            return FALSE;
        LinkButtonAndTrack(item, track);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CDropHandlerVideo::TimelineCommand(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command)
{
    if (!track || !(kinds & (DROP_ON_VIDEO_BAR | DROP_ON_AUDIO_BAR)))
        return FALSE;
    BOOL result = FALSE;
    if (command >= DropCmd::BAR_VIDEO_ONLY && command <= DropCmd::BAR_VIDEO_AUDIO_7) {
        if (!HasVideo())
            return FALSE;
        int status = track->SetVideo(m_token, FALSE);
        if (status) {
            ShowVideoCompatErrorFor(status, m_token);
            if (CDvdTrack::IsOverridableVideoError(status))
                status = track->SetVideo(m_token, TRUE);
        }
        if (status)
            return FALSE;
        result = TRUE;
    }

    // Which streams go where: every stream into the next empty slot, one
    // stream into this bar's slot, or one stream into the next empty slot.
    int first = 0;
    int last = -1;
    bool intoBar = false;
    if (command == DropCmd::BAR_ALL_AUDIO || command == DropCmd::BAR_VIDEO_ALL_AUDIO) {
        last = CDvdTrack::kAudioSlots - 1;
    } else if (command >= DropCmd::BAR_AUDIO_0 && command < DropCmd::BAR_AUDIO_0 + 8) {
        first = last = int(command - DropCmd::BAR_AUDIO_0);
        intoBar = true;
    } else if (command >= DropCmd::BAR_VIDEO_AUDIO_0 && command <= DropCmd::BAR_VIDEO_AUDIO_7) {
        first = last = int(command - DropCmd::BAR_VIDEO_AUDIO_0);
    }
    if (last < first)
        return result;
    int streams = 0;
    if (!AudioInfo(streams))
        return result;
    for (int s = first; s <= last && s < streams; ++s) {
        int slot = 0;
        if (!compact)
            slot = intoBar ? bar : track->FindFreeAudioSlot();
        // With every slot taken the drop ends with what it has set so far.
        if (slot < 0)
            return result;
        if (const int status = track->SetAudio(m_token, s, slot))
            ShowAudioCompatErrorFor(status, m_token);
        else
            result = TRUE;
    }
    return result;
}

// ---- Subtitle lists --------------------------------------------------------------

// Whether the list's times count frames without naming a rate, so a video
// standard must decide it. The caller's rate override is kept.
bool TextListNeedsFrameRate(CTextList& list)
{
    if (list.GetKind() != CSubtitleReader::TIME_FRAMES)
        return false;
    const double effective = list.GetFrameRate();
    list.SetFrameRate(0.0);
    const double own = list.GetFrameRate();
    list.SetFrameRate(effective == own ? 0.0 : effective);
    return own <= 0.0;
}

namespace {

// The standard subtitles follow: the track's video, else the setting.
bool IsPalFor(const CDvdTrack* track)
{
    return track ? track->IsVideoPAL() != 0 : CDvdTrack::GetIsPalSetting() != 0;
}

const char16_t* StandardName(bool pal)
{
    return pal ? u"PAL" : u"NTSC";
}

}  // namespace

CTextList* CDropHandlerTextList::TextList(CAssetPinHolder& pin) const
{
    CAsset* asset = CAssetManager::Instance().GetAsset(m_token, &pin);
    auto* list = asset ? dynamic_cast<CTextList*>(asset->GetInterface(ASSET_CAP_TEXT_LIST)) : nullptr;
    return list && list->GetCount() >= 1 ? list : nullptr;
}

bool CDropHandlerTextList::IsEmptyList() const
{
    CAssetPinHolder pin;
    CAsset* asset = CAssetManager::Instance().GetAsset(m_token, &pin);
    auto* list = asset ? dynamic_cast<CTextList*>(asset->GetInterface(ASSET_CAP_TEXT_LIST)) : nullptr;
    return list && list->GetCount() < 1;
}

CMenu* CDropHandlerTextList::GetMenuOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track)
{
    if (!(kinds & DROP_ON_SUBPIC_BAR))
        return CDropHandlerFile::GetMenuOnTimeline(kinds, bar, compact, track);
    const bool pal = IsPalFor(track);
    CAssetPinHolder pin;
    CTextList* list = TextList(pin);
    // A list whose every subtitle was left out: no choices, and the drop
    // says why.
    if (!list)
        return IsEmptyList() ? NoChoices() : nullptr;
    CMenu* menu = LoadPopup(DropMenu::SUBTITLES);
    if (!menu)
        return nullptr;
    const CString format = list->GetDescription();
    auto relabel = [menu](UINT id, const CString& text) { menu->ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, text); };
    auto label = [menu](UINT id) {
        CString text;
        menu->GetMenuString(id, text, MF_BYCOMMAND);
        return text;
    };
    CString text;
    if (TextListNeedsFrameRate(*list)) {
        text.Format(u"%s (%s %s)", label(DropCmd::SUBTITLES_OWN_STANDARD).GetString(), StandardName(pal),
                    format.GetString());
        relabel(DropCmd::SUBTITLES_OWN_STANDARD, text);
        text.Format(u"%s (%s %s)", label(DropCmd::SUBTITLES_OTHER_STANDARD).GetString(), StandardName(!pal),
                    format.GetString());
        relabel(DropCmd::SUBTITLES_OTHER_STANDARD, text);
        menu->DeleteMenu(DropCmd::SUBTITLES, MF_BYCOMMAND);
    } else {
        text.Format(u"%s (%s)", label(DropCmd::SUBTITLES).GetString(), format.GetString());
        relabel(DropCmd::SUBTITLES, text);
        menu->DeleteMenu(DropCmd::SUBTITLES_OWN_STANDARD, MF_BYCOMMAND);
        menu->DeleteMenu(DropCmd::SUBTITLES_OTHER_STANDARD, MF_BYCOMMAND);
    }
    return menu;
}

BOOL CDropHandlerTextList::DropOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command)
{
    if (kinds & DROP_ON_AUDIO_BAR)
        return CDropHandlerFile::DropOnTimeline(kinds, bar, compact, track, command);
    if (!track || !(kinds & DROP_ON_SUBPIC_BAR))
        return FALSE;
    CAssetPinHolder pin;
    CTextList* list = TextList(pin);
    if (!list) {
        if (IsEmptyList())
            ShowNoSubtitlesError(CAssetManager::Instance().ExpectedPath(m_token), &m_token);
        return FALSE;
    }
    if (TextListNeedsFrameRate(*list)) {
        const bool own = IsPalFor(track);
        const bool pal = command == DropCmd::SUBTITLES_OWN_STANDARD ? own : !own;
        list->SetFrameRate(pal ? 25.0 : 30000.0 / 1001.0);
    }
    int noRoom = 0;
    {
        CWaitCursor wait;
        if (track->ImportSubtitles(m_token, bar, &noRoom) != 0)
            return FALSE;
    }
    ShowSubtitlesLeftOut(m_token, noRoom);
    return TRUE;
}

// ---- Styles and widgets ----------------------------------------------------------

BOOL CDropHandlerMenuStyle::DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command)
{
    auto* canvas = dynamic_cast<CMenuDropCanvas*>(window);
    if (!canvas || !menu || command != DropCmd::STYLE_MENU)
        return FALSE;
    const int status = m_style.ApplyTo(menu);
    canvas->ShowMenuAgain(menu);
    return status == 0;
}

BOOL CDropHandlerZoneStyle::DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command)
{
    auto* canvas = dynamic_cast<CMenuDropCanvas*>(window);
    if (!canvas || !menu)
        return FALSE;
    // The new item starts as a point at the drop; the style gives it its size.
    const POINT point = CanvasPoint(*canvas, m_dropX, m_dropY);
    const RECT rect{point.x, point.y, point.x, point.y};
    CDvdMenuObj* inserted = nullptr;
    if (command == DropCmd::STYLE_NEW_BUTTON) {
        if (RefusesButton(*menu))
            return FALSE;
        CDvdMenuButton prototype;
        prototype.SetButtonRect(rect);
        if (ApplyToButton(&prototype) != 0)
            return FALSE;
        inserted = dynamic_cast<CDvdMenuButton*>(canvas->InsertDroppedItem(&prototype));
    } else if (command == DropCmd::STYLE_NEW_DROPZONE) {
        CDvdMenuDropZone prototype;
        prototype.SetFrameRect(rect);
        if (ApplyToDropZone(&prototype) != 0)
            return FALSE;
        inserted = dynamic_cast<CDvdMenuDropZone*>(canvas->InsertDroppedItem(&prototype));
    }
    if (!inserted)
        return FALSE;
    AnnounceNewItem(inserted);
    return TRUE;
}

BOOL CDropHandlerZoneStyle::DropOnDropZone(CWnd*, CDvdMenuDropZone* item, UINT command)
{
    return item && command == DropCmd::STYLE_DROPZONE && ApplyToDropZone(item) == 0;
}

BOOL CDropHandlerZoneStyle::DropOnButton(CWnd*, CDvdMenuButton* item, UINT command)
{
    return item && command == DropCmd::STYLE_BUTTON && ApplyToButton(item) == 0;
}

BOOL CDropHandlerWidget::DropOnDropZone(CWnd*, CDvdMenuDropZone* item, UINT command)
{
    if (!item || command != DropCmd::WIDGET_DROPZONE)
        return FALSE;
    item->SetWidget(&m_widget);
    return TRUE;
}

BOOL CDropHandlerWidget::DropOnButton(CWnd*, CDvdMenuButton* item, UINT command)
{
    if (!item || command != DropCmd::WIDGET_BUTTON)
        return FALSE;
    item->SetWidget(&m_widget);
    return TRUE;
}
