#include "model/menus/MenusFromStyle.h"

#include "assets/core/CAssetToken.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/menus/CDvdText.h"
#include "model/menus/CMenuItemVisualHost.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/CDvdProject.h"
#include "model/styles/CStyleMenu.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"

#include <algorithm>

namespace {

// Button numbers of a menu style's buttons.
enum ButtonNumber : int {
    kTargetButton = 0,
    kPreviousPage = 1,
    kNextPage = 2,
    kFirstPage = 3,
    kLastPage = 4,
    kReturnButton = 5,
    kSecondButton = 6,
};

// An item that shows a picture; one that shows none (a text label) keeps
// showing none rather than taking its target's video.
bool HasVisual(CDvdMenuObj* item)
{
    CMenuItemVisualHost* host = item->GetVisualHost();
    return host && host->GetVisual() && !host->GetVisual()->IsEmpty();
}

// The room a button's text has across the button: the whole width less, at
// each end, where a framed label's ends lie: a quarter of the height, or a
// sixteenth of the width on a long button (the frame stretches with it).
// A text beside its button (left or right) is not held to it.
bool TextFitsButton(const CDvdMenuButton& button)
{
    const int placement = button.GetTextPlacement();
    if (placement == CDvdMenuButton::TEXT_LEFT || placement == CDvdMenuButton::TEXT_RIGHT)
        return true;
    const RECT r = button.GetButtonRect();
    const LONG width = r.right - r.left;
    const LONG end = std::max<LONG>((r.bottom - r.top) / 4, width / 16);
    const RECT text = button.GetText().CalcRect(nullptr, TRUE);
    return text.right - text.left <= width - 2 * end;
}

// The text head + tail on the button at the template's type size. When it
// is too wide, the head loses letters from its end for an ellipsis, as few
// as the button needs, so that the tail (a chapter's caption after its
// video's name) still tells the buttons apart; when even an empty head is
// too wide the whole text is shortened at its end.
void SetButtonText(CDvdMenuButton* button, const CString& head, const CString& tail)
{
    CDvdText& text = button->GetText();
    text.SetText(head + tail);
    if (TextFitsButton(*button))
        return;
    auto shortened = [](const CString& whole, int keep) {
        // A letter outside the basic plane is kept or dropped whole.
        if (keep > 0 && whole[keep - 1] >= 0xD800 && whole[keep - 1] < 0xDC00)
            --keep;
        CString part = whole.Left(keep);
        part.TrimRight();
        return part + u"\u2026";
    };
    auto fits = [&](const CString& candidate) {
        text.SetText(candidate);
        return TextFitsButton(*button);
    };
    CString first = head;
    CString last = tail;
    if (!fits(shortened(first, 0) + last)) {
        first = head + tail;
        last.Empty();
    }
    // The longest head that fits: keep letters [0, low) always fit.
    int low = 0, high = first.GetLength();
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(shortened(first, middle) + last))
            low = middle;
        else
            high = middle - 1;
    }
    text.SetText(shortened(first, low) + last);
}

/// The track a jump target plays first (a track, a play list's first
/// entry, a chapter mark's track) and the frame it starts at; null for
/// other targets.
CDvdTrack* TrackOfTarget(CDvdTgtProjObj* target, int& position)
{
    position = 0;
    if (auto* track = dynamic_cast<CDvdTrack*>(target))
        return track;
    if (auto* list = dynamic_cast<CDvdPlayList*>(target)) {
        POSITION pos = list->GetHeadPosition();
        return pos ? dynamic_cast<CDvdTrack*>(list->GetAt(pos)) : nullptr;
    }
    if (auto* mark = dynamic_cast<CDvdTrackMark*>(target)) {
        position = mark->GetFrame();
        return mark->GetTrack();
    }
    return nullptr;
}

/// The video system (1 PAL, 0 NTSC) of the first target whose video can be
/// read; -1 when none can.
int VideoSystemOfTargets(const std::vector<CDvdTgtProjObj*>& targets)
{
    for (CDvdTgtProjObj* target : targets) {
        int position = 0;
        const CDvdTrack* track = TrackOfTarget(target, position);
        if (const int system = track ? track->GetVideoSystem() : -1; system >= 0)
            return system;
    }
    return -1;
}

}  // namespace

void SetButtonVisualFromTarget(CDvdTgtProjObj* target, CMenuVisual* visual, BOOL range)
{
    if (!target || !visual)
        return;
    int position = 0;
    CDvdTrack* track = TrackOfTarget(target, position);
    if (!track)
        return;
    visual->SetSourceAndNotify(track->GetVideo());
    visual->SetPosterTime(range, position);
}

