#pragma once
// CExtControlBar: a resizable pane docked to a side of a frame, with a
// caption strip and one child window. Bars dock in circles (lower circles
// lie outside higher ones), in docking order within a circle; a bar docked
// against another with the half-split call shares that bar's slot. Bars can
// be shown and hidden by id, floated, or put into edge auto-hide (pinned
// out, queried, docked back).
//
// Bar state (side, circle, sizes, visibility, auto-hide, split partner, the
// floating rectangle, and optionally the frame's placement) goes to the
// registry store as one binary value of our layout, or to a CArchive (the
// reset snapshot). A damaged or foreign value is refused as a whole and the
// current arrangement stays.

#include "platform/mfc/CArchive.h"
#include "platform/win/CFrameWnd.h"

#include <QPointer>

#include <optional>
#include <vector>

class QPushButton;

constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;

constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;

/// One bar in a saved state.
struct ExtBarRecord {
    UINT id = 0;
    int side = 0;        ///< 0 left, 1 top, 2 right, 3 bottom, 4 floating
    int circle = 0;
    bool visible = true;
    bool autoHidden = false;
    UINT splitWith = 0;  ///< the bar whose slot this one shares; 0 for none
    SIZE dockedH;        ///< size docked at the top or bottom
    SIZE dockedV;        ///< size docked left or right
    RECT floating;
};

/// The bytes of a bar state: "TQBS", version 1, the bar count (at most
/// EXT_BAR_STATE_MAX_BARS), 44 bytes per bar, then the placement flag and
/// record; little-endian.
constexpr std::size_t EXT_BAR_STATE_MAX_BARS = 256;
constexpr std::size_t EXT_BAR_RECORD_SIZE = 44;
std::vector<BYTE> WriteBarState(const std::vector<ExtBarRecord>& bars, const WINDOWPLACEMENT* placement);
/// False for anything that is not a whole, valid state.
bool ReadBarState(const BYTE* data, std::size_t size, std::vector<ExtBarRecord>* bars,
                  std::optional<WINDOWPLACEMENT>* placement);

/// A stored window placement is outside input: it is moved (and made
/// smaller where it must) to lie whole on the screen (work area) that shows
/// most of it, so its title bar can be reached; one that lies off every
/// screen moves to the middle of the primary screen (screens[0]), and one
/// that is empty or beyond 32767 pixels takes DefaultFrameRect there; an
/// unknown show state becomes normal.
void FitPlacementToScreens(WINDOWPLACEMENT& placement, const std::vector<RECT>& screens);

class CExtControlBar : public CWnd {
public:
    CExtControlBar();
    ~CExtControlBar() override;

    SIZE m_sizeDockedH{200, 100};
    SIZE m_sizeDockedV{100, 200};

    BOOL Create(LPCTSTR caption, CWnd* parent, UINT id, DWORD style);
    void EnableDocking(DWORD align) { m_dockAlign = align; }
    static BOOL FrameEnableDocking(CFrameWnd* frame, DWORD align = CBRS_ALIGN_ANY, bool kitFloating = true);
    static BOOL FrameInjectAutoHideAreas(CFrameWnd* frame);

    /// Docks on a side (AFX_IDW_DOCKBAR_*) in a circle (1 outermost).
    BOOL DockControlBar(UINT side, UINT circle, CFrameWnd* frame, bool recalc = true);
    /// Shares `against`'s slot (half-split).
    BOOL DockControlBarLTRB(CExtControlBar* against, bool recalc = true);
    BOOL FloatControlBar(POINT screen);
    bool IsFloating() const { return m_side == 4; }
    /// Edge auto-hide: the bar leaves its slot for the frame's edge.
    BOOL AutoHideModeSet(bool autoHide);
    bool AutoHideModeGet() const { return m_autoHidden; }
    /// The edge tab's action: shows an auto-hidden bar out over the frame.
    BOOL AutoHideSlideOut();
    /// The tab of an auto-hidden bar on its frame's edge (null when none yet).
    QPushButton* AutoHideTabWidget() const;
    static constexpr int kAutoHideTab = 22;
    int DockSide() const { return m_side; }
    /// The dock bar that holds the bar (AFX_IDW_DOCKBAR_*; the floating one when floating).
    UINT GetDockBarId() const;
    /// The frame the bar docks in (for a floating bar, the frame that owns it).
    CFrameWnd* GetDockingFrame() const { return m_pFrame; }

    static CExtControlBar* FindBar(CFrameWnd* frame, UINT id);
    static void ShowControlBar(CFrameWnd* frame, UINT id, bool show);

    static bool ProfileBarStateSave(CFrameWnd* frame, LPCTSTR section, const WINDOWPLACEMENT* placement = nullptr);
    static bool ProfileBarStateLoad(CFrameWnd* frame, LPCTSTR section, WINDOWPLACEMENT* placement = nullptr);
    /// Stores or loads through an archive (a length-prefixed state).
    static bool ProfileBarStateSerialize(CArchive& archive, CFrameWnd* frame, WINDOWPLACEMENT* placement = nullptr);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    static constexpr int kCaptionHeight = 18;
    /// The strip along a docked bar's inner edge that a drag moves, making
    /// the bar (and the bars sharing its slot) wider or narrower.
    static constexpr int kSizingEdge = 5;
    /// The least thickness a drag leaves a bar (and it takes at most half the frame).
    static constexpr int kMinThickness = 60;
    /// The bar's sizing strip in its client coordinates; empty while it floats or is hidden at an edge.
    RECT SizingEdge() const;

private:
    static std::vector<ExtBarRecord> Capture(CFrameWnd* frame);
    static void Apply(CFrameWnd* frame, const std::vector<ExtBarRecord>& bars);
    static void Layout(CFrameWnd* frame, RECT* free);
    void PlaceChild();
    void PlaceFloating();
    QPushButton* AutoHideTab();

    CFrameWnd* m_pFrame = nullptr;
    DWORD m_dockAlign = CBRS_ALIGN_ANY;
    int m_side = 0;
    int m_circle = 1;
    int m_order = 0;
    bool m_autoHidden = false;
    UINT m_splitWith = 0;
    RECT m_floating{0, 0, 200, 200};
    bool m_slidOut = false;
    bool m_sizing = false;   // a drag of the sizing strip is under way
    POINT m_sizingFrom{};    // where it began, in screen coordinates
    int m_sizingStart = 0;   // the thickness then
    QPointer<QPushButton> m_tab;
};
