#pragma once
// Drop handlers: what a dragged payload offers on each kind of drop window
// and what each of its commands does there. A payload is a media file (audio,
// still image, layered image, MPEG video, subtitle list), a style, a widget,
// or an object of the program's own that makes its handler itself
// (CDropObjCObject). RegisterDropHandlers installs the creator that every
// drop window's factory uses; CreateDropHandlerChain is that creator.

#include "assets/core/CAsset.h"
#include "assets/core/CAssetToken.h"
#include "model/menus/CMenuItemDropSite.h"
#include "model/menus/CWidget.h"
#include "model/styles/CStyleDropZone.h"
#include "model/styles/CStyleMenu.h"
#include "platform/mfc/CObject.h"

#include <memory>
#include <utility>
#include <vector>

class CAsset;
class CAudioInfo;
class CTextList;
class CMenuDropCanvas;
class CMenuVisual;
class CMenuItemVisualHost;
class COleDataObject;

/// What each drop window is, as the mask handed to Accepts.
enum DropTargetKind : DWORD {
    DROP_ON_BACKGROUND = 0x1,
    DROP_ON_DROPZONE = 0x2,
    DROP_ON_BUTTON = 0x4,
    DROP_ON_MENU_CANVAS = 0x7,
    DROP_ON_VIDEO_BAR = 0x8,
    DROP_ON_AUDIO_BAR = 0x10,
    DROP_ON_SUBPIC_BAR = 0x20,
    DROP_ON_AUDIO_HEAD = 0x80,
    DROP_ON_SUBPIC_HEAD = 0x100,
    DROP_ON_IMAGE_CONTROL = 0x200,
};

/// The drop menus of the language module and their commands.
namespace DropMenu {
constexpr UINT AUDIO = 17;
constexpr UINT IMAGE_ON_MENU = 35;
constexpr UINT VISUAL_ON_ITEM = 36;
constexpr UINT STYLE_ON_MENU = 38;
constexpr UINT STYLE_ON_BUTTON = 39;
constexpr UINT STYLE_ON_DROPZONE = 40;
constexpr UINT MENU_STYLE = 41;
constexpr UINT SUBTITLES = 43;
constexpr UINT VIDEO_ON_BAR = 48;
constexpr UINT VIDEO_ON_MENU = 49;
constexpr UINT VIDEO_ON_BUTTON = 50;
constexpr UINT WIDGET_ON_BUTTON = 52;
constexpr UINT LAYERED_ON_MENU = 354;
constexpr UINT LAYERED_ON_ITEM = 378;
constexpr UINT WIDGET_ON_DROPZONE = 380;
}  // namespace DropMenu

namespace DropCmd {
constexpr UINT AUDIO = 32850;  // the one choice of the audio menu
constexpr UINT IMAGE_NEW_BUTTON = 32852;
constexpr UINT IMAGE_NEW_DROPZONE = 32853;
constexpr UINT IMAGE_BACKGROUND = 32855;
constexpr UINT REPLACE_VISUAL = 32857;
constexpr UINT STYLE_NEW_BUTTON = 32859;
constexpr UINT STYLE_NEW_DROPZONE = 32860;
constexpr UINT STYLE_BUTTON = 32861;
constexpr UINT STYLE_DROPZONE = 32862;
constexpr UINT STYLE_MENU = 32863;
constexpr UINT SUBTITLES = 32864;
constexpr UINT SUBTITLES_OWN_STANDARD = 32865;
constexpr UINT SUBTITLES_OTHER_STANDARD = 32866;
constexpr UINT VIDEO_NEW_BUTTON = 32867;
constexpr UINT VIDEO_NEW_TRACK_BUTTON = 32868;
constexpr UINT VIDEO_NEW_DROPZONE = 32870;
constexpr UINT VIDEO_BACKGROUND = 32871;
constexpr UINT VIDEO_BUTTON_TRACK = 32873;
constexpr UINT VIDEO_BUTTON_VISUAL = 32874;
constexpr UINT VIDEO_BUTTON_VISUAL_TRACK = 32876;
constexpr UINT BAR_ALL_AUDIO = 32877;
constexpr UINT BAR_AUDIO_0 = 32878;  // .. 32885: stream n into this bar's slot
constexpr UINT BAR_VIDEO_ONLY = 32886;
constexpr UINT BAR_VIDEO_ALL_AUDIO = 32887;
constexpr UINT BAR_VIDEO_AUDIO_0 = 32888;  // .. 32895: video and stream n
constexpr UINT BAR_VIDEO_AUDIO_7 = 32895;
constexpr UINT WIDGET_BUTTON = 32906;
constexpr UINT LAYERED_BACKGROUND = 33983;
constexpr UINT LAYERED_OVERLAY = 33984;
constexpr UINT LAYERED_BOTH = 33985;
constexpr UINT LAYERED_NEW_BUTTON = 33986;
constexpr UINT LAYERED_NEW_DROPZONE = 33987;
constexpr UINT VIDEO_MENU_AUDIO = 33989;
constexpr UINT VIDEO_BACKGROUND_AUDIO = 33990;
constexpr UINT LAYERED_WIDGET = 34025;
constexpr UINT LAYERED_REPLACE_VISUAL = 34028;
constexpr UINT WIDGET_DROPZONE = 34044;
}  // namespace DropCmd

