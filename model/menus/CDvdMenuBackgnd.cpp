/*
 * Holds the two visuals that fill a menu page and the cached play length of the first. Both are
 * bound to the item under separate part ids, so OnPartChanged can tell them apart and take the
 * length from the visual alone. The full digest covers both, while the video digest leaves out the
 * overlay.
 */
#include "model/menus/CDvdMenuBackgnd.h"

#include "core/md5/MD5.h"
#include "platform/mfc/CArchive.h"

IMPLEMENT_SERIAL(CDvdMenuBackgnd, CDvdMenuObj, 0)

CDvdMenuBackgnd::CDvdMenuBackgnd() : CDvdMenuObj(KIND_BACKGROUND)
{
    m_visual.BindPart(this, CPart::kPartVisual);
    m_overlay.BindPart(this, CPart::kPartWidget);
}

CDvdMenuBackgnd::~CDvdMenuBackgnd() = default;

void CDvdMenuBackgnd::Serialize(CArchive& ar)
{
    CDvdMenuObj::Serialize(ar);
    m_visual.Serialize(ar);  // visual
    m_overlay.Serialize(ar); // overlay
}

CDvdProjObj* CDvdMenuBackgnd::Clone() const
{
    auto* copy = new CDvdMenuBackgnd;
    CopyItemPart(*copy);
    copy->m_visual.Assign(m_visual);
    copy->m_overlay.Assign(m_overlay);
    return copy;
}

// m_dVisualLength is written only in OnPartChanged, so it is not copied by hand here or in Clone.
void CDvdMenuBackgnd::Assign(const CDvdMenuBackgnd& other)
{
    if (&other == this)
        return;
    m_strName = other.m_strName;
    m_bounds = other.m_bounds;
    m_visual.Assign(other.m_visual);
    m_overlay.Assign(other.m_overlay);
}

void CDvdMenuBackgnd::AddToDigest(MD5& digest) const
{
    m_visual.AddToDigest(digest);
    m_overlay.AddToDigest(digest);
    digest.AddDouble(m_dVisualLength);
}

void CDvdMenuBackgnd::AddVideoToDigest(MD5& digest) const
{
    m_visual.AddToDigest(digest);
    digest.AddDouble(m_dVisualLength);
}

void CDvdMenuBackgnd::OnPartChanged(UINT partId)
{
    // An empty visual counts as 0 seconds; an overlay change leaves the length alone.
    if (partId == CPart::kPartVisual)
        m_dVisualLength = m_visual.IsEmpty() ? 0.0 : m_visual.GetLength();
}

void CDvdMenuBackgnd::SetVisual(const CMenuVisual* visual)
{
    // Null clears the visual by giving it an empty token.
    if (visual)
        m_visual.Assign(*visual);
    else
        m_visual.SetSourceAndNotify(CAssetToken());
}

CMenuVisual* CDvdMenuBackgnd::GetOverlay()
{
    return m_overlay.IsEmpty() ? nullptr : &m_overlay;
}

void CDvdMenuBackgnd::SetOverlay(const CMenuVisual* overlay)
{
    if (overlay)
        m_overlay.Assign(*overlay);
    else
        m_overlay.SetSourceAndNotify(CAssetToken());
}
