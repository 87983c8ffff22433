#pragma once
// Layout tables and the manager that walks them.
//
// A window class describes its children with one static table of
// ExtLayoutEntry rows: a group row (vertical 0x10 or horizontal 0x20 in the
// high nibble) is followed by its children and closed by a 240 row; leaf rows
// name a child window by control id (-1 for a spacer) and say how they take
// space along their group's axis (low nibble: 1 fixed, 2 percent, 3 rest,
// 4 natural). The first row is the root group; a row of kind 0 ends the table.
//
// Each manager copies its class's table when it is constructed and works only
// on that copy, so two windows of one class never move each other's controls.
//
// Child windows answer size queries through the registered message
// "WM_LAYOUTMGR" (wParam the control id, lParam a LayoutRequest); a sizer asks
// its parent for a resize through the same message.

#include "platform/mfc/CObject.h"
#include "platform/mfc/CRect.h"
#include "platform/win/WinUser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// One row of a layout table.
struct ExtLayoutEntry {
    ExtLayoutEntry(WORD kind_, int id_, DWORD value_) : kind(kind_), id(id_), value(value_) {}

    ExtLayoutEntry* next = nullptr;  // next sibling in the same group; set when the table is bound
    ExtLayoutEntry* prev = nullptr;  // previous sibling
    int left = 0, top = 0, right = 0, bottom = 0;  // client coordinates of the owning window
    WORD kind = 0;
    int id = 0;  // 0 for groups, -1 for spacers
    DWORD value = 0;

    static constexpr WORD kFixed = 1;
    static constexpr WORD kPercent = 2;
    static constexpr WORD kRest = 3;
    static constexpr WORD kNatural = 4;
    static constexpr WORD kVertical = 0x10;
    static constexpr WORD kHorizontal = 0x20;
    static constexpr WORD kGroupEnd = 240;

    bool IsGroup() const { return (kind & 0xF0) == kVertical || (kind & 0xF0) == kHorizontal; }
    bool IsVerticalGroup() const { return (kind & 0xF0) == kVertical; }
    WORD Behaviour() const { return WORD(kind & 0x0F); }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

/// The size record of one row: available (the parent group's size, only for
/// queries), natural, minimum and maximum, each width then height.
struct LayoutSizeInfo {
    std::int32_t availWidth = 0;
    std::int32_t availHeight = 0;
    std::int32_t naturalWidth = 0;
    std::int32_t naturalHeight = 0;
    std::int32_t minWidth = 0;
    std::int32_t minHeight = 0;
    std::int32_t maxWidth = 0;
    std::int32_t maxHeight = 0;
};

/// What travels as lParam of "WM_LAYOUTMGR". Every window that sends or
/// answers it relies on these byte offsets.
struct LayoutRequest {
    static constexpr std::int32_t kSizeQuery = 1;
    static constexpr std::int32_t kResize = 2;
    static constexpr std::size_t SIZE = 44;

    std::int32_t reserved = 0;
    std::int32_t id = 0;
    std::int32_t kind = 0;
    union {
        LayoutSizeInfo size;  // kind 1
        struct {
            std::int32_t dx;
            std::int32_t dy;
        } resize;  // kind 2
    };
    LayoutRequest() : size() {}
};
static_assert(sizeof(LayoutRequest) == LayoutRequest::SIZE);
static_assert(offsetof(LayoutRequest, size) == 12);

/// The registered message "WM_LAYOUTMGR"; registered on first use, which
/// every layout window's constructor makes before any window is created.
const UINT& WM_LAYOUTMGR();

/// The pixel size of the window's text in the font it reports for
/// WM_GETFONT (the default font when it reports none).
CSize GetWindowTextExtent(CWnd* wnd);

class CExtLayoutManager : public CObject {
    DECLARE_DYNAMIC(CExtLayoutManager)
public:
    /// Copies the table up to and including its kind-0 row, then links the
    /// copy. A null table gives a manager with no rows.
    explicit CExtLayoutManager(const ExtLayoutEntry* table);
    CExtLayoutManager(const CExtLayoutManager&) = delete;
    CExtLayoutManager& operator=(const CExtLayoutManager&) = delete;

    /// Links siblings from first until a kind-0 or 240 row; answers the row
    /// after the last one walked (the closing 240 row or the end row).
    static ExtLayoutEntry* LinkRows(ExtLayoutEntry* first, ExtLayoutEntry* parent);
    /// The first row with this id, or null.
    ExtLayoutEntry* FindEntry(int id);
    /// The root row, or null for a manager without rows.
    ExtLayoutEntry* Root() { return m_rows.empty() ? nullptr : &m_rows.front(); }

    virtual void CaptureRects(CWnd* wnd);
    void CaptureSizes(CWnd* wnd);
    virtual void ApplyLayout(CWnd* wnd);
    virtual void Measure(LayoutSizeInfo* info, ExtLayoutEntry* row, CWnd* wnd);
    virtual void LayoutGroup(ExtLayoutEntry* row, CWnd* wnd);
    virtual void GrowEntry(ExtLayoutEntry* child, bool vertical, int* remaining, CWnd* wnd);
    virtual void PlaceChildren(ExtLayoutEntry* group, const RECT& inner, bool vertical);

    /// The root becomes (0, 0, cx, cy), then lay out and apply.
    void LayoutWindow(CWnd* wnd, int cx, int cy);
    /// A sizer drag: the rows before and after row move by dy (vertical group)
    /// or dx. Ignored for a row without both siblings.
    void ResizeEntry(ExtLayoutEntry* row, int dx, int dy, CWnd* wnd);
    void MeasureWindow(CWnd* wnd, LayoutSizeInfo* info);
    void GetMinMaxInfo(CWnd* wnd, MINMAXINFO* info);
    /// Asks the layout window, then the child with the row's id; a non-zero
    /// answer copies the record back.
    void QueryWindowSize(ExtLayoutEntry* row, LayoutSizeInfo* info, CWnd* wnd);
    /// The group row a non-group row belongs to; null for the root.
    ExtLayoutEntry* ParentOf(ExtLayoutEntry* row);

private:
    std::vector<ExtLayoutEntry> m_rows;  // this window's own copy of the class table
};
