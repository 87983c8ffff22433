/*
 * Builds popup menus and combo boxes whose entries stand for objects of the open project. In the
 * popup menus an item's id is the first id plus the object's index in the caller's vector, so item
 * and vector entry must be appended together; for the target menu TargetSink does this across the
 * menus, tracks and play lists sections, filled in that order. The none item takes the id just
 * past the last object, so it is made after the objects are counted. The combo boxes tie a row to
 * its meaning by item data or by the row index itself.
 */
#include "ui/controls/TargetMenus.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "core/text/LanguageCodes.h"
#include "ui/controls/CCtrlComboBtn.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/gdi/CGdiObject.h"

namespace {

constexpr UINT kMarkedText = 166;
constexpr UINT kNoneText = 173;
constexpr UINT kNoButtonText = 174;
constexpr UINT kPlayListsText = 184;
constexpr UINT kMenusText = 223;
constexpr UINT kTracksText = 269;
constexpr int kLanguageDroppedWidth = 220;

// A null text selects the default; an empty string is not null and gives an item without text.
CString NoneText(LPCTSTR given)
{
    return given ? CString(given) : CString(CResString(kNoneText, RESSTR_PARENS));
}

// Appends one target item: its id, the object in the array, the marked
// suffix and the check.
struct TargetSink {
    // The number of the first item. Ids follow from the vector's size, so nothing else may append
    // to the vector while the sections are being filled.
    UINT firstId;
    std::vector<CObject*>& targets;
    const CObject* marked;
    const CObject* current;

    // With firstId 8193 and two targets stored, the next id is 8195. Add has to read it before
    // push_back, or the item would point one element too far.
    UINT NextId() const { return firstId + UINT(targets.size()); }
    void Add(CMenu& menu, CObject* object, CString text)
    {
        // The marked and current objects are compared by address, so the caller must pass the same
        // pointers that end up in the vector.
        if (object == marked)
            text += u" " + CString(CResString(kMarkedText, RESSTR_PARENS));
        const UINT flags = MF_STRING | (object == current ? MF_CHECKED : 0u);
        menu.AppendMenu(flags, NextId(), text);
        targets.push_back(object);
    }
};

// The parent menu takes over the submenu's handle. Without Detach the local CMenu would destroy
// the submenu on leaving scope while the parent still shows it.
void AppendPopup(CMenu& parent, CMenu& popup, const CString& text)
{
    parent.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), text);
}

void AddMenus(CDvdProject& project, TargetSink& sink, CMenu& menus, UINT placeholderId)
{
    if (project.GetMenuCount() == 0) {
        // The placeholder has its own id and no vector entry, so an empty section does not shift
        // the numbering of the following ones.
        menus.AppendMenu(MF_STRING, placeholderId, CResString(kNoneText, RESSTR_PARENS));
        return;
    }
    for (int m = 0; m < project.GetMenuCount(); ++m) {
        CDvdMenu* menu = project.GetMenuAt(m);
        std::vector<CDvdMenuButton*> buttons;
        for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
            // The menu's item list can hold other things than buttons; the cast drops them.
            if (auto* button = dynamic_cast<CDvdMenuButton*>(menu->GetNextItem(pos)))
                buttons.push_back(button);
        }
        // A menu without buttons is itself the item to choose. With buttons it becomes a submenu,
        // and since an entry that opens a submenu sends no command, the menu gets its own
        // bracketed item at the top of it.
        if (buttons.empty()) {
            sink.Add(menus, menu, menu->GetName());
            continue;
        }
        CMenu sub;
        sub.CreatePopupMenu();
        sink.Add(sub, menu, CResString(kMenusText, RESSTR_BRACKETS));
        // The vector receives the button's target proxy, not the button, so a marked or current
        // button target must be given as its proxy to be recognised.
        for (CDvdMenuButton* button : buttons)
            sink.Add(sub, button->GetTargetProxy(), button->GetName());
        AppendPopup(menus, sub, menu->GetName());
    }
}

void AddTracks(CDvdProject& project, TargetSink& sink, CMenu& tracks, UINT placeholderId)
{
    if (project.GetTrackCount() == 0) {
        tracks.AppendMenu(MF_STRING, placeholderId, CResString(kNoneText, RESSTR_PARENS));
        return;
    }
    for (int t = 0; t < project.GetTrackCount(); ++t) {
        CDvdTrack* track = project.GetTrackAt(t);
        // A single mark adds no choice beyond the track itself, so the submenu starts at two
        // marks. A track with three marks gives the bracketed track item and two chapter items.
        if (track->GetMarkCount() <= 1) {
            sink.Add(tracks, track, track->GetName());
            continue;
        }
        CMenu sub;
        sub.CreatePopupMenu();
        sink.Add(sub, track, CResString(kTracksText, RESSTR_BRACKETS));
        POSITION pos = track->GetFirstMarkPosition();
        // The call is made for its effect on pos, which it moves to the second mark.
        track->GetNextMark(pos);  // the first mark is the track's start
        while (pos) {
            CDvdTrackMark* mark = track->GetNextMark(pos);
            CString name = mark->GetName();
            // A mark without a name of its own is listed under its display name.
            if (name.IsEmpty())
                name = mark->GetDisplayName();
            sink.Add(sub, mark, name);
        }
        AppendPopup(tracks, sub, track->GetName());
    }
}