namespace {

// The page every menu is copied from: the style applied to an empty menu
// with the return target. 0, or the status of the style's last attempt.
int MakePrototype(const CDvdProject& project, CStyleMenu& style, CDvdMenu& prototype,
                  const std::vector<CDvdTgtProjObj*>& targets, CDvdTgtProjObj* returnTarget,
                  const AudioLeftOut& audioLeftOut)
{
    // A project's first menus take the shape their template was drawn for;
    // once it has menus, AddMenu gives new ones the shape of the first.
    if (project.GetMenuCount() == 0 && style.GetDesignHeight() > 0 &&
        style.GetDesignWidth() * 3 > style.GetDesignHeight() * 4)
        prototype.SetDisplayMode(1);
    // They also take the video system of the video they lead to (the first
    // one's), whatever Preferences say: a disc that mixes PAL and NTSC does
    // not play on most players. Preferences serve menus that lead to none.
    if (project.GetMenuCount() == 0) {
        if (const int system = VideoSystemOfTargets(targets); system >= 0)
            prototype.SetPAL(system == 1 ? TRUE : FALSE);
    }
    int code = style.ApplyTo(&prototype);
    // A sound the menus cannot use (not with the other menus, or not at all:
    // a file changed since it was chosen) costs the menus their sound, never
    // the menus themselves.
    if (code != 0 && !style.GetAudio().IsEmpty()) {
        const CAssetToken audio = style.GetAudio();
        int audioCode = code == ASSET_INCOMPAT_TYPE ? code : CDvdMenu::CheckAudio(audio);
        if (audioCode == 0 && code >= ASSET_TYPE_INCOMPATIBLE_OTHER_MENU && code <= ASSET_BITS_INCOMPATIBLE_OTHER_MENU)
            audioCode = code;
        if (audioCode != 0) {
            if (audioLeftOut)
                audioLeftOut(audioCode, audio);
            style.SetAudio(CAssetToken());
            code = style.ApplyTo(&prototype);
        }
    }
    if (code != 0)
        return code;
    prototype.SetReturnTarget(returnTarget);
    return 0;
}

// Hands the targets to the items of the pages in order and links the page
// buttons. Buttons and drop zones walk the targets with a cursor each,
// across all pages.
class PageLinker {
public:
    PageLinker(const std::vector<CDvdTgtProjObj*>& targets, const MenusFromStyleOptions& options,
               const std::vector<CDvdTgtProjObj*>& jumpPoints)
        : m_targets(targets), m_options(options), m_jumpPoints(jumpPoints)
    {
    }

    void Link(CDvdMenu& menu, std::size_t page)
    {
        for (POSITION pos = menu.GetFirstItemPosition(); pos;) {
            CDvdMenuObj* item = menu.GetNextItem(pos);
            if (item->GetKind() == CDvdMenuObj::KIND_DROPZONE)
                LinkDropZone(menu, item);
            else if (auto* button = dynamic_cast<CDvdMenuButton*>(item))
                LinkButton(menu, page, button);
        }
    }

private:
    BOOL Range() const { return m_options.range ? TRUE : FALSE; }

    void LinkDropZone(CDvdMenu& menu, CDvdMenuObj* zone)
    {
        if (m_nextZoneTarget >= m_targets.size()) {
            menu.RemoveItem(zone);
            return;
        }
        CDvdTgtProjObj* target = m_targets[m_nextZoneTarget++];
        if (HasVisual(zone))
            SetButtonVisualFromTarget(target, zone->GetVisualHost()->GetVisual(), Range());
    }

    void LinkTargetButton(CDvdMenu& menu, CDvdMenuButton* button)
    {
        if (m_nextButtonTarget >= m_targets.size()) {
            menu.RemoveItem(button);
            return;
        }
        CDvdTgtProjObj* target = m_targets[m_nextButtonTarget++];
        button->SetTarget(target);
        if (m_options.linkBack)
            target->SetTarget(button->GetTargetProxy());
        if (auto* track = dynamic_cast<CDvdTrack*>(target))
            track->GetRemoteCtrl().SetKeyTarget(1, button->GetTargetProxy());
        CString text = target->GetName();
        CString tail;
        if (auto* mark = dynamic_cast<CDvdTrackMark*>(target); mark && text.IsEmpty()) {
            text = mark->GetDisplayName();
            // After the video's name, the chapter's own caption.
            const int colon = text.ReverseFind(u':');
            if (mark->GetIndex() > 0 && colon >= 0) {
                tail = text.Mid(colon);
                text = text.Left(colon);
            }
        }
        if (!text.IsEmpty() || !tail.IsEmpty())
            SetButtonText(button, text, tail);
        if (HasVisual(button))
            SetButtonVisualFromTarget(target, button->GetVisual(), Range());
    }

