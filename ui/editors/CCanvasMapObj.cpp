/*
 * Shows one project object, or the disc itself, as a node on the map canvas. The node's rectangle
 * lives in the project object in map units; moving writes it there, and drawing, hit tests and
 * link anchors read it back and scale it by the zoom. The kind, fixed at construction, picks
 * colours, drop rules, hint texts and the way of deletion. The thumbnail is made at construction
 * or on refresh and then just copied by Draw. The canvas supplies zoom, mode, link routing and the
 * lookup of other nodes, and may be null.
 */
#include "ui/editors/CCanvasMapObj.h"

#include "assets/filters/CFilterResizeStretch.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "create/pipeline/CMenuBuildStep.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/gdi/CDC.h"
#include "platform/imaging/PLTextException.h"
#include "ui/editors/CWndDvdMapCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Rounds to the nearest pixel for values from zero up: 5 at zoom 1.5 is 7.5 and becomes 8.
int Zoomed(int v, double zoom)
{
    return int(v * zoom + 0.5);
}

struct KindColours {
    COLORREF top;
    COLORREF bottom;
};

KindColours ColoursOf(int kind)
{
    switch (kind) {
    case 0:
        return {CCanvasMapObj::kMenuTop, CCanvasMapObj::kMenuBottom};
    case 1:
        return {CCanvasMapObj::kTrackTop, CCanvasMapObj::kTrackBottom};
    default:
        return {CCanvasMapObj::kPlayListTop, CCanvasMapObj::kPlayListBottom};
    }
}

// A COLORREF holds red, green and blue at shifts 0, 8 and 16.
int Channel(COLORREF c, int shift)
{
    return int((c >> shift) & 0xFF);
}

// The one bitmap every track's poster frame is decoded into.
PLDIBSection& SharedFrame()
{
    // The buffer outlives the call and is overwritten by the next track decoded; FreeDecodedFrame
    // releases it after a batch of thumbnails.
    static PLDIBSection frame;
    return frame;
}

bool IsBottomAnchor(int type)
{
    // Types 0 and 1 are the side anchors. From 2 on, even types lie at the bottom and odd ones at
    // the top, as in GetAnchor.
    return type >= 2 && type % 2 == 0;
}

}  // namespace

// ---- Grid ------------------------------------------------------------------------------------------

std::uint32_t CCanvasMapObj::CellKey(int column, int row)
{
    // The column fills the upper 16 bits and the row the lower ones: column 2, row 3 gives
    // 0x00020003. The casts to 16 bits keep a negative row from spilling into the column's half.
    return (std::uint32_t(std::uint16_t(column)) << 16) | std::uint16_t(row);
}

std::uint32_t CCanvasMapObj::KeyOf(int x, int y)
{
    // Integer division finds the cell: the point (250, 100) lies in column 2, row 1.
    return CellKey(x / 119, y / 97);
}

RECT CCanvasMapObj::CellRect(int column, int row)
{
    // The gap is taken off at the left and top only, so two neighbouring cells are separated by
    // one gap, not two.
    return RECT{kCellWidth * column + kGap, kCellHeight * row + kGap, kCellWidth * column + kCellWidth,
                kCellHeight * row + kCellHeight};
}

// ---- Life --------------------------------------------------------------------------------------

CCanvasMapObj::CCanvasMapObj(CDvdProjObj* object, int index, CWndDvdMapCanvas* canvas)
    : CCanvasObj(canvas ? &canvas->GetModel() : nullptr), m_pObject(object), m_index(index), m_pCanvas(canvas)
{
    // The project is tested for first because it stands for the disc; other objects get the type
    // number the project assigns.
    m_kind = dynamic_cast<CDvdProject*>(object) ? kKindDisc : CDvdProject::GetObjectType(object);
    MakeThumbnail();
}

CCanvasMapObj::~CCanvasMapObj() = default;

void CCanvasMapObj::RefreshThumbnail()
{
    // The old picture is dropped first because MakeThumbnail returns without storing anything when
    // it fails, which would otherwise leave the outdated image on show.
    m_thumbnail.reset();
    m_thumbBitmap.DeleteObject();
    MakeThumbnail();
}

void CCanvasMapObj::FreeDecodedFrame()
{
    SharedFrame().Free();
}

