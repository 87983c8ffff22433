/*
 * Runs the map page of a DVD project: a tool bar, a scrolled canvas of nodes and a list of the
 * selected nodes' links with their targets. User actions arrive as commands through OnCmdMsg or as
 * messages from the tool bar, canvas and target combo, and the results go out through NotifyChange
 * with the editor as sender. Changes from elsewhere come in through OnProjectChange, which drops
 * the editor's own notices, so each handler here must update canvas and list itself. Throughout,
 * kind 0 is a menu, 1 a track, 2 a play list and -1 the disc. While hidden the page empties itself
 * and sets m_stale, and OnShowWindow then rebuilds it.
 */
#include "ui/editors/CWndDvdMapEditor.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/CLinkSlots.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/win/WinMsgMap.h"
#include "ui/controls/CCtrlReportList.h"
#include "ui/controls/CExtComboBox2.h"

#include <algorithm>
#include <iterator>

BEGIN_MESSAGE_MAP(CWndDvdMapEditor, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SHOWWINDOW()
    ON_WM_HSCROLL()
    ON_MESSAGE(CWndDvdMapEditor::WM_FILTER, OnFilter)
    ON_MESSAGE(CWndDvdMapEditor::WM_CANVAS_CHANGE, OnCanvasChange)
    ON_MESSAGE(CWndDvdMapEditor::WM_CANVAS_SELECTION, OnCanvasSelection)
    ON_MESSAGE(CWndDvdMapEditor::WM_CANVAS_ACTIVATE, OnCanvasActivate)
    ON_MESSAGE(CWndDvdMapEditor::WM_TARGET_CHOSEN, OnTargetChosen)
END_MESSAGE_MAP()

namespace {

// V 8,8:rest [ tool bar 22 ; H:rest [ scroller natural ; sizer 4 ; link list natural ] ]
const ExtLayoutEntry kLayout[] = {
    {0x13, 0, MAKELONG(8, 8)},
    {1, int(CWndDvdMapEditor::kToolBarId), 22},
    {0x23, 0, 0},
    {4, int(CWndDvdMapEditor::kScrollId), 0},
    {1, int(CWndDvdMapEditor::kSizerId), 4},
    {4, int(CWndDvdMapEditor::kListId), 0},
    {240, 0, 0},
    {240, 0, 0},
    {0, 0, 0},
};

// Natural width of the link list; OnLayoutRequest subtracts the same figure from the scroller's
// share, so the two answers must keep using one constant.
constexpr int kListWidth = 200;
constexpr UINT kLinkColumnText = 196;
constexpr UINT kTargetColumnText = 203;
constexpr UINT kFilterCue = 214;
constexpr int kFilterWidth = 200;
constexpr int kFilterDropHeight = 480;
// The slider position becomes a zoom in OnHScroll as (position + 1) * kZoomStep: position 0 gives
// 0.04, position 24 gives 1.0. The added one keeps the zoom above zero at the left end.
constexpr int kZoomRange = 49;
constexpr double kZoomStep = 0.04;

// The filter combo's entries in order: text, kind filter (1 menus, 2
// tracks, 4 play lists).
struct FilterEntry {
    UINT text;
    // Bits of the kinds to show, 1 << kind: 5 is 1 + 4, menus and play lists without tracks.
    int filter;
};
// The combo's selection index travels in WM_FILTER and indexes this table in OnFilter, so the
// combo must be filled in this order and must not sort. Entry 0, with all three bits set, is the
// one Fill selects at the start.
constexpr FilterEntry kFilters[] = {{215, 7}, {108, 1}, {112, 2}, {110, 4}, {109, 3}, {113, 6}, {111, 5}};

// Copy, Cut, Paste and Select All reach the canvas directly.
constexpr UINT kEditCommands[] = {57634, 57635, 57637, 57642};

// Hints of a new object and of an activated one, by kind.
constexpr UINT kAddedHints[3] = {ChangeHint::MENU_ADDED, ChangeHint::TRACK_ADDED, ChangeHint::PLAYLIST_ADDED};
// Indexed by kind like kAddedHints, so both tables must keep the order menu, track, play list.
constexpr UINT kActivatedHints[3] = {ChangeHint::MENU_SELECTED, ChangeHint::TRACK_SELECTED,
                                     ChangeHint::PLAYLIST_SELECTED};

constexpr COLORREF kBlack = RGB(0, 0, 0);
// The two bits together encode three choices: both set shows all links, MODE_MAIN_LINKS alone the
// main ones, neither shows none. Commands that change the choice must leave the other mode bits as
// they are.
constexpr int kLinkBits = CWndDvdMapCanvas::MODE_MAIN_LINKS | CWndDvdMapCanvas::MODE_ALL_LINKS;

CDvdProject* ProjectOf()
{
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

// The project's own linkSlots; a menu's, track's or play list's are those of
// its jump-target part.
CLinkSlots* SlotsOf(CDvdProjObj* object)
{
    // The project is tried first and its own slots returned; a null object fails both casts and
    // gives null, which AddObjectRows treats as an object with no slots.
    if (auto* project = dynamic_cast<CDvdProject*>(object))
        return project;
    return dynamic_cast<CDvdTgtProjObj*>(object);
}

CString DisplayNameOf(const CDvdTgtProjObj* target)
{
    return target ? target->GetDisplayName() : CString();
}

// The index of the current object of the kind; -1 when there is none.
int CurrentIndexOf(int kind)
{
    // Used for hints whose parameter tells what changed and not which object did; the object is
    // then taken to be the current one of its kind.
    CDvdProject* project = ProjectOf();
    CDvdProjObj* current = project ? project->GetCurrent(kind) : nullptr;
    return current ? project->GetObjectIndex(kind, current) : -1;
}

}  // namespace

// ---- Zoom slider and tool bar -------------------------------------------------------------

void CExtBarZoomSlider::ScrollPosSet(ULONG pos)
{
    // The base class stores the position first, and ScrollPosGet then reads back what it really
    // holds. The owner is told by an ordinary WM_HSCROLL with the position in the high word, so
    // position 24 arrives in OnHScroll as pos 24. Without a bar window or an owner the position is
    // stored silently.
    CExtBarSliderButton::ScrollPosSet(pos);
    CWnd* owner = m_pBar && m_pBar->m_hWnd ? m_pBar->GetOwner() : nullptr;
    if (owner)
        owner->SendMessage(WM_HSCROLL, WPARAM((WPARAM(ScrollPosGet()) << 16) + SB_THUMBPOSITION), 0);
}

CWndDvdMapToolBar::~CWndDvdMapToolBar()
{
    // The window is destroyed here, while the derived object and its members still exist; left to
    // a base destructor, the closing messages would no longer reach this class.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndDvdMapToolBar::Create(UINT toolBarId, UINT comboId, DWORD style, CWnd* parent, UINT id)
{
    // The combo is registered before the bar's window is made, because Fill runs inside that
    // window's WM_CREATE and expects m_pFilter to be set. CBS_SORT is left out so that entries
    // keep the order of kFilters.
    m_filterId = comboId;
    m_pFilter = AddComboBox(comboId, CResString(kFilterCue), WS_VSCROLL | CBS_HASSTRINGS | CBS_DROPDOWNLIST,
                            kFilterWidth, kFilterDropHeight);
    if (!m_pFilter)
        return FALSE;
    return CCtrlToolBar::Create(toolBarId, style, parent, id, 0, 0);
}

CMenu* CWndDvdMapToolBar::LinksPopup()
{
    // A menu resource usually wraps its items in a top-level popup, which is the part that can be
    // tracked. If the first item is no popup, the loaded menu itself serves.
    return m_linksMenu.GetSubMenu(0) ? m_linksMenu.GetSubMenu(0) : &m_linksMenu;
}

void CWndDvdMapToolBar::Fill()
{
    // Called once from WM_CREATE, after the base class has handled it. SetCurSel sends no
    // selection notice, so choosing entry 0 here does not reach OnFilter.
    if (m_pFilter && m_pFilter->m_hWnd) {
        m_pFilter->SetFont(CGlobal::Instance().GetFont(2, 9, true, false), TRUE);
        m_pFilter->SendMessage(CB_SETITEMHEIGHT, WPARAM(-1), 16);
        for (const FilterEntry& entry : kFilters)
            m_pFilter->AddString(CResString(entry.text));
        m_pFilter->SetCurSel(0);
    }
    m_linksMenu.LoadMenu(kLinksMenu);
    SetButtonMenu(kLinksButton, LinksPopup());
    // Registered as the bar's own, so that its command's text is its label.
    AddButton(kLinksButton);
    // The slider takes its start quietly; placing it reports that position.
    m_zoom.ScrollTotalRangeSet(ULONG(kZoomRange));
    // The qualified call goes round the override in CExtBarZoomSlider and therefore sends no
    // WM_HSCROLL. The range is set before the position that has to lie within it.
    m_zoom.CExtBarSliderButton::ScrollPosSet(kZoomStart);
    SetButtonSlider(kZoomId, &m_zoom, 100);
    AddButton(kZoomId);
}

UINT CWndDvdMapToolBar::TrackButtonMenu(UINT id)
{
    CWnd* owner = GetOwner();
    // Buttons other than the links button, or a links button with no owner or no loaded menu, keep
    // the base class's handling.
    if (id != kLinksButton || !owner || !m_linksMenu.m_hMenu)
        return CCtrlToolBar::TrackButtonMenu(id);
    CMenu* popup = LinksPopup();
    const int count = popup->GetMenuItemCount();
    // The popup is tracked with the bar as its window, so its items are brought up to date by
    // hand: each DoUpdate asks the owner's OnCmdMsg, which enables the item and sets its check
    // mark from CommandState. Separators have the ID 0 and submenus -1, and neither names a
    // command, so both are passed over.
    for (int i = 0; i < count; ++i) {
        CCmdUI state;
        state.m_nID = popup->GetMenuItemID(i);
        state.m_nIndex = UINT(i);
        state.m_nIndexMax = UINT(count);
        state.m_pMenu = popup;
        if (state.m_nID != 0 && state.m_nID != UINT(-1))
            state.DoUpdate(owner, TRUE);
    }
    const POINT at = ButtonMenuPoint(id);
    // With TPM_RETURNCMD the menu returns the chosen ID instead of sending WM_COMMAND, so the
    // command has to be delivered here. A result of 0 means the popup was dismissed without a
    // choice.
    const UINT command = UINT(popup->TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, this));
    if (command)
        DeliverButtonCommand(command);
    return command;
}

LRESULT CWndDvdMapToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        // The links button shows its command's text; set before the bar
        // registers its texts.
        SetButtonTextMode(kLinksButton, 1);
        if (CCtrlToolBar::WindowProc(message, wParam, lParam) == -1)
            return -1;
        Fill();
        return 0;
    }
    // The combo is a child of the bar, so its notice ends up here and is passed to the owner as
    // WM_FILTER with the entry's index. A selection of -1 means no entry and is not forwarded.
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELENDOK && LOWORD(wParam) == WORD(m_filterId) &&
        m_pFilter && m_pFilter->m_hWnd) {
        const int selection = m_pFilter->GetCurSel();
        CWnd* owner = GetOwner();
        if (selection != -1 && owner)
            owner->SendMessage(WM_FILTER, WPARAM(selection), 0);
        return 0;
    }
    return CCtrlToolBar::WindowProc(message, wParam, lParam);
}