void AddPlayLists(CDvdProject& project, TargetSink& sink, CMenu& lists, UINT placeholderId)
{
    if (project.GetPlayListCount() == 0) {
        lists.AppendMenu(MF_STRING, placeholderId, CResString(kNoneText, RESSTR_PARENS));
        return;
    }
    for (int p = 0; p < project.GetPlayListCount(); ++p) {
        CDvdPlayList* list = project.GetPlayListAt(p);
        sink.Add(lists, list, list->GetName());
    }
}

}  // namespace

BOOL CreateLanguageCombo(CComboBox& combo, const RECT& rect, CWnd* parent, UINT id)
{
    if (!combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, rect, parent, id))
        return FALSE;
    combo.SetDroppedWidth(kLanguageDroppedWidth);
    // The style has no CBS_SORT, so AddString appends and the row stays equal to the index in
    // LanguageCodes.
    for (int i = 0; i < LANGUAGE_COUNT; ++i) {
        CString row = LanguageCodes[i];
        if (LanguageNames[i] && LanguageNames[i][0])
            row += u" - " + CString(LanguageNames[i]);
        combo.AddString(row);
    }
    combo.SetCurSel(0);
    combo.SetFont(CGlobal::Instance().GetFont(0, 10, false, false));
    return TRUE;
}

std::unique_ptr<CMenu> BuildButtonPopupMenu(UINT firstId, std::vector<CObject*>& targets, CDvdMenuButton* button,
                                            LPCTSTR noneText)
{
    // Cleared before the null test, so a null result also leaves the caller with an empty vector
    // instead of targets from an earlier menu.
    targets.clear();
    if (!button)
        return nullptr;
    auto popup = std::make_unique<CMenu>();
    popup->CreatePopupMenu();
    UINT id = firstId;
    if (CDvdMenu* menu = button->GetOwnerMenu()) {
        for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
            auto* other = dynamic_cast<CDvdMenuButton*>(menu->GetNextItem(pos));
            // The id and the vector grow only for accepted buttons, which keeps both in step when
            // an item is skipped.
            if (!other || other == button)
                continue;
            popup->AppendMenu(MF_STRING, id++, other->GetName());
            targets.push_back(other);
        }
    }
    // The none item stands first on screen but has the last id. With firstId 8193 and three other
    // buttons, these get 8193 to 8195 and the none item 8196, which lies past the vector's end.
    popup->InsertMenu(0, MF_BYPOSITION | MF_STRING, id, NoneText(noneText));
    return popup;
}

std::unique_ptr<CMenu> BuildTargetPopupMenu(UINT firstId, UINT placeholderId, std::vector<CObject*>& targets,
                                            UINT sections, const CObject* marked, const CObject* current,
                                            LPCTSTR noneText)
{
    targets.clear();
    auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
    if (!project)
        return nullptr;
    TargetSink sink{firstId, targets, marked, current};
    CMenu menus;
    CMenu tracks;
    CMenu lists;
    // A section that is switched off never creates its popup, so its m_hMenu stays null and the
    // tests below leave it out.
    if (!(sections & TARGETS_NO_MENUS)) {
        menus.CreatePopupMenu();
        AddMenus(*project, sink, menus, placeholderId);
    }
    if (!(sections & TARGETS_NO_TRACKS)) {
        tracks.CreatePopupMenu();
        AddTracks(*project, sink, tracks, placeholderId);
    }
    if (!(sections & TARGETS_NO_PLAYLISTS)) {
        lists.CreatePopupMenu();
        AddPlayLists(*project, sink, lists, placeholderId);
    }
    auto result = std::make_unique<CMenu>();
    result->CreatePopupMenu();
    // NextId is read here, after the sections have filled the vector; any earlier the none item
    // would share its id with a target.
    result->AppendMenu(MF_STRING | (current ? 0u : MF_CHECKED), sink.NextId(), NoneText(noneText));
    if (menus.m_hMenu)
        AppendPopup(*result, menus, CResString(kMenusText));
    if (tracks.m_hMenu)
        AppendPopup(*result, tracks, CResString(kTracksText));
    if (lists.m_hMenu)
        AppendPopup(*result, lists, CResString(kPlayListsText));
    return result;
}

void FillMenuButtonCombo(CComboBox& combo, CDvdMenu* menu, CDvdMenuButton* excluded)
{
    combo.ResetContent();
    const int none = combo.AddString(CResString(kNoButtonText));
    combo.SetItemData(none, 0);
    combo.SetCurSel(none);
    if (!menu)
        return;
    int forcedRow = -1;
    // A null forced button matches no row, as button is not null in the comparison; a forced
    // button that is also the excluded one gets no row either. Both cases end on the none entry.
    CDvdMenuButton* forced = menu->GetForcedSelectButton();
    for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
        auto* button = dynamic_cast<CDvdMenuButton*>(menu->GetNextItem(pos));
        if (!button || button == excluded)
            continue;
        const int row = combo.AddString(button->GetName());
        combo.SetItemData(row, reinterpret_cast<DWORD_PTR>(button));
        if (button == forced)
            forcedRow = row;
    }
    combo.SetCurSel(forcedRow >= 0 ? forcedRow : 0);
}

void FillChoiceCombo(CCtrlComboBtn& combo)
{
    // List text, then the caption the button shows; the item index is the
    // menu display mode.
    static constexpr UINT kChoices[4][2] = {{62, 61}, {59, 58}, {64, 63}, {56, 55}};
    combo.ResetContent();
    // The order of the pairs fixes the item indexes, so reordering them changes which mode a row
    // means.
    for (const auto& choice : kChoices) {
        const int index = combo.AddString(CResString(choice[0]));
        combo.SetItemCaption(index, CResString(choice[1]));
    }
    combo.SetCurSel(0);
}