void CCanvasMapObj::MakeThumbnail()
{
    // The picture is built in a local object and handed to the member at the end, so a failure
    // halfway leaves the node without a thumbnail, not with a partial one.
    auto thumbnail = std::make_unique<PLDIBSection>();
    bool made = false;
    try {
        if (auto* track = dynamic_cast<CDvdTrack*>(m_pObject)) {
            if (CMpegVideo* video = track->GetVideoInfo()) {
                int code = 0;
                const int frames = video->GetFrameCount(code);
                const int poster = CGlobal::Instance().GetSettingInt(CGlobal::SETTING_POSTERFRAME);
                // A clip shorter than the poster position falls back to its first frame: with 20
                // frames and a poster setting of 50, frame 0 is decoded.
                const int frame = frames < poster ? 0 : poster;
                PLDIBSection& shared = SharedFrame();
                if (video->DecodeFrame(frame, shared) == 0 && shared.GetWidth() > 0 && shared.GetHeight() > 0) {
                    CFilterResizeStretch stretch(kThumbWidth, kThumbHeight);
                    thumbnail->CreateFilteredCopy(shared, stretch);
                    made = true;
                }
            }
        } else if (auto* menu = dynamic_cast<CDvdMenu*>(m_pObject)) {
            made = CMenuBuildStep(nullptr).RenderMenuToBitmap(*menu, kThumbWidth, kThumbHeight, *thumbnail) == 0;
        } else if (auto* list = dynamic_cast<CDvdPlayList*>(m_pObject); list && m_pCanvas) {
            // A play list borrows the picture of its first entry whose node already has one.
            // Thumbnails of the entries must therefore be made before the play list's, or it stays
            // without a picture until refreshed.
            for (POSITION pos = list->GetHeadPosition(); pos && !made;) {
                const CCanvasMapObj* node = m_pCanvas->FindNodeOf(list->GetNext(pos));
                if (node && node != this && node->GetThumbnail()) {
                    thumbnail->CreateCopy(*node->GetThumbnail());
                    made = true;
                }
            }
        }
    } catch (const PLTextException&) {
        // A failed decode or rendering costs the node its picture, not its existence; Draw then
        // shows a text instead.
        made = false;
    }
    if (!made || thumbnail->GetWidth() <= 0 || thumbnail->GetHeight() <= 0)
        return;
    // The device draws from a bitmap of top-down rows, copied in row by row.
    const int width = thumbnail->GetWidth();
    const int height = thumbnail->GetHeight();
    if (m_thumbBitmap.CreateBitmap(width, height, 1, 32, nullptr)) {
        // Rows are copied singly through both bitmaps' own line addresses, at 4 bytes per pixel to
        // match the 32-bit format.
        for (int y = 0; y < height; ++y)
            std::memcpy(m_thumbBitmap.GetLine(y), thumbnail->GetLineArray()[y], std::size_t(width) * 4);
    }
    // Kept even if the device bitmap could not be created, so play list nodes can still copy it;
    // Draw tests for both.
    m_thumbnail = std::move(thumbnail);
}

// ---- Geometry -------------------------------------------------------------------------------------

RECT CCanvasMapObj::GetRect1() const
{
    // After DeleteObject the pointer is null and the node has an empty rectangle.
    return m_pObject ? m_pObject->GetRect() : RECT{0, 0, 0, 0};
}

void CCanvasMapObj::AddCornerKeys(OccupancySet& set) const
{
    // A node lying across cell borders takes up as many as four cells; one inside a single cell
    // yields the same key four times.
    const RECT r = GetRect1();
    set.insert(KeyOf(r.left, r.top));
    set.insert(KeyOf(r.left, r.bottom));
    set.insert(KeyOf(r.right, r.bottom));
    set.insert(KeyOf(r.right, r.top));
}

void CCanvasMapObj::GetRect(RECT* rect, double zoom) const
{
    if (!rect)
        return;
    // The edges are rounded separately, so a zoomed width can differ by a pixel from the rounded
    // product. Edges 1 and 2 at zoom 1.5 become 2 and 3, a width of 1.
    const RECT r = GetRect1();
    *rect = RECT{Zoomed(r.left, zoom), Zoomed(r.top, zoom), Zoomed(r.right, zoom), Zoomed(r.bottom, zoom)};
}

void CCanvasMapObj::SetRect(const RECT& rect)
{
    if (m_pObject)
        m_pObject->SetRect(&rect);
}

int CCanvasMapObj::GetTool(UINT, POINT, BOOL)
{
    return m_pCanvas && (m_pCanvas->GetMode() & CWndDvdMapCanvas::MODE_MOVE) ? 0 : 3;
}