// ---- Link list -----------------------------------------------------------------------------

CWndDvdMapList::~CWndDvdMapList()
{
    if (m_hWnd)
        DestroyWindow();
}

// ---- Editor --------------------------------------------------------------------------------

CWndDvdMapEditor::CWndDvdMapEditor()
    : CExtLayoutWnd(kLayout), m_targetEdit(this), m_scroll(0, 0, CGlobal::Instance().GetColor(0))
{
}

// Destroying the window here lets OnDestroy run while the list and canvas members are still alive,
// which it needs to free the row records.
CWndDvdMapEditor::~CWndDvdMapEditor()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndDvdMapEditor::Create(CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"CWndDvdMapEditor", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 0, 0},
                    parent, id);
}

int CWndDvdMapEditor::OnCreate(LPCREATESTRUCT cs)
{
    // The tool bar comes first, and its slider may report a position before the canvas and
    // scroller have windows; OnHScroll and UpdateContentSize check the handles for that reason.
    // The canvas must exist before SetChild hands it to the scroller.
    if (CExtLayoutWnd::OnCreate(cs) == -1)
        return -1;
    m_toolBar.Create(CWndDvdMapToolBar::kToolBar, CWndDvdMapToolBar::kFilterId, WS_CHILD | WS_VISIBLE, this,
                     kToolBarId);
    // The canvas is given the message numbers it is to report with, which the message map ties to
    // OnCanvasChange, OnCanvasSelection and OnCanvasActivate.
    m_canvas.Create(this, RECT{0, 0, 0, 0}, WS_CHILD | WS_VISIBLE, kCanvasId, WM_CANVAS_CHANGE, WM_CANVAS_SELECTION,
                    WM_CANVAS_ACTIVATE);
    // A moved node may widen the map.
    m_canvas.SetMoveEndNotice([this] { UpdateContentSize(); });
    m_scroll.Create(WS_CHILD | WS_VISIBLE, this, kScrollId, WM_SCROLLED);
    m_scroll.SetChild(&m_canvas);
    m_scroll.SetContentSize(kMinContentWidth, kMinContentHeight, 0, 0);
    m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_NOSORTHEADER, RECT{0, 0, 0, 0}, this, kListId);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, CResString(kLinkColumnText), LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, CResString(kTargetColumnText), LVCFMT_LEFT, 100);
    // The combo is a child of the list, so a cell's rectangle in list coordinates can be used
    // directly to place it. Its owner is set to the editor, whose message map handles
    // WM_TARGET_CHOSEN.
    m_targetCombo.Create(WS_CHILD, RECT{0, 0, 0, 0}, &m_list, UINT(-1), WM_TARGET_CHOSEN);
    if (m_targetCombo.m_hWnd)
        m_targetCombo.SetOwner(this);
    m_sizer.Create(WS_CHILD | WS_VISIBLE, this, &m_layout, kSizerId, FALSE, RECT{0, 0, 0, 0});
    // Made at its final size, the editor lays its children out now.
    if (cs && cs->cx > 0 && cs->cy > 0)
        RecalcLayout(SIZE_RESTORED, cs->cx, cs->cy);
    return 0;
}

