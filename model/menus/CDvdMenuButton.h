#pragma once
// A selectable button of a DVD menu: a rectangle with a widget shape, a
// picture or video, an optional caption, a highlight for the subpicture,
// four neighbours for the arrow keys, a jump target and the streams to
// select when it jumps into a track. Through its proxy it can itself be
// jumped to.

#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CDvdText.h"
#include "model/menus/CMenuItemVisualHost.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CWidget.h"
#include "model/objects/CBuildMap.h"
#include "model/objects/CLinkSource.h"
#include "model/objects/CLinkTarget.h"

#include <map>
#include <memory>

class CDvdTgtProjObj;

class CDvdMenuButton : public CDvdMenuObj, public CMenuItemVisualHost {
    DECLARE_SERIAL(CDvdMenuButton)
public:
    enum Direction : int { DIR_UP = 0, DIR_DOWN = 1, DIR_LEFT = 2, DIR_RIGHT = 3, DIR_COUNT = 4 };
    enum TextPlacement : int { TEXT_BELOW = 0, TEXT_ABOVE = 1, TEXT_LEFT = 2, TEXT_RIGHT = 3, TEXT_CENTRED = 4 };
    enum HiliteMode : int { HILITE_OUTLINE = 1, HILITE_BOX = 2, HILITE_WIDGET = 3 };
    static constexpr int kDefaultHiliteWidth = 5;
    /// What files older than version 1.0 mean by their missing fields.
    static constexpr int kOldFileHiliteWidth = 2;

    CDvdMenuButton();
    /// Deletes the proxy (leaving the menu's list), then the highlight shape;
    /// everything that pointed at either forgets it.
    ~CDvdMenuButton() override;

    void Serialize(CArchive& ar) override;
    /// A button with the same contents, neighbours and target (registered),
    /// no proxy and no menu.
    CDvdProjObj* Clone() const override;
    /// "menu:button"; the button's name alone on no menu.
    CString GetDisplayName() const override;
    CMenuItemVisualHost* GetVisualHost() override { return this; }
    void AddToDigest(MD5& digest) const override;
    bool Resize(UINT width, UINT height) override;
    void Offset(LONG dx, LONG dy) override;
    int GetHandleCount() const override { return kHandleCount; }
    bool GetHandlePoint(int handle, POINT* point) const override;
    bool GetHandleRect(int handle, RECT* rect) const override;
    int GetHandleCursor(int handle) const override;
    void MoveHandle(int handle, LONG x, LONG y) override;
    /// Tests the button rectangle; the caption is not hit.
    int HitTest(LONG x, LONG y, BOOL handles) const override;

    // Visual host.
    void OnPartChanged(UINT partId) override;
    void SetVisual(const CMenuVisual* visual) override;
    CMenuVisual* GetVisual() override { return &m_visual; }
    void SetWidget(const CWidget* widget) override;
    CWidget* GetWidget() override;
    /// The button rectangle; the bounds follow.
    void SetFrameRect(const RECT& rect) override;
    void GetFrameRect(RECT& rect) const override { rect = m_buttonRect; }
    double GetVisualLength() const override { return m_dVisualLength; }
    bool IsMaskUsable() const override { return !m_widget.IsMaskBlank(); }

    // Drop site: the handler's button operations.
    CMenu* GetDropMenu(void* argument, CDropHandler* handler) override;
    int DoDropCommand(void* argument, CDropHandler* handler, UINT command) override;

    /// Position among the owner menu's buttons from 0; -1 on no menu.
    int GetIndex() const;
    void SetTarget(CDvdTgtProjObj* target);
    CDvdTgtProjObj* GetTarget() const { return m_pTarget; }
    /// Ignored for this button itself, a direction outside 0..3 and an
    /// unchanged value.
    void SetNeighbour(int direction, CDvdMenuButton* button);
    /// stored: the stored neighbour (none when it is a button of another
    /// menu than this one's); else the menu's geometric choice (null on no
    /// menu).
    CDvdMenuButton* GetNeighbour(int direction, bool stored) const;
    /// For buttons copied together (copies maps each source to its copy):
    /// each copy's stored neighbours become the copies of its source's, and
    /// a neighbour not copied with it becomes none.
    static void MapNeighbours(const std::map<const CDvdMenuButton*, CDvdMenuButton*>& copies);
    void SetAutoNavigation(BOOL on) { m_bAutoNavigation = on; }
    BOOL GetAutoNavigation() const { return m_bAutoNavigation; }
    void SetAudioStream(int stream) { m_nAudioStream = stream; }
    int GetAudioStream() const { return m_nAudioStream; }
    void SetSubpicStream(int stream, BOOL shown);
    int GetSubpicStream(BOOL* shown = nullptr) const;
    void SetAutoAction(BOOL on) { m_bAutoAction = on; }
    BOOL GetAutoAction() const { return m_bAutoAction; }
    void SetColorGroup(int group) { m_nColorGroup = group; }
    int GetColorGroup() const { return m_nColorGroup; }
    void SetRole(int role) { m_nRole = role; }
    int GetRole() const { return m_nRole; }

