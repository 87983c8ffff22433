/*
 * Keeps a DVD menu's items, canvas, audio, colour sets and link targets in agreement when one of
 * them changes. The item list owns the buttons, texts and drop zones, and its order settles button
 * indexes, link slots and ties between neighbours. A change of standard or display mode goes
 * through UpdateCanvasSize, which carries the items from the old size to the new. Items leave
 * through Detach, so the proxy list and the forced-button pointers do not keep a removed one. New
 * audio is checked by itself and then against the project's other menus before it replaces the
 * current token.
 */
#include "model/menus/CDvdMenu.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfo.h"
#include "core/lists/CFreeArea.h"
#include "core/md5/MD5.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "model/objects/ProjArchive.h"
#include "platform/mfc/CArchive.h"
#include "varnel/VarnelEstimate.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

IMPLEMENT_SERIAL(CDvdMenu, CDvdTgtProjObj, 0)

namespace {

// Indexed by PAL, then wide, then 0 for width and 1 for height.
constexpr int kCanvas[2][2][2] = {
    {{720, 540}, {854, 480}},  // NTSC: 4:3, wide
    {{768, 576}, {1024, 576}}, // PAL
};
constexpr int kRateSamples = 48000;
constexpr int kRateCd = 44100;
constexpr int kStillVideoBytes = 4000; // bytes a still picture costs over the menu's length

// The run-time library's generator: 15-bit results of a linear congruence,
// so placements repeat the way users know them for a seed.
thread_local unsigned t_randState = 1;

void SeedRand(unsigned seed)
{
    t_randState = seed;
}

int NextRand()
{
    // Unsigned arithmetic lets the state wrap without undefined behaviour. From seed 1 the state
    // becomes 2745024, and its bits from 16 up give 41 as the first result.
    t_randState = t_randState * 214013u + 2531011u;
    return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

int CountedRate(int rate)
{
    // 44100 Hz counts as 48000 Hz, so SetAudio accepts a menu at one rate beside a menu at the
    // other.
    return rate == kRateCd ? kRateSamples : rate;
}

CAudioInfo* AudioOf(const CAssetToken& token)
{
    if (token.IsEmpty())
        return nullptr;
    CAsset* asset = CAssetManager::Instance().GetAsset(token);
    // Null covers an empty token, an asset that cannot be had and an asset without audio
    // information; callers treat all three as a menu without audio.
    return asset ? dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
}

bool IsButton(const CDvdMenuObj* item)
{
    return item && item->GetKind() == CDvdMenuObj::KIND_BUTTON;
}

// A coordinate times a canvas factor, cut towards zero. A damaged file's
// canvas may be a pixel wide: the result is held within the range every
// stored coordinate keeps, so no factor carries an item past it.
LONG Scaled(LONG value, double factor)
{
    // The limit is applied to the double, before the cast, because converting an out-of-range
    // double to an integer is undefined. An x of 101 going from a 720 to an 854 pixel canvas gives
    // 119.8 and is cut to 119.
    const double limit = MenuRect::kMaxStoredCoord;
    return static_cast<LONG>(std::clamp(value * factor, -limit, limit));
}

// Widens or narrows [lo, hi) to size about its centre, then keeps it inside
// [0, limit).
void FitSpan(LONG& lo, LONG& hi, int size, int limit)
{
    const LONG have = hi - lo;
    if (have < size) {
        lo -= (size - have) / 2;
        // Widening can push the span over one edge, and it is then shifted back at full size: [10,
        // 30) widened to 50 becomes [-5, 45) and ends as [0, 50). Narrowing stays within the old
        // span and needs no shift.
        hi = lo + size;
        if (lo < 0) {
            hi -= lo;
            lo = 0;
        } else if (hi > limit) {
            lo -= hi - limit;
            hi = limit;
        }
    } else if (have > size) {
        lo += (have - size) / 2;
        hi = lo + size;
    }
}

} // namespace

CDvdMenu::CDvdMenu()
{
    m_nStillTime = kStillForever;
    CGlobal& global = CGlobal::Instance();
    // The standard must be known before UpdateCanvasSize below, which picks the canvas by it. The
    // item list is still empty at that point, so the call only sets the size and the background's
    // frame.
    m_bPAL = global.GetSettingInt(CGlobal::SETTING_ISPAL) ? TRUE : FALSE;
    m_dDuration = global.GetSettingDouble(CGlobal::SETTING_MENUDELAY);
    m_background.SetOwnerMenu(this);
    BindColors();
    InitColors();
    UpdateCanvasSize();
}

CDvdMenu::~CDvdMenu()
{
    // The items are deleted here, while the proxy list and the other members that Detach works on
    // still exist.
    RemoveAllItems();
}

// ---- Mode, standard, size -------------------------------------------------------

void CDvdMenu::SetDisplayMode(int mode)
{
    if (mode == m_nDisplayMode)
        return;
    // Modes above 0 share the wide canvas, so a change among them leaves the items where they are;
    // only crossing between 0 and the others rescales.
    const bool wasWide = m_nDisplayMode > 0;
    m_nDisplayMode = mode;
    if (wasWide != (mode > 0))
        UpdateCanvasSize();
}

void CDvdMenu::SetPAL(BOOL pal)
{
    // A BOOL may hold any non-zero value for true, so the two are compared by truth, not by value.
    if ((pal != FALSE) == (m_bPAL != FALSE))
        return;
    m_bPAL = pal;
    UpdateCanvasSize();
}

void CDvdMenu::UpdateCanvasSize()
{
    const int width = kCanvas[m_bPAL ? 1 : 0][m_nDisplayMode > 0 ? 1 : 0][0];
    const int height = kCanvas[m_bPAL ? 1 : 0][m_nDisplayMode > 0 ? 1 : 0][1];
    if (width == m_nCanvasWidth && height == m_nCanvasHeight)
        return;
    m_background.SetFrameRect({0, 0, width, height});
    // The factors are new size over old, and a side that was still 0 gives a factor of 1. Going
    // from NTSC 4:3 to wide makes fx 854/720, about 1.186, and fy 480/540, about 0.889.
    const double fx = static_cast<double>(width) / (m_nCanvasWidth ? m_nCanvasWidth : width);
    const double fy = static_cast<double>(height) / (m_nCanvasHeight ? m_nCanvasHeight : height);
    m_nCanvasWidth = width;
    m_nCanvasHeight = height;
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
        CDvdMenuObj* item = GetNextItem(pos);
        const int kind = item->GetKind();
        if (kind == CDvdMenuObj::KIND_BUTTON || kind == CDvdMenuObj::KIND_DROPZONE) {
            CMenuItemVisualHost* host = item->GetVisualHost();
            RECT r{};
            host->GetFrameRect(r);
            // Each edge is scaled by itself, so the item's proportions change with the canvas.
            // Cutting towards zero also means that a switch there and back need not restore a
            // position: 101 becomes 119 on the wide NTSC canvas and 100 on return.
            host->SetFrameRect({Scaled(r.left, fx), Scaled(r.top, fy), Scaled(r.right, fx), Scaled(r.bottom, fy)});
        } else {
            // A text keeps its size: only its centre follows the canvas.
            const POINT c = MenuRect::Centre(item->GetBounds());
            item->Offset(Scaled(c.x, fx) - c.x, Scaled(c.y, fy) - c.y);
        }
    }
}

