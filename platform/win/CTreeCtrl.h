/*
 * Declares the tree view's vocabulary of handles, style bits, item masks, notification codes and
 * messages, together with the structures that carry them and a window class that wraps the
 * control. A caller creates the window, inserts items and keeps the returned handles, which later
 * calls take to name an item. The simple navigation getters all go through one lookup that takes
 * an item and a relation code. Requests travel to the control as messages, while changes come back
 * to the owner as notifications, so an owner's handler can run in the middle of a call made here.
 * The control's window class has to be registered before a tree is created.
 */
#pragma once
// "SysTreeView32" CTreeCtrl on QTreeWidget. Items are HTREEITEM handles that
// stay valid until the item is deleted; a stale handle is refused, never
// followed. Notifications go to the owner as WM_NOTIFY with the W codes:
// TVN_ITEMEXPANDING (non-zero answer keeps the item as it is), then
// TVN_ITEMEXPANDED; TVN_SELCHANGED; TVN_BEGINDRAG; TVN_BEGIN/ENDLABELEDIT;
// TVN_DELETEITEM; TVN_KEYDOWN; NM_RCLICK when the right button comes up (the
// selection stays; an answer of 0 sends WM_CONTEXTMENU at the pointer to the
// tree, which passes it to its parent).

#include "platform/win/WinMsgMap.h"

// Left incomplete here, so code using this header cannot look inside an item, yet the compiler
// still keeps HTREEITEM apart from other pointer types.
struct TREEITEM__;
using HTREEITEM = TREEITEM__*;
// These four values are markers, not items, and must be compared before a handle is looked up. The
// cast through intptr_t sign-extends them to pointer width: with 64 bits TVI_ROOT is
// 0xFFFFFFFFFFFF0000. A reinterpret_cast is no constant expression, hence inline const instead of
// constexpr.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(std::intptr_t(-0x0FFFD));

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_EDITLABELS = 0x0008;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_CHECKBOXES = 0x0100;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
constexpr UINT TVIF_CHILDREN = 0x0040;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_DROPHILITED = 0x0008;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
// Moves an index into bits 12 to 15: 2 becomes 0x2000, which selects list entry 1. Only 0 to 15
// fit, since 16 gives 0x10000, outside TVIS_STATEIMAGEMASK.
inline UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
constexpr int I_CHILDRENCALLBACK = -1;

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
// Equals both bits above together, so compare codes with ==; a test of code & TVE_EXPAND would
// also accept a toggle.
constexpr UINT TVE_TOGGLE = 0x0003;

constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;

constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
// A union of bits (0x40 + 0x04 + 0x02), to be tested with &: a hit on the label gives non-zero,
// one on the button (0x10) gives 0.
constexpr UINT TVHT_ONITEM = 0x0046;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;

// Wraps to 4294966896 in 32 bits, and the codes count down from it: TVN_SELCHANGEDW is -451 seen
// as a signed number.
constexpr UINT TVN_FIRST = UINT(-400);
constexpr UINT TVN_SELCHANGEDW = TVN_FIRST - 51;
constexpr UINT TVN_ITEMEXPANDINGW = TVN_FIRST - 54;
constexpr UINT TVN_ITEMEXPANDEDW = TVN_FIRST - 55;
constexpr UINT TVN_BEGINDRAGW = TVN_FIRST - 56;
constexpr UINT TVN_DELETEITEMW = TVN_FIRST - 58;
constexpr UINT TVN_BEGINLABELEDITW = TVN_FIRST - 59;
constexpr UINT TVN_ENDLABELEDITW = TVN_FIRST - 60;
constexpr UINT TVN_KEYDOWN = TVN_FIRST - 12;
constexpr UINT TVC_UNKNOWN = 0;
constexpr UINT TVC_BYMOUSE = 1;
constexpr UINT TVC_BYKEYBOARD = 2;

