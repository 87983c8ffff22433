#pragma once
// CCtrlListFlatHeader: the header of the program's report lists. It paints
// itself flat in the 3D colours (through COffscreenDC), draws a sort arrow on
// one column, and lets the user drag a column to another place with a
// floating copy of its heading and a red double arrow at the target gap.
// HDN_BEGINDRAG / HDN_ENDDRAG go to the parent, which may veto either.

#include "platform/win/CListCtrl.h"
#include "platform/win/WinResources.h"

#include <memory>

constexpr int HDF_BITMAP_ON_RIGHT = 0x1000;
constexpr int HDF_BITMAP = 0x2000;
constexpr int HDF_OWNERDRAW = 0x8000;
constexpr UINT HHT_ONDIVOPEN = 0x0008;
constexpr UINT ODT_HEADER = 100;
constexpr DWORD HDS_DRAGDROP = 0x0040;

class CCtrlListFlatHeader : public CHeaderCtrl {
public:
    CCtrlListFlatHeader();
    ~CCtrlListFlatHeader() override;

    void SetSortColumn(int column, BOOL ascending);
    int GetSortColumn(BOOL* ascending = nullptr) const;
    /// Draws one item into the rectangle (already narrowed by the spacing).
    virtual void DrawItem(CDC* dc, int left, int top, int right, int bottom, const HDITEM& item, BOOL sorted,
                          BOOL ascending);
    /// The owner-draw items' hook; empty here.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    /// Paints the whole header into a context (what WM_PAINT shows).
    void PaintTo(CDC* dc);
    /// The width item index needs to show whole as PaintTo draws it: its
    /// image, text, sort arrow and bitmap in the painting font, with the
    /// spacing on both sides.
    int ItemExtent(int index);
    /// The gap index a drop would take (-1 none), and the window showing it.
    int GetHotDivider() const { return m_hotDivider; }
    CWnd* GetDropWindow() const { return m_dropWnd; }
    CWnd* GetDragWindow() const { return m_dragWnd; }
    bool IsDragging() const { return m_dragging != 0; }

    BOOL m_doubleBuffer = TRUE;
    int m_spacing = 6;
    CSize m_imageSize{0, 0};
    CSize m_arrowSize{8, 8};
    HDHITTESTINFO m_hitInfo;
    int m_hotItem = -1;
    int m_hotOrder = 0;
    HDITEM m_dragItem;
    TCHAR m_dragText[80] = {};
    UINT m_buttonDownFlags = 0;
    CPoint m_buttonDownPoint{0, 0};
    BOOL m_buttonDown = FALSE;
    BOOL m_tracking = FALSE;
    BOOL m_dragging = FALSE;
    CWnd* m_dragWnd = nullptr;
    int m_hotDivider = -1;
    COLORREF m_dropColor = RGB(255, 0, 0);
    CWnd* m_dropWnd = nullptr;
    BOOL m_sortAscending = FALSE;
    int m_sortColumn = -1;
    CImageList* m_imageList = nullptr;  // from HDM_SETIMAGELIST; not owned
    COLORREF m_colorHighlight = 0;
    COLORREF m_colorShadow = 0;
    COLORREF m_colorFace = 0;
    COLORREF m_colorText = 0;

protected:
    void ReadColors();
    int SetHotDivider(int divider);
    int DividerAt(CPoint client) const;
    void EndDrag();
    void Reorder(int from, int to);
    LRESULT Notify(UINT code, int button);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnSysColorChange();
    LRESULT OnNcHitTest(CPoint screen);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnCancelMode();
    LRESULT OnSetImageList(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetHotDivider(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    friend class FlatHeaderDragWnd;
};