int CDvdMenu::GetSubpicStreamCount(int mode) const
{
    // -1 asks for the menu's current mode. An unknown mode yields -1, which GetMaxButtons turns
    // into a limit of 0.
    if (mode == -1)
        mode = m_nDisplayMode;
    switch (mode) {
    case 0: return 1;
    case 1:
    case 2: return 2;
    case 3: return 3;
    default: return -1;
    }
}

int CDvdMenu::GetStreamDisplayType(int stream) const
{
    switch (m_nDisplayMode) {
    case 0: return stream == 0 ? 0 : -1;
    // Modes 1 and 2 both have two streams but differ in the type of the second, 1 or 2; mode 3
    // carries both. A stream the mode does not have gives -1.
    case 1: return stream == 0 ? 0 : stream == 1 ? 1 : -1;
    case 2: return stream == 0 ? 0 : stream == 1 ? 2 : -1;
    case 3: return stream >= 0 && stream <= 2 ? stream : -1;
    default: return -1;
    }
}

int CDvdMenu::GetMaxButtons(int mode) const
{
    // The streams share the menu's button limit, so mode 3 allows a third of what mode 0 does,
    // rounded down.
    const int streams = GetSubpicStreamCount(mode);
    return streams > 0 ? kButtonsPerMenu / streams : 0;
}

// ---- Items ------------------------------------------------------------------------

