// The copy, digest and record of a menu.

#include "model/menus/CDvdMenu.h"

#include "core/md5/MD5.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/objects/ProjArchive.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// This test on the kind is what makes the static casts to CDvdMenuButton in this file valid; null
// counts as no button.
bool IsButton(const CDvdMenuObj* item)
{
    return item && item->GetKind() == CDvdMenuObj::KIND_BUTTON;
}

} // namespace

CDvdProjObj* CDvdMenu::Clone() const
{
    auto* copy = new CDvdMenu;
    copy->CopyFrom(*this);
    return copy;
}

void CDvdMenu::CopyFrom(const CDvdMenu& source)
{
    // Copying onto itself has to stop here, because RemoveAllItems would empty the source before
    // it is read.
    if (&source == this)
        return;
    RemoveAllItems();
    source.CopyTargetPart(*this);
    m_nDisplayMode = source.m_nDisplayMode;
    m_bPAL = source.m_bPAL;
    m_audio = source.m_audio;
    m_dwReserved = source.m_dwReserved;
    m_dDuration = source.m_dDuration;
    m_nCanvasWidth = source.m_nCanvasWidth;
    m_nCanvasHeight = source.m_nCanvasHeight;
    m_color = source.m_color;
    m_background.Assign(source.m_background);
    m_widget.Assign(source.m_widget);
    SetGuides(true, source.m_guidesX);
    SetGuides(false, source.m_guidesY);
    SetReturnTarget(source.m_pReturnTarget);

    // Maps each jump target inside the source to its counterpart in the copy. It starts with the
    // menu itself, so that a jump from the source to itself becomes a jump from the copy to the
    // copy.
    std::map<const CDvdTgtProjObj*, CDvdTgtProjObj*> targets{{&source, this}};
    std::map<const CDvdMenuButton*, CDvdMenuButton*> buttons;
    for (POSITION pos = source.m_items.GetHeadPosition(); pos;) {
        const CDvdMenuObj* item = source.GetNextItem(pos);
        // Clone may return null, as the base class does; such an item is left out of the copy.
        auto* clone = static_cast<CDvdMenuObj*>(item->Clone());
        if (!clone)
            continue;
        // The owner must be set before the proxy is asked for below: a button on no menu yields no
        // proxy, and targets would then map the source's proxy to null.
        clone->SetOwnerMenu(this);
        m_items.AddTail(clone);
        if (!IsButton(item))
            continue;
        // The const is cast away because GetTargetProxy makes a missing proxy. Copying a menu can
        // therefore add proxies to the source's buttons.
        auto* from = const_cast<CDvdMenuButton*>(static_cast<const CDvdMenuButton*>(item));
        auto* to = static_cast<CDvdMenuButton*>(clone);
        // A button may hold both forced roles; the copy keeps both.
        if (from == source.m_pForcedSelect)
            m_pForcedSelect = to;
        if (from == source.m_pForcedActivate)
            m_pForcedActivate = to;
        buttons[from] = to;
        if (CDvdMenuButtonTgt* proxy = from->GetTargetProxy())
            targets[proxy] = to->GetTargetProxy();
    }
    m_palette.Assign(source.m_palette);
    for (int k = 0; k < kColorSets; ++k) {
        m_colors[k].Assign(source.m_colors[k]);
        // Each set is given this menu's own palette, so the copy does not depend on how long the
        // source lives.
        m_colors[k].SetColorPalette(&m_palette);
    }
    // This waits until the item loop is done, because a slot may name the proxy of any button. A
    // target inside the source is replaced by its counterpart; a target elsewhere, or none, is not
    // in the map and stays as it is.
    for (int slot = 0; slot < GetLinkSlotCount(); ++slot) {
        const auto it = targets.find(GetLinkSlotTarget(slot));
        if (it != targets.end())
            SetLinkSlotTarget(slot, it->second);
    }
    // Stored neighbours name the copy's own buttons, not the source's.
    CDvdMenuButton::MapNeighbours(buttons);
}

