#include "ui/shell/DropHandlers.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/files/CPathString.h"
#include "core/text/DvdErr.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/mfc/CArchive.h"
#include "platform/win/CMenu.h"
#include "ui/controls/CCtrlDIB.h"
#include "ui/controls/DropPayloads.h"
#include "ui/shell/MessageHelpers.h"

#include <algorithm>
#include <iterator>
#include <vector>

IMPLEMENT_SERIAL(CDropObjCObject, CObject, 1)

void CDropObjCObject::Serialize(CArchive&) {}

CDropHandler* CDropObjCObject::CreateDropHandler()
{
    return nullptr;
}

// ---- The popup menu --------------------------------------------------------------

CDropHandlerShell::CDropHandlerShell() = default;

CDropHandlerShell::~CDropHandlerShell()
{
    FreePopup();
    CAssetManager::Instance().ReleaseDragFolder(m_folderHold, m_dropMade != FALSE);
}

CMenu* CDropHandlerShell::NoChoices()
{
    if (!m_empty) {
        m_empty = std::make_unique<CMenu>();
        m_empty->CreatePopupMenu();
    }
    return m_empty.get();
}

void CDropHandlerShell::FreePopup()
{
    if (m_menu)
        m_menu->DestroyMenu();
    m_menu.reset();
}

CMenu* CDropHandlerShell::LoadPopup(UINT id, UINT defaultCommand)
{
    FreePopup();
    auto menu = std::make_unique<CMenu>();
    if (!menu->LoadMenu(id))
        return nullptr;
    m_menu = std::move(menu);
    CMenu* popup = m_menu->GetSubMenu(0);
    if (popup && defaultCommand)
        popup->SetDefaultItem(defaultCommand);
    return popup;
}

// ---- Files that cannot be used ---------------------------------------------------

BOOL CDropHandlerUnusable::Accepts(DWORD)
{
    return TRUE;
}

CMenu* CDropHandlerUnusable::GetMenuOnMenu(CWnd*, CDvdMenu*) { return NoChoices(); }
CMenu* CDropHandlerUnusable::GetMenuOnDropZone(CWnd*, CDvdMenuDropZone*) { return NoChoices(); }
CMenu* CDropHandlerUnusable::GetMenuOnButton(CWnd*, CDvdMenuButton*) { return NoChoices(); }
CMenu* CDropHandlerUnusable::GetMenuOnTimeline(DWORD, int, int, CDvdTrack*) { return NoChoices(); }

BOOL CDropHandlerUnusable::DropOnImageControl(CWnd*)
{
    return FALSE;
}

BOOL CDropHandlerUnusable::IsRefused()
{
    return TRUE;
}

BOOL CDropHandlerUnusable::RefuseDrop()
{
    ShowMediaLoadErrors(m_files);
    return TRUE;
}

// ---- Files -----------------------------------------------------------------------

CAsset* CDropHandlerFile::Asset() const
{
    return CAssetManager::Instance().GetAsset(m_token);
}

bool CDropHandlerFile::HasVideo() const
{
    CAsset* asset = Asset();
    auto* video = asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
    return video && video->HasVideo();
}

CAudioInfo* CDropHandlerFile::AudioInfo(int& streams) const
{
    CAsset* asset = Asset();
    auto* audio = asset ? dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
    streams = audio ? std::clamp(audio->GetStreamCount(), 0, int(CDvdTrack::kAudioSlots)) : 0;
    return audio;
}

BOOL CDropHandlerFile::DropOnImageControl(CWnd* window)
{
    auto* image = dynamic_cast<CCtrlDIB*>(window);
    return image ? image->DropAssetToken(m_token) : FALSE;
}

CMenu* CDropHandlerFile::GetMenuOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track)
{
    if (kinds & DROP_ON_AUDIO_BAR)
        return NoChoices();
    return CDropHandlerShell::GetMenuOnTimeline(kinds, bar, compact, track);
}

BOOL CDropHandlerFile::DropOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command)
{
    if (kinds & DROP_ON_AUDIO_BAR) {
        ShowNoSoundError(m_token);
        return FALSE;
    }
    return CDropHandlerShell::DropOnTimeline(kinds, bar, compact, track, command);
}

