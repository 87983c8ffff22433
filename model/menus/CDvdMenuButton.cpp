/*
 * Models a menu button made of a widget, a visual and a caption, keeps its geometry consistent and
 * holds its links to other objects. The button rectangle is the primary geometry; the bounds are
 * derived from it and the caption by RecomputeBounds. Neighbours and the jump target are plain
 * pointers registered through m_linkSource, so that OnLinkTargetDeleted can null them when an
 * object dies. The proxy is made on demand or claimed while a file is read; the button owns it and
 * its menu lists it. The highlight comes from the widget or from one outline shape reused by
 * several modes.
 */
#include "model/menus/CDvdMenuButton.h"

#include "assets/core/CAssetManager.h"
#include "core/md5/MD5.h"
#include "core/state/CGlobal.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "model/objects/CProjLoadScope.h"
#include "model/objects/ProjArchive.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(CDvdMenuButton, CDvdMenuObj, 0)

namespace {

LONG Scaled(LONG value, double factor)
{
    return static_cast<LONG>(value * factor + 0.5);
}

} // namespace

CDvdMenuButton::CDvdMenuButton() : CDvdMenuObj(KIND_BUTTON), m_linkSource(*this)
{
    // The part ids let OnPartChanged tell the three apart; it acts on the visual and the text and
    // ignores the widget.
    m_widget.BindPart(this, CPart::kPartWidget);
    m_visual.BindPart(this, CPart::kPartVisual);
    m_text.BindPart(this, CPart::kPartButtonText);
}

CDvdMenuButton::~CDvdMenuButton()
{
    // The member is nulled first, so nothing reached from here finds a proxy that is about to go.
    // The menu's list holds plain pointers, hence the proxy must leave it before it is deleted.
    if (CDvdMenuButtonTgt* proxy = std::exchange(m_pProxy, nullptr)) {
        if (m_pMenu)
            m_pMenu->RemoveProxy(proxy);
        proxy->SetButton(nullptr);
        CProjLoadScope::DeleteOwned(proxy);
    }
    m_shape.reset();
    // Neighbour and target registrations go with the link source; the
    // buttons pointing here are told by the link target.
}

// ---- Archive ------------------------------------------------------------------