POSITION CDvdMenu::FindItem(const CDvdMenuObj* item) const
{
    return item ? m_items.Find(static_cast<void*>(const_cast<CDvdMenuObj*>(item))) : nullptr;
}

int CDvdMenu::GetButtonCount() const
{
    int count = 0;
    for (POSITION pos = m_items.GetHeadPosition(); pos;)
        count += IsButton(GetNextItem(pos)) ? 1 : 0;
    return count;
}

CDvdMenuButton* CDvdMenu::GetButtonAt(int index) const
{
    if (index < 0)
        return nullptr;
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
        CDvdMenuObj* item = GetNextItem(pos);
        // The index is counted down on buttons only, since the test of the kind comes first. In a
        // list of text, button, button, index 1 finds the third item.
        if (IsButton(item) && index-- == 0)
            return static_cast<CDvdMenuButton*>(item);
    }
    return nullptr;
}

CString CDvdMenu::MakeItemName(const CDvdMenuObj& item) const
{
    UINT textId = 0;
    switch (item.GetKind()) {
    case CDvdMenuObj::KIND_BUTTON: textId = kButtonNameText; break;
    case CDvdMenuObj::KIND_DROPZONE: textId = kDropZoneNameText; break;
    case CDvdMenuObj::KIND_TEXT: textId = kTextNameText; break;
    default: break;
    }
    const CString pattern = textId ? CString(CResString(textId)) : CString();
    CString name;
    // Takes the lowest number whose name is free, compared without case against items of all
    // kinds, so gaps are filled: with 1 and 3 in use the new item gets 2. If all the numbers are
    // taken, the last name tried is returned although it is in use.
    for (int n = 1; n <= kMaxNameNumber; ++n) {
        name.Format(pattern, n);
        bool taken = false;
        for (POSITION pos = m_items.GetHeadPosition(); pos && !taken;)
            taken = name.CompareNoCase(GetNextItem(pos)->GetName()) == 0;
        if (!taken)
            break;
    }
    return name;
}

CDvdMenuObj* CDvdMenu::AddItem(const CDvdMenuObj* prototype, int index)
{
    if (!prototype)
        return nullptr;
    // The limit is tested before cloning, so a refusal leaves nothing to free. Texts and drop
    // zones are not limited.
    if (IsButton(prototype) && GetButtonCount() >= GetMaxButtons())
        return nullptr;
    auto* item = static_cast<CDvdMenuObj*>(prototype->Clone());
    if (!item)
        return nullptr;
    item->SetOwnerMenu(this);
    // The name is made before the item joins the list, so the search for a free name does not meet
    // the item itself.
    item->SetName(MakeItemName(*item));
    // The index counts items of all kinds, not just buttons. A negative index, or one past the
    // end, appends.
    const POSITION at = index < 0 ? nullptr : m_items.FindIndex(index);
    if (at)
        m_items.InsertBefore(at, item);
    else
        m_items.AddTail(item);
    return item;
}

void CDvdMenu::Detach(CDvdMenuObj* item)
{
    // The item may outlive this call (an archive still reading it deletes it
    // later): it must not remember this menu, nor this menu its proxy.
    if (IsButton(item))
        RemoveProxy(static_cast<CDvdMenuButton*>(item)->PeekTargetProxy());
    item->SetOwnerMenu(nullptr);
    Unlist(item);
}

void CDvdMenu::Unlist(const CDvdMenuObj* item)
{
    // The item serves only as an address to compare here. The forced roles below are cleared even
    // when the item was not in the list.
    if (const POSITION pos = FindItem(item))
        m_items.RemoveAt(pos);
    // The forced roles are plain pointers: they must not outlive the button.
    if (static_cast<CDvdMenuObj*>(m_pForcedSelect) == item)
        m_pForcedSelect = nullptr;
    if (static_cast<CDvdMenuObj*>(m_pForcedActivate) == item)
        m_pForcedActivate = nullptr;
}

void CDvdMenu::RemoveItem(CDvdMenuObj* item)
{
    // An item that is not in this menu's list is left alone, neither detached nor deleted.
    if (!FindItem(item))
        return;
    Detach(item);
    CProjLoadScope::DeleteOwned(item);
}