namespace {

// The suffix of a menu choice naming an audio stream, by its format word.
const char16_t* FormatSuffix(int type)
{
    const int word = type & 0xFFFF;
    if ((word & 0x4800) == 0x4800)
        return u" (MPA)";
    if ((word & 0x1800) == 0x1800)
        return u" (PCM)";
    if ((word & 0x2800) == 0x2800)
        return u" (AC3)";
    return u"";
}

void AppendToItem(CMenu* menu, UINT id, const CString& suffix)
{
    CString text;
    if (menu->GetMenuState(id, MF_BYCOMMAND) == UINT(-1))
        return;
    menu->GetMenuString(id, text, MF_BYCOMMAND);
    menu->ModifyMenu(id, MF_BYCOMMAND | MF_STRING, id, text + suffix);
}

}  // namespace

// ---- Accepted windows and menus --------------------------------------------------

BOOL CDropHandlerAudio::Accepts(DWORD kinds)
{
    return (kinds & (DROP_ON_MENU_CANVAS | DROP_ON_AUDIO_BAR)) != 0;
}

CMenu* CDropHandlerAudio::GetMenuOnMenu(CWnd*, CDvdMenu*)
{
    return LoadPopup(DropMenu::AUDIO);
}

CMenu* CDropHandlerAudio::GetMenuOnTimeline(DWORD kinds, int, int, CDvdTrack*)
{
    return (kinds & DROP_ON_AUDIO_BAR) ? LoadPopup(DropMenu::AUDIO) : nullptr;
}

BOOL CDropHandlerImage::Accepts(DWORD kinds)
{
    return (kinds & (DROP_ON_MENU_CANVAS | DROP_ON_IMAGE_CONTROL | DROP_ON_AUDIO_BAR)) != 0;
}

CMenu* CDropHandlerImage::GetMenuOnMenu(CWnd*, CDvdMenu*)
{
    return LoadPopup(DropMenu::IMAGE_ON_MENU, DropCmd::IMAGE_BACKGROUND);
}

CMenu* CDropHandlerImage::GetMenuOnDropZone(CWnd*, CDvdMenuDropZone*)
{
    return LoadPopup(DropMenu::VISUAL_ON_ITEM, DropCmd::REPLACE_VISUAL);
}

CMenu* CDropHandlerImage::GetMenuOnButton(CWnd*, CDvdMenuButton*)
{
    return LoadPopup(DropMenu::VISUAL_ON_ITEM, DropCmd::REPLACE_VISUAL);
}

BOOL CDropHandlerLayered::Accepts(DWORD kinds)
{
    return (kinds & (DROP_ON_MENU_CANVAS | DROP_ON_IMAGE_CONTROL | DROP_ON_AUDIO_BAR)) != 0;
}

CMenu* CDropHandlerLayered::GetMenuOnMenu(CWnd*, CDvdMenu*)
{
    return LoadPopup(DropMenu::LAYERED_ON_MENU, DropCmd::LAYERED_BOTH);
}

CMenu* CDropHandlerLayered::GetMenuOnDropZone(CWnd*, CDvdMenuDropZone*)
{
    return LoadPopup(DropMenu::LAYERED_ON_ITEM, DropCmd::LAYERED_REPLACE_VISUAL);
}

CMenu* CDropHandlerLayered::GetMenuOnButton(CWnd*, CDvdMenuButton*)
{
    return LoadPopup(DropMenu::LAYERED_ON_ITEM, DropCmd::LAYERED_REPLACE_VISUAL);
}

BOOL CDropHandlerVideo::Accepts(DWORD kinds)
{
    return (kinds & (DROP_ON_MENU_CANVAS | DROP_ON_VIDEO_BAR | DROP_ON_AUDIO_BAR | DROP_ON_IMAGE_CONTROL)) != 0;
}

CMenu* CDropHandlerVideo::GetMenuOnMenu(CWnd*, CDvdMenu*)
{
    return LoadPopup(DropMenu::VIDEO_ON_MENU, DropCmd::VIDEO_BACKGROUND_AUDIO);
}

CMenu* CDropHandlerVideo::GetMenuOnDropZone(CWnd*, CDvdMenuDropZone*)
{
    return LoadPopup(DropMenu::VISUAL_ON_ITEM, DropCmd::REPLACE_VISUAL);
}

CMenu* CDropHandlerVideo::GetMenuOnButton(CWnd*, CDvdMenuButton*)
{
    return LoadPopup(DropMenu::VIDEO_ON_BUTTON, DropCmd::VIDEO_BUTTON_VISUAL);
}