void CWndDvdMapEditor::OnDestroy()
{
    // The parent gets WM_DESTROY before its children are destroyed, so the list can still be read
    // here. Once its window is gone ClearLinkList returns at once and the records would leak. The
    // move notice captures this and is dropped for the same reason of lifetime.
    ClearLinkList();
    m_canvas.SetMoveEndNotice(nullptr);
    CExtLayoutWnd::OnDestroy();
}

// A hidden page holds no picture of the map: the canvas's off-screen picture
// (megabytes on a large screen) is made again when the page shows.
void CWndDvdMapEditor::OnShowWindow(BOOL show, UINT)
{
    if (!show) {
        // On showing, the rebuild runs only if a change was skipped while the page was hidden. The
        // canvas comes first because the list's rows and the content size are both read from its
        // nodes.
        m_canvas.ReleasePaintBuffer();
    } else if (m_stale) {
        m_stale = false;
        m_canvas.Rebuild();
        RebuildLinkList();
        UpdateContentSize();
    }
}

void CWndDvdMapEditor::SizeTargetColumn()
{
    // Both columns show their whole texts; the targets take the rest.
    if (m_list.m_hWnd)
        FitColumnsToContent(m_list, 1);
}

void CWndDvdMapEditor::RecalcLayout(UINT type, int cx, int cy)
{
    CExtLayoutWnd::RecalcLayout(type, cx, cy);
    SizeTargetColumn();
}