POSITION CDvdMenu::MoveItem(POSITION pos, POSITION other, bool after)
{
    if (!pos || !other || pos == other || !GetItemAt(pos) || !GetItemAt(other))
        return pos;
    void* item = m_items.GetAt(pos);
    // Removing the node ends the life of pos, so the caller must go on with the returned position.
    // Moving a button also changes its index for GetButtonAt and with it its link slot number.
    m_items.RemoveAt(pos);
    return after ? m_items.InsertAfter(other, item) : m_items.InsertBefore(other, item);
}

void CDvdMenu::RemoveAllItems()
{
    while (!m_items.IsEmpty()) {
        // The head is fetched anew on each turn because Detach takes the item off the list; that
        // removal is also what ends the loop.
        auto* item = static_cast<CDvdMenuObj*>(m_items.GetHead());
        Detach(item);
        CProjLoadScope::DeleteOwned(item);
    }
    m_pForcedSelect = nullptr;
    m_pForcedActivate = nullptr;
    // The palette, audio, background visual and guides are emptied along with the items, but the
    // colour sets, the stored length and the link targets stay as they are.
    m_palette.Clear();
    m_audio.Empty();
    m_background.SetVisual(nullptr);
    m_guidesX.RemoveAll();
    m_guidesY.RemoveAll();
}

int CDvdMenu::CountButtonsWithNumber(int role) const
{
    int count = 0;
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
        const CDvdMenuObj* item = GetNextItem(pos);
        count += IsButton(item) && static_cast<const CDvdMenuButton*>(item)->GetRole() == role ? 1 : 0;
    }
    return count;
}

CDvdMenuButton* CDvdMenu::FindButtonByNumber(int role) const
{
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
        CDvdMenuObj* item = GetNextItem(pos);
        // Several buttons may carry the same number; the first in list order is returned, and
        // CountButtonsWithNumber tells whether there are more.
        if (IsButton(item) && static_cast<CDvdMenuButton*>(item)->GetRole() == role)
            return static_cast<CDvdMenuButton*>(item);
    }
    return nullptr;
}

RECT CDvdMenu::PlaceNewItem(int width, int height) const
{
    CFreeArea free(m_nCanvasWidth, m_nCanvasHeight);
    for (POSITION pos = m_items.GetHeadPosition(); pos;)
        free.Subtract(GetNextItem(pos)->GetBounds());
    // The free area is chosen for the new item's height-to-width ratio; a width of 0 asks for a
    // square instead of dividing by zero.
    RECT r = free.GetBestFree(width ? static_cast<double>(height) / width : 1.0);
    if (MenuRect::IsEmpty(r)) {
        // With no free area left the item goes to a random place and overlaps others. The seed is
        // the time in whole seconds, so calls within one second give the same place for the same
        // size and canvas.
        SeedRand(static_cast<unsigned>(std::time(nullptr)));
        // Maps 0..32767 onto the left edges that keep the item on the canvas: for a 100 pixel item
        // on 720 pixels, 16384 gives 310 and 32767 gives 620, where it touches the right edge.
        const LONG left = static_cast<LONG>(static_cast<double>(NextRand()) * (m_nCanvasWidth - width) / 32767);
        const LONG top = static_cast<LONG>(static_cast<double>(NextRand()) * (m_nCanvasHeight - height) / 32767);
        return {left, top, left + width, top + height};
    }
    // The free area becomes exactly the asked size about its own centre. When it was smaller than
    // the item, the result reaches over neighbouring items but is pushed back from the canvas
    // edges.
    FitSpan(r.left, r.right, width, m_nCanvasWidth);
    FitSpan(r.top, r.bottom, height, m_nCanvasHeight);
    return r;
}