CMenu* CDropHandlerVideo::GetMenuOnTimeline(DWORD kinds, int, int compact, CDvdTrack* track)
{
    const bool videoBar = (kinds & DROP_ON_VIDEO_BAR) != 0;
    if (!videoBar && !(kinds & DROP_ON_AUDIO_BAR))
        return nullptr;
    if (!HasVideo())
        return nullptr;
    int streams = 0;
    CAudioInfo* audio = AudioInfo(streams);
    if (!videoBar && streams < 1)
        return CDropHandlerFile::GetMenuOnTimeline(kinds, 0, compact, track);
    if (videoBar && track && track->GetVideo() == m_token)
        return nullptr;

    CMenu* menu = LoadPopup(DropMenu::VIDEO_ON_BAR);
    if (!menu)
        return nullptr;
    const UINT allItem = videoBar ? DropCmd::BAR_VIDEO_ALL_AUDIO : DropCmd::BAR_ALL_AUDIO;
    const UINT firstStream = videoBar ? DropCmd::BAR_VIDEO_AUDIO_0 : DropCmd::BAR_AUDIO_0;
    // The other bar's choices go.
    const UINT otherFirst = videoBar ? DropCmd::BAR_ALL_AUDIO : DropCmd::BAR_VIDEO_ONLY;
    const UINT otherLast = videoBar ? DropCmd::BAR_AUDIO_0 + 7 : DropCmd::BAR_VIDEO_AUDIO_7;
    for (UINT id = otherFirst; id <= otherLast; ++id)
        menu->DeleteMenu(id, MF_BYCOMMAND);
    for (int s = 0; s < CDvdTrack::kAudioSlots; ++s) {
        if (s >= streams)
            menu->DeleteMenu(firstStream + s, MF_BYCOMMAND);
        else
            AppendToItem(menu, firstStream + s, FormatSuffix(audio->GetType(s)));
    }
    int offered = streams;
    if (track) {
        const DWORD used = track->GetAudioStreamMask(m_token);
        for (int s = 0; s < streams; ++s) {
            if (used & (DWORD(1) << s)) {
                menu->DeleteMenu(firstStream + s, MF_BYCOMMAND);
                --offered;
            }
        }
    }
    if (videoBar)
        offered = std::min(offered, track ? track->CountEmptyAudioSlots() : CDvdTrack::kAudioSlots);
    if (compact || offered < 2)
        menu->DeleteMenu(allItem, MF_BYCOMMAND);

    const int items = menu->GetMenuItemCount();
    if (items <= 0)
        return nullptr;
    if (items > 1)
        menu->SetDefaultItem(firstStream);
    return menu;
}

BOOL CDropHandlerTextList::Accepts(DWORD kinds)
{
    return (kinds & (DROP_ON_SUBPIC_BAR | DROP_ON_AUDIO_BAR)) != 0;
}

BOOL CDropHandlerMenuStyle::Accepts(DWORD kinds)
{
    return (kinds & DROP_ON_MENU_CANVAS) != 0;
}

CMenu* CDropHandlerMenuStyle::GetMenuOnMenu(CWnd*, CDvdMenu*)
{
    return LoadPopup(DropMenu::MENU_STYLE, DropCmd::STYLE_MENU);
}

BOOL CDropHandlerZoneStyle::Accepts(DWORD kinds)
{
    return (kinds & DROP_ON_MENU_CANVAS) != 0;
}

CMenu* CDropHandlerZoneStyle::GetMenuOnMenu(CWnd*, CDvdMenu*)
{
    return LoadPopup(DropMenu::STYLE_ON_MENU, DropCmd::STYLE_NEW_DROPZONE);
}

CMenu* CDropHandlerZoneStyle::GetMenuOnDropZone(CWnd*, CDvdMenuDropZone*)
{
    return LoadPopup(DropMenu::STYLE_ON_DROPZONE, DropCmd::STYLE_DROPZONE);
}

CMenu* CDropHandlerZoneStyle::GetMenuOnButton(CWnd*, CDvdMenuButton*)
{
    return LoadPopup(DropMenu::STYLE_ON_BUTTON, DropCmd::STYLE_BUTTON);
}

int CDropHandlerZoneStyle::ApplyToButton(CDvdMenuButton* button)
{
    return m_zoneStyle.ApplyToButton(button);
}

