/*
 * Places a styled text on a menu page by its anchor point. The bounds are derived: PlaceText
 * measures the text and centres the result on m_anchor, after a change the text reports, a new
 * anchor or a fit. Code that replaces both therefore sets the anchor before the text.
 */
#include "model/menus/CDvdMenuText.h"

#include "core/md5/MD5.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CDvdMenuText, CDvdMenuObj, 0)

CDvdMenuText::CDvdMenuText() : CDvdMenuObj(KIND_TEXT)
{
    m_text.BindPart(this, CPart::kPartVisual);
}

CDvdMenuText::~CDvdMenuText() = default;

void CDvdMenuText::Serialize(CArchive& ar)
{
    CDvdMenuObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_anchor.x << m_anchor.y; // anchor
    } else {
        ar >> m_anchor.x >> m_anchor.y;
        // Clamped before the text is read, because that read ends in the notification that places
        // the item by this anchor.
        m_anchor = {MenuRect::ClampStored(m_anchor.x), MenuRect::ClampStored(m_anchor.y)};
    }
    m_text.Serialize(ar); // text; reading it places the item
}

CDvdProjObj* CDvdMenuText::Clone() const
{
    auto* copy = new CDvdMenuText;
    CopyItemPart(*copy);
    copy->m_anchor = m_anchor;
    copy->m_text.Assign(m_text);
    return copy;
}

void CDvdMenuText::AddToDigest(MD5& digest) const
{
    digest.AddInt(m_anchor.x);
    digest.AddInt(m_anchor.y);
    m_text.AddToDigest(digest);
}

bool CDvdMenuText::Resize(UINT width, UINT height)
{
    if (!m_text.FitSize(width, height))
        return false;
    PlaceText();
    return true;
}

void CDvdMenuText::Offset(LONG dx, LONG dy)
{
    // Anchor and bounds shift by the same amount, so the text needs no new measuring.
    m_anchor.x += dx;
    m_anchor.y += dy;
    MenuRect::Offset(m_bounds, dx, dy);
}

void CDvdMenuText::OnPartChanged(UINT partId)
{
    if (partId == CPart::kPartVisual)
        PlaceText();
}

void CDvdMenuText::SetAnchor(POINT anchor)
{
    m_anchor = anchor;
    PlaceText();
}

void CDvdMenuText::PlaceText()
{
    m_bounds = MenuRect::CentredOn(m_text.CalcRect(nullptr, TRUE), m_anchor);
}