void CDvdMenuButton::Serialize(CArchive& ar)
{
    CDvdMenuObj::Serialize(ar);
    // Files below version 1.0 have no highlight fields. The same flag steers writing and reading,
    // and both branches must keep the same field order, since the archive carries no field names.
    const bool versioned = CGlobal::Instance().GetFileVersion(ar) >= 1.0;
    if (ar.IsStoring()) {
        m_widget.Serialize(ar);      // widget
        m_visual.Serialize(ar);      // visual
        ar << m_buttonRect;          // button rectangle
        ar << m_nTextPlacement << m_textOffset.x << m_textOffset.y << m_bShowText;
        if (versioned)
            ar << m_nHiliteMode << m_nHiliteWidth; // highlight mode, outline width
        ar << m_bAutoNavigation;     // auto navigation
        for (const CDvdMenuButton* neighbour : m_neighbours)
            ar << static_cast<const CObject*>(neighbour); // up, down, left, right
        ar << static_cast<const CObject*>(m_pTarget); // target
        ar << m_nColorGroup;         // colour group
        ar << static_cast<const CObject*>(m_pProxy); // target proxy
        ar << m_nAudioStream << m_nSubpicStream << m_bSubpicShown << m_bAutoAction;
        m_text.Serialize(ar);        // text
        return;
    }

    m_widget.Serialize(ar);
    m_visual.Serialize(ar);
    ar >> m_buttonRect;
    // Read as unsigned so that one comparison catches negative values too: a stored -1 arrives as
    // 4294967295, exceeds TEXT_CENTRED and becomes TEXT_BELOW.
    DWORD placement = 0;
    ar >> placement >> m_textOffset.x >> m_textOffset.y >> m_bShowText;
    MenuRect::ClampStored(m_buttonRect);
    m_textOffset = {MenuRect::ClampStored(m_textOffset.x), MenuRect::ClampStored(m_textOffset.y)};
    m_nTextPlacement = placement > TEXT_CENTRED ? TEXT_BELOW : static_cast<int>(placement);
    if (versioned) {
        ar >> m_nHiliteMode >> m_nHiliteWidth;
    } else {
        // Older files get the widget highlight and a fixed width in place of the fields they lack.
        m_nHiliteMode = HILITE_WIDGET;
        m_nHiliteWidth = kOldFileHiliteWidth;
        CGlobal::Instance().SetModified(true, false); // saving then writes the new fields
    }
    ar >> m_bAutoNavigation;
    for (CDvdMenuButton*& neighbour : m_neighbours) {
        // The slot's old registration is dropped before the pointer is overwritten. A reference to
        // the button itself is stored as null, matching SetNeighbour, which refuses it.
        CDvdMenuButton* read = ProjArchive::ReadProjRef<CDvdMenuButton>(ar);
        m_linkSource.Unlink(neighbour ? neighbour->GetLinkTarget() : nullptr);
        neighbour = read == this ? nullptr : read;
        m_linkSource.Link(neighbour ? neighbour->GetLinkTarget() : nullptr);
    }
    SetTarget(ProjArchive::ReadProjRef<CDvdTgtProjObj>(ar));
    ar >> m_nColorGroup;
    if (CDvdMenuButtonTgt* proxy = ProjArchive::ReadProjRef<CDvdMenuButtonTgt>(ar)) {
        // A proxy belongs to one button: a second claim in a damaged file is
        // dropped, and the load scope deletes what nobody claims.
        CProjLoadScope* scope = CProjLoadScope::Active();
        // The claim succeeds only if this button has no proxy yet, the proxy has no button, and an
        // active load scope, if there is one, agrees to the adoption. The callback clears m_pProxy
        // only while it still holds this very proxy.
        const bool free = !m_pProxy && !proxy->GetButton() &&
                          (!scope || scope->Adopt(proxy, this, [this, proxy] {
                              if (m_pProxy == proxy)
                                  m_pProxy = nullptr;
                          }));
        if (free) {
            proxy->SetButton(this);
            m_pProxy = proxy;
            if (m_pMenu)
                m_pMenu->ListClaimedProxy(proxy);
        }
    }
    ar >> m_nAudioStream >> m_nSubpicStream >> m_bSubpicShown >> m_bAutoAction;
    m_text.Serialize(ar); // notifies: the bounds follow the caption
}

CDvdProjObj* CDvdMenuButton::Clone() const
{
    // The copy points at the same neighbours and target as the original, each registered anew
    // through its own link source; MapNeighbours can later turn the neighbours towards copies. The
    // proxy is not copied, because it belongs to one button; GetTargetProxy makes another when the
    // copy has a menu.
    auto* copy = new CDvdMenuButton;
    CopyItemPart(*copy);
    copy->m_widget.Assign(m_widget);
    copy->m_visual.Assign(m_visual);
    copy->m_text.Assign(m_text);
    copy->m_nTextPlacement = m_nTextPlacement;
    copy->m_textOffset = m_textOffset;
    copy->m_bShowText = m_bShowText;
    copy->m_nHiliteMode = m_nHiliteMode;
    copy->m_nHiliteWidth = m_nHiliteWidth;
    if (m_shape)
        copy->m_shape.reset(static_cast<CVisualOutlineShape*>(m_shape->Clone()));
    copy->m_buttonRect = m_buttonRect;
    copy->m_nAudioStream = m_nAudioStream;
    copy->m_nSubpicStream = m_nSubpicStream;
    copy->m_bSubpicShown = m_bSubpicShown;
    copy->m_bAutoAction = m_bAutoAction;
    copy->m_bAutoNavigation = m_bAutoNavigation;
    for (int d = 0; d < DIR_COUNT; ++d)
        copy->SetNeighbour(d, m_neighbours[d]);
    copy->SetTarget(m_pTarget);
    copy->m_nColorGroup = m_nColorGroup;
    copy->m_nRole = m_nRole;
    // A text change recomputes the bounds from whatever fields are set at that moment, so the
    // source's value is copied after all of them.
    copy->m_bounds = m_bounds;
    return copy;
}