int CDropHandlerZoneStyle::ApplyToDropZone(CDvdMenuDropZone* dropZone)
{
    return m_zoneStyle.ApplyToDropZone(dropZone);
}

CMenu* CDropHandlerButtonStyle::GetMenuOnMenu(CWnd*, CDvdMenu*)
{
    CMenu* menu = LoadPopup(DropMenu::STYLE_ON_MENU);
    if (!menu)
        return nullptr;
    // A button style makes no drop zones.
    menu->DeleteMenu(DropCmd::STYLE_NEW_DROPZONE, MF_BYCOMMAND);
    menu->SetDefaultItem(DropCmd::STYLE_NEW_BUTTON);
    return menu;
}

CMenu* CDropHandlerButtonStyle::GetMenuOnDropZone(CWnd*, CDvdMenuDropZone*)
{
    return nullptr;
}

int CDropHandlerButtonStyle::ApplyToButton(CDvdMenuButton* button)
{
    return m_buttonStyle.ApplyToButton(button);
}

int CDropHandlerButtonStyle::ApplyToDropZone(CDvdMenuDropZone* dropZone)
{
    return m_buttonStyle.ApplyToDropZone(dropZone);
}

BOOL CDropHandlerWidget::Accepts(DWORD kinds)
{
    return (kinds & DROP_ON_MENU_CANVAS) != 0;
}

CMenu* CDropHandlerWidget::GetMenuOnDropZone(CWnd*, CDvdMenuDropZone*)
{
    return LoadPopup(DropMenu::WIDGET_ON_DROPZONE);
}

CMenu* CDropHandlerWidget::GetMenuOnButton(CWnd*, CDvdMenuButton*)
{
    return LoadPopup(DropMenu::WIDGET_ON_BUTTON);
}

// ---- The factory's creator ------------------------------------------------------

namespace {

// The handler of a style or widget definition file: the first of the classes
// that loads from it, in this order.
CDropHandler* DefinitionHandler(const CAssetToken& token)
{
    if (CStyleMenu style; style.Load(token) == 0)
        return new CDropHandlerMenuStyle(style);
    if (CStyleDropZone style; style.Load(token) == 0)
        return new CDropHandlerZoneStyle(style);
    if (CStyleButton style; style.Load(token) == 0)
        return new CDropHandlerButtonStyle(style);
    if (CWidget widget; widget.Load(token) == 0)
        return new CDropHandlerWidget(widget);
    return nullptr;
}

// A dragged token of the program's own lists (a widget palette entry, an
// asset explorer row): a layered picture becomes a widget.
CDropHandler* DraggedTokenHandler(const CAssetToken& dragged)
{
    CAssetManager& manager = CAssetManager::Instance();
    CAssetToken token;
    if (manager.RebaseToken(dragged, token) != 0 || token.IsEmpty())
        return nullptr;
    CAsset* asset = manager.GetAsset(token);
    if (!asset)
        return new CDropHandlerUnusable(manager.ExpectedPath(token), manager.GetLastError());
    if (asset->GetInterface(ASSET_CAP_LAYERED)) {
        // A widget that cannot be loaded would be an empty shape: no handler.
        CWidget widget;
        return widget.Load(token) == 0 ? new CDropHandlerWidget(widget) : nullptr;
    }
    if (asset->GetInterface(ASSET_CAP_DEFINITION))
        return DefinitionHandler(token);
    return nullptr;
}

CDropHandler* ObjectHandler(CObject* object)
{
    if (auto* own = dynamic_cast<CDropObjCObject*>(object))
        return own->CreateDropHandler();
    if (auto* widget = dynamic_cast<CWidget*>(object))
        return new CDropHandlerWidget(*widget);
    if (auto* button = dynamic_cast<CStyleButton*>(object))
        return new CDropHandlerButtonStyle(*button);
    if (auto* zone = dynamic_cast<CStyleDropZone*>(object))
        return new CDropHandlerZoneStyle(*zone);
    if (auto* menu = dynamic_cast<CStyleMenu*>(object))
        return new CDropHandlerMenuStyle(*menu);
    if (auto* token = dynamic_cast<CAssetToken*>(object))
        return DraggedTokenHandler(*token);
    return nullptr;
}

// The handler of one dropped file's token, by what its asset can do; null
// when it gives nothing, with `code` set where the asset manager's last error
// does not say why.
CDropHandler* FileHandler(const CAssetToken& token, int& code)
{
    CAsset* asset = CAssetManager::Instance().GetAsset(token);
    if (!asset)
        return nullptr;
    if (auto* video = dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO))) {
        // A video cut off inside its first picture has nothing to give.
        if (video->IsWhollyDamaged()) {
            code = ASSET_INVALID;
            return nullptr;
        }
        if (video->HasVideo())
            return new CDropHandlerVideo(token);
        // Without pictures it can give its sound alone; with neither it is
        // a piece of a file (the first pack of a disc's video), not a menu's
        // picture.
        auto* audio = dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO));
        if (audio && audio->GetStreamCount() > 0)
            return new CDropHandlerAudio(token);
        code = ASSET_INVALID;
        return nullptr;
    }
    if (asset->GetInterface(ASSET_CAP_AUDIO_INFO))
        return new CDropHandlerAudio(token);
    if (asset->GetInterface(ASSET_CAP_LAYERED))
        return new CDropHandlerLayered(token);
    if (asset->GetInterface(ASSET_CAP_IMAGE))
        return new CDropHandlerImage(token);
    if (asset->GetInterface(ASSET_CAP_TEXT_LIST))
        return new CDropHandlerTextList(token);
    if (asset->GetInterface(ASSET_CAP_DEFINITION))
        return DefinitionHandler(token);
    return nullptr;
}

}  // namespace