    // The button jumps to target; without one it leaves the page.
    static void JumpOrRemove(CDvdMenu& menu, CDvdMenuButton* button, CDvdTgtProjObj* target)
    {
        if (target)
            button->SetTarget(target);
        else
            menu.RemoveItem(button);
    }

    void LinkButton(CDvdMenu& menu, std::size_t page, CDvdMenuButton* button)
    {
        const bool firstPage = page == 0;
        const bool lastPage = page + 1 == m_jumpPoints.size();
        switch (button->GetRole()) {
        case kTargetButton:
            LinkTargetButton(menu, button);
            break;
        case kPreviousPage:
            JumpOrRemove(menu, button, firstPage ? nullptr : m_jumpPoints[page - 1]);
            break;
        case kNextPage:
            JumpOrRemove(menu, button, lastPage ? nullptr : m_jumpPoints[page + 1]);
            break;
        case kFirstPage:
            JumpOrRemove(menu, button, firstPage ? nullptr : m_jumpPoints.front());
            break;
        case kLastPage:
            JumpOrRemove(menu, button, lastPage ? nullptr : m_jumpPoints.back());
            break;
        // Without a target these would stay on the disc as buttons that
        // go nowhere; they leave like the page buttons at the ends.
        case kReturnButton:
            JumpOrRemove(menu, button, m_options.returnTarget);
            break;
        case kSecondButton:
            JumpOrRemove(menu, button, m_options.secondTarget);
            break;
        default:
            break;
        }
    }

    const std::vector<CDvdTgtProjObj*>& m_targets;
    const MenusFromStyleOptions& m_options;
    const std::vector<CDvdTgtProjObj*>& m_jumpPoints;
    std::size_t m_nextButtonTarget = 0;
    std::size_t m_nextZoneTarget = 0;
};

}  // namespace

MenusFromStyleResult MakeMenusFromStyle(CDvdProject& project, const CStyleMenu& style,
                                        const std::vector<CDvdTgtProjObj*>& targets,
                                        const MenusFromStyleOptions& options,
                                        const AudioLeftOut& audioLeftOut)
{
    MenusFromStyleResult result;
    auto styleFailed = [&result](int code) {
        result.status = MenusFromStyleStatus::StyleFailed;
        result.code = code;
        return result;
    };
    CStyleMenu copy(style);
    CDvdMenu prototype;
    if (const int code = MakePrototype(project, copy, prototype, targets, options.returnTarget, audioLeftOut))
        return styleFailed(code);
    const int perPage = prototype.CountButtonsWithNumber(kTargetButton);
    if (perPage <= 0)
        return styleFailed(ASSET_TMPL_BAD);
    if (targets.empty())
        return result;
    const int pages = (int(targets.size()) - 1) / perPage + 1;

    std::vector<CDvdMenu*>& made = result.menus;
    for (int j = 1; j <= pages; ++j) {
        CDvdMenu* menu = project.AddMenu(-1, &prototype);
        if (!menu) {
            result.status = MenusFromStyleStatus::MenuLimit;
            return result;
        }
        if (!options.title.IsEmpty()) {
            CString name;
            name.Format(u"%s %d", static_cast<LPCTSTR>(options.title), j);
            menu->SetName(name);
        }
        menu->GetBackground()->GetVisual()->SetPosterTime(options.range ? TRUE : FALSE, -1);
        made.push_back(menu);
    }

    // Each page is entered at its first target button, or at the menu
    // itself when it has none.
    std::vector<CDvdTgtProjObj*> jumpPoints;
    for (CDvdMenu* menu : made) {
        CDvdMenuButton* first = menu->FindButtonByNumber(kTargetButton);
        jumpPoints.push_back(first ? static_cast<CDvdTgtProjObj*>(first->GetTargetProxy()) : menu);
    }
    if (auto* proxy = dynamic_cast<CDvdMenuButtonTgt*>(options.returnTarget)) {
        if (CDvdMenuButton* button = proxy->GetButton())
            button->SetTarget(jumpPoints.front());
    }
    PageLinker linker(targets, options, jumpPoints);
    for (std::size_t page = 0; page < made.size(); ++page)
        linker.Link(*made[page], page);

    if (options.range || !copy.GetAudio().IsEmpty()) {
        for (CDvdMenu* menu : made) {
            if (!menu->IsStill())
                menu->SetTarget(menu);
        }
    }
    return result;
}
