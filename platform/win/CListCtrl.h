/*
 * Sets out the contract between a list view, its header strip and the code that owns them: message
 * numbers, notification codes, flag bits, the structs that travel with them, and two CWnd
 * wrappers. A caller fills an item or column struct, names the valid fields in its mask and passes
 * it in; events come back in structs that begin with an NMHDR. Neither wrapper declares a field of
 * its own. The flag families reuse the same small numbers, so a constant has meaning only beside
 * the field or parameter it belongs to.
 */
#pragma once
// "SysListView32" CListCtrl: our own view painted through CDC, in report
// (rows of columns under a "SysHeader32" CHeaderCtrl) or icon mode (a grid),
// switched by the LVS_ type bits at any time. The owner hears of changes as
// WM_NOTIFY (LVN_ITEMCHANGED, LVN_COLUMNCLICK, LVN_BEGINDRAG, LVN_KEYDOWN,
// LVN_ITEMACTIVATE, LVN_DELETEITEM, NM_CLICK, NM_RCLICK) and may draw cells
// itself through NM_CUSTOMDRAW (CDRF_SKIPDEFAULT leaves a cell to it).

#include "platform/win/WinMsgMap.h"

#include <vector>

constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
// The view type is a two-bit number, not a set of flags. LVS_LIST (3) contains the bit of
// LVS_REPORT (1), so compare (style & LVS_TYPEMASK) == LVS_REPORT; a plain style & LVS_REPORT also
// accepts list mode.
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;
// Extended styles are a separate word, set through SetExtendedStyle. Mixed into the ordinary
// style, LVS_EX_GRIDLINES (1) would read as LVS_REPORT.
constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_DROPHILITED = 0x0008;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVIR_BOUNDS = 0;
constexpr UINT LVIR_ICON = 1;
constexpr UINT LVIR_LABEL = 2;
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
// Covers several bits, including those of the icon (2) and label (4), so test flags & LVHT_ONITEM
// for nonzero. Equality would miss a hit that reports the label alone.
constexpr UINT LVHT_ONITEM = 0x000E;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr UINT LVCF_IMAGE = 0x0010;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
// Negative widths are requests to measure, not pixel sizes.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

// These are the Win32 message numbers. Those that carry text, such as LVM_GETITEM and
// LVM_SETITEMTEXT, have the numbers of the wide-character variants.
constexpr UINT LVM_SETIMAGELIST = 0x1003;
constexpr UINT LVM_GETITEMCOUNT = 0x1004;
constexpr UINT LVM_DELETEITEM = 0x1008;
constexpr UINT LVM_DELETEALLITEMS = 0x1009;
constexpr UINT LVM_GETNEXTITEM = 0x100C;
constexpr UINT LVM_GETITEMRECT = 0x100E;
constexpr UINT LVM_HITTEST = 0x1012;
constexpr UINT LVM_ENSUREVISIBLE = 0x1013;
constexpr UINT LVM_DELETECOLUMN = 0x101C;
constexpr UINT LVM_GETCOLUMNWIDTH = 0x101D;
constexpr UINT LVM_SETCOLUMNWIDTH = 0x101E;
constexpr UINT LVM_GETHEADER = 0x101F;
constexpr UINT LVM_GETTOPINDEX = 0x1027;
constexpr UINT LVM_GETCOUNTPERPAGE = 0x1028;
constexpr UINT LVM_SETITEMSTATE = 0x102B;
constexpr UINT LVM_GETITEMSTATE = 0x102C;
constexpr UINT LVM_SORTITEMS = 0x1030;
constexpr UINT LVM_GETSELECTEDCOUNT = 0x1032;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = 0x1036;
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = 0x1037;
constexpr UINT LVM_GETSUBITEMRECT = 0x1038;
constexpr UINT LVM_GETITEM = 0x104B;
constexpr UINT LVM_SETITEM = 0x104C;
constexpr UINT LVM_INSERTITEM = 0x104D;
constexpr UINT LVM_GETCOLUMN = 0x105F;
constexpr UINT LVM_SETCOLUMN = 0x1060;
constexpr UINT LVM_INSERTCOLUMN = 0x1061;
constexpr UINT LVM_GETITEMTEXT = 0x1073;
constexpr UINT LVM_SETITEMTEXT = 0x1074;

// Codes count down from a negative base held in an unsigned type: LVN_ITEMCHANGED is -101, stored
// as 0xFFFFFF9B. The list codes here span -101 to -155 and the header codes -310 to -326, so one
// WM_NOTIFY handler can tell them apart by code.
constexpr UINT LVN_FIRST = UINT(-100);
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;

// Custom draw.
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_ITEM = 0x00010000;
// Compare the whole stage value. A cell's prepaint stage adds CDDS_SUBITEM, giving 0x00030001,
// which a test of single bits would confuse with the row's 0x00010001.
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_SUBITEM = 0x00020000;
constexpr LRESULT CDRF_DODEFAULT = 0x00;
constexpr LRESULT CDRF_NEWFONT = 0x02;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
// Shares its value with CDRF_NOTIFYITEMDRAW; the stage being answered decides the meaning.
// Returned for CDDS_PREPAINT it asks for row notices, for CDDS_ITEMPREPAINT for cell notices.
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;
// Not interchangeable with the LVIS_ bits: CDIS_SELECTED (1) equals LVIS_FOCUSED, so states must
// be translated, not copied.
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_FOCUS = 0x0010;

