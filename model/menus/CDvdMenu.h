#pragma once
// One menu page of the disc: a canvas of a fixed size for its standard and
// display mode, a background, items in drawing order, optional audio, a play
// length, the button colours and the subpicture palette. It is a jump target
// with a second registered target (the return target) and outgoing jump
// slots for its end, its return and every button.

#include "assets/core/CAssetToken.h"
#include "core/state/CDvdKindTag.h"
#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdColorPalette.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CMenuItemDropSite.h"
#include "model/menus/CWidget.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "platform/mfc/CDWordArray.h"
#include "platform/mfc/CObList.h"

#include <vector>

class CDvdMenu;
class CDvdMenuButton;
class CDvdMenuButtonTgt;
class CDvdMenuObj;
class CDvdText;
class MD5;

/// The menus of the project a menu belongs to, as SetAudio compares them.
/// The project bound to the application state offers it.
class CDvdMenuProject {
public:
    virtual ~CDvdMenuProject() = default;
    virtual int GetMenuCount() const = 0;
    /// Null outside 0..count - 1.
    virtual CDvdMenu* GetMenuAt(int index) const = 0;
};

class CDvdMenu : public CDvdTgtProjObj, public CMenuItemDropSite {
    DECLARE_SERIAL(CDvdMenu)
public:
    static constexpr int kKind = 1;
    static constexpr int kColorSets = 9;
    static constexpr int kColorGroups = 3;
    static constexpr int kColorStates = 3;
    /// Buttons of all subpicture streams together.
    static constexpr int kButtonsPerMenu = 36;
    /// Texts: item name formats, then the names of slots 0 and 1.
    static constexpr UINT kButtonNameText = 69;
    static constexpr UINT kDropZoneNameText = 107;
    static constexpr UINT kTextNameText = 329;
    static constexpr UINT kEndSlotText = 152;
    static constexpr UINT kReturnSlotText = 315;
    static constexpr int kMaxNameNumber = 10000;

    /// Mode 0, the "IsPAL" and "MenuDelay" settings, colours from the
    /// settings, the canvas of the standard.
    CDvdMenu();
    ~CDvdMenu() override;

    void Serialize(CArchive& ar) override;
    /// A copy with its items; jumps within the menu lead within the copy.
    CDvdProjObj* Clone() const override;
    /// Makes this fresh menu a copy of source (the project's new menu from
    /// an existing one).
    void CopyFrom(const CDvdMenu& source);
    virtual void AddToDigest(MD5& digest) const;
    /// Only what reaches the menu's video pictures: format, canvas, duration,
    /// the background picture and every item as drawn in its normal state.
    /// Audio, palette, colour sets and the background's highlight overlay are
    /// left out, so a change to them keeps the encoded video.
    void AddVideoToDigest(MD5& digest) const;

    // ---- Mode, standard, size ---------------------------------------------
    int GetDisplayMode() const { return m_nDisplayMode; }
    void SetDisplayMode(int mode);
    BOOL GetPAL() const { return m_bPAL; }
    void SetPAL(BOOL pal);
    int GetCanvasWidth() const { return m_nCanvasWidth; }
    int GetCanvasHeight() const { return m_nCanvasHeight; }
    /// 1, 2 or 3 streams for modes 0..3 (-1: the menu's own); -1 otherwise.
    int GetSubpicStreamCount(int mode = -1) const;
    /// 0 normal, 1 letterbox, 2 pan-scan; -1 above stream 2.
    int GetStreamDisplayType(int stream) const;
    /// 36 divided by the stream count; 0 for a mode without streams.
    int GetMaxButtons(int mode = -1) const;