/// The base of payload objects of the program's own that know their handler.
/// It carries no data; derived classes add theirs.
class CDropObjCObject : public CObject {
    DECLARE_SERIAL(CDropObjCObject)
public:
    CDropObjCObject() = default;
    ~CDropObjCObject() override = default;
    void Serialize(CArchive& ar) override;
    /// A new handler chain for this payload; the base makes none.
    virtual CDropHandler* CreateDropHandler();
};

/// A handler with a popup menu of its own: the menu answered by the last
/// menu request, freed at the next request and with the handler.
class CDropHandlerShell : public CDropHandler {
public:
    CDropHandlerShell();
    /// Ends its hold on its file's folder, keeping the folder's alias in the
    /// project when its drop made something.
    ~CDropHandlerShell() override;
    /// A hold on the folder of the file this handler stands for
    /// (CAssetManager::AddDraggedFile), ended with the handler.
    void HoldFolder(int hold) { m_folderHold = hold; }

protected:
    /// Frees the previous menu, loads menu id and answers its first popup with
    /// defaultCommand as its default item (none for 0); null when the menu
    /// cannot be loaded.
    CMenu* LoadPopup(UINT id, UINT defaultCommand = 0);
    void FreePopup();
    /// An empty popup: the window takes the drag without a strip of choices.
    CMenu* NoChoices();

private:
    std::unique_ptr<CMenu> m_menu;
    std::unique_ptr<CMenu> m_empty;
    int m_folderHold = 0;
};

/// A dragged file that gives no media (damaged, missing, of no kind the
/// program reads): every drop window takes it without a strip, and the drop
/// says what is wrong with the file, naming it, and changes nothing.
class CDropHandlerUnusable : public CDropHandlerShell {
public:
    /// `code`: why the file gave no asset (the asset manager's last error).
    CDropHandlerUnusable(const CString& path, int code) { Add(path, code); }
    /// Another file of the same drag that cannot be used either.
    void Add(const CString& path, int code) { m_files.emplace_back(path, code); }
    BOOL Accepts(DWORD kinds) override;
    CMenu* GetMenuOnMenu(CWnd* window, CDvdMenu* menu) override;
    CMenu* GetMenuOnDropZone(CWnd* window, CDvdMenuDropZone* item) override;
    CMenu* GetMenuOnButton(CWnd* window, CDvdMenuButton* item) override;
    CMenu* GetMenuOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track) override;
    /// The image control takes nothing of it either.
    BOOL DropOnImageControl(CWnd* window) override;
    BOOL IsRefused() override;
    /// Says once, for all its files, what is wrong with each.
    BOOL RefuseDrop() override;

private:
    std::vector<std::pair<CString, int>> m_files;
};

/// Handlers of a dropped media file, held as its token.
class CDropHandlerFile : public CDropHandlerShell {
public:
    explicit CDropHandlerFile(const CAssetToken& token) : m_token(token) {}
    const CAssetToken& GetToken() const { return m_token; }
    /// Hands the file's path to the image control.
    BOOL DropOnImageControl(CWnd* window) override;
    /// A file that gives no sound on a track's audio row: the row takes the
    /// drag without a strip of choices, and the drop names the file and says
    /// why it gives no sound (a picture, a video without sound), changing
    /// nothing. Null and TRUE (the base's answers) on other rows.
    CMenu* GetMenuOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track) override;
    BOOL DropOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command) override;

