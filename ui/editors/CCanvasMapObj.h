#pragma once
// CCanvasMapObj: one node of the DVD map, standing for the disc (the project
// itself), a menu, a track or a play list. The node keeps no place of its
// own: its rectangle is its object's rectangle (map pixels at zoom 1), saved
// with the project; an empty one means the node has not been placed yet.
//
// The map is a grid of 118 x 96 cells with nodes of 88 x 66 in their lower
// right; links run in the 30-pixel gaps between cells. The node draws its
// gradient body, shadow, thumbnail, name and link handle, says which links
// may start and end on it, shows the hint of a link being dragged over it,
// and draws the links that start on it.

#include "platform/gdi/CGdiObject.h"
#include "platform/imaging/PLDIBSection.h"
#include "ui/editors/CCanvasObj.h"

#include <cstdint>
#include <memory>
#include <unordered_set>

class CDC;
class CDvdProjObj;
class CWndDvdMapCanvas;

class CCanvasMapObj : public CCanvasObj {
public:
    static constexpr int kKindDisc = -1;
    static constexpr int kThumbWidth = 56;
    static constexpr int kThumbHeight = 42;
    static constexpr int kCellWidth = 118;
    static constexpr int kCellHeight = 96;
    static constexpr int kGap = 30;
    static constexpr UINT kHandleCursor = 104;
    static constexpr UINT kNoThumbnailText = 150;

    static constexpr COLORREF kSelection = RGB(255, 0, 0);
    static constexpr COLORREF kShadow = RGB(0x44, 0x44, 0x44);
    static constexpr COLORREF kGrey = RGB(0x88, 0x88, 0x88);
    static constexpr COLORREF kDiscRing = RGB(0xD6, 0xD6, 0xD6);
    static constexpr COLORREF kMenuTop = RGB(0x89, 0x9E, 0xDC);
    static constexpr COLORREF kMenuBottom = RGB(0x4A, 0x6A, 0xCB);
    static constexpr COLORREF kTrackTop = RGB(0xFF, 0xDA, 0x60);
    static constexpr COLORREF kTrackBottom = RGB(0xFF, 0xBC, 0x01);
    static constexpr COLORREF kPlayListTop = RGB(0xB4, 0xDD, 0x86);
    static constexpr COLORREF kPlayListBottom = RGB(0x94, 0xCF, 0x52);

    /// Occupancy keys: column (x div 119) in the high 16 bits, row (y div
    /// 97) in the low ones.
    using OccupancySet = std::unordered_set<std::uint32_t>;
    static std::uint32_t KeyOf(int x, int y);
    static std::uint32_t CellKey(int column, int row);
    /// The node rectangle of a cell.
    static RECT CellRect(int column, int row);

    /// Makes the thumbnail; object is the project for the disc node.
    CCanvasMapObj(CDvdProjObj* object, int index, CWndDvdMapCanvas* canvas);
    ~CCanvasMapObj() override;

    CDvdProjObj* GetObject() const { return m_pObject; }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    /// -1 disc, 0 menu, 1 track, 2 play list.
    int GetKind() const { return m_kind; }
    const PLDIBSection* GetThumbnail() const { return m_thumbnail.get(); }
    void RefreshThumbnail();
    /// Frees the full-size frame posters are decoded through (the nodes a
    /// rebuild makes share it; nothing needs it afterwards).
    static void FreeDecodedFrame();

    /// The rectangle at zoom 1.
    RECT GetRect1() const;
    /// Adds the keys of the four corners.
    void AddCornerKeys(OccupancySet& set) const;

    // ---- Canvas object ------------------------------------------------------------
    void GetRect(RECT* rect, double zoom) const override;
    void SetRect(const RECT& rect) override;
    int GetTool(UINT flags, POINT point, BOOL selected) override;
    BOOL CanDropOn(CCanvasObj* target, int handle) override;
    void DragOver(CCanvasObj* target, int handle) override;
    void MoveBy(SIZE offset, BOOL final) override;
    int GetHandleCount() override { return 1; }
    BOOL GetHandlePoint(int handle, POINT* point) override;
    BOOL GetHandleRect(int handle, RECT* rect) override;
    int GetHandleCursor(int handle) override;
    BOOL SupportsTool(int tool) override { return tool == 3; }
    int HitTest(int x, int y, BOOL handles, double zoom) override;
    int HitTestDragStart(int x, int y, double zoom) override;
    BOOL IsVisible() override;

    /// Draws the node; the caller selected the map's font, white text and a
    /// transparent background.
    void Draw(CDC* dc, BOOL selected, double zoom);
    /// The anchor of a link end at zoom 1; orientation 0 side, 1 top or bottom.
    void GetAnchor(int type, POINT* point, int* orientation) const;
    /// Draws one link from this node to the node of the target object.
    void DrawLink(CDC* dc, CDvdProjObj* target, COLORREF colour, double zoom, int sourceType, int targetType);
    /// Removes the object from the project and reports it through the canvas.
    void DeleteObject();

    /// The hint text id of a link dragged from a node of kind (menus: with
    /// or without buttons) over a target kind; 0 for none.
    static UINT HintText(int sourceKind, bool fromHandle, bool menuHasButtons, int targetKind);

private:
    void MakeThumbnail();
    void DrawDisc(CDC* dc, const RECT& r, BOOL selected);

    CDvdProjObj* m_pObject;  // not owned
    int m_index;
    int m_kind;
    std::unique_ptr<PLDIBSection> m_thumbnail;
    CBitmap m_thumbBitmap;  // the thumbnail as the device draws it
    CWndDvdMapCanvas* m_pCanvas;
};