LRESULT CWndDvdMapEditor::OnLayoutRequest(int id, LayoutRequest* request)
{
    // The list asks for its fixed width and the scroller for the rest, held at zero in a narrow
    // window: 1000 available gives the scroller 800, while 150 gives 0 and not -50. The cast to
    // int lets the difference go negative before max is applied. Other queries go to the base
    // class.
    if (request && request->kind == LayoutRequest::kSizeQuery) {
        if (id == int(kListId)) {
            request->size.naturalWidth = kListWidth;
            return 1;
        }
        if (id == int(kScrollId)) {
            request->size.naturalWidth = std::max(0, int(request->size.availWidth) - kListWidth);
            return 1;
        }
    }
    const LRESULT answer = CExtLayoutWnd::OnLayoutRequest(id, request);
    // A sizer drag lays the rows out again without a resize of the editor.
    if (request && request->kind == LayoutRequest::kResize)
        SizeTargetColumn();
    return answer;
}

void CWndDvdMapEditor::UpdateContentSize()
{
    // One cell past the lowest and the rightmost node, so that every node
    // can be scrolled to; never smaller than the map's first screen.
    int right = 0;
    int bottom = 0;
    // Node rectangles are in unzoomed map units, so the extent is scaled after the spare cell is
    // added, and 0.5 rounds to the nearest pixel: 1002 units at zoom 0.48 are 480.96, which
    // becomes 481. An empty map still gets the minimum size.
    for (CCanvasObj* object : m_canvas.GetModel().GetObjects()) {
        const RECT r = static_cast<CCanvasMapObj*>(object)->GetRect1();
        right = std::max(right, int(r.right));
        bottom = std::max(bottom, int(r.bottom));
    }
    const double zoom = m_canvas.GetZoom();
    const int width = std::max(kMinContentWidth, int((right + CCanvasMapObj::kCellWidth) * zoom + 0.5));
    const int height = std::max(kMinContentHeight, int((bottom + CCanvasMapObj::kCellHeight) * zoom + 0.5));
    // The scroller is told only of a real change, as this method is called after nearly every
    // event. Before the scroller has a window nothing is set.
    if (m_scroll.m_hWnd && (width != m_scroll.m_minWidth || height != m_scroll.m_minHeight))
        m_scroll.SetContentSize(width, height, 0, 0);
}

// ---- Commands ------------------------------------------------------------------------------

bool CWndDvdMapEditor::CommandState(UINT id, BOOL& enabled, int& check)
{
    // Returns whether the command belongs to the editor, and fills in its state. In check, -1
    // means no mark, 0 and 1 are a check box off and on, and 2 and 3 a radio item off and on;
    // OnCmdMsg decodes these values.
    const int mode = m_canvas.GetMode();
    const int filter = m_canvas.GetKindFilter();
    const bool moving = (mode & CWndDvdMapCanvas::MODE_MOVE) != 0;
    enabled = TRUE;
    check = -1;
    switch (id) {
    case ID_NEW_MENU:
        // A new object can be made only if the filter shows its kind. With filter 5 menus and play
        // lists are allowed, but 5 & 2 is 0, so a new track is disabled.
        enabled = (filter & 1) != 0;
        return true;
    case ID_NEW_PLAYLIST:
        enabled = (filter & 4) != 0;
        return true;
    case ID_NEW_TRACK:
        enabled = (filter & 2) != 0;
        return true;
    case ID_LINK_MODE:
        check = moving ? 2 : 3;
        return true;
    case ID_MOVE_MODE:
        check = moving ? 3 : 2;
        return true;
    case ID_DELETE: {
        const std::vector<CCanvasObj*>& selection = m_canvas.GetModel().GetSelection();
        // The disc node cannot be deleted, so it alone does not enable the command; a larger
        // selection does even when the disc is part of it.
        enabled = selection.size() > 1 ||
                  (selection.size() == 1 &&
                   static_cast<CCanvasMapObj*>(selection.front())->GetKind() != CCanvasMapObj::kKindDisc);
        return true;
    }
    case ID_ALL_LINKS:
        check = (mode & kLinkBits) == kLinkBits ? 1 : 0;
        return true;
    case ID_NO_LINKS:
        check = (mode & CWndDvdMapCanvas::MODE_MAIN_LINKS) ? 0 : 1;
        return true;
    case ID_SNAP:
        check = (mode & CWndDvdMapCanvas::MODE_SNAP) ? 1 : 0;
        return true;
    case ID_MAIN_LINKS:
        check = (mode & kLinkBits) == CWndDvdMapCanvas::MODE_MAIN_LINKS ? 1 : 0;
        return true;
    default:
        // These are claimed as the editor's own but disabled, so OnCmdMsg never hands them to
        // RunCommand.
        if (std::find(std::begin(kEditCommands), std::end(kEditCommands), id) != std::end(kEditCommands)) {
            enabled = FALSE;
            return true;
        }
        return false;
    }
}