CString CDvdMenuButton::GetDisplayName() const
{
    if (!m_pMenu)
        return m_strName;
    CString name;
    name.Format(u"%s:%s", m_pMenu->GetName(), static_cast<LPCTSTR>(m_strName));
    return name;
}

// Neighbours, target, highlight mode, colour group and stream choices are not added, so changing
// them alone leaves the digest as it was.
void CDvdMenuButton::AddToDigest(MD5& digest) const
{
    digest.AddInt(m_buttonRect.left);
    digest.AddInt(m_buttonRect.top);
    digest.AddInt(m_buttonRect.right);
    digest.AddInt(m_buttonRect.bottom);
    m_widget.AddToDigest(digest);
    m_visual.AddToDigest(digest);
    m_text.AddToDigest(digest);
    digest.AddInt(m_nTextPlacement);
    digest.AddInt(m_textOffset.x);
    digest.AddInt(m_textOffset.y);
    digest.AddInt(m_bShowText);
    digest.AddDouble(m_dVisualLength);
}

// ---- Geometry -----------------------------------------------------------------

RECT CDvdMenuButton::TextExtent() const
{
    // The menu's picture draws the caption smoothed, its highlight plain,
    // each centred on the same point: the caption's place holds both, so
    // that the button's highlight rectangle holds every pixel of either.
    const RECT smooth = m_text.CalcRect(nullptr, TRUE);
    const RECT plain = m_text.CalcRect(nullptr, FALSE);
    return RECT{0, 0, std::max(MenuRect::Width(smooth), MenuRect::Width(plain)),
                std::max(MenuRect::Height(smooth), MenuRect::Height(plain))};
}

// Gives the vector from the button's centre to the caption's centre, user offset included. For a
// 100 x 40 button with a 60 x 20 caption below it, y is (40 + 20) / 2 = 30, so the caption's top
// edge touches the button's bottom edge. The default case serves TEXT_BELOW.
POINT CDvdMenuButton::GetTextPosition() const
{
    const RECT text = TextExtent();
    const LONG wB = MenuRect::Width(m_buttonRect);
    const LONG hB = MenuRect::Height(m_buttonRect);
    const LONG wT = MenuRect::Width(text);
    const LONG hT = MenuRect::Height(text);
    POINT v{0, 0};
    switch (m_nTextPlacement) {
    case TEXT_ABOVE: v = {0, -((hB + hT) / 2)}; break;
    case TEXT_LEFT: v = {-((wB + wT) / 2), 0}; break;
    case TEXT_RIGHT: v = {(wB + wT) / 2, 0}; break;
    case TEXT_CENTRED: break;
    default: v = {0, (hB + hT) / 2}; break;
    }
    v.x += m_textOffset.x;
    v.y += m_textOffset.y;
    return v;
}

RECT CDvdMenuButton::GetTextRect() const
{
    const POINT centre = MenuRect::Centre(m_buttonRect);
    const POINT v = GetTextPosition();
    return MenuRect::CentredOn(TextExtent(), {centre.x + v.x, centre.y + v.y});
}

// Must run after each change to the button rectangle, the caption, its placement, offset or
// visibility, as the setters here do; otherwise m_bounds no longer encloses what is drawn.
void CDvdMenuButton::RecomputeBounds()
{
    m_bounds = m_bShowText ? MenuRect::Union(m_buttonRect, GetTextRect()) : m_buttonRect;
}