struct TVITEM {
    // Says which of the other members count; a member whose TVIF bit is missing is ignored, even
    // when it was filled in.
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPTSTR pszText = nullptr;
    // Capacity of the caller's pszText buffer when text is read, in characters and not bytes.
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};
struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEM item;
};
struct NMTREEVIEW {
    // Has to stay the first member: handlers receive an NMHDR pointer and cast it to the full
    // structure.
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};
struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEM item;
};
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};
struct TVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};
using PFNTVCOMPARE = int (*)(LPARAM a, LPARAM b, LPARAM sortData);
struct TVSORTCB {
    HTREEITEM hParent = nullptr;
    // Receives the two items' lParam values, not their handles, so the items need their data set
    // before sorting. A negative result puts a before b.
    PFNTVCOMPARE lpfnCompare = nullptr;
    LPARAM lParam = 0;
};

constexpr UINT TVM_DELETEITEM = 0x1101;
constexpr UINT TVM_EXPAND = 0x1102;
constexpr UINT TVM_GETITEMRECT = 0x1104;
constexpr UINT TVM_GETCOUNT = 0x1105;
constexpr UINT TVM_GETINDENT = 0x1106;
constexpr UINT TVM_SETINDENT = 0x1107;
constexpr UINT TVM_GETIMAGELIST = 0x1108;
constexpr UINT TVM_SETIMAGELIST = 0x1109;
constexpr UINT TVM_ENSUREVISIBLE = 0x1114;
constexpr UINT TVM_GETNEXTITEM = 0x110A;
constexpr UINT TVM_SELECTITEM = 0x110B;
constexpr UINT TVM_GETVISIBLECOUNT = 0x1110;
constexpr UINT TVM_HITTEST = 0x1111;
constexpr UINT TVM_CREATEDRAGIMAGE = 0x1112;
constexpr UINT TVM_SORTCHILDREN = 0x1113;
constexpr UINT TVM_SORTCHILDRENCB = 0x1115;
constexpr UINT TVM_ENDEDITLABELNOW = 0x1116;
constexpr UINT TVM_INSERTITEM = 0x1132;
constexpr UINT TVM_GETITEM = 0x113E;
constexpr UINT TVM_SETITEM = 0x113F;
constexpr UINT TVM_EDITLABEL = 0x1141;

/// Registers "SysTreeView32"; idempotent (WinHost::Install runs it).
void RegisterTreeControl();

class CImageList;

class CTreeCtrl : public CWnd {
public:
    /// TVSIL_NORMAL or TVSIL_STATE (state image i is entry i - 1); not owned.
    CImageList* SetImageList(CImageList* list, int which);
    CImageList* GetImageList(int which) const
    {
        return reinterpret_cast<CImageList*>(::SendMessage(m_hWnd, TVM_GETIMAGELIST, WPARAM(which), 0));
    }
    /// Opens the item's parents and scrolls it into view.
    BOOL EnsureVisible(HTREEITEM item) { return BOOL(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item))); }
    /// The item's picture as a new image list the caller deletes; null when not shown.
    CImageList* CreateDragImage(HTREEITEM item);
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    HTREEITEM InsertItem(const TVINSERTSTRUCT* insert);
    HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    BOOL Expand(HTREEITEM item, UINT code);
    // To walk children, start with TVGN_CHILD and repeat TVGN_NEXT until null. When deleting on
    // the way, fetch the next sibling first, because the deleted handle is refused afterwards.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    BOOL SelectItem(HTREEITEM item);
    BOOL GetItem(TVITEM* item) const;
    BOOL SetItem(TVITEM* item);
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCTSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    // Only bits set in mask change: state INDEXTOSTATEIMAGEMASK(2) with mask TVIS_STATEIMAGEMASK
    // swaps the state image and leaves TVIS_BOLD alone.
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL ItemHasChildren(HTREEITEM item) const;
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
    UINT GetCount() const;
    UINT GetIndent() const;
    void SetIndent(UINT indent);
    UINT GetVisibleCount() const;
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
    BOOL SortChildrenCB(const TVSORTCB* sort);
    void EditLabel(HTREEITEM item);
};