void CWndDvdMapEditor::RunCommand(UINT id)
{
    // Expects OnCmdMsg to have checked the state already and does not test it again. Link and move
    // mode share the single bit MODE_MOVE, so setting one ends the other.
    const int mode = m_canvas.GetMode();
    switch (id) {
    case ID_NEW_MENU:
        NewObject(0);
        break;
    case ID_NEW_TRACK:
        NewObject(1);
        break;
    case ID_NEW_PLAYLIST:
        NewObject(2);
        break;
    case ID_LINK_MODE:
        m_canvas.SetMode(mode & ~CWndDvdMapCanvas::MODE_MOVE);
        break;
    case ID_MOVE_MODE:
        m_canvas.SetMode(mode | CWndDvdMapCanvas::MODE_MOVE);
        break;
    case ID_DELETE:
        m_canvas.DeleteSelection();
        break;
    case ID_ALL_LINKS:
        m_canvas.SetMode(mode | kLinkBits);
        m_canvas.Invalidate(FALSE);
        break;
    case ID_NO_LINKS:
        m_canvas.SetMode(mode & ~kLinkBits);
        m_canvas.Invalidate(FALSE);
        break;
    case ID_SNAP:
        m_canvas.SetMode(mode ^ CWndDvdMapCanvas::MODE_SNAP);
        break;
    case ID_MAIN_LINKS:
        m_canvas.SetMode((mode | CWndDvdMapCanvas::MODE_MAIN_LINKS) & ~CWndDvdMapCanvas::MODE_ALL_LINKS);
        m_canvas.Invalidate(FALSE);
        break;
    default:
        break;
    }
}

BOOL CWndDvdMapEditor::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    BOOL enabled = TRUE;
    int check = -1;
    // The state is worked out once and serves both running a command and updating its button or
    // menu item. MFC also sends CN_COMMAND with a non-null handlerInfo merely to ask whether a
    // handler exists; without that test such a query would run the command. The base class gets
    // the message afterwards in every case.
    const bool own = CommandState(id, enabled, check);
    if (code == CN_COMMAND && !handlerInfo && own && enabled)
        RunCommand(id);
    if (code == CN_UPDATE_COMMAND_UI) {
        if (auto* state = static_cast<CCmdUI*>(extra)) {
            state->Enable(enabled);
            if (check >= 2)
                state->SetRadio(check == 3);
            else if (check >= 0)
                state->SetCheck(check);
        }
    }
    return CExtLayoutWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

void CWndDvdMapEditor::NewObject(int kind)
{
    // Adds an object of the kind to the project and shows it on the map. The index is looked up
    // after the object is in the project, since both calls below pass it as the hint's parameter.
    CDvdProject* project = ProjectOf();
    if (!project || kind < 0 || kind > 2)
        return;
    CDvdProjObj* object = project->AddObject(kind, -1, nullptr);
    if (!object)
        return;
    const int index = project->GetObjectIndex(kind, object);
    // As if the hint came from elsewhere: that adds the node.
    OnProjectChange(nullptr, kAddedHints[kind], LPARAM(index));
    // Sent with the editor as sender, so OnProjectChange ignores it if it comes back and the node
    // is not added twice.
    CGlobal::Instance().NotifyChange(this, kAddedHints[kind], LPARAM(index));
}

// ---- Zoom, filter and the canvas's messages ---------------------------------------------------

void CWndDvdMapEditor::OnHScroll(UINT, UINT pos, CScrollBar*)
{
    // The scroll code is ignored; the position alone sets the zoom. The content size depends on
    // the zoom and has to follow it, or the scroll range would still fit the old scale.
    m_canvas.SetZoom((int(pos) + 1) * kZoomStep);
    UpdateContentSize();
    if (m_canvas.m_hWnd)
        m_canvas.Invalidate(FALSE);
}

LRESULT CWndDvdMapEditor::OnFilter(WPARAM wParam, LPARAM)
{
    const auto index = std::size_t(wParam);
    // An index past the end of the table gives filter 0, which has no kind's bit set, rather than
    // reading beyond the array.
    m_canvas.SetKindFilter(index < std::size(kFilters) ? kFilters[index].filter : 0);
    m_canvas.Invalidate(FALSE);
    return 0;
}

LRESULT CWndDvdMapEditor::OnCanvasChange(WPARAM wParam, LPARAM lParam)
{
    // The canvas reports a change it made itself, with the hint and its parameter in the message.
    // List and size are updated here because the notice below names the editor as sender, and
    // OnProjectChange will not act on it.
    RebuildLinkList();
    UpdateContentSize();
    CGlobal::Instance().NotifyChange(this, UINT(wParam), lParam);
    return 0;
}

LRESULT CWndDvdMapEditor::OnCanvasSelection(WPARAM, LPARAM)
{
    RebuildLinkList();
    return 0;
}

LRESULT CWndDvdMapEditor::OnCanvasActivate(WPARAM wParam, LPARAM)
{
    auto* object = reinterpret_cast<CDvdProjObj*>(wParam);
    CDvdProject* project = ProjectOf();
    if (!object || !project)
        return 0;
    // The disc node stands for the project, which has no kind or index, so its tag is made the
    // current object instead. Both sides are compared as CDvdProjObj pointers.
    if (object == static_cast<CDvdProjObj*>(project)) {
        CGlobal::Instance().SetCurrentObject(project->GetProjectTag());
        return 0;
    }
    const int kind = CDvdProject::GetObjectType(object);
    // An object of another kind, or one no longer in the project, ends with index -1 and is
    // ignored. SetCurrent comes before the notice so that listeners asking for the current object
    // get the new one.
    const int index = kind >= 0 && kind < 3 ? project->GetObjectIndex(kind, object) : -1;
    if (index < 0)
        return 0;
    project->SetCurrent(kind, object);
    CGlobal::Instance().NotifyChange(this, kActivatedHints[kind], LPARAM(index));
    return 0;
}