// Scales the button inside the bounds and fits the caption to the strip that remains. If bounds of
// 0,0 to 100,60 grow to -50,-30 to 150,90, both factors are 2: a button of 0,0 to 100,40 becomes
// -50,-30 to 150,50, and a caption below it gets the 200 x 40 strip underneath. The button
// rectangle is stored only once the text fits, so a refusal leaves it unchanged.
bool CDvdMenuButton::Resize(UINT width, UINT height)
{
    const RECT r = m_bounds;
    RECT rNew = r;
    if (!MenuRect::ResizeAboutCentre(rNew, width, height))
        return false;
    if (!m_bShowText) {
        m_buttonRect = rNew;
        m_bounds = rNew;
        return true;
    }
    const double sx = static_cast<double>(MenuRect::Width(rNew)) / MenuRect::Width(r);
    const double sy = static_cast<double>(MenuRect::Height(rNew)) / MenuRect::Height(r);
    RECT b = m_buttonRect;
    b = {Scaled(b.left - r.left, sx) + rNew.left, Scaled(b.top - r.top, sy) + rNew.top,
         Scaled(b.right - r.left, sx) + rNew.left, Scaled(b.bottom - r.top, sy) + rNew.top};
    RECT area{};
    switch (m_nTextPlacement) {
    case TEXT_ABOVE: area = {rNew.left, rNew.top, rNew.right, b.top}; break;
    case TEXT_LEFT: area = {rNew.left, rNew.top, b.left, rNew.bottom}; break;
    case TEXT_RIGHT: area = {b.right, rNew.top, rNew.right, rNew.bottom}; break;
    case TEXT_CENTRED: {
        // A centred caption shares the button's area, so there is no strip to take; its own
        // rectangle is scaled about its centre instead. A width of 60 at factor 1.5 becomes 90,
        // which is 15 more on each side.
        area = GetTextRect();
        const LONG wT = MenuRect::Width(area);
        const LONG hT = MenuRect::Height(area);
        MenuRect::Inflate(area, (Scaled(wT, sx) - wT) / 2, (Scaled(hT, sy) - hT) / 2);
        break;
    }
    default: area = {rNew.left, b.bottom, rNew.right, rNew.bottom}; break;
    }
    // An empty strip is refused before its sizes are cast to unsigned.
    if (MenuRect::IsEmpty(area) ||
        !m_text.FitSize(static_cast<UINT>(MenuRect::Width(area)), static_cast<UINT>(MenuRect::Height(area))))
        return false;
    m_buttonRect = b;
    // The caption may not fill its strip exactly, so the bounds are measured again rather than set
    // to the requested rectangle.
    RecomputeBounds();
    return true;
}

// Both rectangles move by the same amount, which keeps the caption's relative place without
// measuring the text again.
void CDvdMenuButton::Offset(LONG dx, LONG dy)
{
    MenuRect::Offset(m_buttonRect, dx, dy);
    MenuRect::Offset(m_bounds, dx, dy);
}

// Handles sit on the button rectangle, not on the bounds, so a visible caption does not shift
// them.
bool CDvdMenuButton::GetHandlePoint(int handle, POINT* point) const
{
    return RectHandlePoint(m_buttonRect, handle, point);
}

bool CDvdMenuButton::GetHandleRect(int handle, RECT* rect) const
{
    return RectHandleRect(m_buttonRect, handle, rect);
}

int CDvdMenuButton::GetHandleCursor(int handle) const
{
    return RectHandleCursor(handle);
}

void CDvdMenuButton::MoveHandle(int handle, LONG x, LONG y)
{
    RectMoveHandle(m_buttonRect, handle, x, y);
    RecomputeBounds();
}

// A point on the caption alone is no hit. With handles set, the result is the handle test's value;
// otherwise it is 1 inside the button and 0 outside.
int CDvdMenuButton::HitTest(LONG x, LONG y, BOOL handles) const
{
    if (handles)
        return RectHitHandle(m_buttonRect, x, y);
    return MenuRect::Contains(m_buttonRect, x, y) ? 1 : 0;
}

void CDvdMenuButton::SetTextPlacement(int placement)
{
    m_nTextPlacement = placement;
    RecomputeBounds();
}

void CDvdMenuButton::SetTextOffset(LONG x, LONG y)
{
    m_textOffset = {x, y};
    RecomputeBounds();
}

void CDvdMenuButton::SetTextVisible(BOOL visible)
{
    m_bShowText = visible;
    RecomputeBounds();
}