    // ---- Items --------------------------------------------------------------
    CDvdMenuBackgnd* GetBackground() { return &m_background; }
    const CDvdMenuBackgnd* GetBackground() const { return &m_background; }
    POSITION GetFirstItemPosition() const { return m_items.GetHeadPosition(); }
    CDvdMenuObj* GetNextItem(POSITION& pos) const { return static_cast<CDvdMenuObj*>(m_items.GetNext(pos)); }
    CDvdMenuObj* GetItemAt(POSITION pos) const { return static_cast<CDvdMenuObj*>(m_items.GetAt(pos)); }
    int GetItemCount() const { return static_cast<int>(m_items.GetCount()); }
    POSITION FindItem(const CDvdMenuObj* item) const;
    int GetButtonCount() const;
    /// The button at index among the buttons (item order), or null.
    CDvdMenuButton* GetButtonAt(int index) const;
    /// Adds a named clone of prototype before index (negative or beyond the
    /// end: at the end); null at the button limit.
    CDvdMenuObj* AddItem(const CDvdMenuObj* prototype, int index);
    /// Deletes the item when it is in the list; forced roles naming it end.
    void RemoveItem(CDvdMenuObj* item);
    POSITION MoveItem(POSITION pos, POSITION other, bool after);
    /// Deletes every item, clears palette, audio, the background's visual
    /// and the guides.
    void RemoveAllItems();
    int CountButtonsWithNumber(int role) const;
    CDvdMenuButton* FindButtonByNumber(int role) const;
    /// Where a new item of width x height goes: the best free space, else a
    /// random place.
    RECT PlaceNewItem(int width, int height) const;
    /// The nearest other button with a jump target in the direction,
    /// wrapping around the canvas; null when none.
    CDvdMenuButton* FindNeighbourButton(const CDvdMenuButton* button, int direction) const;
    /// Switches every visual's motion on or off.
    void SetPosterTime(BOOL motion);
    /// The style of the last free text, else the "MenuTxtStyle" setting.
    void GetDefaultTextStyle(CDvdText& text) const;

    // ---- Proxies (the buttons call these) ------------------------------------
    void AddProxy(CDvdMenuButtonTgt* proxy);
    void RemoveProxy(CDvdMenuButtonTgt* proxy);
    int GetProxyCount() const { return static_cast<int>(m_proxies.GetCount()); }
    /// While a file is read: a button that claims its proxy only after this menu's
    /// proxy list was read (the menu's record stood inside the button's) lists it at
    /// the place the file gave it, so the menu writes back the bytes it read.
    void ListClaimedProxy(CDvdMenuButtonTgt* proxy);

    // ---- Guides ---------------------------------------------------------------
    CDWordArray& GetGuides(bool x) { return x ? m_guidesX : m_guidesY; }
    void SetGuides(bool x, const CDWordArray& guides);

    // ---- Audio and time -------------------------------------------------------
    CAssetToken GetAudio() const { return m_audio; }
    /// 0 and stored; 407, 402, 410, a DVD check's code, or 411..415 when
    /// another menu's audio differs; the audio stays on failure.
    int SetAudio(const CAssetToken& token);
    /// SetAudio's checks of the sound alone (none against other menus): 0
    /// when a menu can use it, else the code SetAudio gives. An empty token
    /// passes. What a page that only chooses a menu's sound asks.
    static int CheckAudio(const CAssetToken& token);
    /// The audio's length when it has one, else the stored duration.
    double GetDuration() const;
    /// The pictures the menu's video is encoded with: a still menu is one
    /// picture; a moving one lasts GetDuration() at its frame rate, plus the
    /// first picture. What decides the encoded video's length, so it is part of
    /// the video's name in the encode cache.
    int GetVideoFrameCount() const;
    void SetDuration(double seconds);
    bool IsStill() const;
    /// Bytes per second for the disc-size estimate.
    int GetByteRate() const;

