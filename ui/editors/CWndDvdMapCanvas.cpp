#include "ui/editors/CWndDvdMapCanvas.h"

#include "core/state/CGlobal.h"
#include "core/state/CUndoHistory.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinUser.h"
#include "ui/controls/COffscreenDC.h"
#include "ui/editors/UndoStep.h"
#include "ui/shell/FileCommands.h"

#include <algorithm>
#include <cmath>
#include <vector>

BEGIN_MESSAGE_MAP(CWndDvdMapCanvas, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONUP()
    ON_WM_KEYDOWN()
    ON_COMMAND(CWndDvdMapCanvas::ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(CWndDvdMapCanvas::ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(CWndDvdMapCanvas::ID_EDIT_PASTE, OnEditPaste)
    ON_COMMAND(CWndDvdMapCanvas::ID_EDIT_SELECT_ALL, OnEditSelectAll)
    ON_UPDATE_COMMAND_UI(CWndDvdMapCanvas::ID_EDIT_COPY, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(CWndDvdMapCanvas::ID_EDIT_CUT, OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(CWndDvdMapCanvas::ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_MESSAGE(CWndDvdMapCanvas::WM_CONNECT_CHOICE, OnConnectChoice)
END_MESSAGE_MAP()

namespace {

constexpr UINT kKindHints[3] = {ChangeHint::MENU_CHANGED, ChangeHint::TRACK_CHANGED, ChangeHint::PLAYLIST_CHANGED};
constexpr int kArrowLength = 10;

UINT ChangeHintOf(int kind)
{
    return kind >= 0 && kind < 3 ? kKindHints[kind] : ChangeHint::PROJECT_TARGETS;
}

}  // namespace

// ---- Model ---------------------------------------------------------------------------------------

CCanvasMapModel::~CCanvasMapModel()
{
    RemoveAll();
}

void CCanvasMapModel::OnButtonUp(UINT flags, POINT point)
{
    if (CCanvasTool* handler = CCanvasTool::Find(m_tool))
        handler->OnButtonUp(this, flags, point);
    m_tool = m_defaultTool;
}

void CCanvasMapModel::OnMouseMove(UINT flags, POINT point)
{
    static const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR cursor = arrow;
    if (CCanvasObj* node = HitTest(point)) {
        const int handle = node->HitTest(point.x, point.y, TRUE, m_zoom);
        if (handle > 0) {
            if (const int id = node->GetHandleCursor(handle))
                if (HCURSOR own = LoadCursor(nullptr, MAKEINTRESOURCE(UINT(id))))
                    cursor = own;
        }
    }
    SetCursor(cursor);
    if (CCanvasTool* handler = CCanvasTool::Find(m_tool))
        handler->OnMouseMove(this, flags, point);
}

void CCanvasMapModel::TakeObject(CCanvasObj* object)
{
    std::erase(m_selection, object);
    std::erase(m_objects, object);
}

// ---- Canvas ---------------------------------------------------------------------------------------

CWndDvdMapCanvas::CWndDvdMapCanvas()
{
    m_model.SetListener(this);
    m_model.SetTools(0);
}

CWndDvdMapCanvas::~CWndDvdMapCanvas()
{
    m_model.SetListener(nullptr);
    if (m_connectPopup.m_hWnd)
        m_connectPopup.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndDvdMapCanvas::Create(CWnd* parent, const RECT& rect, DWORD style, UINT id, UINT changeMessage,
                              UINT selectionMessage, UINT activateMessage)
{
    m_model.SetListener(this);
    m_changeMessage = changeMessage;
    m_selectionMessage = selectionMessage;
    m_activateMessage = activateMessage;
    // A double-click makes a node the current one.
    return CreateEx(0, DoubleClickClass(), u"CWndDvdMapCanvas", style, rect, parent, id);
}

int CWndDvdMapCanvas::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // No parent: the strip floats above the screen, as on the desktop.
    m_connectPopup.Create(nullptr, RECT{0, 0, 200, 200}, WM_CONNECT_CHOICE, WS_CHILD, 0);
    if (m_connectPopup.m_hWnd)
        m_connectPopup.SetOwner(this);
    m_objectPopup.Create(this, WS_CHILD);
    return 0;
}

CDvdProject* CWndDvdMapCanvas::Project() const
{
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

void CWndDvdMapCanvas::SetMode(int flags)
{
    m_mode = flags;
    m_model.SetTools((flags & MODE_MOVE) ? 0 : 3);
}

BOOL CWndDvdMapCanvas::IsNodeVisible(const CCanvasMapObj* node) const
{
    if (!node)
        return FALSE;
    return node->GetKind() < 0 || (m_filter & (1 << node->GetKind())) != 0;
}

void CWndDvdMapCanvas::SendToOwner(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return;
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    if (owner)
        owner->SendMessage(message, wParam, lParam);
}

void CWndDvdMapCanvas::ReportChange(UINT hint, LPARAM parameter)
{
    ++m_deferredReports;
    SendToOwner(m_changeMessage, WPARAM(hint), parameter);
}

void CWndDvdMapCanvas::OneUndoStep(const std::function<void()>& work)
{
    RunAsOneUndoStep(m_deferredReports, work);
}

// ---- Nodes ------------------------------------------------------------------------------------------

CCanvasMapObj* CWndDvdMapCanvas::FindNodeOf(const void* object) const
{
    if (!object)
        return nullptr;
    const auto it = m_nodes.find(object);
    return it == m_nodes.end() ? nullptr : it->second;
}

CCanvasMapObj* CWndDvdMapCanvas::GetDiscNode() const
{
    return FindNodeOf(static_cast<const CDvdProjObj*>(Project()));
}

void CWndDvdMapCanvas::RegisterNode(CCanvasMapObj* node, bool fresh)
{
    if (!node)
        return;
    if (!fresh)
        std::erase_if(m_nodes, [node](const auto& entry) { return entry.second == node; });
    CDvdProjObj* object = node->GetObject();
    if (!object)
        return;
    m_nodes[object] = node;
    if (auto* menu = dynamic_cast<CDvdMenu*>(object)) {
        for (int i = 0; i < menu->GetButtonCount(); ++i) {
            if (CDvdMenuButton* button = menu->GetButtonAt(i))
                m_nodes[static_cast<const CDvdProjObj*>(button->GetTargetProxy())] = node;
        }
    } else if (auto* track = dynamic_cast<CDvdTrack*>(object)) {
        for (POSITION pos = track->GetFirstMarkPosition(); pos;)
            m_nodes[static_cast<const CDvdProjObj*>(track->GetNextMark(pos))] = node;
    }
}

void CWndDvdMapCanvas::BuildOccupancy(CCanvasMapObj::OccupancySet& set, const CCanvasMapObj* except,
                                      bool fromMap) const
{
    if (fromMap) {
        for (const auto& [key, node] : m_nodes) {
            if (node != except)
                node->AddCornerKeys(set);
        }
        return;
    }
    for (CCanvasObj* object : m_model.GetObjects()) {
        auto* node = static_cast<CCanvasMapObj*>(object);
        if (node != except)
            node->AddCornerKeys(set);
    }
}

void CWndDvdMapCanvas::PlaceNode(CCanvasMapObj* node, CCanvasMapObj::OccupancySet* set)
{
    const RECT r = node->GetRect1();
    if (r.right - r.left > 0 && r.bottom - r.top > 0) {
        if (set)
            node->AddCornerKeys(*set);
        return;
    }
    CCanvasMapObj::OccupancySet own;
    if (!set) {
        BuildOccupancy(own, node, true);
        set = &own;
    }
    const int kind = node->GetKind();
    if (kind < 999) {
        for (int row = kind + 1; row <= 999; ++row) {
            for (int column = 0; column <= 7; ++column) {
                const std::uint32_t key = CCanvasMapObj::CellKey(column, row);
                if (set->count(key))
                    continue;
                set->insert(key);
                node->SetRect(CCanvasMapObj::CellRect(column, row));
                return;
            }
        }
    }
    node->SetRect(RECT{30, 96 * kind + 30, 118, 96 * kind + 96});
}

void CWndDvdMapCanvas::SnapNode(CCanvasMapObj* node)
{
    CCanvasMapObj::OccupancySet set;
    BuildOccupancy(set, node, false);
    const RECT r = node->GetRect1();
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    // The growing square always reaches a free cell: the set is finite.
    for (int k = 0;; ++k) {
        for (int x = cx - 118 * k; x <= cx + 118 * k; x += 118) {
            for (int y = cy - 96 * k; y <= cy + 96 * k; y += 96) {
                const int column = x / 119;
                const int row = y / 97;
                if (column < 0 || row < 0)
                    continue;
                if (!set.count(CCanvasMapObj::CellKey(column, row))) {
                    node->SetRect(CCanvasMapObj::CellRect(column, row));
                    return;
                }
            }
        }
    }
}

void CWndDvdMapCanvas::Clear()
{
    ForgetPendingConnect();
    m_highlighted = nullptr;
    m_nodes.clear();
    m_model.RemoveAll();
}

void CWndDvdMapCanvas::Rebuild()
{
    Clear();
    CDvdProject* project = Project();
    // Adding a node selects it, which would draw it on the window at once
    // and tell the owner (whose link list follows the selection): the whole
    // map is painted once instead, and the owner told once, after the last node.
    m_deferDrawing = true;
    if (project) {
        CCanvasMapObj::OccupancySet set;
        auto* disc = new CCanvasMapObj(project, 0, this);
        m_nodes[static_cast<const CDvdProjObj*>(project)] = disc;
        m_model.AddObject(disc);
        RegisterNode(disc, true);
        PlaceNode(disc, &set);
        for (int kind = 0; kind < 3; ++kind) {
            int index = 0;
            for (POSITION pos = project->GetFirstPosition(kind); pos; ++index) {
                CDvdProjObj* object = project->GetNext(kind, pos);
                auto* node = new CCanvasMapObj(object, index, this);
                PlaceNode(node, &set);
                m_nodes[object] = node;
                m_model.AddObject(node);
                RegisterNode(node, true);
            }
        }
    }
    m_deferDrawing = false;
    CCanvasMapObj::FreeDecodedFrame();
    if (project)
        SendToOwner(m_selectionMessage, 0, 0);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CWndDvdMapCanvas::AddNodeAt(int kind, int index)
{
    CDvdProject* project = Project();
    CDvdProjObj* object = project ? project->GetObjectAt(kind, index) : nullptr;
    if (!object || FindNodeOf(object))
        return;
    auto* node = new CCanvasMapObj(object, index, this);
    CCanvasMapObj::FreeDecodedFrame();
    PlaceNode(node, nullptr);
    m_nodes[object] = node;
    m_model.AddObject(node);
    RegisterNode(node, true);
    if (m_hWnd)
        Invalidate(FALSE);
}

CCanvasMapObj* CWndDvdMapCanvas::FindNodeAt(int kind, int index) const
{
    for (const auto& [key, node] : m_nodes) {
        if (node->GetKind() == kind && node->GetIndex() == index)
            return node;
    }
    return nullptr;
}

void CWndDvdMapCanvas::RemoveNodeAt(int kind, int index)
{
    CCanvasMapObj* found = FindNodeAt(kind, index);
    if (!found)
        return;
    RemoveNode(found, FALSE);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CWndDvdMapCanvas::RefreshNode(int kind, int index, BOOL newThumbnail)
{
    CCanvasMapObj* found = FindNodeAt(kind, index);
    if (!found)
        return;
    RegisterNode(found);
    if (newThumbnail) {
        found->RefreshThumbnail();
        CCanvasMapObj::FreeDecodedFrame();
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

void CWndDvdMapCanvas::RefreshThumbnails(const CMediaReadAgain& files)
{
    bool refreshed = false;
    for (const bool lists : {false, true}) {
        for (const auto& [object, node] : m_nodes) {
            // Each node once: under its own object (its buttons' and marks'
            // entries lead to it too).
            if (object != node->GetObject() || (dynamic_cast<CDvdPlayList*>(node->GetObject()) != nullptr) != lists ||
                !files.MadeFromOne(node->GetObject()))
                continue;
            node->RefreshThumbnail();
            refreshed = true;
        }
    }
    if (!refreshed)
        return;
    CCanvasMapObj::FreeDecodedFrame();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CWndDvdMapCanvas::RenumberNodes(int kind)
{
    CDvdProject* project = Project();
    if (!project || kind < 0 || kind > 2)
        return;
    int index = 0;
    for (POSITION pos = project->GetFirstPosition(kind); pos; ++index) {
        if (CCanvasMapObj* node = FindNodeOf(project->GetNext(kind, pos)))
            node->SetIndex(index);
    }
}

void CWndDvdMapCanvas::RemoveNode(CCanvasMapObj* node, BOOL deleteObject)
{
    if (!node)
        return;
    // A connect choice, the link line and the map must not keep the node or
    // its object once it goes.
    ForgetPendingConnect();
    if (m_highlighted == node)
        m_highlighted = nullptr;
    std::erase_if(m_nodes, [node](const auto& entry) { return entry.second == node; });
    const int kind = node->GetKind();
    // The node leaves the model before the change is reported, so that what
    // the owner does on the report never meets a node whose object is gone.
    m_model.TakeObject(node);
    if (deleteObject)
        node->DeleteObject();
    RenumberNodes(kind);
    delete node;
}

// ---- Painting ------------------------------------------------------------------------------------

void CWndDvdMapCanvas::SelectDrawingFont(CDC* dc)
{
    dc->SelectObject(CGlobal::Instance().GetFont(1, 8, true, false));
    dc->SetTextColor(RGB(255, 255, 255));
    dc->SetBkMode(TRANSPARENT);
}

void CWndDvdMapCanvas::OnPaint()
{
    CPaintDC paint(this);
    // The buffer is kept between paints; the background fill covers it whole.
    COffscreenDC dc(&paint, nullptr, &m_paintBuffer);
    dc.FillSolidRect(&dc.GetBufferRect(), CGlobal::Instance().GetColor(1));
    DrawNodes(&dc);
    if (m_mode & (MODE_MAIN_LINKS | MODE_ALL_LINKS))
        DrawLinks(&dc);
}

void CWndDvdMapCanvas::DrawNodes(CDC* dc)
{
    SelectDrawingFont(dc);
    const double zoom = m_model.GetZoom();
    for (CCanvasObj* object : m_model.GetObjects()) {
        auto* node = static_cast<CCanvasMapObj*>(object);
        if (IsNodeVisible(node))
            node->Draw(dc, m_model.IsSelected(node), zoom);
    }
}

void CWndDvdMapCanvas::DrawLinks(CDC* dc)
{
    const double zoom = m_model.GetZoom();
    const bool all = (m_mode & (MODE_MAIN_LINKS | MODE_ALL_LINKS)) == (MODE_MAIN_LINKS | MODE_ALL_LINKS);
    CDvdProject* project = Project();
    for (CCanvasObj* object : m_model.GetObjects()) {
        auto* node = static_cast<CCanvasMapObj*>(object);
        if (!IsNodeVisible(node) || !node->GetObject())
            continue;
        CDvdProjObj* source = node->GetObject();
        if (source == static_cast<CDvdProjObj*>(project) && project->GetFirstPlay())
            node->DrawLink(dc, project->GetFirstPlay(), CCanvasMapObj::kGrey, zoom, 8, 9);
        if (auto* jump = dynamic_cast<CDvdTgtProjObj*>(source); jump && jump->GetTarget())
            node->DrawLink(dc, jump->GetTarget(), CCanvasMapObj::kGrey, zoom, 0, 1);
        if (auto* menu = dynamic_cast<CDvdMenu*>(source)) {
            for (int i = 0; i < menu->GetButtonCount(); ++i) {
                CDvdMenuButton* button = menu->GetButtonAt(i);
                if (button && button->GetTarget())
                    node->DrawLink(dc, button->GetTarget(), kButtonLink, zoom, 2, 3);
            }
        }
        if (!all)
            continue;
        if (auto* track = dynamic_cast<CDvdTrack*>(source)) {
            for (POSITION pos = track->GetFirstMarkPosition(); pos;) {
                CDvdTrackMark* mark = track->GetNextMark(pos);
                if (mark && mark->GetTarget())
                    node->DrawLink(dc, mark->GetTarget(), kMarkLink, zoom, 4, 5);
            }
        } else if (auto* list = dynamic_cast<CDvdPlayList*>(source)) {
            for (POSITION pos = list->GetHeadPosition(); pos;)
                node->DrawLink(dc, list->GetNext(pos), kEntryLink, zoom, 6, 7);
        }
    }
}

void CWndDvdMapCanvas::DrawNode(CCanvasMapObj* node)
{
    if (m_deferDrawing || !m_hWnd || !node || !IsNodeVisible(node))
        return;
    CClientDC dc(this);
    SelectDrawingFont(&dc);
    node->Draw(&dc, m_model.IsSelected(node), m_model.GetZoom());
}

void CWndDvdMapCanvas::RouteLink(CDC* dc, int x0, int y0, int x1, int y1, BOOL verticalFirst)
{
    const double zoom = m_model.GetZoom();
    const int g = int(30 * zoom);
    if (g < 2 || !dc)
        return;
    const int w = int(118 * zoom);
    const int h = int(96 * zoom);
    auto column = [w](int x) { return x / w; };
    auto row = [h](int y) { return y / h; };
    dc->MoveTo(x0, y0);
    bool vertical = verticalFirst != FALSE;
    // Each pair of steps reaches the target's row gap and column gap; the
    // bound only guards against coordinates no node has.
    for (int steps = 0; steps < 16 && (x0 != x1 || y0 != y1); ++steps, vertical = !vertical) {
        if (vertical) {
            if (y0 == y1 && column(x1) >= column(x0)) {
                dc->LineTo(x1, y1);
                return;
            }
            const int y = column(x0) == column(x1) ? y1 : h * row(y1) + g / 2;
            dc->LineTo(x0, y);
            y0 = y;
        } else {
            if (x0 == x1 && row(y1) >= row(y0)) {
                dc->LineTo(x1, y1);
                return;
            }
            const int x = row(y0) == row(y1) ? x1 : w * column(x1) + g / 2;
            dc->LineTo(x, y0);
            x0 = x;
        }
    }
}

// ---- Canvas listener --------------------------------------------------------------------------------

void CWndDvdMapCanvas::OnRedrawObject(CCanvasObj*)
{
    if (m_hWnd)
        Invalidate(FALSE);
}

void CWndDvdMapCanvas::OnMoveEnd()
{
    CGlobal::Instance().SetModified(true, true);
    if (m_moveEndNotice)
        m_moveEndNotice();
}

void CWndDvdMapCanvas::OnSelectionChanged(CCanvasObj* object, BOOL added)
{
    auto* node = static_cast<CCanvasMapObj*>(object);
    if (node && IsNodeVisible(node)) {
        m_model.BringToEnd(node, TRUE);
        DrawNode(node);
    }
    if (!added && m_hWnd)
        Invalidate(FALSE);
    if (!m_deferDrawing)
        SendToOwner(m_selectionMessage, 0, 0);
}

void CWndDvdMapCanvas::OnDeselected(CCanvasObj* object)
{
    auto* node = static_cast<CCanvasMapObj*>(object);
    if (node && IsNodeVisible(node))
        DrawNode(node);
    SendToOwner(m_selectionMessage, 0, 0);
}

void CWndDvdMapCanvas::OnActivate(CCanvasObj* object)
{
    auto* node = static_cast<CCanvasMapObj*>(object);
    if (node && node->GetObject())
        SendToOwner(m_activateMessage, reinterpret_cast<WPARAM>(node->GetObject()), 0);
}

void CWndDvdMapCanvas::OnContextMenu(CCanvasObj* object, int x, int y)
{
    auto* node = static_cast<CCanvasMapObj*>(object);
    if (!node || !node->GetObject() || !m_hWnd)
        return;
    POINT point{x, y};
    ClientToScreen(&point);
    m_objectPopup.ShowObjectMenu(node->GetObject(), point.x, point.y);
}

void CWndDvdMapCanvas::OnRubberBand(const RECT& rect)
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    dc.SetROP2(R2_NOT);
    dc.SelectStockObject(NULL_BRUSH);
    if (!m_rubber.IsRectEmpty())
        dc.Rectangle(&m_rubber);
    m_rubber = rect;
    if (!m_rubber.IsRectEmpty())
        dc.Rectangle(&m_rubber);
}

void CWndDvdMapCanvas::DrawLinkLine(CDC* dc)
{
    dc->MoveTo(m_lineStart);
    dc->LineTo(m_lineEnd);
    const POINT arrow[] = {m_lineEnd, m_arrow1, m_arrow2};
    dc->Polygon(arrow, 3);
}

void CWndDvdMapCanvas::OnDragFeedback(CCanvasObj* dragged, int handle, int startX, int startY, CCanvasObj* target,
                                      int x, int y)
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    dc.SetROP2(R2_NOT);
    dc.SelectStockObject(NULL_BRUSH);
    if (!(m_lineEnd == m_lineStart)) {
        DrawLinkLine(&dc);
        if (m_highlighted && m_highlighted != dragged && m_highlighted != target) {
            CCanvasMapObj* was = m_highlighted;
            m_highlighted = nullptr;
            m_model.Deselect(was, FALSE);
            DrawNode(was);
        }
    }
    m_lineEnd = CPoint(x, y);
    m_highlighted = nullptr;
    if (!dragged) {
        m_lineStart = CPoint(startX, startY);
        return;
    }
    POINT start{0, 0};
    GetDragStart(dragged, handle, &start);
    m_lineStart = start;
    if (m_lineEnd == m_lineStart)
        return;
    auto* node = static_cast<CCanvasMapObj*>(target);
    if (node && IsNodeVisible(node)) {
        if (!m_model.IsSelected(node)) {
            m_model.Select(node, TRUE, FALSE);
            DrawNode(node);
        }
        m_highlighted = node;
    }
    const double a = std::atan2(double(m_lineStart.y - m_lineEnd.y), double(m_lineStart.x - m_lineEnd.x));
    const double u = kArrowLength * std::cos(a);
    const double v = kArrowLength * std::sin(a);
    m_arrow1 = CPoint(m_lineEnd.x + int(u - v / 2), m_lineEnd.y + int(v + u / 2));
    m_arrow2 = CPoint(m_lineEnd.x + int(u + v / 2), m_lineEnd.y + int(v - u / 2));
    CClientDC line(this);
    line.SetROP2(R2_NOT);
    line.SelectStockObject(NULL_BRUSH);
    DrawLinkLine(&line);
}

BOOL CWndDvdMapCanvas::GetDragStart(CCanvasObj* object, int handle, POINT* point)
{
    auto* node = static_cast<CCanvasMapObj*>(object);
    if (!node || !point)
        return FALSE;
    const double zoom = m_model.GetZoom();
    POINT p;
    if (handle > 0 && node->GetHandlePoint(handle, &p)) {
        *point = POINT{int(p.x * zoom + 0.5), int(p.y * zoom + 0.5)};
        return TRUE;
    }
    RECT r;
    node->GetRect(&r, zoom);
    *point = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return TRUE;
}

// ---- Connecting ------------------------------------------------------------------------------------

void CWndDvdMapCanvas::OnDrop(CCanvasObj* dragged, int handle, CCanvasObj* target)
{
    auto* source = static_cast<CCanvasMapObj*>(dragged);
    if (!source || !source->GetObject())
        return;
    auto* to = static_cast<CCanvasMapObj*>(target);
    CDvdProjObj* sourceObject = source->GetObject();
    CDvdProjObj* targetObject = to ? to->GetObject() : nullptr;
    auto* targetJump = dynamic_cast<CDvdTgtProjObj*>(targetObject);
    const int kind = source->GetKind();
    bool changed = false;
    bool appended = false;

    auto setEndTarget = [&] {
        auto* jump = dynamic_cast<CDvdTgtProjObj*>(sourceObject);
        if (!jump || jump->GetTarget() == targetJump)
            return;
        jump->SetTarget(targetJump);
        // The model refuses a link to the object itself.
        changed = jump->GetTarget() == targetJump;
    };

    if (handle > 0 || kind == 1) {
        setEndTarget();
    } else if (kind == CCanvasMapObj::kKindDisc) {
        CDvdProject* project = Project();
        if (project && targetJump && project->GetFirstPlay() != targetJump) {
            project->SetFirstPlay(targetJump);
            changed = project->GetFirstPlay() == targetJump;
        }
    } else if (kind == 0) {
        auto* menu = dynamic_cast<CDvdMenu*>(sourceObject);
        const int buttons = menu ? menu->GetButtonCount() : 0;
        if (buttons == 0 || !targetJump)
            return;
        if (buttons == 1) {
            CDvdMenuButton* button = menu->GetButtonAt(0);
            if (button && button->GetTarget() != targetJump) {
                button->SetTarget(targetJump);
                changed = button->GetTarget() == targetJump;
            }
        } else {
            CMenu choices;
            choices.CreatePopupMenu();
            for (int i = 0; i < buttons; ++i) {
                CDvdMenuButton* button = menu->GetButtonAt(i);
                CString text;
                text.Format(u"Connect %s to %s", LPCTSTR(button ? button->GetDisplayName() : CString()),
                            targetObject->GetName());
                choices.AppendMenu(MF_STRING, UINT_PTR(i + 1), text);
            }
            m_connectPopup.LoadMenuItems(&choices);
            choices.DestroyMenu();
            m_pendingMenu = menu;
            m_pendingTarget = targetJump;
            RECT r;
            to->GetRect(&r, m_model.GetZoom());
            POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ClientToScreen(&centre);
            m_connectPopup.ShowAt(TRUE, centre.x, centre.y);
            return;
        }
    } else if (kind == 2) {
        auto* list = dynamic_cast<CDvdPlayList*>(sourceObject);
        if (list && to && to->GetKind() == 1 && targetJump) {
            list->InsertAt(targetJump, -1);
            changed = appended = true;
        }
    }
    if (!changed)
        return;

    bool repaint = false;
    if (appended && static_cast<CDvdPlayList*>(sourceObject)->GetCount() == 1) {
        source->RefreshThumbnail();
        repaint = true;
    }
    const int before = m_mode;
    if (!(m_mode & MODE_MAIN_LINKS))
        m_mode |= MODE_MAIN_LINKS;
    if (appended && (m_mode & (MODE_MAIN_LINKS | MODE_ALL_LINKS)) != (MODE_MAIN_LINKS | MODE_ALL_LINKS))
        m_mode |= MODE_MAIN_LINKS | MODE_ALL_LINKS;
    if ((repaint || before != m_mode) && m_hWnd)
        Invalidate(FALSE);
    ReportChange(ChangeHintOf(kind), 0);
}

LRESULT CWndDvdMapCanvas::OnConnectChoice(WPARAM, LPARAM lParam)
{
    CDvdMenu* menu = m_pendingMenu;
    CDvdTgtProjObj* target = m_pendingTarget;
    // A choice ends the popup's business: nothing may be linked twice.
    ForgetPendingConnect();
    CDvdProject* project = Project();
    if (!menu || !target || !project || project->GetMenuIndex(menu) < 0)
        return 0;
    const int position = int(lParam);
    CDvdMenuButton* button = position >= 1 && position <= menu->GetButtonCount() ? menu->GetButtonAt(position - 1)
                                                                                 : nullptr;
    if (!button || button->GetTarget() == target)
        return 0;
    button->SetTarget(target);
    m_mode |= MODE_MAIN_LINKS;
    // The new link must show: nothing else repaints the map after a choice
    // (the popup's own area comes back from the screen's store, unchanged).
    if (m_hWnd)
        Invalidate(FALSE);
    ReportChange(ChangeHint::MENU_CHANGED, 0);
    return 0;
}

void CWndDvdMapCanvas::ForgetPendingConnect()
{
    m_pendingMenu = nullptr;
    m_pendingTarget = nullptr;
    if (m_connectPopup.m_hWnd && m_connectPopup.IsWindowVisible())
        m_connectPopup.ShowAt(FALSE, 0, 0);
}

// ---- Mouse and keys ---------------------------------------------------------------------------------

void CWndDvdMapCanvas::OnLButtonDown(UINT flags, CPoint point)
{
    m_model.OnButtonDown(flags, point);
    SetCapture();
    SetFocus();
    Invalidate(FALSE);
}

void CWndDvdMapCanvas::OnLButtonUp(UINT flags, CPoint point)
{
    if (GetCapture() == this)
        ReleaseCapture();
    Invalidate(FALSE);
    m_model.OnButtonUp(flags, point);
}

void CWndDvdMapCanvas::OnLButtonDblClk(UINT flags, CPoint point)
{
    m_model.OnDoubleClick(flags, point);
}

void CWndDvdMapCanvas::OnMouseMove(UINT flags, CPoint point)
{
    m_model.OnMouseMove(flags, point);
}

void CWndDvdMapCanvas::OnRButtonUp(UINT flags, CPoint point)
{
    // As a double click of the left button: the node is selected and activated.
    m_model.OnButtonDown(flags, point);
    m_model.OnButtonUp(flags, point);
    m_model.OnDoubleClick(flags, point);
    m_model.OnRightButton(flags, point);
}

void CWndDvdMapCanvas::DeleteSelection()
{
    std::vector<CCanvasMapObj*> doomed;
    for (CCanvasObj* object : m_model.GetSelection()) {
        auto* node = static_cast<CCanvasMapObj*>(object);
        if (node->GetKind() != CCanvasMapObj::kKindDisc)
            doomed.push_back(node);
    }
    if (doomed.empty())
        return;
    // The tool bar's Delete takes no focus: text typed for an object and not
    // yet taken is its own undo step first (outside the delete's step), so
    // the delete undone gives the object back as last seen.
    CGlobal::Instance().CommitPendingEdit();
    OneUndoStep([&] {
        for (CCanvasMapObj* node : doomed)
            RemoveNode(node, TRUE);
    });
    if (m_hWnd)
        Invalidate(FALSE);
}

void CWndDvdMapCanvas::OnKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_DELETE) {
        DeleteSelection();
    } else if (key == VK_ESCAPE) {
        if (m_connectPopup.m_hWnd && m_connectPopup.IsWindowVisible())
            ForgetPendingConnect();
    }
}

// ---- Edit commands ------------------------------------------------------------------------------

CCanvasMapObj* CWndDvdMapCanvas::SingleCopyableNode() const
{
    const std::vector<CCanvasObj*>& selection = m_model.GetSelection();
    if (selection.size() != 1)
        return nullptr;
    auto* node = static_cast<CCanvasMapObj*>(selection.front());
    return node->GetKind() != CCanvasMapObj::kKindDisc && node->GetObject() ? node : nullptr;
}

void CWndDvdMapCanvas::OnEditCopy()
{
    const std::vector<CCanvasObj*>& selection = m_model.GetSelection();
    auto* node = selection.empty() ? nullptr : static_cast<CCanvasMapObj*>(selection.front());
    if (!node || node->GetKind() == CCanvasMapObj::kKindDisc || !node->GetObject())
        return;
    CopyProjObj(node->GetObject());
}

void CWndDvdMapCanvas::OnEditCut()
{
    CCanvasMapObj* node = SingleCopyableNode();
    if (!node)
        return;
    CGlobal::Instance().CommitPendingEdit();  // the copy and the undo step hold what was typed
    CopyProjObj(node->GetObject(), true);
    RemoveNode(node, TRUE);
    Invalidate(FALSE);
}

void CWndDvdMapCanvas::OnEditPaste()
{
    PasteProjObj();
}

void CWndDvdMapCanvas::OnEditSelectAll()
{
    m_model.SelectAll();
    Invalidate(FALSE);
    SendToOwner(m_selectionMessage, 0, 0);
}

void CWndDvdMapCanvas::OnUpdateEditCopy(CCmdUI* ui)
{
    ui->Enable(SingleCopyableNode() != nullptr);
}

void CWndDvdMapCanvas::OnUpdateEditPaste(CCmdUI* ui)
{
    ui->Enable(CanPasteProjObj());
}