void CCanvasMapObj::MoveBy(SIZE offset, BOOL final)
{
    const double zoom = m_pCanvas ? m_pCanvas->GetZoom() : 1.0;
    // Turns screen pixels into map units, rounding halves away from zero so that equal drags in
    // opposite directions cancel out. At zoom 2, 3 pixels give 2 units and -3 give -2; 0 stays 0.
    auto toMap = [zoom](int v) { return v < 1 ? int(v / zoom - 0.5) : int(v / zoom + 0.5); };
    CRect r(GetRect1());
    r.OffsetRect(toMap(offset.cx), toMap(offset.cy));
    // The rectangle is stored at every step, so drawing and SnapNode work from the new place.
    // During the drag it may run past the top or left edge.
    SetRect(r);
    if (!final)
        return;
    // In snap mode the canvas chooses the final place, and the clamping below is skipped.
    if (m_pCanvas && (m_pCanvas->GetMode() & CWndDvdMapCanvas::MODE_SNAP)) {
        m_pCanvas->SnapNode(this);
        return;
    }
    // Otherwise the finished move is pushed back to zero on the left and top; right and bottom
    // have no limit here.
    if (r.left < 0)
        r.OffsetRect(-r.left, 0);
    if (r.top < 0)
        r.OffsetRect(0, -r.top);
    SetRect(r);
}

BOOL CCanvasMapObj::GetHandlePoint(int handle, POINT* point)
{
    if (handle != 1 || !point)
        return FALSE;
    // The centre lies 4 units inside the right edge, which is just where Draw ends the node's
    // body, so the handle sits on the body's border.
    const RECT r = GetRect1();
    *point = POINT{r.right - 4, (r.top + r.bottom) / 2};
    return TRUE;
}

BOOL CCanvasMapObj::GetHandleRect(int handle, RECT* rect)
{
    POINT p;
    // GetHandlePoint refuses unknown handles, so p is used only after it has been set.
    if (!rect || !GetHandlePoint(handle, &p))
        return FALSE;
    *rect = RECT{p.x - 4, p.y - 4, p.x + 4, p.y + 4};
    return TRUE;
}

int CCanvasMapObj::GetHandleCursor(int handle)
{
    return handle == 1 ? int(kHandleCursor) : 0;
}

int CCanvasMapObj::HitTest(int x, int y, BOOL handles, double zoom)
{
    // For the body the answer is just 1 or 0; for handles it is the number of the handle hit. The
    // coordinates are in zoomed pixels, so the map rectangles are scaled before the test.
    if (!handles) {
        RECT r;
        GetRect(&r, zoom);
        return CRect(r).PtInRect(POINT{x, y}) ? 1 : 0;
    }
    for (int handle = 1; handle <= GetHandleCount(); ++handle) {
        RECT h;
        if (!GetHandleRect(handle, &h))
            continue;
        const CRect zoomed(Zoomed(h.left, zoom), Zoomed(h.top, zoom), Zoomed(h.right, zoom), Zoomed(h.bottom, zoom));
        if (zoomed.PtInRect(POINT{x, y}))
            return handle;
    }
    return 0;
}

int CCanvasMapObj::HitTestDragStart(int x, int y, double zoom)
{
    // A drag anywhere on a track starts at its handle.
    return m_kind == 1 ? 1 : HitTest(x, y, TRUE, zoom);
}

BOOL CCanvasMapObj::IsVisible()
{
    // A node without a canvas counts as visible.
    return !m_pCanvas || m_pCanvas->IsNodeVisible(this);
}

// ---- Linking rules and hints -------------------------------------------------------------------

BOOL CCanvasMapObj::CanDropOn(CCanvasObj* target, int handle)
{
    // The cast gives null for a missing target or another kind of canvas object. The disc node is
    // refused as a target in all cases.
    auto* node = dynamic_cast<CCanvasMapObj*>(target);
    if (node && node->m_kind == kKindDisc)
        return FALSE;
    // A drag from the handle is accepted on whatever else is under the pointer. The rules by kind
    // below concern drags of the node's body.
    if (handle > 0)
        return TRUE;
    switch (m_kind) {
    case kKindDisc:
    case 1:
        return TRUE;
    // A play list can be dropped on a track node and nowhere else; a menu needs at least one
    // button.
    case 2:
        return node && node->m_kind == 1;
    case 0: {
        auto* menu = dynamic_cast<CDvdMenu*>(m_pObject);
        return menu && menu->GetButtonCount() > 0;
    }
    default:
        return FALSE;
    }
}