    // ---- Colours and palette --------------------------------------------------
    void InitColors();
    /// Set group x 3 + state; null outside 0..2 x 0..2.
    CDvdColor* GetButtonColor(int group, int state);
    void SetButtonColorIndex(int group, int state, int slot, BYTE index);
    BYTE GetButtonColorIndex(int group, int state, int slot) const;
    void SetButtonContrast(int group, int state, int slot, BYTE contrast);
    BYTE GetButtonContrast(int group, int state, int slot) const;
    COLORREF GetNormalRGB(int slot) const { return m_colors[0].GetRGB(slot); }
    void SetColorRGB(int slot, COLORREF color);
    void GetPalette(COLORREF colors[CDvdColorPalette::kColors]) const { m_palette.GetPalette(colors); }
    void SetPalette(const COLORREF colors[CDvdColorPalette::kColors], bool toSettings)
    {
        m_palette.SetPalette(colors, toSettings);
    }
    CDvdColorPalette& GetColorPalette() { return m_palette; }
    CWidget& GetWidget() { return m_widget; }
    COLORREF GetColor() const { return m_color; }
    DWORD GetReserved() const { return m_dwReserved; }

    // ---- Forced buttons and targets -------------------------------------------
    CDvdMenuButton* GetForcedSelectButton() const { return m_pForcedSelect; }
    void SetForcedSelectButton(CDvdMenuButton* button) { m_pForcedSelect = button; }
    CDvdMenuButton* GetForcedActivateButton() const { return m_pForcedActivate; }
    void SetForcedActivateButton(CDvdMenuButton* button) { m_pForcedActivate = button; }
    /// Also the still time: hold for ever without a target, 0 when a target
    /// is set while it held for ever.
    void SetTarget(CDvdTgtProjObj* target) override;
    CDvdTgtProjObj* GetReturnTarget() const { return m_pReturnTarget; }
    void SetReturnTarget(CDvdTgtProjObj* target);
    bool HasActiveButtonTarget();
    void OnLinkTargetDeleted(CLinkTarget* target) override;

    int GetLinkSlotCount() const override;
    CString GetLinkSlotName(int slot) const override;
    CDvdTgtProjObj* GetLinkSlotTarget(int slot) const override;
    void SetLinkSlotTarget(int slot, CDvdTgtProjObj* target) override;
    int GetLinkSlotSource(int slot) const override;

    CMenu* GetDropMenu(void* argument, CDropHandler* handler) override;
    int DoDropCommand(void* argument, CDropHandler* handler, UINT command) override;

    CDvdKindTag* GetKindTag() { return &m_kindTag; }

private:
    /// Format, canvas, duration and colour; the audio's path with withAudio.
    void AddFrameToDigest(MD5& digest, bool withAudio) const;
    void UpdateCanvasSize();
    void BindColors();
    /// Takes a live item out of the list, its proxy out of the proxy list and
    /// this menu out of the item.
    void Detach(CDvdMenuObj* item);
    /// Takes the item out of the list and every plain pointer to it, by
    /// address only.
    void Unlist(const CDvdMenuObj* item);
    CString MakeItemName(const CDvdMenuObj& item) const;
    void AdoptReadItems();

    CDvdKindTag m_kindTag{kKind, this}; // first: it dies last
    int m_nDisplayMode = 0;
    BOOL m_bPAL = TRUE;
    CAssetToken m_audio;
    DWORD m_dwReserved = 0;
    CDvdMenuButton* m_pForcedSelect = nullptr;   // not owned, not registered
    CDvdMenuButton* m_pForcedActivate = nullptr; // not owned, not registered
    CDvdTgtProjObj* m_pReturnTarget = nullptr;   // registered
    double m_dDuration = 0.0;
    int m_nCanvasWidth = 0;
    int m_nCanvasHeight = 0;
    COLORREF m_color = 0x00FFFFFF;
    CDvdMenuBackgnd m_background;
    CPtrList m_items;   // of CDvdMenuObj, owned
    CPtrList m_proxies; // of CDvdMenuButtonTgt, owned by their buttons
    // The proxy list as the file gave it during the last read, compared by address only.
    std::vector<const void*> m_fileProxyOrder;
    bool m_proxyListRead = false;
    CDWordArray m_guidesX;
    CDWordArray m_guidesY;
    CDvdColorPalette m_palette;
    CWidget m_widget;
    CDvdColor m_colors[kColorSets];
};