// The values go in without names or separators, so their order is part of the result: moving a
// line changes the digest of a menu that has not changed.
void CDvdMenu::AddFrameToDigest(MD5& digest, bool withAudio) const
{
    digest.AddInt(m_nDisplayMode);
    // A BOOL may hold any non-zero number; the comparison makes 1 and 2 count as the same.
    digest.AddBool(m_bPAL != FALSE);
    if (withAudio)
        digest.AddString(m_audio.GetPath());
    digest.AddDouble(m_dDuration);
    digest.AddInt(m_nCanvasWidth);
    digest.AddInt(m_nCanvasHeight);
    digest.AddInt(static_cast<std::int32_t>(m_color));
}

void CDvdMenu::AddToDigest(MD5& digest) const
{
    AddFrameToDigest(digest, true);
    m_background.AddToDigest(digest);
    for (POSITION pos = m_items.GetHeadPosition(); pos;)
        GetNextItem(pos)->AddToDigest(digest);
    m_palette.AddToDigest(digest);
    for (const CDvdColor& set : m_colors)
        set.AddToDigest(digest);
}

// Unlike AddToDigest, this leaves out the path of the menu's sound, the palette and the colour
// sets. A change to one of those alone keeps this digest, unless a new sound alters the frame
// count.
void CDvdMenu::AddVideoToDigest(MD5& digest) const
{
    AddFrameToDigest(digest, false);
    // The stored duration is not the encoded length where a sound sets it.
    digest.AddInt(GetVideoFrameCount());
    m_background.AddVideoToDigest(digest);
    for (POSITION pos = m_items.GetHeadPosition(); pos;)
        GetNextItem(pos)->AddToDigest(digest);
}