protected:
    /// The file's asset, or null.
    CAsset* Asset() const;
    /// Whether the file holds MPEG video.
    bool HasVideo() const;
    /// The file's audio information and its stream count (at most the eight
    /// slots of a track); null and 0 without one.
    CAudioInfo* AudioInfo(int& streams) const;
    /// Makes a visual of the file; its status.
    int MakeVisual(CMenuVisual& visual) const;
    /// Replaces an item's visual by one of the file, keeping the old
    /// placement; the visual's status.
    int ReplaceVisual(CMenuItemVisualHost* item) const;
    /// ReplaceVisual for the one command that asks for it; TRUE when done.
    BOOL ReplaceVisualFor(CMenuItemVisualHost* item, UINT command, UINT wanted = DropCmd::REPLACE_VISUAL) const;
    /// Makes the file the background's visual; TRUE when it could.
    BOOL SetBackground(CDvdMenu* menu) const;
    /// A new button (or drop zone) at the drop point showing visual; the
    /// button and a given track are linked both ways. TRUE when it was made.
    BOOL NewItem(CWnd* window, CDvdMenu* menu, const CMenuVisual& visual, bool button, CDvdTrack* track);

    CAssetToken m_token;
};

class CDropHandlerAudio : public CDropHandlerFile {
public:
    using CDropHandlerFile::CDropHandlerFile;
    BOOL Accepts(DWORD kinds) override;
    CMenu* GetMenuOnMenu(CWnd* window, CDvdMenu* menu) override;
    CMenu* GetMenuOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track) override;
    BOOL DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command) override;
    BOOL DropOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command) override;
};

class CDropHandlerImage : public CDropHandlerFile {
public:
    using CDropHandlerFile::CDropHandlerFile;
    BOOL Accepts(DWORD kinds) override;
    CMenu* GetMenuOnMenu(CWnd* window, CDvdMenu* menu) override;
    CMenu* GetMenuOnDropZone(CWnd* window, CDvdMenuDropZone* item) override;
    CMenu* GetMenuOnButton(CWnd* window, CDvdMenuButton* item) override;
    BOOL DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command) override;
    BOOL DropOnDropZone(CWnd* window, CDvdMenuDropZone* item, UINT command) override;
    BOOL DropOnButton(CWnd* window, CDvdMenuButton* item, UINT command) override;
};

class CDropHandlerLayered : public CDropHandlerFile {
public:
    using CDropHandlerFile::CDropHandlerFile;
    BOOL Accepts(DWORD kinds) override;
    CMenu* GetMenuOnMenu(CWnd* window, CDvdMenu* menu) override;
    CMenu* GetMenuOnDropZone(CWnd* window, CDvdMenuDropZone* item) override;
    CMenu* GetMenuOnButton(CWnd* window, CDvdMenuButton* item) override;
    BOOL DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command) override;
    BOOL DropOnDropZone(CWnd* window, CDvdMenuDropZone* item, UINT command) override;
    BOOL DropOnButton(CWnd* window, CDvdMenuButton* item, UINT command) override;

    /// Makes the background's overlay the file's overlay layer ("overlay" or
    /// "highlight", else the last layer); 0, 406 or 416.
    int SetOverlay(CDvdMenu* menu) const;

private:
    BOOL DropOnItem(CMenuItemVisualHost* item, UINT command);
};

class CDropHandlerVideo : public CDropHandlerFile {
public:
    using CDropHandlerFile::CDropHandlerFile;
    BOOL Accepts(DWORD kinds) override;
    CMenu* GetMenuOnMenu(CWnd* window, CDvdMenu* menu) override;
    CMenu* GetMenuOnDropZone(CWnd* window, CDvdMenuDropZone* item) override;
    CMenu* GetMenuOnButton(CWnd* window, CDvdMenuButton* item) override;
    CMenu* GetMenuOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track) override;
    BOOL DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command) override;
    BOOL DropOnDropZone(CWnd* window, CDvdMenuDropZone* item, UINT command) override;
    BOOL DropOnButton(CWnd* window, CDvdMenuButton* item, UINT command) override;
    BOOL DropOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command) override;
    CDvdTrack* GetCreatedTrack() override { return m_created; }

private:
    BOOL MenuCommand(CWnd* window, CDvdMenu* menu, UINT command);
    BOOL ButtonCommand(CDvdMenuButton* item, UINT command);
    BOOL TimelineCommand(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command);
    /// Says once, after a drop that `made` something, that the video is
    /// damaged and how much of it is used, when it is; answers `made`.
    BOOL Used(BOOL made);
    /// The visual of the video; a failing index shows its message.
    int MakeVideoVisual(CMenuVisual& visual) const;
    /// A new track playing the file with its audio streams, or null (with
    /// the reason shown); it becomes the created track.
    CDvdTrack* MakeTrack();
    /// Takes the created track out of the project again, when there is one:
    /// the drop that made it could not finish.
    void DropCreatedTrack();

    CDvdTrack* m_created = nullptr;  // owned by the project
    bool m_damageTold = false;
};