CDvdMenuButton* CDvdMenu::FindNeighbourButton(const CDvdMenuButton* button, int direction) const
{
    if (!button || direction < 0 || direction > 3)
        return nullptr;
    const RECT b = button->GetButtonRect();
    // Directions are 0 up, 1 down, 2 left and 3 right. Distance runs from the middle of the
    // button's edge on that side to the middle of the other button's facing edge, so large buttons
    // are not put at a disadvantage by distant centres.
    POINT ref{};
    switch (direction) {
    case 0: ref = {(b.left + b.right) / 2, b.top}; break;
    case 1: ref = {(b.left + b.right) / 2, b.bottom}; break;
    case 2: ref = {b.left, (b.top + b.bottom) / 2}; break;
    default: ref = {b.right, (b.top + b.bottom) / 2}; break;
    }
    CDvdMenuButton* best = nullptr;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
        CDvdMenuObj* item = GetNextItem(pos);
        if (!IsButton(item) || item == button)
            continue;
        auto* other = static_cast<CDvdMenuButton*>(item);
        // A button that leads nowhere is passed over, so the result may be a more distant button,
        // or null when no other button has a target.
        if (!other->GetTarget())
            continue;
        const RECT o = other->GetButtonRect();
        POINT c{};
        switch (direction) {
        case 0:
            c = {(o.left + o.right) / 2, o.bottom};
            // A button not lying in the wanted direction is taken as one canvas further on, which
            // makes the search wrap round. Going up from y 100 on a 540 pixel canvas, a button
            // whose bottom is at 400 counts as at -140, a distance of 240. The other directions
            // work alike.
            if (c.y > ref.y)
                c.y -= m_nCanvasHeight;
            break;
        case 1:
            c = {(o.left + o.right) / 2, o.top};
            if (c.y < ref.y)
                c.y += m_nCanvasHeight;
            break;
        case 2:
            c = {o.right, (o.top + o.bottom) / 2};
            if (c.x > ref.x)
                c.x -= m_nCanvasWidth;
            break;
        default:
            c = {o.left, (o.top + o.bottom) / 2};
            if (c.x < ref.x)
                c.x += m_nCanvasWidth;
            break;
        }
        const long long dx = c.x - ref.x;
        const long long dy = c.y - ref.y;
        const long long distance = dx * dx + dy * dy;
        // The strict comparison leaves a tie with the button that comes first in the list.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = other;
        }
    }
    return best;
}

void CDvdMenu::SetPosterTime(BOOL motion)
{
    m_background.GetVisual()->SetPosterTime(motion, -1);
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
        if (CMenuItemVisualHost* host = GetNextItem(pos)->GetVisualHost())
            host->GetVisual()->SetPosterTime(motion, -1);
    }
}

void CDvdMenu::GetDefaultTextStyle(CDvdText& text) const
{
    // Searched from the tail, so a new text takes the style of the last text in the list; the
    // setting is used only when the menu has none.
    for (POSITION pos = m_items.GetTailPosition(); pos;) {
        const CDvdMenuObj* item = static_cast<const CDvdMenuObj*>(m_items.GetPrev(pos));
        if (item->GetKind() == CDvdMenuObj::KIND_TEXT) {
            text.AssignStyle(static_cast<const CDvdMenuText*>(item)->GetText());
            return;
        }
    }
    text.LoadStyle(CGlobal::SETTING_MENUTXTSTYLE);
}

void CDvdMenu::ListClaimedProxy(CDvdMenuButtonTgt* proxy)
{
    // Does nothing until the proxy list has been read, and a proxy already listed keeps its place.
    if (!m_proxyListRead || proxy == nullptr || m_proxies.Find(static_cast<void*>(proxy)))
        return;
    // The rank is the proxy's place in m_fileProxyOrder. A proxy not found there ranks behind all
    // those that are, so it goes to the end.
    auto rank = [this](const void* p) {
        return std::find(m_fileProxyOrder.begin(), m_fileProxyOrder.end(), p) - m_fileProxyOrder.begin();
    };
    const auto mine = rank(proxy);
    for (POSITION pos = m_proxies.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the node under test is remembered for the insertion. With the
        // file order A, B, C and A, C already listed, B has rank 1 and goes before C, whose rank
        // is 2.
        const POSITION at = pos;
        if (rank(m_proxies.GetNext(pos)) > mine) {
            m_proxies.InsertBefore(at, proxy);
            return;
        }
    }
    m_proxies.AddTail(proxy);
}

void CDvdMenu::AddProxy(CDvdMenuButtonTgt* proxy)
{
    // A proxy is listed at most once, which is why RemoveProxy need take out only one entry.
    if (proxy && !m_proxies.Find(static_cast<void*>(proxy)))
        m_proxies.AddTail(proxy);
}

void CDvdMenu::RemoveProxy(CDvdMenuButtonTgt* proxy)
{
    if (const POSITION pos = proxy ? m_proxies.Find(static_cast<void*>(proxy)) : nullptr)
        m_proxies.RemoveAt(pos);
}

void CDvdMenu::SetGuides(bool x, const CDWordArray& guides)
{
    CDWordArray& target = GetGuides(x);
    target.RemoveAll();
    for (INT_PTR i = 0; i < guides.GetSize(); ++i)
        target.Add(guides[i]);
}

// ---- Audio and time -----------------------------------------------------------------