// With mask at 0 no field counts as supplied. When text is read back, pszText points to the
// caller's buffer and cchTextMax gives its capacity in characters.
struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    LPTSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};
struct LVCOLUMN {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    LPTSTR pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
    int iImage = 0;
};
struct LVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};
// hdr must stay first, because a handler receives an NMHDR pointer and casts it to the full struct
// once it has checked the code.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
};
// Repeats the NMLISTVIEW fields in the same order and appends uKeyFlags; keep the two in step.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey = 0;
    UINT flags = 0;
};
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    // A CDC object pointer, despite the handle-like name, so drawing calls go through it directly.
    CDC* hdc = nullptr;
    RECT rc;
    DWORD_PTR dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};
struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText = 0;
    COLORREF clrTextBk = 0;
    int iSubItem = 0;
};
using PFNLVCOMPARE = int (*)(LPARAM a, LPARAM b, LPARAM sortData);

/// Registers "SysListView32" and "SysHeader32"; idempotent.
void RegisterListControls();

class CHeaderCtrl;
class CImageList;

class CListCtrl : public CWnd {
public:
    /// LVSIL_NORMAL (icon view), LVSIL_SMALL (report view); not owned.
    CImageList* SetImageList(CImageList* list, int which);
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column);
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);
    // The default image is index 0, the first in the list, not "no image".
    int InsertItem(int item, LPCTSTR text, int image = 0);
    int InsertItem(const LVITEM* item);
    // Later rows move up by one, so delete several from the bottom: removing row 2 first would
    // turn row 5 into row 4.
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int item, int subItem, LPCTSTR text);
    CString GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    // The mask picks which bits change: state 0 with mask LVIS_SELECTED deselects a row and leaves
    // its focus alone.
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    // The search starts after the given item, so pass -1 to include row 0; -1 comes back when
    // nothing matches.
    int GetNextItem(int item, int flags) const;
    UINT GetSelectedCount() const;
    BOOL GetItemRect(int item, RECT* rect, UINT code) const;
    BOOL GetSubItemRect(int item, int subItem, int area, RECT* rect) const;
    int HitTest(POINT point, UINT* flags = nullptr) const;
    BOOL EnsureVisible(int item, BOOL partialOK);
    // Row indices held from before a sort may name different rows afterwards; item data is the
    // steadier key.
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const;
    CHeaderCtrl* GetHeaderCtrl() const;
    int GetTopIndex() const;
    int GetCountPerPage() const;
};

// Header control.
constexpr UINT HDI_WIDTH = 0x0001;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_BITMAP = 0x0010;
constexpr UINT HDI_IMAGE = 0x0020;
constexpr UINT HDI_ORDER = 0x0080;
constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
// Alignment sits in the low two bits and the rest are flags to combine: HDF_STRING | HDF_SORTUP |
// HDF_RIGHT is 0x4401.
constexpr int HDF_IMAGE = 0x0800;
constexpr int HDF_STRING = 0x4000;
constexpr int HDF_SORTUP = 0x0400;
constexpr int HDF_SORTDOWN = 0x0200;
constexpr UINT HDM_GETITEMCOUNT = 0x1200;
constexpr UINT HDM_DELETEITEM = 0x1202;
constexpr UINT HDM_GETITEMRECT = 0x1207;
constexpr UINT HDM_SETIMAGELIST = 0x1208;
constexpr UINT HDM_HITTEST = 0x1206;
constexpr UINT HDM_ORDERTOINDEX = 0x120F;
constexpr UINT HDM_SETHOTDIVIDER = 0x1213;
constexpr UINT HDM_GETORDERARRAY = 0x1211;
constexpr UINT HDM_SETORDERARRAY = 0x1212;
constexpr UINT HDM_GETITEM = 0x120B;
constexpr UINT HDM_SETITEM = 0x120C;
constexpr UINT HDM_INSERTITEM = 0x120A;
constexpr UINT HDN_FIRST = UINT(-300);
constexpr UINT HDN_ITEMCHANGEDW = HDN_FIRST - 21;
constexpr UINT HDN_ITEMCLICKW = HDN_FIRST - 22;
constexpr UINT HDN_BEGINTRACKW = HDN_FIRST - 26;
constexpr UINT HDN_BEGINDRAG = HDN_FIRST - 10;
constexpr UINT HDN_ENDDRAG = HDN_FIRST - 11;
constexpr UINT HHT_ONHEADER = 0x0002;
constexpr UINT HHT_ONDIVIDER = 0x0004;
constexpr UINT HHT_NOWHERE = 0x0001;

struct HDITEM {
    UINT mask = 0;
    int cxy = 0;
    LPTSTR pszText = nullptr;
    int cchTextMax = 0;
    int fmt = 0;
    HBITMAP hbm = nullptr;  // HDI_BITMAP
    LPARAM lParam = 0;
    int iImage = 0;
    int iOrder = 0;
};
struct NMHEADER {
    NMHDR hdr;
    int iItem = -1;
    int iButton = 0;
    // Null by default, so check it before reading the item.
    HDITEM* pitem = nullptr;
};
struct HDHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = -1;
};

class CHeaderCtrl : public CWnd {
public:
    int GetItemCount() const;
    BOOL GetItem(int index, HDITEM* item) const;
    BOOL SetItem(int index, HDITEM* item);
    BOOL GetItemRect(int index, RECT* rect) const;
    // Turns a left-to-right position into a column index. With the order array {2, 0, 1}, position
    // 0 gives column 2.
    int OrderToIndex(int order) const;
    BOOL GetOrderArray(int* order, int count) const;
    BOOL SetOrderArray(int count, const int* order);
    // The struct carries both question and answer: set pt first, then read flags and iItem.
    int HitTest(HDHITTESTINFO* info) const;
};
