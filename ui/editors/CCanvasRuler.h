#pragma once
// CCanvasRuler: a ruler beside the menu canvas that shows one axis's guide
// markers as small triangles and lets the user add them (click where none
// is), drag them, and remove them (drag off either end). Every change is
// posted to the owner (or the parent) with the notification message:
// wParam the horizontal flag, lParam 0 while a marker is placed or dragged
// and 1 when the drag ends. It also shows a dotted hover line at the
// pointer's position over the canvas.

#include "ui/controls/CCtrlRuler.h"

#include <mutex>
#include <vector>

class CCanvasMarkerSet;
struct CCanvasMarker;

class CCanvasRuler : public CCtrlRuler {
    DECLARE_DYNAMIC(CCanvasRuler)
public:
    /// The markers' fill colour.
    static constexpr COLORREF kMarkerColor = 0xC07F00;
    /// The notification message until Create is given the owner's.
    static constexpr UINT WM_MARKER_CHANGED = WM_USER + 10;

    struct MarkerRect {
        RECT rect;  // client pixels
        CCanvasMarker* marker;
    };

    CCanvasRuler() = default;
    ~CCanvasRuler() override;

    BOOL Create(BOOL horizontal, int thickness, DWORD style, CWnd* parent, UINT id, BOOL absolute, UINT message);

    /// Attaches the set (none detaches) and rebuilds the marker rectangles.
    void SetMarkerSet(CCanvasMarkerSet* set);
    CCanvasMarkerSet* GetMarkerSet() const { return m_pSet; }
    void ShowMarkers(BOOL show);
    BOOL AreMarkersShown() const { return m_markersShown; }
    /// Clamped to the content when drawn.
    void ShowHoverLine(int position);
    void HideHoverLine();
    BOOL IsHoverLineShown() const { return m_hoverShown; }
    int GetHoverPosition() const { return m_hover; }
    /// The marker rectangles in list order (a copy).
    std::vector<MarkerRect> GetMarkerRects();
    /// Rebuilds the marker rectangles from the set's guide markers.
    void RebuildMarkerRects();

    void SetScale(int contentLength, int tickStep, int viewLength, int offset) override;
    void DrawTicks(CDC* dc, const RECT& rect) override;

protected:
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
    /// The marker's rectangle centred at a pixel along the ruler.
    RECT MarkerRectAt(int pixel) const;
    void NotifyOwner(LPARAM ended);

    UINT m_message = WM_MARKER_CHANGED;
    int m_hover = 0;
    BOOL m_hoverShown = FALSE;
    BOOL m_markersShown = FALSE;
    CCanvasMarkerSet* m_pSet = nullptr;  // not owned
    // The records and the drag; guarded by m_lock (re-entrant: SetMarkerSet
    // rebuilds under it).
    std::recursive_mutex m_lock;
    std::vector<MarkerRect*> m_rects;  // owned
    MarkerRect* m_pDragged = nullptr;

    DECLARE_MESSAGE_MAP()
};