int CDvdMenu::CheckAudio(const CAssetToken& token)
{
    if (token.IsEmpty())
        return 0;
    CAsset* asset = CAssetManager::Instance().GetAsset(token);
    if (!asset)
        return ASSET_CANNOT_LOAD;
    auto* info = dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO));
    if (!info)
        return ASSET_INVALID;
    if (info->GetStreamCount() < 1)
        return ASSET_NO_AUDIO;
    // Layer 2 audio at 44100 Hz is let through before the general DVD check, and only audio that
    // is not of this kind must pass CheckDvdAudio. Stream 0 alone is judged, here as in the rest
    // of the audio code.
    if (info->CheckLayer2At44100(0) != 0) {
        if (const int status = info->CheckDvdAudio(0))
            return status;
    }
    if (info->GetSampleRate(0) == -1 || info->GetBitRate(0) < 0)
        return ASSET_CANNOT_LOAD;
    return 0;
}

int CDvdMenu::SetAudio(const CAssetToken& token)
{
    if (token.IsEmpty()) {
        m_audio.Empty();
        return 0;
    }
    if (const int status = CheckAudio(token))
        return status;
    CAudioInfo* info = AudioOf(token);
    if (!info)
        return ASSET_CANNOT_LOAD;
    const int type = info->GetType(0);
    const int rate = info->GetSampleRate(0);
    const int channels = info->GetChannels(0);
    const double bitRate = info->GetBitRate(0);
    const int bits = info->GetBitsPerSample(0);
    // A new audio has to match the first stream of each other menu whose audio can be read. The
    // first difference returns its own code and leaves this menu's audio unchanged. Without a
    // project that lists menus, this comparison is skipped.
    if (auto* project = dynamic_cast<CDvdMenuProject*>(CGlobal::Instance().GetProject())) {
        for (int i = 0; i < project->GetMenuCount(); ++i) {
            const CDvdMenu* other = project->GetMenuAt(i);
            // This menu's current audio is about to be replaced, so it must not restrict the new
            // one.
            if (!other || other == this)
                continue;
            CAudioInfo* theirs = AudioOf(other->m_audio);
            if (!theirs)
                continue;
            if (theirs->GetType(0) != type)
                return ASSET_TYPE_INCOMPATIBLE_OTHER_MENU;
            if (CountedRate(theirs->GetSampleRate(0)) != CountedRate(rate))
                return ASSET_SAMP_INCOMPATIBLE_OTHER_MENU;
            if (theirs->GetChannels(0) != channels)
                return ASSET_CHAN_INCOMPATIBLE_OTHER_MENU;
            if (theirs->GetBitRate(0) != bitRate)
                return ASSET_BITR_INCOMPATIBLE_OTHER_MENU;
            if (theirs->GetBitsPerSample(0) != bits)
                return ASSET_BITS_INCOMPATIBLE_OTHER_MENU;
        }
    }
    m_audio = token;
    return 0;
}

double CDvdMenu::GetDuration() const
{
    if (CAudioInfo* info = AudioOf(m_audio)) {
        // Audio with a known length decides the duration, whatever SetDuration stored: 480000
        // samples at 48000 Hz give 10 seconds. A count of 0 is a known length and gives 0.
        const std::int64_t samples = info->GetSampleCount(0);
        const int rate = info->GetSampleRate(0);
        // Unknown counts fall back to the stored length rather than divide
        // by nothing.
        if (samples >= 0 && rate > 0)
            return static_cast<double>(samples) / rate;
    }
    return m_dDuration;
}

int CDvdMenu::GetVideoFrameCount() const
{
    if (IsStill())
        return 1;
    const double fps = m_bPAL ? 25.0 : 30000.0 / 1001.0;
    // One frame is added before the fraction is cut off: 10 seconds give 251 frames in PAL, and
    // 300 in NTSC, where 299.7 + 1 is cut.
    return static_cast<int>(GetDuration() * fps + 1);
}

void CDvdMenu::SetDuration(double seconds)
{
    // A negative length, and also a NaN, fails this test and leaves the old value.
    if (seconds >= 0)
        m_dDuration = seconds;
}

bool CDvdMenu::IsStill() const
{
    bool moving = m_background.GetVisualLength() > 0;
    for (POSITION pos = m_items.GetHeadPosition(); pos && !moving;) {
        if (CMenuItemVisualHost* host = GetNextItem(pos)->GetVisualHost())
            moving = host->GetVisualLength() > 0;
    }
    // The stored length is tested, not GetDuration: a stored length of 0 makes even a menu with
    // moving visuals a still, and audio alone does not make a menu moving.
    return !moving || m_dDuration <= 0;
}