void CDvdMenu::Serialize(CArchive& ar)
{
    CDvdTgtProjObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_nDisplayMode;                      // display mode
        ar << m_bPAL;                              // PAL flag
        ar << m_dDuration;                         // duration
        ar << m_nCanvasWidth << m_nCanvasHeight;   // canvas size
        ar << m_color;                             // colour
        ar << m_dwReserved;                        // reserved
        // The forced buttons are written ahead of the item list, so loading meets these references
        // before it has listed a single item.
        ar << static_cast<const CObject*>(m_pForcedSelect);   // forced select button
        ar << static_cast<const CObject*>(m_pForcedActivate); // forced activate button
        ar << static_cast<const CObject*>(m_pReturnTarget);   // return target
        m_audio.Serialize(ar);                     // audio
        m_palette.Serialize(ar);                   // palette
        for (CDvdColor& set : m_colors)
            set.Serialize(ar);                     // colour sets
        m_background.Serialize(ar);                // background
        ProjArchive::WriteList<CDvdMenuObj>(ar, m_items);          // items
        ProjArchive::WriteList<CDvdMenuButtonTgt>(ar, m_proxies); // button proxies
        m_guidesX.Serialize(ar);                   // x guides
        m_guidesY.Serialize(ar);                   // y guides
        return;
    }

    // Loading replaces the contents, so items and proxy bookkeeping are emptied first.
    // m_proxyListRead stays false until m_proxies is complete again.
    RemoveAllItems();
    m_proxies.RemoveAll();
    m_fileProxyOrder.clear();
    m_proxyListRead = false;
    ar >> m_nDisplayMode >> m_bPAL >> m_dDuration >> m_nCanvasWidth >> m_nCanvasHeight >> m_color >> m_dwReserved;
    // Bounds the size at both ends: a stored -5 becomes 0 and a stored 5000000 becomes 1048576.
    m_nCanvasWidth = std::max(0, static_cast<int>(MenuRect::ClampStored(m_nCanvasWidth)));
    m_nCanvasHeight = std::max(0, static_cast<int>(MenuRect::ClampStored(m_nCanvasHeight)));
    // Both stay in locals for now, since FindItem can confirm them only once the items are listed.
    CDvdMenuButton* forcedSelect = ProjArchive::ReadProjRef<CDvdMenuButton>(ar);
    CDvdMenuButton* forcedActivate = ProjArchive::ReadProjRef<CDvdMenuButton>(ar);
    SetReturnTarget(ProjArchive::ReadProjRef<CDvdTgtProjObj>(ar));
    m_audio.Serialize(ar);
    m_palette.Serialize(ar);
    for (CDvdColor& set : m_colors)
        set.Serialize(ar);
    BindColors();
    m_background.Serialize(ar);
    m_background.SetOwnerMenu(this);
    ProjArchive::ReadOwnedList<CDvdMenuObj>(
        ar, *this,
        [this](CDvdMenuObj* item) {
            // Here a loaded item gets its owner, as CDvdMenuObj::Serialize reads past the stored
            // one.
            item->SetOwnerMenu(this);
            m_items.AddTail(item);
        },
        [this](CDvdMenuObj* item) { Unlist(item); }); // the item is half destroyed: addresses only
    // Neighbours are buttons of the same menu: one of another (a paste
    // before they were mapped left such files) is none.
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
        CDvdMenuObj* item = GetNextItem(pos);
        if (!IsButton(item))
            continue;
        auto* button = static_cast<CDvdMenuButton*>(item);
        // GetNeighbour yields null for a button of another menu, and writing that null back drops
        // the stored pointer. The comparison needs the owners, so it runs after all items are
        // read.
        for (int d = 0; d < CDvdMenuButton::DIR_COUNT; ++d)
            if (!button->GetNeighbour(d, true))
                button->SetNeighbour(d, nullptr);
    }
    // The proxy list: only proxies that a button of this menu claims, each
    // once, in file order; a claimed proxy the list forgot joins at the end.
    const ULONGLONG count = ar.ReadCount();
    // The count comes from the file and drives the loop and the growth of m_fileProxyOrder, so it
    // is checked before either starts.
    ar.CheckCount(count, ProjArchive::kMinReferenceBytes);
    std::set<const CDvdMenuButtonTgt*> listed;
    for (ULONGLONG i = 0; i < count; ++i) {
        CDvdMenuButtonTgt* proxy = ProjArchive::ReadProjRef<CDvdMenuButtonTgt>(ar);
        if (proxy)
            m_fileProxyOrder.push_back(proxy);
        CDvdMenuButton* button = proxy ? proxy->GetButton() : nullptr;
        // Suppose the file lists P1, P1 and P2, no button claims P2, and a button here claims P1
        // and another P3. The repeated P1 fails the insert and P2 has no button, so this loop adds
        // P1 alone and the next one appends P3. m_fileProxyOrder still holds P1, P1, P2.
        if (button && button->GetOwnerMenu() == this && FindItem(button) && listed.insert(proxy).second)
            m_proxies.AddTail(proxy);
    }
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
        CDvdMenuObj* item = GetNextItem(pos);
        if (IsButton(item)) {
            // Peeking keeps loading from making proxies for buttons that have none.
            CDvdMenuButtonTgt* proxy = static_cast<CDvdMenuButton*>(item)->PeekTargetProxy();
            if (proxy && listed.insert(proxy).second)
                m_proxies.AddTail(proxy);
        }
    }
    m_proxyListRead = true;
    // Forced buttons are plain pointers: only buttons of this menu qualify.
    m_pForcedSelect = FindItem(forcedSelect) ? forcedSelect : nullptr;
    m_pForcedActivate = FindItem(forcedActivate) ? forcedActivate : nullptr;
    // The guides follow the proxy list in the record, so each entry of that list, rejected or not,
    // must have been read by now.
    m_guidesX.Serialize(ar);
    m_guidesY.Serialize(ar);
}