CDropHandler* CreateDropHandlerChain(COleDataObject* data)
{
    if (!data)
        return nullptr;
    static const CRuntimeClass* const kAccepted[] = {
        RUNTIME_CLASS(CDropObjCObject), RUNTIME_CLASS(CWidget),      RUNTIME_CLASS(CStyleMenu),
        RUNTIME_CLASS(CStyleDropZone),  RUNTIME_CLASS(CStyleButton), RUNTIME_CLASS(CAssetToken),
    };
    CObList objects;
    if (GetCObjectsData(data, objects, kAccepted, int(std::size(kAccepted))) && !objects.IsEmpty()) {
        CDropHandler* handler = ObjectHandler(objects.GetHead());
        while (!objects.IsEmpty())
            delete objects.RemoveHead();
        return handler;
    }

    CStringList files;
    if (!GetDropFiles(data, files))
        return nullptr;
    CAssetManager& manager = CAssetManager::Instance();
    CDropHandler* head = nullptr;
    // The files that gave nothing, and why: said once on the drop when no
    // file gave anything.
    CDropHandlerUnusable* unusable = nullptr;
    const auto note = [&](const CString& file, int code) {
        if (unusable)
            unusable->Add(file, code);
        else
            unusable = new CDropHandlerUnusable(file, code);
    };
    for (POSITION pos = files.GetHeadPosition(); pos;) {
        const CString file = files.GetNext(pos);
        std::vector<CAssetToken> tokens;
        // A folder the drag brings in serves the drag alone: each handler of
        // one of its files holds it, and it becomes the project's only when
        // that handler's drop makes something (see ~CDropHandlerShell).
        int hold = 0;
        const int status = manager.AddDraggedFile(file, tokens, hold);
        if (status != 0) {
            // A file of a kind the program does not read is refused as before.
            if (!CPathString(file).FileExists())
                note(file, NO_SUCH_FILE);
            else if (status != FILE_WRONG_TYPE)
                note(file, status);
            tokens.clear();
        }
        for (const CAssetToken& token : tokens) {
            int code = 0;
            CDropHandler* handler = FileHandler(token, code);
            if (!handler) {
                // A file that went after the drag named it is missing, not damaged.
                if (!code)
                    code = CPathString(file).FileExists() ? manager.GetLastError() : NO_SUCH_FILE;
                note(file, code);
                continue;
            }
            if (auto* shell = dynamic_cast<CDropHandlerShell*>(handler))
                shell->HoldFolder(manager.ShareDragFolder(hold));
            if (head)
                head->Append(handler);
            else
                head = handler;
        }
        manager.ReleaseDragFolder(hold, false);
    }
    if (head) {
        delete unusable;
        return head;
    }
    return unusable;
}

void RegisterDropHandlers()
{
    CDropHandlerFactory::SetCreator(&CreateDropHandlerChain);
}