// ---- Visual host --------------------------------------------------------------

void CDvdMenuButton::OnPartChanged(UINT partId)
{
    // The visual's length is cached here, 0 when it is empty; a changed caption can change its
    // extent and with it the bounds.
    if (partId == CPart::kPartVisual)
        m_dVisualLength = m_visual.IsEmpty() ? 0.0 : m_visual.GetLength();
    else if (partId == CPart::kPartButtonText)
        RecomputeBounds();
}

void CDvdMenuButton::SetVisual(const CMenuVisual* visual)
{
    if (visual)
        m_visual.Assign(*visual);
    else
        m_visual.SetSourceAndNotify(CAssetToken());
}

void CDvdMenuButton::SetWidget(const CWidget* widget)
{
    if (widget)
        m_widget.Assign(*widget);
    else
        m_widget.Load(CAssetToken());
}

// An empty widget is reported as null, so callers must test the result.
CWidget* CDvdMenuButton::GetWidget()
{
    return m_widget.IsEmpty() ? nullptr : &m_widget;
}

// The frame is the button rectangle without its caption; the bounds may come out larger than rect.
void CDvdMenuButton::SetFrameRect(const RECT& rect)
{
    m_buttonRect = rect;
    RecomputeBounds();
}

CMenu* CDvdMenuButton::GetDropMenu(void* argument, CDropHandler* handler)
{
    // The argument must be a CWnd pointer, since the cast does not check it. Without a handler
    // there is no menu, and DoDropCommand returns 0.
    return handler ? handler->GetMenuOnButton(static_cast<CWnd*>(argument), this) : nullptr;
}

int CDvdMenuButton::DoDropCommand(void* argument, CDropHandler* handler, UINT command)
{
    return handler ? handler->DropOnButton(static_cast<CWnd*>(argument), this, command) : 0;
}

// ---- Links --------------------------------------------------------------------

int CDvdMenuButton::GetIndex() const
{
    // Counts only the buttons ahead of this one in item order: in the order text, button, picture,
    // this button, the result is 1. It is -1 without a menu or when the menu's list does not hold
    // the button.
    if (!m_pMenu)
        return -1;
    int index = 0;
    for (POSITION pos = m_pMenu->GetFirstItemPosition(); pos;) {
        const CDvdMenuObj* item = m_pMenu->GetNextItem(pos);
        if (item == this)
            return index;
        if (item->GetKind() == KIND_BUTTON)
            ++index;
    }
    return -1;
}

void CDvdMenuButton::SetTarget(CDvdTgtProjObj* target)
{
    // The old target is unregistered while m_pTarget still names it; after the assignment its link
    // could no longer be found from here.
    m_linkSource.Unlink(CDvdTgtProjObj::LinkOf(m_pTarget));
    m_pTarget = target;
    m_linkSource.Link(CDvdTgtProjObj::LinkOf(target));
}

void CDvdMenuButton::SetNeighbour(int direction, CDvdMenuButton* button)
{
    // A link to itself, a direction out of range and an unchanged neighbour are all ignored, the
    // last without touching the registration.
    if (button == this || direction < 0 || direction >= DIR_COUNT || m_neighbours[direction] == button)
        return;
    if (CDvdMenuButton* old = m_neighbours[direction])
        m_linkSource.Unlink(old->GetLinkTarget());
    m_neighbours[direction] = button;
    if (button)
        m_linkSource.Link(button->GetLinkTarget());
}

// With stored set, returns the saved link; otherwise the menu works out a neighbour from the
// layout at each call. The auto navigation flag is not consulted here, so the caller decides which
// one applies.
CDvdMenuButton* CDvdMenuButton::GetNeighbour(int direction, bool stored) const
{
    if (stored) {
        if (direction < 0 || direction >= DIR_COUNT)
            return nullptr;
        // The disc numbers a menu's buttons alone: another menu's button has
        // no number here.
        CDvdMenuButton* neighbour = m_neighbours[direction];
        return neighbour && m_pMenu && neighbour->m_pMenu != m_pMenu ? nullptr : neighbour;
    }
    return m_pMenu ? m_pMenu->FindNeighbourButton(this, direction) : nullptr;
}