// ---- Link list -----------------------------------------------------------------------------

const CWndDvdMapEditor::RowRecord* CWndDvdMapEditor::GetRowRecord(int row) const
{
    // Returns null for a row outside the list, which makes m_editedRow = -1 a harmless value to
    // look up. The record stays owned by the list row.
    if (!m_list.m_hWnd || row < 0 || row >= m_list.GetItemCount())
        return nullptr;
    return reinterpret_cast<const RowRecord*>(m_list.GetItemData(row));
}

void CWndDvdMapEditor::ClearLinkList()
{
    if (!m_list.m_hWnd)
        return;
    // Each row's item data holds a RowRecord made with new, and deleting the items would not free
    // it. This is the place that does, so rows must not be removed in another way.
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        delete reinterpret_cast<RowRecord*>(m_list.GetItemData(row));
        m_list.SetItemData(row, 0);
    }
    m_list.DeleteAllItems();
}

void CWndDvdMapEditor::AddObjectRows(CDvdProjObj* object, int kind)
{
    // Adds a heading row with slot -1, then one row per link slot. An object with three slots
    // takes four rows, with slot values -1, 0, 1 and 2. Only slot rows get m_targetEdit in the
    // second column, so a heading offers no target to edit.
    CLinkSlots* linkSlots = SlotsOf(object);
    int row = m_list.GetItemCount();
    m_list.InsertItemWithColors(row, object->GetName(), kBlack, kHeadingBack);
    m_list.SetItemTextAndColors(row, 1, u"", kBlack, kHeadingBack);
    m_list.SetCellAttribute(row, 0, TRUE);
    m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(new RowRecord{linkSlots, object, -1, kind, nullptr}));
    const int count = linkSlots ? linkSlots->GetLinkSlotCount() : 0;
    for (int slot = 0; slot < count; ++slot) {
        row = m_list.GetItemCount();
        CDvdTgtProjObj* target = linkSlots->GetLinkSlotTarget(slot);
        m_list.InsertItem(row, linkSlots->GetLinkSlotName(slot));
        m_list.SetItemText(row, 1, DisplayNameOf(target));
        m_list.SetCellValue(row, 1, &m_targetEdit);
        m_list.SetItemData(row, reinterpret_cast<DWORD_PTR>(new RowRecord{linkSlots, object, slot, kind, target}));
    }
}

void CWndDvdMapEditor::RebuildLinkList()
{
    // The combo is hidden first, since the row it covers is about to go. Rows are made afresh from
    // the selected nodes, and the old records are freed without touching the objects they name,
    // which allows this call after an object was removed.
    HideTargetEditor();
    ClearLinkList();
    CDvdProject* project = ProjectOf();
    if (project && m_list.m_hWnd) {
        const CCanvasModel& model = m_canvas.GetModel();
        // The disc first, then menus, tracks and play lists in project
        // order, whatever the order of selection.
        if (CCanvasMapObj* disc = m_canvas.GetDiscNode(); disc && model.IsSelected(disc))
            AddObjectRows(project, -1);
        for (int kind = 0; kind < 3; ++kind) {
            for (POSITION pos = project->GetFirstPosition(kind); pos;) {
                CDvdProjObj* object = project->GetNext(kind, pos);
                CCanvasMapObj* node = m_canvas.FindNodeOf(object);
                // The node must name this very object and be selected before its rows are added.
                if (node && node->GetObject() == object && model.IsSelected(node))
                    AddObjectRows(object, kind);
            }
        }
    }
    // Row numbers have changed, so a choice still to come from the combo must not be applied to
    // whatever row now has the old number.
    m_editedRow = -1;
    SizeTargetColumn();
}

void CWndDvdMapEditor::RefreshLinkList()
{
    // Reads names and targets again but keeps the rows, which is enough for a rename. It adds no
    // rows for new slots and reads record->object, so additions and removals of slots or objects
    // need RebuildLinkList instead.
    HideTargetEditor();
    if (!m_list.m_hWnd)
        return;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        auto* record = reinterpret_cast<RowRecord*>(m_list.GetItemData(row));
        if (!record)
            continue;
        if (record->slot < 0) {
            m_list.SetItemTextAndColors(row, 0, record->object->GetName(), kBlack, kHeadingBack);
            continue;
        }
        // A slot that is gone (a button deleted since the rebuild) reads empty.
        if (!record->linkSlots || record->slot >= record->linkSlots->GetLinkSlotCount()) {
            record->target = nullptr;
            m_list.SetItemText(row, 0, u"");
            m_list.SetItemText(row, 1, u"");
            continue;
        }
        record->target = record->linkSlots->GetLinkSlotTarget(record->slot);
        m_list.SetItemText(row, 0, record->linkSlots->GetLinkSlotName(record->slot));
        m_list.SetItemText(row, 1, DisplayNameOf(record->target));
    }
    SizeTargetColumn();
}