class CDropHandlerTextList : public CDropHandlerFile {
public:
    using CDropHandlerFile::CDropHandlerFile;
    BOOL Accepts(DWORD kinds) override;
    CMenu* GetMenuOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track) override;
    BOOL DropOnTimeline(DWORD kinds, int bar, int compact, CDvdTrack* track, UINT command) override;

private:
    /// The list, pinned by pin, when it holds an entry; else null.
    CTextList* TextList(CAssetPinHolder& pin) const;
    /// Whether the file is a list that holds no entry (every subtitle of it
    /// left out for having no length).
    bool IsEmptyList() const;
};

class CDropHandlerMenuStyle : public CDropHandlerShell {
public:
    explicit CDropHandlerMenuStyle(const CStyleMenu& style) : m_style(style) {}
    BOOL Accepts(DWORD kinds) override;
    CMenu* GetMenuOnMenu(CWnd* window, CDvdMenu* menu) override;
    BOOL DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command) override;
    const CStyleMenu& GetStyle() const { return m_style; }

private:
    CStyleMenu m_style;
};

class CDropHandlerZoneStyle : public CDropHandlerShell {
public:
    explicit CDropHandlerZoneStyle(const CStyleDropZone& style) : m_zoneStyle(style) {}
    BOOL Accepts(DWORD kinds) override;
    CMenu* GetMenuOnMenu(CWnd* window, CDvdMenu* menu) override;
    CMenu* GetMenuOnDropZone(CWnd* window, CDvdMenuDropZone* item) override;
    CMenu* GetMenuOnButton(CWnd* window, CDvdMenuButton* item) override;
    BOOL DropOnMenu(CWnd* window, CDvdMenu* menu, UINT command) override;
    BOOL DropOnDropZone(CWnd* window, CDvdMenuDropZone* item, UINT command) override;
    BOOL DropOnButton(CWnd* window, CDvdMenuButton* item, UINT command) override;
    int ApplyToButton(CDvdMenuButton* button) override;
    int ApplyToDropZone(CDvdMenuDropZone* dropZone) override;
    const CStyleDropZone& GetZoneStyle() const { return m_zoneStyle; }

protected:
    CStyleDropZone m_zoneStyle;
};

/// A button style: its drop-zone part lives in the base, the whole style here.
class CDropHandlerButtonStyle : public CDropHandlerZoneStyle {
public:
    explicit CDropHandlerButtonStyle(const CStyleButton& style) : CDropHandlerZoneStyle(style), m_buttonStyle(style) {}
    CMenu* GetMenuOnMenu(CWnd* window, CDvdMenu* menu) override;
    CMenu* GetMenuOnDropZone(CWnd* window, CDvdMenuDropZone* item) override;
    int ApplyToButton(CDvdMenuButton* button) override;
    int ApplyToDropZone(CDvdMenuDropZone* dropZone) override;
    const CStyleButton& GetButtonStyle() const { return m_buttonStyle; }

private:
    CStyleButton m_buttonStyle;
};

class CDropHandlerWidget : public CDropHandlerShell {
public:
    explicit CDropHandlerWidget(const CWidget& widget) : m_widget(widget) {}
    BOOL Accepts(DWORD kinds) override;
    CMenu* GetMenuOnDropZone(CWnd* window, CDvdMenuDropZone* item) override;
    CMenu* GetMenuOnButton(CWnd* window, CDvdMenuButton* item) override;
    BOOL DropOnDropZone(CWnd* window, CDvdMenuDropZone* item, UINT command) override;
    BOOL DropOnButton(CWnd* window, CDvdMenuButton* item, UINT command) override;
    const CWidget& GetWidget() const { return m_widget; }

private:
    CWidget m_widget;
};

/// The handler chain for a dragged data object (the drop windows' factory):
/// the first object of a "CObjects" payload, else the dropped files; null
/// when nothing in it is known.
CDropHandler* CreateDropHandlerChain(COleDataObject* data);
/// Whether a subtitle list counts its times in frames without naming its
/// rate (a video standard must decide it); the caller's own rate is kept.
bool TextListNeedsFrameRate(CTextList& list);
/// Installs CreateDropHandlerChain as the drop windows' creator (start-up).
void RegisterDropHandlers();