UINT CCanvasMapObj::HintText(int sourceKind, bool fromHandle, bool menuHasButtons, int targetKind)
{
    // Guards the table columns: a target kind outside 0 to 2, such as an unknown object, has no
    // hint. Zero means no text throughout.
    if (targetKind < 0 || targetKind > 2)
        return 0;
    // Columns: menu, track, play list targets.
    static constexpr UINT kHandle[3] = {93, 95, 94};
    static constexpr UINT kDisc[3] = {96, 98, 97};
    static constexpr UINT kPlayList[3] = {0, 99, 0};
    static constexpr UINT kMenu[3] = {89, 92, 91};
    static constexpr UINT kMenuWithout[3] = {90, 90, 90};
    // Tracks use the handle texts however they are dragged, in line with HitTestDragStart, which
    // reports handle 1 for them.
    if (fromHandle || sourceKind == 1)
        return kHandle[targetKind];
    switch (sourceKind) {
    case kKindDisc:
        return kDisc[targetKind];
    case 2:
        return kPlayList[targetKind];
    case 0:
        // The button test matches CanDropOn, which refuses the body drag of a menu without
        // buttons; the hint is shown all the same.
        return menuHasButtons ? kMenu[targetKind] : kMenuWithout[targetKind];
    default:
        return 0;
    }
}

void CCanvasMapObj::DragOver(CCanvasObj* target, int handle)
{
    auto* node = dynamic_cast<CCanvasMapObj*>(target);
    auto* menu = dynamic_cast<CDvdMenu*>(m_pObject);
    // Without a target node the text id is 0 and the status line is emptied, which removes the
    // hint of the node just left.
    const UINT text = node ? HintText(m_kind, handle > 0, menu && menu->GetButtonCount() > 0, node->m_kind) : 0;
    const CString shown = text ? CString(CResString(text)) : CString();
    CGlobal::Instance().SetStatusText(shown);
}

// ---- Drawing ------------------------------------------------------------------------------------

void CCanvasMapObj::DrawDisc(CDC* dc, const RECT& r, BOOL selected)
{
    // The disc is drawn in the largest square that fits, centred in the rectangle.
    const int m = std::min(r.right - r.left, r.bottom - r.top);
    CRect square(0, 0, m, m);
    square.OffsetRect(r.left + (r.right - r.left - m) / 2, r.top + (r.bottom - r.top - m) / 2);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    if (selected) {
        // The selection ring is 5 percent of the side, at least 2 pixels wide. With m = 100 it
        // takes 5 pixels, and the square for the disc shrinks to 90.
        const int p = std::max(2, int(0.05 * m));
        CPen red(PS_SOLID, p, kSelection);
        CPen* old = dc->SelectObject(&red);
        dc->Ellipse(&square);
        // The pen is taken out of the device context before it goes out of scope; a selected GDI
        // object must not be deleted.
        dc->SelectObject(old);
        square.DeflateRect(p, p);
    }
    const int side = std::min(square.Width(), square.Height());
    const int e = int(0.7 * side + 0.5);
    CRect ring(0, 0, e, e);
    ring.OffsetRect(square.left + (square.Width() - e) / 2, square.top + (square.Height() - e) / 2);
    // The disc is a single circle with a very thick pen. A pen draws centred on its line, so half
    // the diameter as width leaves a hole of about half the diameter in the middle.
    CPen grey(PS_SOLID, std::max(1, e / 2), kDiscRing);
    CPen* old = dc->SelectObject(&grey);
    dc->Ellipse(&ring);
    dc->SelectObject(old);
    if (oldBrush)
        dc->SelectObject(static_cast<CBrush*>(oldBrush));
}