int CDvdMenu::GetByteRate() const
{
    const double d = GetDuration();
    // Written as a negation so that a NaN is turned away together with zero and negative lengths
    // before the division.
    if (!(d > 0))
        return 0;
    const double still = std::trunc(kStillVideoBytes / d);
    // The still share enters the sum a second time below, so a still menu counts it twice and a
    // moving one adds it to the encoder's rate. For a 10 second still, 4000 / 10 = 400 is counted
    // twice, giving 800 bytes per second before audio.
    const double video = IsStill() ? still : VarnelEncoderRate(m_bPAL);
    double audio = 0;
    // The factor 1000 * 0.125 turns thousands of bits into bytes: a rate of 192 gives 24000 bytes
    // per second.
    if (CAudioInfo* info = AudioOf(m_audio))
        audio = std::trunc(info->GetBitRate(0) * 1000 * 0.125);
    // A damaged file can hold a length of a few nanoseconds or an absurd
    // audio rate: the sum is held within range instead of wrapping negative.
    const double rate = audio + video + still;
    if (!(rate >= 0))
        return 0;
    return rate >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(rate);
}

// ---- Colours --------------------------------------------------------------------------

void CDvdMenu::BindColors()
{
    // The sets hold plain pointers to the palette, and copying a set copies its pointer; binding
    // again points them at this menu's own palette.
    for (CDvdColor& set : m_colors)
        set.SetColorPalette(&m_palette);
}

void CDvdMenu::InitColors()
{
    int indexes[kColorSets] = {};
    int contrasts[kColorSets] = {};
    CGlobal& global = CGlobal::Instance();
    global.GetSettingIntArray(CGlobal::SETTING_COLORMAP, indexes, kColorSets);
    global.GetSettingIntArray(CGlobal::SETTING_CONTRMAP, contrasts, kColorSets);
    for (int k = 0; k < kColorSets; ++k) {
        for (int slot = 0; slot < CDvdColor::kSlots; ++slot) {
            // One setting value packs a whole set, a byte for each slot with slot 0 lowest, and
            // only the low four bits of a byte count: 0x03020100 gives slots 0 to 3 the values 0,
            // 1, 2, 3. The cast to unsigned keeps a negative setting from shifting in sign bits.
            m_colors[k].SetColorIndex(slot, static_cast<BYTE>((static_cast<unsigned>(indexes[k]) >> (8 * slot)) & 0xF));
            m_colors[k].SetContrast(slot, static_cast<BYTE>((static_cast<unsigned>(contrasts[k]) >> (8 * slot)) & 0xF));
        }
        m_colors[k].SetColorPalette(&m_palette);
    }
}

CDvdColor* CDvdMenu::GetButtonColor(int group, int state)
{
    if (group < 0 || group >= kColorGroups || state < 0 || state >= kColorStates)
        return nullptr;
    // Sets lie group by group, state by state. This returns the group's own set even for state 0,
    // whereas the index and contrast accessors below go to set 0 for that state.
    return &m_colors[group * kColorStates + state];
}

void CDvdMenu::SetButtonColorIndex(int group, int state, int slot, BYTE index)
{
    // State 0 is common to all groups and kept in set 0, so writing it for one group changes it
    // for all of them. The lookup still rejects a group or state out of range.
    if (CDvdColor* set = GetButtonColor(group, state))
        (state == 0 ? m_colors[0] : *set).SetColorIndex(slot, index);
}

BYTE CDvdMenu::GetButtonColorIndex(int group, int state, int slot) const
{
    if (group < 0 || group >= kColorGroups || state < 0 || state >= kColorStates)
        return 0;
    return m_colors[state == 0 ? 0 : group * kColorStates + state].GetColorIndex(slot);
}

void CDvdMenu::SetButtonContrast(int group, int state, int slot, BYTE contrast)
{
    if (CDvdColor* set = GetButtonColor(group, state))
        (state == 0 ? m_colors[0] : *set).SetContrast(slot, contrast);
}

BYTE CDvdMenu::GetButtonContrast(int group, int state, int slot) const
{
    if (group < 0 || group >= kColorGroups || state < 0 || state >= kColorStates)
        return 0;
    return m_colors[state == 0 ? 0 : group * kColorStates + state].GetContrast(slot);
}