// The map leads from originals to their copies. If A and B are copied, A's right neighbour is B
// and its upper one is an uncopied C, then A's copy gets B's copy on the right and nothing above.
void CDvdMenuButton::MapNeighbours(const std::map<const CDvdMenuButton*, CDvdMenuButton*>& copies)
{
    for (const auto& [from, to] : copies) {
        for (int d = 0; d < DIR_COUNT; ++d) {
            const auto it = copies.find(from->m_neighbours[d]);
            to->SetNeighbour(d, it != copies.end() ? it->second : nullptr);
        }
    }
}

void CDvdMenuButton::OnLinkTargetDeleted(CLinkTarget* target)
{
    // Only addresses are compared: the dying object is half taken apart.
    for (CDvdMenuButton*& neighbour : m_neighbours) {
        // The loop runs through all directions because one button may be the neighbour in several
        // of them.
        if (neighbour && neighbour->GetLinkTarget() == target)
            neighbour = nullptr;
    }
    if (CDvdTgtProjObj::IsLinkOf(m_pTarget, target))
        m_pTarget = nullptr;
}

void CDvdMenuButton::SetSubpicStream(int stream, BOOL shown)
{
    m_nSubpicStream = stream;
    m_bSubpicShown = shown;
}

int CDvdMenuButton::GetSubpicStream(BOOL* shown) const
{
    if (shown)
        *shown = m_bSubpicShown;
    return m_nSubpicStream;
}

// Creates the proxy at first use and enters it in the menu's list; later calls return the same
// one. A button with neither proxy nor menu yields null.
CDvdMenuButtonTgt* CDvdMenuButton::GetTargetProxy()
{
    if (!m_pProxy && m_pMenu) {
        m_pProxy = new CDvdMenuButtonTgt(this);
        m_pMenu->AddProxy(m_pProxy);
    }
    return m_pProxy;
}

// ---- Highlight ----------------------------------------------------------------

void CDvdMenuButton::MakeShape(int width)
{
    // One shape serves both drawn modes: a width of 0 makes it the box, another width the outline.
    if (!m_shape)
        m_shape = std::make_unique<CVisualOutlineShape>(CAssetManager::Instance().GetDefaultImage(), width);
    else
        m_shape->SetWidth(width);
}

void CDvdMenuButton::SetHiliteMode(int mode)
{
    m_nHiliteMode = mode;
    if (mode == HILITE_OUTLINE)
        MakeShape(m_nHiliteWidth);
    else if (mode == HILITE_BOX)
        MakeShape(0);
}

void CDvdMenuButton::SetHiliteWidth(int width)
{
    m_nHiliteWidth = width;
    // The width is remembered in every mode but handed to the shape only for the outline, because
    // the box relies on width 0.
    if (m_nHiliteMode == HILITE_OUTLINE && m_shape)
        m_shape->SetWidth(width);
}

CVisualSource* CDvdMenuButton::GetHiliteShape()
{
    switch (m_nHiliteMode) {
    case HILITE_OUTLINE:
    case HILITE_BOX:
        // The width is set again at each call, since the shape may last have served as a box. This
        // also creates the shape after loading, where the mode is read straight into its field
        // without SetHiliteMode.
        MakeShape(m_nHiliteMode == HILITE_OUTLINE ? m_nHiliteWidth : 0);
        // A shape without an interface is reported as null, so callers must expect no highlight
        // even in these modes.
        return m_shape->GetInterface() ? m_shape.get() : nullptr;
    case HILITE_WIDGET:
        if (CVisualSource* highlight = m_widget.GetHighlight())
            return highlight;
        // A widget without a highlight picture, or none at all: the box, so
        // that a player still shows which button is chosen.
        MakeShape(0);
        return m_shape->GetInterface() ? m_shape.get() : nullptr;
    default:
        return nullptr;
    }
}