    void SetHiliteMode(int mode);
    int GetHiliteMode() const { return m_nHiliteMode; }
    void SetHiliteWidth(int width);
    int GetHiliteWidth() const { return m_nHiliteWidth; }
    /// Modes 1 and 2: the outline shape (made when missing); mode 3: the
    /// widget's highlight, or the box when the widget has none; else null.
    /// Null too when the shape has no image.
    CVisualSource* GetHiliteShape();

    void SetTextPlacement(int placement);
    int GetTextPlacement() const { return m_nTextPlacement; }
    void SetTextOffset(LONG x, LONG y);
    POINT GetTextOffset() const { return m_textOffset; }
    void SetTextVisible(BOOL visible);
    BOOL IsTextVisible() const { return m_bShowText; }
    /// From the button rectangle's centre to the caption's centre.
    POINT GetTextPosition() const;
    /// The caption's rectangle where it is drawn: where the menu's picture
    /// draws it smoothed and where the highlight draws it plain.
    RECT GetTextRect() const;
    CDvdText& GetText() { return m_text; }
    const CDvdText& GetText() const { return m_text; }
    void SetButtonRect(const RECT& rect) { SetFrameRect(rect); }
    RECT GetButtonRect() const { return m_buttonRect; }

    /// The proxy, made on first demand and listed by the owner menu; null
    /// on no menu (a clone waiting in the copied selection).
    CDvdMenuButtonTgt* GetTargetProxy();
    /// The proxy if one exists; never makes one.
    CDvdMenuButtonTgt* PeekTargetProxy() const { return m_pProxy; }
    CBuildMap* GetBuildMap() { return &m_buildMap; }
    CLinkTarget* GetLinkTarget() { return &m_linkTarget; }
    const CLinkTarget* GetLinkTarget() const { return &m_linkTarget; }
    CLinkSource* GetLinkSource() { return &m_linkSource; }

    // The link source's two decisions.
    bool CanLink(const CLinkTarget* target) const { return target != &m_linkTarget; }
    void OnLinkTargetDeleted(CLinkTarget* target);

private:
    /// The caption's size: the larger of its smoothed and its plain drawing.
    RECT TextExtent() const;
    void RecomputeBounds();
    void MakeShape(int width);

    CBuildMap m_buildMap;
    CLinkSourceOf<CDvdMenuButton> m_linkSource;
    CLinkTarget m_linkTarget;
    CDvdMenuButtonTgt* m_pProxy = nullptr; // owned
    RECT m_buttonRect{0, 0, 0, 0};
    CWidget m_widget;
    CMenuVisual m_visual;
    CDvdText m_text;
    int m_nTextPlacement = TEXT_BELOW;
    POINT m_textOffset{0, 0};
    BOOL m_bShowText = FALSE;
    int m_nHiliteMode = HILITE_WIDGET;
    int m_nHiliteWidth = kDefaultHiliteWidth;
    std::unique_ptr<CVisualOutlineShape> m_shape;
    int m_nColorGroup = 0;
    double m_dVisualLength = 0.0;
    int m_nAudioStream = 0;
    int m_nSubpicStream = 0;
    BOOL m_bSubpicShown = FALSE;
    BOOL m_bAutoAction = FALSE;
    CDvdMenuButton* m_neighbours[DIR_COUNT] = {};
    BOOL m_bAutoNavigation = TRUE;
    CDvdTgtProjObj* m_pTarget = nullptr;
    int m_nRole = 0;
};