void CCanvasMapObj::Draw(CDC* dc, BOOL selected, double zoom)
{
    if (!dc)
        return;
    RECT r;
    GetRect(&r, zoom);
    if (m_kind == kKindDisc) {
        DrawDisc(dc, r, selected);
        return;
    }
    // The strip of 4 units right of the body is left for the handle's outer half.
    const int d = int(4 * zoom + 0.5);
    CRect body(r.left, r.top, r.right - d, r.bottom);
    if (body.Width() <= 0 || body.Height() <= 0)
        return;

    // The body: a vertical gradient, one pixel row at a time.
    const KindColours colours = ColoursOf(m_kind);
    const double height = double(body.bottom - body.top);
    for (int y = body.top; y < body.bottom; ++y) {
        // Runs from 0 at the top to just under 1 at the bottom. For a channel going from 200 to
        // 100 over 50 rows, row 25 has t = 0.5 and gets 150.
        const double t = (y - body.top) / height;
        auto mix = [&](int shift) {
            const int top = Channel(colours.top, shift);
            return int(t * (Channel(colours.bottom, shift) - top) + top);
        };
        dc->FillSolidRect(body.left, y, body.Width(), 1, RGB(mix(0), mix(8), mix(16)));
    }

    // The shadow fades from dark grey into the background in four steps.
    const COLORREF background = CGlobal::Instance().GetColor(1);
    for (int n = 0; n < 4; ++n) {
        auto step = [&](int shift) {
            const int s = Channel(kShadow, shift);
            // Goes a quarter of the way per step. From a shadow channel of 64 to a background of
            // 224, the steps are 64, 104, 144 and 184; the background itself would come at the
            // fifth.
            return int(s + n * (Channel(background, shift) - s) / 4);
        };
        const COLORREF c = RGB(step(0), step(8), step(16));
        // The strips start 4 pixels in from the left and top, which makes the shadow look offset,
        // and lengthen with n so that both meet in the lower right corner. Their width is in
        // pixels and does not follow the zoom.
        const RECT line{body.left + 4, body.bottom + n, body.right + n + 1, body.bottom + n + 1};
        const RECT column{body.right + n, body.top + 4, body.right + n + 1, body.bottom + n + 1};
        dc->FillSolidRect(&line, c);
        dc->FillSolidRect(&column, c);
    }

    if (selected) {
        CBrush red(kSelection);
        // Two nested one-pixel frames make a border of two pixels.
        CRect frame = body;
        dc->FrameRect(&frame, &red);
        frame.DeflateRect(1, 1);
        dc->FrameRect(&frame, &red);
    }

    const int tw = int(kThumbWidth * zoom);
    const int th = int(kThumbHeight * zoom);
    CRect area(0, 0, tw, th);
    // The picture area is centred across the body and begins 6 units below its top.
    area.OffsetRect(body.left + (body.Width() - tw) / 2, body.top + int(6 * zoom + 0.5));
    // The device bitmap is the source of the copy, while m_thumbnail supplies its size, so both
    // must exist.
    if (m_thumbnail && m_thumbBitmap.GetSafeHandle()) {
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap* old = memory.SelectObject(&m_thumbBitmap);
        dc->StretchBlt(area.left, area.top, tw, th, &memory, 0, 0, m_thumbnail->GetWidth(), m_thumbnail->GetHeight(),
                       SRCCOPY);
        // The bitmap is a member and is selected again at the next drawing, so it must be released
        // before the memory device context is destroyed.
        memory.SelectObject(old);
    } else {
        CRect text = area;
        dc->DrawText(CString(CResString(kNoThumbnailText)), &text,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(&area, &black);

    CRect nameRect = body;
    dc->DrawText(CString(m_pObject ? m_pObject->GetName() : u""), &nameRect,
                 DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS);

    POINT handle;
    // The circle has the radius d, 4 units at the current zoom, and is centred on the same point
    // that GetHandleRect uses for hit testing.
    if (GetHandlePoint(1, &handle)) {
        const int x = Zoomed(handle.x, zoom);
        const int y = Zoomed(handle.y, zoom);
        CPen grey(PS_SOLID, 1, kGrey);
        CPen* oldPen = dc->SelectObject(&grey);
        CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
        dc->Ellipse(x - d, y - d, x + d, y + d);
        dc->SelectObject(oldPen);
        if (oldBrush)
            dc->SelectObject(static_cast<CBrush*>(oldBrush));
    }
}

void CCanvasMapObj::GetAnchor(int type, POINT* point, int* orientation) const
{
    const RECT r = GetRect1();
    // Starts with the bottom centre, the case of even types from 2 on; the branches below replace
    // it for the sides and the top. Anchors lie 6 units outside the node, and orientation 0 stands
    // for the sides, 1 for top and bottom.
    POINT p{(r.left + r.right) / 2, r.bottom + 6};
    int o = 1;
    if (type == 0) {
        p = POINT{r.right + 6, (r.top + r.bottom) / 2};
        o = 0;
    } else if (type == 1) {
        p = POINT{r.left - 6, (r.top + r.bottom) / 2};
        o = 0;
    } else if (type % 2 == 1) {
        p = POINT{(r.left + r.right) / 2, r.top - 6};
    }
    // Either result may be left out by passing null, as DrawLink does for the target's
    // orientation.
    if (point)
        *point = p;
    if (orientation)
        *orientation = o;
}

void CCanvasMapObj::DrawLink(CDC* dc, CDvdProjObj* target, COLORREF colour, double zoom, int sourceType,
                             int targetType)
{
    // A link is drawn only if its target has a visible node on this canvas.
    CCanvasMapObj* to = m_pCanvas ? m_pCanvas->FindNodeOf(target) : nullptr;
    if (!dc || !to || !to->IsVisible())
        return;
    CPen pen(PS_SOLID, 1, colour);
    CBrush fill(colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&fill);

    POINT s;
    POINT t;
    int orientation = 0;
    GetAnchor(sourceType, &s, &orientation);
    to->GetAnchor(targetType, &t, nullptr);
    // Anchors come in map units and are scaled here, after the 6-unit distance was added, so the
    // gap grows with the zoom.
    s = POINT{int(s.x * zoom), int(s.y * zoom)};
    t = POINT{int(t.x * zoom), int(t.y * zoom)};
    const int w = int(4 * zoom + 0.5);
    const bool bottom = IsBottomAnchor(sourceType);

    if (to == this) {
        // A link to itself: a half circle beside the anchor.
        const int r = int(7.5 * zoom + 0.5);
        // Arc runs counterclockwise by default, so the first half circle hangs below its two ends
        // and the second bulges to the right. At zoom 1 the radius is 8 and the ends are 16 pixels
        // apart. The target point is moved to the far end so that the arrow is drawn there.
        if (bottom) {
            dc->Arc(s.x, s.y - r, s.x + 2 * r, s.y + r, s.x, s.y, s.x + 2 * r, s.y);
            t = POINT{s.x + 2 * r, s.y};
        } else {
            dc->Arc(s.x - r, s.y - 2 * r, s.x + r, s.y, s.x, s.y, s.x, s.y - 2 * r);
            t = POINT{s.x, s.y - 2 * r};
        }
    } else if (m_pCanvas) {
        m_pCanvas->RouteLink(dc, s.x, s.y, t.x, t.y, orientation == 0);
    }

    // Below zoom 0.125 w rounds to 0, and the link is drawn without end marks.
    if (w > 0) {
        // The source anchor alone decides the look of both ends: a circle and an arrow pointing
        // down for a bottom anchor, a short line and an arrow pointing right for the others.
        if (bottom) {
            dc->Ellipse(s.x - w, s.y - w, s.x + w, s.y + w);
            dc->MoveTo(t);
            dc->LineTo(t.x, t.y + w);
            const POINT arrow[] = {{t.x - w, t.y + w}, {t.x + w, t.y + w}, {t.x, t.y + 2 * w}};
            dc->Polygon(arrow, 3);
        } else {
            dc->MoveTo(s);
            // At zoom 1 this line is 8 pixels long and bridges the 6 pixels between a right-hand
            // anchor and its node.
            dc->LineTo(s.x - 2 * w, s.y);
            dc->MoveTo(t);
            dc->LineTo(t.x + w, t.y);
            const POINT arrow[] = {{t.x + w, t.y - w}, {t.x + w, t.y + w}, {t.x + 2 * w, t.y}};
            dc->Polygon(arrow, 3);
        }
    }
    // The old pen and brush go back in before the local ones are destroyed.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CCanvasMapObj::DeleteObject()
{
    auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
    // The kind is used as an index into kHints below, so a negative one must be turned away here.
    if (!project || m_kind < 0 || !m_pObject)
        return;
    static constexpr UINT kHints[3] = {ChangeHint::MENU_REMOVED, ChangeHint::TRACK_REMOVED,
                                       ChangeHint::PLAYLIST_REMOVED};
    // The index has to be read before the deletion, since afterwards the project no longer lists
    // the object and the canvas could not be told which one went.
    const int index = project->GetObjectIndex(m_kind, m_pObject);
    project->DeleteObject(m_kind, m_pObject);
    // Cleared before the canvas is told, so that a request for this node's rectangle or name in
    // response meets null and not the deleted object.
    m_pObject = nullptr;
    if (m_pCanvas)
        m_pCanvas->ReportChange(kHints[m_kind], LPARAM(index));
}