// ---- Editing a target in place ---------------------------------------------------------------

void CWndDvdMapEditor::TargetEdit::BeginEdit(int row, int, CRect rect, DWORD_PTR)
{
    m_pEditor->ShowTargetEditor(row, rect);
}

void CWndDvdMapEditor::TargetEdit::EndEdit()
{
    m_pEditor->HideTargetEditor();
}

void CWndDvdMapEditor::ShowTargetEditor(int row, const CRect& rect)
{
    if (!m_targetCombo.m_hWnd)
        return;
    // A heading or a missing record has no slot; the combo then gets no exclusions, an empty text
    // for no target and a null target. The row is remembered in m_editedRow, because
    // WM_TARGET_CHOSEN brings only the target.
    const RowRecord* record = GetRowRecord(row);
    const bool hasSlot = record && record->linkSlots && record->slot >= 0;
    m_editedRow = row;
    m_targetCombo.MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
    m_targetCombo.ShowWindow(SW_SHOW);
    m_targetCombo.SetExcludeFlags(hasSlot ? UINT(record->linkSlots->GetLinkSlotExclusions(record->slot)) : 0);
    m_targetCombo.SetOwnerObject(record ? dynamic_cast<CDvdTgtProjObj*>(record->object) : nullptr);
    m_targetCombo.SetNoneText(hasSlot ? record->linkSlots->GetLinkSlotNoneText(record->slot) : CString());
    m_targetCombo.ShowTarget(hasSlot ? record->linkSlots->GetLinkSlotTarget(record->slot) : nullptr);
    m_targetCombo.SetFocus();
}

void CWndDvdMapEditor::HideTargetEditor()
{
    if (m_targetCombo.m_hWnd)
        m_targetCombo.ShowWindow(SW_HIDE);
}

LRESULT CWndDvdMapEditor::OnTargetChosen(WPARAM wParam, LPARAM)
{
    // The row may have gone since the combo opened, or be a heading; in both cases nothing is set.
    auto* record = const_cast<RowRecord*>(GetRowRecord(m_editedRow));
    if (!record || !record->linkSlots || record->slot < 0)
        return 0;
    auto* target = reinterpret_cast<CDvdTgtProjObj*>(wParam);
    record->linkSlots->SetLinkSlotTarget(record->slot, target);
    // The target is read back from the slot, so record and list show what the slot now holds and
    // not what was asked for.
    record->target = record->linkSlots->GetLinkSlotTarget(record->slot);
    m_list.SetItemText(m_editedRow, 1, DisplayNameOf(record->target));
    m_canvas.Invalidate(FALSE);
    UINT hint = ChangeHint::PROJECT_TARGETS;
    LPARAM parameter = 0;
    const int source = record->linkSlots->GetLinkSlotSource(record->slot);
    // Other listeners get the hint that fits the object's kind, and for a button or mark slot the
    // part that changed. The disc, kind -1, keeps PROJECT_TARGETS.
    switch (record->kind) {
    case 0:
        hint = ChangeHint::MENU_CHANGED;
        parameter = source == CLinkSlots::SOURCE_BUTTON ? MenuChange::BUTTON : 0;
        break;
    case 1:
        hint = ChangeHint::TRACK_CHANGED;
        parameter = source == CLinkSlots::SOURCE_MARK ? TrackChange::MARKS : 0;
        break;
    case 2:
        // Done directly, as the PLAYLIST_CHANGED notice carries the editor as sender and will not
        // refresh the node through OnProjectChange.
        if (CCanvasMapObj* node = m_canvas.FindNodeOf(record->object))
            node->RefreshThumbnail();
        hint = ChangeHint::PLAYLIST_CHANGED;
        break;
    default:
        break;
    }
    CGlobal::Instance().NotifyChange(this, hint, parameter);
    return 0;
}

// ---- Change handling -------------------------------------------------------------------------

// The hints the map follows; the others (a selection elsewhere, a menu made
// current) leave it as it is.
bool CWndDvdMapEditor::FollowsChange(UINT hint, LPARAM parameter)
{
    // Some changes are refused by their parameter: subpicture and language changes of a track, and
    // menu edits still in progress, which would otherwise redraw the node at each step.
    switch (hint) {
    case ChangeHint::TRACK_CHANGED:
        return parameter != TrackChange::SUBPICTURES && parameter != TrackChange::LANGUAGE;
    case ChangeHint::MENU_CHANGED:
        return parameter != MenuChange::TEXT_IN_PROGRESS && parameter != MenuChange::BUTTON_IN_PROGRESS &&
               parameter != MenuChange::DROP_ZONE_IN_PROGRESS;
    case ChangeHint::REFRESH:
    case ChangeHint::TRACK_ADDED:
    case ChangeHint::TRACK_REMOVED:
    case ChangeHint::TRACK_RENAMED:
    case ChangeHint::TRACKS_RENUMBERED:
    case ChangeHint::MENU_ADDED:
    case ChangeHint::MENU_REMOVED:
    case ChangeHint::MENU_RENAMED:
    case ChangeHint::MENUS_RENUMBERED:
    case ChangeHint::PLAYLIST_ADDED:
    case ChangeHint::PLAYLIST_REMOVED:
    case ChangeHint::PLAYLIST_RENAMED:
    case ChangeHint::PLAYLIST_CHANGED:
    case ChangeHint::PLAYLISTS_RENUMBERED:
    case ChangeHint::PROJECT_RENAMED:
    case ChangeHint::PROJECT_TARGETS:
    case ChangeHint::MEDIA_READ_AGAIN:
        return true;
    default:
        return false;
    }
}