void CDvdMenu::SetColorRGB(int slot, COLORREF color)
{
    // A slot's shown colour is the same throughout the menu, so all groups and states receive it.
    for (CDvdColor& set : m_colors)
        set.SetRGB(slot, color);
}

// ---- Targets and slots -------------------------------------------------------------

void CDvdMenu::SetTarget(CDvdTgtProjObj* target)
{
    CDvdTgtProjObj::SetTarget(target);
    // Without a target the menu has nowhere to go on to and must stay for ever. Gaining one turns
    // a negative still time into 0, while a time of 0 or more is kept.
    if (!target)
        m_nStillTime = kStillForever;
    else if (m_nStillTime < 0)
        m_nStillTime = 0;
}

void CDvdMenu::SetReturnTarget(CDvdTgtProjObj* target)
{
    // The old target is unlinked while m_pReturnTarget still names it; after the assignment its
    // link could no longer be found.
    GetLinkSource()->Unlink(LinkOf(m_pReturnTarget));
    m_pReturnTarget = target;
    GetLinkSource()->Link(LinkOf(target));
}

bool CDvdMenu::HasActiveButtonTarget()
{
    bool active = false;
    for (POSITION pos = m_items.GetHeadPosition(); pos;) {
        CDvdMenuObj* item = GetNextItem(pos);
        if (!IsButton(item))
            continue;
        // GetTargetProxy is called for each button even after an active one is found; only the
        // test for references is cut short.
        CDvdMenuButtonTgt* proxy = static_cast<CDvdMenuButton*>(item)->GetTargetProxy();
        active = active || (proxy && proxy->GetLinkTarget()->HasReferences());
    }
    return active;
}

void CDvdMenu::OnLinkTargetDeleted(CLinkTarget* target)
{
    CDvdTgtProjObj::OnLinkTargetDeleted(target);
    // The base class has dealt with its own target first. The same object may also be the return
    // target, so both are checked, and this pointer must be cleared before it dangles.
    if (IsLinkOf(m_pReturnTarget, target))
        m_pReturnTarget = nullptr;
}

int CDvdMenu::GetLinkSlotCount() const
{
    // Slot 0 is the end target, slot 1 the return target, and the buttons follow in list order
    // from slot 2, so a menu with three buttons has five slots. Adding, removing or moving a
    // button therefore renumbers the slots behind it.
    return GetButtonCount() + 2;
}

CString CDvdMenu::GetLinkSlotName(int slot) const
{
    if (slot <= 0)
        return CResString(kEndSlotText);
    if (slot == 1)
        return CResString(kReturnSlotText);
    // A slot past the last button finds none: its name is empty, its target null, and setting a
    // target there has no effect. A negative slot is treated as slot 0.
    const CDvdMenuButton* button = GetButtonAt(slot - 2);
    return button ? CString(button->GetName()) : CString();
}

CDvdTgtProjObj* CDvdMenu::GetLinkSlotTarget(int slot) const
{
    if (slot <= 0)
        return GetTarget();
    if (slot == 1)
        return m_pReturnTarget;
    const CDvdMenuButton* button = GetButtonAt(slot - 2);
    return button ? button->GetTarget() : nullptr;
}

void CDvdMenu::SetLinkSlotTarget(int slot, CDvdTgtProjObj* target)
{
    if (slot <= 0)
        SetTarget(target);
    else if (slot == 1)
        SetReturnTarget(target);
    else if (CDvdMenuButton* button = GetButtonAt(slot - 2))
        button->SetTarget(target);
}

int CDvdMenu::GetLinkSlotSource(int slot) const
{
    return slot >= 2 ? SOURCE_BUTTON : SOURCE_SELF;
}

CMenu* CDvdMenu::GetDropMenu(void* argument, CDropHandler* handler)
{
    // The argument must really be a CWnd pointer, as the cast from void* checks nothing. The
    // handler does the work for a drop on a menu; without one there is no popup, and DoDropCommand
    // returns 0.
    return handler ? handler->GetMenuOnMenu(static_cast<CWnd*>(argument), this) : nullptr;
}

int CDvdMenu::DoDropCommand(void* argument, CDropHandler* handler, UINT command)
{
    return handler ? handler->DropOnMenu(static_cast<CWnd*>(argument), this, command) : 0;
}