void CWndDvdMapEditor::OnObjectGone(const CObject* object)
{
    // A null object names nothing in particular, so the whole map is made again; a particular
    // object causes no action here.
    if (!object)
        OnProjectChange(nullptr, ChangeHint::REFRESH, 0);
}

void CWndDvdMapEditor::OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter)
{
    if (sender == static_cast<CProjectListener*>(this) || !FollowsChange(hint, parameter))
        return;
    // A hidden page follows no change (a menu's thumbnail is a render of the
    // whole menu, every undo of an edit elsewhere would make them all again):
    // it lets go of its nodes, so that none names an object the change took
    // away, and makes the map when it shows.
    if (m_hWnd && !IsWindowVisible()) {
        // Only the first change while hidden clears the page; later ones find m_stale set and
        // return. NewObject's direct call takes this path too.
        if (!m_stale) {
            m_stale = true;
            HideTargetEditor();
            ClearLinkList();
            m_canvas.Clear();
        }
        return;
    }
    // Meaningful only for hints that carry an index; for others the parameter is a kind of change
    // or, with MEDIA_READ_AGAIN, stands for a file set.
    const int index = int(parameter);
    switch (hint) {
    case ChangeHint::REFRESH:
        // Rebuild forgets a pending connect too: its menu may be gone.
        m_canvas.Rebuild();
        RebuildLinkList();
        break;
    case ChangeHint::MEDIA_READ_AGAIN:
        if (const CMediaReadAgain* files = CMediaReadAgain::FromParameter(parameter))
            m_canvas.RefreshThumbnails(*files);
        break;
    case ChangeHint::TRACK_ADDED:
        m_canvas.AddNodeAt(1, index);
        break;
    case ChangeHint::TRACK_REMOVED:
        // Whatever the connect popup would link may be what went.
        m_canvas.ForgetPendingConnect();
        m_canvas.RemoveNodeAt(1, index);
        // The node is removed before the list is rebuilt, because the rows come from the selected
        // nodes and the removed object must not be among them.
        RebuildLinkList();
        break;
    case ChangeHint::TRACK_RENAMED:
        m_canvas.RefreshNode(1, index, FALSE);
        RefreshLinkList();
        break;
    case ChangeHint::TRACK_CHANGED:
        // The parameter of TRACK_CHANGED says what changed, so the node is found through the
        // current track. The list is rebuilt and not just refreshed, because the number of slots
        // may differ.
        m_canvas.RefreshNode(1, CurrentIndexOf(1), TRUE);
        RebuildLinkList();
        break;
    case ChangeHint::TRACKS_RENUMBERED:
        m_canvas.RenumberNodes(1);
        break;
    case ChangeHint::MENU_ADDED:
        m_canvas.AddNodeAt(0, index);
        break;
    case ChangeHint::MENU_REMOVED:
        m_canvas.ForgetPendingConnect();
        m_canvas.RemoveNodeAt(0, index);
        RebuildLinkList();
        break;
    case ChangeHint::MENU_RENAMED:
        m_canvas.RefreshNode(0, index, FALSE);
        RefreshLinkList();
        break;
    case ChangeHint::MENU_CHANGED:
        // Added or removed items can change the number of slots, which only a rebuild shows; the
        // refresh further down rereads texts in the existing rows.
        if (parameter == MenuChange::ITEMS_ADDED_OR_REMOVED)
            RebuildLinkList();
        else if (parameter == MenuChange::BUTTON)
            RefreshLinkList();
        m_canvas.RefreshNode(0, CurrentIndexOf(0), TRUE);
        RefreshLinkList();
        break;
    case ChangeHint::MENUS_RENUMBERED:
        m_canvas.RenumberNodes(0);
        break;
    case ChangeHint::PLAYLIST_ADDED:
        m_canvas.AddNodeAt(2, index);
        break;
    case ChangeHint::PLAYLIST_REMOVED:
        m_canvas.ForgetPendingConnect();
        m_canvas.RemoveNodeAt(2, index);
        RebuildLinkList();
        break;
    case ChangeHint::PLAYLIST_RENAMED:
        m_canvas.RefreshNode(2, index, FALSE);
        RefreshLinkList();
        break;
    case ChangeHint::PLAYLIST_CHANGED:
        m_canvas.RefreshNode(2, index, TRUE);
        RebuildLinkList();
        break;
    case ChangeHint::PLAYLISTS_RENUMBERED:
        m_canvas.RenumberNodes(2);
        break;
    case ChangeHint::PROJECT_RENAMED:
        RefreshLinkList();
        break;
    case ChangeHint::PROJECT_TARGETS:
        m_canvas.Invalidate(FALSE);
        RefreshLinkList();
        break;
    default:
        return;
    }
    // Reached after each hint handled above, since nodes added, removed or refreshed can change
    // how far the map extends.
    UpdateContentSize();
}
