#include "create/pipeline/DiscAuthoring.h"

#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "core/text/LanguageCodes.h"
#include "create/pipeline/CBuildTask.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "varnel/VarnelButton.h"
#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include <algorithm>
#include <vector>

using namespace author;

namespace {

constexpr int kOpMove = 0;
constexpr int kOpAdd = 2;
constexpr int kOpAnd = 8;
constexpr int kOpOr = 9;
constexpr int kSourceRegister = 0;
constexpr int kSourceSystemRegister = 1;
constexpr int kSourceImmediate = 2;
constexpr int kSprmButton = 8; // the highlighted button, its number times 1024
constexpr int kCompareBits = 0; // true when the two share a set bit
constexpr int kCompareEqual = 1;
constexpr int kCompareGreater = 4;
constexpr int kNoAudio = 8;
constexpr int kNoSubpicture = 96;
constexpr int kShowSubpicture = 64;
// Button values are multiples of 1024; a menu that loops into itself sets this
// bit on the viewer's button so that its forced-select button gives way to it.
constexpr int kKeptMark = 1;
constexpr int kButtonBits = 0xFC00;

// ---- build maps ----

CBuildMap* MapOf(CDvdTgtProjObj* object) { return object ? object->GetBuildMap() : nullptr; }

template <typename T>
T* MapObject(CBuildMap* map, int key)
{
    std::intptr_t value = 0;
    if (!map || !map->Lookup(key, value))
        return nullptr;
    return reinterpret_cast<T*>(value);
}

template <typename T>
T* MapObject(CDvdTgtProjObj* object, int key)
{
    return MapObject<T>(MapOf(object), key);
}

void MapSet(CBuildMap* map, int key, const void* object)
{
    if (map)
        map->SetAt(key, reinterpret_cast<std::intptr_t>(object));
}

// ---- project lists ----

template <typename F>
void ForEachTrack(CDvdProject& project, F f)
{
    for (POSITION pos = project.GetFirstTrackPosition(); pos;)
        f(static_cast<CDvdTrack*>(project.GetNext(1, pos)));
}

template <typename F>
void ForEachMenu(CDvdProject& project, F f)
{
    for (POSITION pos = project.GetFirstMenuPosition(); pos;)
        f(static_cast<CDvdMenu*>(project.GetNext(0, pos)));
}

template <typename F>
void ForEachPlayList(CDvdProject& project, F f)
{
    for (POSITION pos = project.GetFirstPlayListPosition(); pos;)
        f(static_cast<CDvdPlayList*>(project.GetNext(2, pos)));
}

template <typename F>
void ForEachMark(CDvdTrack* track, F f)
{
    for (POSITION pos = track->GetFirstMarkPosition(); pos;)
        f(track->GetNextMark(pos));
}

template <typename F>
void ForEachButton(CDvdMenu* menu, F f)
{
    for (POSITION pos = menu->GetFirstItemPosition(); pos;)
        if (auto* button = dynamic_cast<CDvdMenuButton*>(menu->GetNextItem(pos)))
            f(button);
}

// ---- commands ----

VarnelCondition Compare(int reg, int kind, int value, int compare)
{
    VarnelCondition c;
    c.kind = kind;
    c.reg = reg;
    c.value = value;
    c.compare = compare;
    return c;
}

bool SetImmediate(VarnelCommand* command, int reg, int value, const VarnelCondition* cond = nullptr)
{
    return command && command->SetGprm(reg, kOpMove, kSourceImmediate, value, cond);
}

void AddImmediate(VarnelPgc* pgc, int reg, int value) { SetImmediate(pgc->AddPreCommand(), reg, value); }

int ButtonValue(const CDvdMenuButton* button) { return (button->GetIndex() + 1) * 1024; }

std::string Ascii(LPCTSTR text)
{
    return CString(text ? text : u"").ToUtf8();
}

void CopyPalette(VarnelPgc* pgc, const COLORREF colours[CDvdColorPalette::kColors])
{
    std::uint32_t values[CDvdColorPalette::kColors];
    for (int i = 0; i < CDvdColorPalette::kColors; ++i)
        values[i] = colours[i];
    pgc->SetPalette(values, CDvdColorPalette::kColors);
}

// A language index of the table as its code; null for none or outside the table.
const char* LanguageCode(int index, std::string& code)
{
    if (index <= 0 || index >= LANGUAGE_COUNT)
        return nullptr;
    code = Ascii(LanguageCodes[index]);
    return code.c_str();
}

CDvdTrack* TrackOf(CDvdTgtProjObj* target)
{
    if (auto* track = dynamic_cast<CDvdTrack*>(target))
        return track;
    if (auto* mark = dynamic_cast<CDvdTrackMark*>(target))
        return mark->GetTrack();
    return nullptr;
}

// A button or play-list target is reached by setting one register (the
// button to highlight, or the entry counter) and going to one PGC. False for
// other targets; `pgc` null for a button without a menu.
bool RegisterJump(CDvdTgtProjObj* target, int& reg, int& value, VarnelPgc*& pgc)
{
    if (auto* proxy = dynamic_cast<CDvdMenuButtonTgt*>(target)) {
        CDvdMenuButton* button = proxy->GetButton();
        CDvdMenu* owner = button ? button->GetOwnerMenu() : nullptr;
        reg = REG_BUTTON;
        value = button ? ButtonValue(button) : 0;
        pgc = owner ? MapObject<VarnelPgc>(owner, KEY_PGC) : nullptr;
        return true;
    }
    if (auto* list = dynamic_cast<CDvdPlayList*>(target)) {
        reg = REG_ENTRY;
        value = 0;
        pgc = MapObject<VarnelPgc>(list, KEY_PGC);
        return true;
    }
    return false;
}

// The button a menu lights when the player's own number is past its last:
// the first button with a target, else the first; null without buttons.
CDvdMenuButton* EntryButton(CDvdMenu* menu)
{
    CDvdMenuButton* first = nullptr;
    CDvdMenuButton* aimed = nullptr;
    ForEachButton(menu, [&](CDvdMenuButton* button) {
        if (!first)
            first = button;
        if (!aimed && button->GetTarget())
            aimed = button;
    });
    return aimed ? aimed : first;
}

int LastButtonValue(CDvdMenu* menu)
{
    int last = 0;
    ForEachButton(menu, [&](CDvdMenuButton* button) { last = std::max(last, ButtonValue(button)); });
    return last;
}

// Leaves in the button register the button a menu lights on entry (0: none).
// A forced-select button is lit on every entry, over a button the jump names,
// except when the menu loops into itself (the mark on the kept number). Else
// the button the jump names is lit; a jump that names none keeps the number
// the player holds (the button pressed before a title, or on the menu a
// Return leads back to), unless it is past this menu's last button: then
// nothing would be lit, neither the arrows nor Enter would do anything, and
// the entry button is lit instead. Expects the compare register 0.
void AddEntryButtonCommands(CDvdMenu* menu, VarnelPgc* pgc)
{
    if (const CDvdMenuButton* forced = menu->GetForcedSelectButton()) {
        const VarnelCondition kept = Compare(REG_BUTTON, kSourceImmediate, kKeptMark, kCompareBits);
        if (VarnelCommand* c = pgc->AddPreCommand())
            c->SetGprm(REG_COMPARE, kOpMove, kSourceRegister, REG_BUTTON, &kept);
        AddImmediate(pgc, REG_BUTTON, ButtonValue(forced));
        const VarnelCondition wasKept = Compare(REG_COMPARE, kSourceImmediate, 0, kCompareGreater);
        if (VarnelCommand* c = pgc->AddPreCommand())
            c->SetGprm(REG_BUTTON, kOpMove, kSourceRegister, REG_COMPARE, &wasKept);
        if (VarnelCommand* c = pgc->AddPreCommand())
            c->SetGprm(REG_BUTTON, kOpAnd, kSourceImmediate, kButtonBits);
        AddImmediate(pgc, REG_COMPARE, 0);
        return;
    }
    if (const CDvdMenuButton* entry = EntryButton(menu)) {
        const VarnelCondition unnamed = Compare(REG_BUTTON, kSourceImmediate, 0, kCompareEqual);
        if (VarnelCommand* c = pgc->AddPreCommand())
            c->SetGprm(REG_BUTTON, kOpMove, kSourceSystemRegister, kSprmButton, &unnamed);
        const VarnelCondition past = Compare(REG_BUTTON, kSourceImmediate, LastButtonValue(menu), kCompareGreater);
        SetImmediate(pgc->AddPreCommand(), REG_BUTTON, ButtonValue(entry), &past);
    }
}

// The highlight streams of a menu: 1, 2 or 3.
int StreamCount(const CDvdMenu* menu)
{
    const int n = menu->GetSubpicStreamCount();
    return n >= 1 && n <= 3 ? n : 1;
}

} // namespace

std::uint8_t author::CellStillTime(long seconds)
{
    if (seconds < 0)
        return VarnelCell::STILL_INFINITE;
    return static_cast<std::uint8_t>(std::min<long>(seconds, 254));
}

// ---- CTaskProgress ----------------------------------------------------------------

bool CTaskProgress::SetPos(int pos)
{
    if (pos == m_pos)
        return true;
    m_pos = pos;
    return m_task->SetProgress(pos) != FALSE;
}

void CTaskProgress::Message(const std::string& text)
{
    m_task->ReportText(CBuildTask::CutLine(CString::FromUtf8(text)), 1);
}

// ---- CAuthorContext ----------------------------------------------------------------

CAuthorContext::CAuthorContext(VarnelLangUnit* vmgUnit) : m_vmgUnit(vmgUnit) {}

void CAuthorContext::Refused(const CDvdTgtProjObj* target)
{
    if (!m_warn)
        return;
    CString row;
    row.Format(CResString(kRefusedText), m_holder.GetString(), target ? target->GetName() : u"");
    m_warn(row);
}

bool CAuthorContext::Check(bool ok, const CDvdTgtProjObj* target)
{
    if (!ok)
        Refused(target);
    return ok;
}

int CAuthorContext::GetChapterNumber(CDvdTrackMark* mark)
{
    const auto found = m_chapters.find(mark);
    return found != m_chapters.end() ? found->second : AddChapterDispatch(mark);
}

int CAuthorContext::AddChapterDispatch(CDvdTrackMark* mark)
{
    const int n = m_nextChapter++;
    m_chapters[mark] = n;
    auto* titleSet = MapObject<VarnelTitleSet>(mark, KEY_TITLE_SET);
    auto* cell = MapObject<VarnelCell>(mark, KEY_CELL);
    auto* titlePgc = MapObject<VarnelPgc>(mark->GetTrack(), KEY_PGC);
    VarnelPgc* root = nullptr;
    if (titleSet && titleSet->GetMenuDomain().GetFirstLangUnit())
        for (VarnelPgc* pgc : VarnelChain<VarnelPgc>(titleSet->GetMenuDomain().GetFirstLangUnit()->GetFirstPgc()))
            if (pgc->GetMenuId() == 3) {
                root = pgc;
                break;
            }
    if (!root) {
        Refused(mark);
        return n;
    }
    SetImmediate(root->AddPreCommand(), REG_COMPARE, n);
    const VarnelCondition same = Compare(REG_CHAPTER, 0, REG_COMPARE, kCompareEqual);
    VarnelCommand* jump = root->AddPreCommand();
    Check(jump && jump->SetJumpChapter(titlePgc, cell, &same), mark);
    return n;
}

void CAuthorContext::AddVmgJump(CDvdTgtProjObj* target, VarnelPgc* pgc, bool fromFirstPlay)
{
    if (!pgc)
        return;
    auto linkOrJump = [&](VarnelPgc* to) {
        VarnelCommand* command = pgc->AddPreCommand();
        if (fromFirstPlay)
            Check(command && command->SetJumpMenu(VarnelCommand::MENU_VMG_PGC, nullptr, nullptr, nullptr, to), target);
        else
            Check(command && command->SetLinkPgc(to), target);
    };
    if (auto* track = dynamic_cast<CDvdTrack*>(target)) {
        VarnelCommand* command = pgc->AddPreCommand();
        Check(command && command->SetJumpTitle(MapObject<VarnelLangUnit>(track, KEY_TITLE)), target);
    } else if (auto* menu = dynamic_cast<CDvdMenu*>(target)) {
        linkOrJump(MapObject<VarnelPgc>(menu, KEY_PGC));
    } else if (auto* mark = dynamic_cast<CDvdTrackMark*>(target)) {
        AddImmediate(pgc, REG_CHAPTER, GetChapterNumber(mark));
        VarnelCommand* command = pgc->AddPreCommand();
        Check(command && command->SetJumpMenu(VarnelCommand::MENU_VTS_ROOT,
                                              MapObject<VarnelTitleSet>(mark, KEY_TITLE_SET), nullptr, nullptr,
                                              nullptr),
              target);
    } else {
        int reg = 0;
        int value = 0;
        VarnelPgc* to = nullptr;
        if (!RegisterJump(target, reg, value, to))
            return;
        AddImmediate(pgc, reg, value);
        linkOrJump(to);
    }
}

VarnelPgc* CAuthorContext::MakeEntryPgc(CDvdTgtProjObj* target, int audio, int subpicture)
{
    VarnelPgc* pgc = m_vmgUnit->AddPgc(0);
    if (!pgc)
        return nullptr;
    if (audio > 0)
        AddImmediate(pgc, REG_AUDIO, audio);
    if (subpicture > 0)
        AddImmediate(pgc, REG_SUBPICTURE, subpicture);
    AddVmgJump(target, pgc, false);
    return pgc;
}

VarnelPgc* CAuthorContext::GetEntryPgc(CDvdTgtProjObj* target, int audio, int subpicture)
{
    const std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(target)) + "_" +
                            std::to_string(audio) + "_" + std::to_string(subpicture);
    const auto found = m_entries.find(key);
    if (found != m_entries.end())
        return found->second;
    VarnelPgc* pgc = MakeEntryPgc(target, audio, subpicture);
    m_entries[key] = pgc;
    return pgc;
}

void CAuthorContext::SetMenuTargetCommand(CDvdTgtProjObj* target, VarnelPgc* pgc, bool pre, VarnelCommand* command,
                                          int audio, int subpicture)
{
    if (!target || (!pgc && !command))
        return;
    // A button's single command, or the next command of the chosen list.
    auto next = [&]() -> VarnelCommand* {
        if (command)
            return command;
        return pre ? pgc->AddPreCommand() : pgc->AddPostCommand();
    };
    auto linkTo = [&](VarnelPgc* to) {
        VarnelCommand* c = next();
        Check(c && c->SetLinkPgc(to), target);
    };
    const bool own = pgc && !command; // whole rows of commands
    if (auto* track = dynamic_cast<CDvdTrack*>(target)) {
        const bool choice = audio >= 0 || subpicture >= 0;
        if (choice && !own) {
            linkTo(GetEntryPgc(target, audio, subpicture));
            return;
        }
        if (choice) {
            SetImmediate(next(), REG_AUDIO, audio);
            SetImmediate(next(), REG_SUBPICTURE, subpicture);
        }
        VarnelCommand* c = next();
        Check(c && c->SetJumpTitle(MapObject<VarnelLangUnit>(track, KEY_TITLE)), target);
    } else if (auto* menu = dynamic_cast<CDvdMenu*>(target)) {
        linkTo(MapObject<VarnelPgc>(menu, KEY_PGC));
    } else if (auto* mark = dynamic_cast<CDvdTrackMark*>(target)) {
        // A button's stream choice rides along to the chapter's title, as to a track's.
        if (!own) {
            linkTo(GetEntryPgc(target, std::max(audio, 0), std::max(subpicture, 0)));
            return;
        }
        SetImmediate(next(), REG_CHAPTER, GetChapterNumber(mark));
        VarnelCommand* c = next();
        Check(c && c->SetJumpMenu(VarnelCommand::MENU_VTS_ROOT, MapObject<VarnelTitleSet>(mark, KEY_TITLE_SET),
                                  nullptr, nullptr, nullptr),
              target);
    } else {
        int reg = 0;
        int value = 0;
        VarnelPgc* to = nullptr;
        if (!RegisterJump(target, reg, value, to))
            return;
        if (!own) {
            linkTo(GetEntryPgc(target, 0, 0));
            return;
        }
        SetImmediate(next(), reg, value);
        linkTo(to);
    }
}

void CAuthorContext::SetTitleTargetCommand(CDvdTgtProjObj* target, VarnelPgc* pgc, VarnelTitleSet* titleSet,
                                           VarnelCell* cell)
{
    if (!target || !pgc)
        return;
    auto next = [&]() -> VarnelCommand* { return cell ? pgc->GetCellCommand(cell) : pgc->AddPostCommand(); };
    // The jump of kind 7: JumpSS from a title-set menu, CallSS with the
    // resume cell from a title.
    auto toVmg = [&](VarnelPgc* to) {
        VarnelCommand* c = next();
        Check(c && c->SetJumpMenu(VarnelCommand::MENU_VMG_PGC, nullptr, cell ? pgc : nullptr, cell, to), target);
    };
    if (auto* track = dynamic_cast<CDvdTrack*>(target)) {
        if (MapObject<VarnelTitleSet>(track, KEY_TITLE_SET) == titleSet) {
            VarnelCommand* c = next();
            Check(c && c->SetJumpTitle(MapObject<VarnelLangUnit>(track, KEY_TITLE)), target);
        } else {
            toVmg(GetEntryPgc(target, 0, 0));
        }
    } else if (auto* menu = dynamic_cast<CDvdMenu*>(target)) {
        toVmg(MapObject<VarnelPgc>(menu, KEY_PGC));
    } else if (auto* mark = dynamic_cast<CDvdTrackMark*>(target)) {
        auto* markCell = MapObject<VarnelCell>(mark, KEY_CELL);
        auto* markPgc = MapObject<VarnelPgc>(mark->GetTrack(), KEY_PGC);
        if (MapObject<VarnelTitleSet>(mark, KEY_TITLE_SET) != titleSet) {
            toVmg(GetEntryPgc(target, 0, 0));
        } else if (markPgc == pgc) {
            VarnelCommand* c = next();
            Check(c && c->SetLinkChapter(markPgc, markCell, 0), target);
        } else {
            // Also a mark of the title set's own track reached from one of its
            // menu PGCs: a jump to the chapter of its title.
            VarnelCommand* c = next();
            Check(c && c->SetJumpChapter(markPgc, markCell), target);
        }
    } else {
        int reg = 0;
        int value = 0;
        VarnelPgc* to = nullptr;
        if (!RegisterJump(target, reg, value, to))
            return;
        if (cell) {
            toVmg(GetEntryPgc(target, 0, 0));
            return;
        }
        SetImmediate(next(), reg, value);
        toVmg(to);
    }
}

// ---- structure -------------------------------------------------------------------

void ResetBuildMaps(CDvdProject& project)
{
    ForEachTrack(project, [](CDvdTrack* track) {
        track->GetBuildMap()->RemoveAll();
        ForEachMark(track, [](CDvdTrackMark* mark) { mark->GetBuildMap()->RemoveAll(); });
    });
    ForEachMenu(project, [](CDvdMenu* menu) {
        menu->GetBuildMap()->RemoveAll();
        ForEachButton(menu, [](CDvdMenuButton* button) { button->GetBuildMap()->RemoveAll(); });
    });
    ForEachPlayList(project, [](CDvdPlayList* list) { list->GetBuildMap()->RemoveAll(); });
}

void AddStreamSelectCommands(VarnelPgc* pgc, bool clearChoice)
{
    const VarnelCondition audioHigh = Compare(REG_AUDIO, 2, 7, kCompareGreater);
    const VarnelCondition subHigh = Compare(REG_SUBPICTURE, 2, 95, kCompareGreater);
    SetImmediate(pgc->AddPreCommand(), REG_AUDIO, 15, &audioHigh);
    SetImmediate(pgc->AddPreCommand(), REG_SUBPICTURE, 62, &subHigh);
    if (VarnelCommand* c = pgc->AddPreCommand())
        c->SetStreams(kSourceRegister, REG_AUDIO, REG_SUBPICTURE, -1);
    if (!clearChoice)
        return;
    AddImmediate(pgc, REG_AUDIO, 0);
    AddImmediate(pgc, REG_SUBPICTURE, 0);
}

int AuthorTitleSets(CDvdProject& project, VarnelDisc& disc, const CBuildPathMap& trackMap)
{
    int status = 0;
    ForEachTrack(project, [&](CDvdTrack* track) {
        if (status != 0)
            return;
        CString path;
        if (!trackMap.Lookup(track, path) || path.IsEmpty()) {
            status = AUTHOR_VOB_NOT_FOUND;
            return;
        }
        VarnelTitleSet* titleSet = disc.AddTitleSet();
        if (!titleSet) {
            status = AUTHOR_VARNEL_ERROR;
            return;
        }
        const bool wide = track->IsVideoWide() == 1;
        BOOL letterbox = FALSE;
        BOOL panScan = FALSE;
        track->GetWideDisplayModes(letterbox, panScan);
        if (wide) {
            if (letterbox && panScan)
                titleSet->SetDisplayMode(2);
            else if (letterbox)
                titleSet->SetDisplayMode(3);
            else if (panScan)
                titleSet->SetDisplayMode(4);
            else {
                status = AUTHOR_WIDESCR_INVALID;
                return;
            }
        }
        std::string code;
        int audioIndex = 0;
        for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
            int source = 0;
            if (track->GetAudio(source, slot).IsEmpty())
                continue;
            if (const char* c = LanguageCode(track->GetAudioLanguage(slot), code))
                titleSet->SetAudioLanguage(c, audioIndex);
            ++audioIndex;
        }
        std::vector<int> subpictureStreams;
        for (int stream = 0; stream < CDvdTrack::kSubpicStreams; ++stream) {
            const CPtrList* items = track->GetSubpicList(stream);
            if (!items || items->IsEmpty())
                continue;
            if (const char* c = LanguageCode(track->GetSubpicLanguage(stream), code))
                titleSet->SetSubpictureLanguage(c, static_cast<int>(subpictureStreams.size()));
            subpictureStreams.push_back(stream);
        }
        titleSet->GetMenuDomain().SetDisplayMode(1);
        VarnelLangUnit* menuUnit = titleSet->GetMenuDomain().GetLangUnit(nullptr);
        VarnelPgc* root = menuUnit ? menuUnit->AddPgc(3) : nullptr;
        VarnelVob* vob = titleSet->AddVob(path.ToUtf8());
        if (!root || !vob || !vob->GetCells()) {
            status = AUTHOR_VARNEL_ERROR;
            return;
        }
        // The root menu passes a chapter jump on to the title, which applies
        // the stream choice again: only the title may clear it.
        AddStreamSelectCommands(root, false);
        const double rate = track->GetFrameRate();
        ForEachMark(track, [&](CDvdTrackMark* mark) {
            MapSet(mark->GetBuildMap(), KEY_TITLE_SET, titleSet);
            VarnelCell* cell = vob->GetCells();
            if (mark->GetFrame() > 0 && rate > 0.0)
                cell = vob->AddCell(VarnelCell::FLAG_PROGRAM | VarnelCell::FLAG_CHAPTER, mark->GetFrame() / rate);
            if (!cell)
                return;
            MapSet(mark->GetBuildMap(), KEY_CELL, cell);
            cell->SetUserOps(mark->GetProhibitedOps());
            if (mark->GetStillTime() != 0)
                cell->SetStillTime(CellStillTime(mark->GetStillTime()));
        });
        VarnelLangUnit* title = titleSet->AddTitle();
        VarnelPgc* pgc = title ? title->AddPgc(2) : nullptr;
        if (!pgc) {
            status = AUTHOR_VARNEL_ERROR;
            return;
        }
        pgc->AddCells(vob->GetCells(), true);
        pgc->SetUserOps(track->GetProhibitedOps());
        AddStreamSelectCommands(pgc, true);
        if (VarnelCommand* c = pgc->AddPreCommand())
            c->SetGprm(REG_COMPARE, kOpMove, kSourceRegister, REG_PLAY_LIST);
        AddImmediate(pgc, REG_PLAY_LIST, 0);
        AddImmediate(pgc, REG_CHAPTER, 0);
        for (int m = 0; m < static_cast<int>(subpictureStreams.size()); ++m) {
            if (!wide)
                pgc->SetSubpictureControl(m, m, 0, 0, 0);
            else
                pgc->SetSubpictureControl(m, 0, 0, letterbox ? m : 0, panScan ? m : 0);
        }
        COLORREF colours[CDvdColorPalette::kColors];
        track->GetPalette(colours);
        CopyPalette(pgc, colours);
        MapSet(track->GetBuildMap(), KEY_TITLE, title);
        MapSet(track->GetBuildMap(), KEY_PGC, pgc);
        MapSet(track->GetBuildMap(), KEY_TITLE_SET, titleSet);
    });
    return status;
}

int AuthorPlayLists(VarnelDisc& disc, CDvdProject& project, CAuthorContext& context)
{
    (void)disc;
    int number = 1;
    ForEachPlayList(project, [&](CDvdPlayList* list) {
        context.SetHolder(list->GetName());
        VarnelPgc* pgc = context.GetVmgUnit()->AddPgc(0);
        if (!pgc)
            return;
        AddImmediate(pgc, REG_PLAY_LIST, number);
        if (VarnelCommand* c = pgc->AddPreCommand())
            c->SetGprm(REG_ENTRY, kOpAdd, kSourceImmediate, 1);
        const VarnelCondition current = Compare(REG_ENTRY, 0, REG_COMPARE, kCompareEqual);
        int position = 1;
        for (POSITION pos = list->GetHeadPosition(); pos;) {
            CDvdTgtProjObj* entry = list->GetNext(pos);
            auto* track = dynamic_cast<CDvdTrack*>(entry);
            auto* mark = dynamic_cast<CDvdTrackMark*>(entry);
            if (!track && !mark) {
                // Only tracks and chapters can be played from a list.
                context.Refused(entry);
                continue;
            }
            AddImmediate(pgc, REG_COMPARE, position++);
            if (track) {
                VarnelCommand* c = pgc->AddPreCommand();
                context.Check(c && c->SetJumpTitle(MapObject<VarnelLangUnit>(track, KEY_TITLE), &current), entry);
            } else {
                SetImmediate(pgc->AddPreCommand(), REG_CHAPTER, context.GetChapterNumber(mark), &current);
                VarnelCommand* c = pgc->AddPreCommand();
                context.Check(c && c->SetJumpMenu(VarnelCommand::MENU_VTS_ROOT,
                                                  MapObject<VarnelTitleSet>(mark, KEY_TITLE_SET), nullptr, nullptr,
                                                  nullptr, &current),
                              entry);
            }
        }
        MapSet(list->GetBuildMap(), KEY_PGC, pgc);
        list->GetBuildMap()->SetAt(KEY_NUMBER, number);
        ++number;
    });
    return 0;
}

int AuthorMenus(CDvdProject& project, VarnelDisc& disc, VarnelLangUnit* vmgUnit, const CBuildPathMap& menuMap)
{
    int status = 0;
    int number = 1;
    ForEachMenu(project, [&](CDvdMenu* menu) {
        if (status != 0)
            return;
        CString path;
        if (!menuMap.Lookup(menu, path) || path.IsEmpty()) {
            status = AUTHOR_VOB_NOT_FOUND;
            return;
        }
        VarnelVob* vob = disc.AddMenuVob(path.ToUtf8());
        VarnelPgc* pgc = vmgUnit->AddPgc(0);
        if (!vob || !pgc || !vob->GetCells()) {
            status = AUTHOR_VARNEL_ERROR;
            return;
        }
        AddImmediate(pgc, REG_COMPARE, 0);
        AddEntryButtonCommands(menu, pgc);
        const VarnelCondition wanted = Compare(REG_BUTTON, 0, REG_COMPARE, kCompareGreater);
        if (VarnelCommand* c = pgc->AddPreCommand())
            c->SetButton(kSourceRegister, REG_BUTTON, &wanted);
        AddImmediate(pgc, REG_BUTTON, 0);
        pgc->AddCells(vob->GetCells(), false);
        pgc->SetUserOps(menu->GetProhibitedOps());
        int fields[3] = {0, 0, 0}; // normal, letterbox, pan-scan
        for (int i = 0; i < StreamCount(menu); ++i) {
            const int type = menu->GetStreamDisplayType(i);
            if (type >= 0 && type <= 2)
                fields[type] = i;
        }
        pgc->SetSubpictureControl(0, fields[0], fields[0], fields[1], fields[2]);
        vob->GetCells()->SetStillTime(CellStillTime(menu->GetStillTime())); // 0 too, unlike a mark
        MapSet(menu->GetBuildMap(), KEY_PGC, pgc);
        menu->GetBuildMap()->SetAt(KEY_NUMBER, number);
        COLORREF colours[CDvdColorPalette::kColors];
        menu->GetPalette(colours);
        CopyPalette(pgc, colours);
        // Entry k of each group of four belongs to the pixel value 0, 2, 3, 1. The
        // highlight picture draws the menu's colour slot p as pixel value p and its
        // normal colours follow that, so the select and action colours must too:
        // a pixel keeps its slot in every state.
        static constexpr int kSlotOfEntry[4] = {0, 2, 3, 1};
        std::uint8_t* block = pgc->GetButtonColours();
        for (int set = 0; set < 3; ++set)
            for (int k = 0; k < 4; ++k) {
                const int slot = kSlotOfEntry[k];
                block[16 * set + k] = menu->GetButtonColorIndex(set, 1, slot);
                block[16 * set + 4 + k] = menu->GetButtonContrast(set, 1, slot);
                block[16 * set + 8 + k] = menu->GetButtonColorIndex(set, 2, slot);
                block[16 * set + 12 + k] = menu->GetButtonContrast(set, 2, slot);
            }
        ++number;
    });
    return status;
}

namespace {

// Moves the pre-commands of `pgc` after the first 127 to a new PGC of `unit`
// and ends `pgc` with a link to it; the new PGC, or null when nothing moved.
VarnelPgc* SplitOff(VarnelPgc* pgc, VarnelLangUnit* unit)
{
    VarnelCommand* pre = pgc->GetCommandList(VarnelPgc::LIST_PRE);
    if (!pre || pre->Count() <= VarnelPgc::MAX_COMMANDS - 1)
        return nullptr;
    VarnelPgc* next = unit->AddPgc(0);
    if (!next)
        return nullptr;
    next->SetCommandList(VarnelPgc::LIST_PRE,
                         static_cast<VarnelCommand*>(pre->SplitAt(VarnelPgc::MAX_COMMANDS - 1)));
    if (VarnelCommand* link = pgc->AddPreCommand())
        link->SetLinkPgc(next);
    return next;
}

// Splits until every PGC of the chain holds at most 128 commands.
void SplitChain(VarnelPgc* pgc, VarnelLangUnit* unit)
{
    while (pgc && pgc->GetCommandCount() > VarnelPgc::MAX_COMMANDS)
        pgc = SplitOff(pgc, unit);
}

} // namespace

int SplitLongCommandChains(CDvdProject& project, VarnelDisc& disc, VarnelLangUnit* vmgUnit)
{
    for (VarnelTitleSet* titleSet = disc.GetFirstTitleSet(); titleSet;
         titleSet = static_cast<VarnelTitleSet*>(titleSet->GetNext())) {
        VarnelLangUnit* unit = titleSet->GetMenuDomain().GetFirstLangUnit();
        if (unit)
            SplitChain(unit->GetFirstPgc(), unit);
    }
    ForEachPlayList(project, [&](CDvdPlayList* list) { SplitChain(MapObject<VarnelPgc>(list, KEY_PGC), vmgUnit); });
    return 0;
}

// ---- navigation ------------------------------------------------------------------

int AuthorButtons(CDvdProject& project, CAuthorContext& context)
{
    ForEachMenu(project, [&](CDvdMenu* menu) {
        auto* pgc = MapObject<VarnelPgc>(menu, KEY_PGC);
        if (!pgc)
            return;
        const bool wideMenu = menu->GetDisplayMode() != 0;
        const int frameHeight = menu->GetPAL() ? 576 : 480;
        const int groups = StreamCount(menu);
        ForEachButton(menu, [&](CDvdMenuButton* button) {
            VarnelButton* disc = pgc->AddButton(nullptr);
            if (!disc)
                return;
            disc->SetGroupCount(groups);
            for (int i = 0; i < groups; ++i) {
                RECT r = button->GetBounds();
                int w = menu->GetCanvasWidth();
                int h = menu->GetCanvasHeight();
                int type = wideMenu ? 1 : 0;
                const int display = menu->GetStreamDisplayType(i);
                if (display == 1) {
                    type = 2;
                    const int letterH = w * 3 / 4;
                    r.top += (letterH - h) / 2;
                    r.bottom += (letterH - h) / 2;
                    h = letterH;
                } else if (display == 2) {
                    type = 4;
                    const int panW = h * 4 / 3;
                    r.left -= (w - panW) / 2;
                    r.right -= (w - panW) / 2;
                    w = panW;
                }
                if (w <= 0 || h <= 0)
                    continue;
                // Every edge stays on the frame: past it the record's 10-bit
                // fields would wrap.
                const int left = std::clamp(static_cast<int>(720LL * r.left / w), 0, 719);
                const int right = std::clamp(static_cast<int>(720LL * r.right / w), 0, 719);
                const int top = std::clamp(static_cast<int>(1LL * frameHeight * r.top / h), 0, frameHeight - 1);
                const int bottom =
                    std::clamp(static_cast<int>(1LL * frameHeight * r.bottom / h), 0, frameHeight - 1);
                disc->SetGroupType(i, type);
                disc->SetRect(left, top, right - left, bottom - top, i);
            }
            // The model stores any colour group; one outside the three counts as the first.
            const int group = button->GetColorGroup();
            disc->SetColourSet((group >= 0 && group <= 2 ? group : 0) + 1);
            disc->SetAutoAction(button->GetAutoAction() == 1);
            if (CDvdTgtProjObj* target = button->GetTarget()) {
                int audio = 0;
                int subpicture = 0;
                if (CDvdTrack* track = TrackOf(target)) {
                    const int slot = button->GetAudioStream();
                    const int ordinal = slot >= 0 && slot < CDvdTrack::kAudioSlots ? track->GetAudioStreamOrdinal(slot)
                                                                                   : -1;
                    audio = ordinal >= 0 ? ordinal : kNoAudio;
                    BOOL shown = FALSE;
                    const int stream = button->GetSubpicStream(&shown);
                    const int sub = stream >= 0 && stream < CDvdTrack::kSubpicStreams
                                        ? track->GetSubpicStreamOrdinal(stream)
                                        : -1;
                    subpicture = sub >= 0 ? sub + (shown ? kShowSubpicture : 0) : kNoSubpicture;
                }
                context.SetHolder(button->GetDisplayName());
                context.SetMenuTargetCommand(target, nullptr, true, disc->GetCommand(), audio, subpicture);
            }
            MapSet(button->GetBuildMap(), KEY_BUTTON, disc);
        });
    });
    return 0;
}

int AuthorMenuTargets(CDvdProject& project, CAuthorContext& context)
{
    ForEachMenu(project, [&](CDvdMenu* menu) {
        auto* pgc = MapObject<VarnelPgc>(menu, KEY_PGC);
        if (!pgc)
            return;
        context.SetHolder(menu->GetName());
        if (CDvdTgtProjObj* end = menu->GetTarget()) {
            // A menu that loops keeps the button the user lit: it names it,
            // marked so that a forced-select button gives way to it.
            if (end == menu) {
                VarnelCommand* c = pgc->AddPostCommand();
                context.Check(c && c->SetGprm(REG_BUTTON, kOpMove, kSourceSystemRegister, kSprmButton), end);
                if (menu->GetForcedSelectButton()) {
                    c = pgc->AddPostCommand();
                    context.Check(c && c->SetGprm(REG_BUTTON, kOpOr, kSourceImmediate, kKeptMark), end);
                }
            }
            context.SetMenuTargetCommand(end, pgc, false, nullptr, -1, -1);
        }
        if (CDvdTgtProjObj* back = menu->GetReturnTarget()) {
            VarnelPgc* up = dynamic_cast<CDvdMenu*>(back) ? MapObject<VarnelPgc>(back, KEY_PGC)
                                                          : context.GetEntryPgc(back, 0, 0);
            if (context.Check(up != nullptr, back))
                pgc->SetLink(VarnelPgc::LINK_GO_UP, up);
        }
    });
    return 0;
}

int AuthorButtonNavigation(CDvdProject& project, CAuthorContext& context)
{
    (void)context;
    ForEachMenu(project, [&](CDvdMenu* menu) {
        ForEachButton(menu, [&](CDvdMenuButton* button) {
            auto* disc = MapObject<VarnelButton>(button->GetBuildMap(), KEY_BUTTON);
            if (!disc)
                return;
            for (int direction = 0; direction < CDvdMenuButton::DIR_COUNT; ++direction) {
                CDvdMenuButton* neighbour = button->GetNeighbour(direction, !button->GetAutoNavigation());
                auto* other = neighbour ? MapObject<VarnelButton>(neighbour->GetBuildMap(), KEY_BUTTON) : nullptr;
                // Where there is no button that way the highlight stays where it is:
                // the record names the button itself (0 is no button number, and
                // players disagree on what it does).
                disc->SetNeighbour(direction, other ? other->GetName() : disc->GetName());
            }
        });
        auto discButton = [](CDvdMenuButton* b) {
            return b ? MapObject<VarnelButton>(b->GetBuildMap(), KEY_BUTTON) : nullptr;
        };
        // The forced-select button is lit by the menu's pre-commands, not
        // named in the navigation packs: libdvdnav applies that field of the
        // menu being left to the menu a jump enters (before it reads the new
        // menu's packs), lighting the wrong button or one past the new menu's
        // last, over the button the jump named.
        if (VarnelButton* activated = discButton(menu->GetForcedActivateButton()))
            activated->SetActivated(true);
    });
    return 0;
}

int AuthorTrackTargets(CDvdProject& project, CAuthorContext& context)
{
    ForEachTrack(project, [&](CDvdTrack* track) {
        auto* pgc = MapObject<VarnelPgc>(track, KEY_PGC);
        auto* titleSet = MapObject<VarnelTitleSet>(track, KEY_TITLE_SET);
        if (!pgc)
            return;
        context.SetHolder(track->GetName());
        VarnelPgc* first = nullptr;
        VarnelPgc* dispatcher = nullptr;
        ForEachPlayList(project, [&](CDvdPlayList* list) {
            bool contains = false;
            for (POSITION pos = list->GetHeadPosition(); pos && !contains;)
                contains = TrackOf(list->GetNext(pos)) == track;
            if (!contains)
                return;
            if (!dispatcher) {
                first = dispatcher = context.GetVmgUnit()->AddPgc(0);
                if (!dispatcher)
                    return;
            }
            if (dispatcher->GetCommandCount() >= VarnelPgc::MAX_COMMANDS)
                if (VarnelPgc* next = SplitOff(dispatcher, context.GetVmgUnit()))
                    dispatcher = next;
            std::intptr_t number = 0;
            list->GetBuildMap()->Lookup(KEY_NUMBER, number);
            const VarnelCondition same = Compare(REG_COMPARE, 2, static_cast<int>(number), kCompareEqual);
            VarnelCommand* c = dispatcher->AddPreCommand();
            context.Check(c && c->SetLinkPgc(MapObject<VarnelPgc>(list, KEY_PGC), &same), list);
        });
        if (first) {
            SetImmediate(pgc->AddPostCommand(), REG_ZERO, 0);
            const VarnelCondition started = Compare(REG_COMPARE, 0, REG_ZERO, kCompareGreater);
            VarnelCommand* call = pgc->AddPostCommand();
            context.Check(call && call->SetJumpMenu(VarnelCommand::MENU_VMG_PGC, nullptr, nullptr, nullptr, first,
                                                    &started),
                          track);
        }
        if (CDvdTgtProjObj* end = track->GetTarget())
            context.SetTitleTargetCommand(end, pgc, titleSet, nullptr);
        CDvdTrackMark* last = nullptr;
        ForEachMark(track, [&](CDvdTrackMark* mark) {
            last = mark;
            if (CDvdTgtProjObj* end = mark->GetTarget()) {
                context.SetHolder(mark->GetDisplayName());
                context.SetTitleTargetCommand(end, pgc, titleSet, MapObject<VarnelCell>(mark, KEY_CELL));
            }
        });
        if (last && !last->GetTarget() && last->GetStillTime() == 0 && track->GetStillTime() != 0)
            if (auto* cell = MapObject<VarnelCell>(last, KEY_CELL))
                cell->SetStillTime(CellStillTime(track->GetStillTime()));
    });
    return 0;
}

int AuthorPlayListTargets(CDvdProject& project, CAuthorContext& context)
{
    ForEachPlayList(project, [&](CDvdPlayList* list) {
        if (CDvdTgtProjObj* end = list->GetTarget()) {
            context.SetHolder(list->GetName());
            context.SetMenuTargetCommand(end, MapObject<VarnelPgc>(list, KEY_PGC), true, nullptr, -1, -1);
        }
    });
    return 0;
}

int AuthorFirstPlayAndKeys(CDvdProject& project, VarnelDisc& disc, CAuthorContext& context)
{
    context.SetHolder(project.GetName());
    if (CDvdTgtProjObj* first = project.GetFirstPlay()) {
        VarnelPgc* pgc = disc.GetFirstPlayPgc();
        if (pgc) {
            for (int reg = REG_AUDIO; reg <= REG_ENTRY; ++reg)
                AddImmediate(pgc, reg, 0);
            context.AddVmgJump(first, pgc, true);
        }
    }
    if (CDvdTgtProjObj* title = project.GetRemoteCtrl().GetKeyTarget(0))
        context.AddVmgJump(title, context.GetVmgUnit()->AddPgc(2), false);
    VarnelTitleSet* titleSet = disc.GetFirstTitleSet();
    ForEachTrack(project, [&](CDvdTrack* track) {
        if (!titleSet)
            return;
        VarnelTitleSet* own = titleSet;
        titleSet = static_cast<VarnelTitleSet*>(titleSet->GetNext());
        VarnelLangUnit* unit = own->GetMenuDomain().GetFirstLangUnit();
        if (!unit)
            return;
        context.SetHolder(track->GetName());
        static constexpr int kMenuIds[6] = {0, 0, 4, 5, 6, 7};
        for (int key = 1; key < CDvdRemoteCtrl::kKeyCount; ++key) {
            CDvdTgtProjObj* target = track->GetRemoteCtrl().GetKeyTarget(key);
            if (!target)
                target = project.GetRemoteCtrl().GetKeyTarget(key);
            if (!target)
                continue;
            VarnelPgc* pgc = unit->AddPgc(kMenuIds[key]);
            if (!pgc)
                continue;
            context.SetTitleTargetCommand(target, pgc, own, nullptr);
            if (key == 1) {
                VarnelPgc* root = unit->GetFirstPgc();
                const VarnelCondition none = Compare(REG_CHAPTER, 2, 0, kCompareEqual);
                VarnelCommand* c = root ? root->AddPreCommand() : nullptr;
                context.Check(c && c->SetLinkPgc(pgc, &none), target);
            }
        }
    });
    return 0;
}

int AuthorDiscModel(CDvdProject& project, VarnelDisc& disc, const CBuildPathMap& menuMap,
                    const CBuildPathMap& trackMap, const std::function<void(const CString&)>& warn)
{
    ResetBuildMaps(project);
    disc.SetProviderId("MIROLAN");
    VarnelLangUnit* vmgUnit = disc.GetLangUnit(nullptr);
    if (!vmgUnit)
        return AUTHOR_VARNEL_ERROR;
    if (project.HasMenus()) {
        static constexpr int kModes[4] = {1, 3, 4, 2};
        const int mode = project.GetMenuAt(0)->GetDisplayMode();
        if (mode >= 0 && mode <= 3)
            disc.SetDisplayMode(kModes[mode]);
    }
    CAuthorContext context(vmgUnit);
    context.SetWarningSink(warn);
    int status = AuthorTitleSets(project, disc, trackMap);
    if (status == 0)
        status = AuthorPlayLists(disc, project, context);
    if (status == 0)
        status = AuthorMenus(project, disc, vmgUnit, menuMap);
    if (status == 0)
        status = AuthorButtons(project, context);
    if (status == 0)
        status = AuthorMenuTargets(project, context);
    if (status == 0)
        status = AuthorButtonNavigation(project, context);
    if (status == 0)
        status = AuthorTrackTargets(project, context);
    if (status == 0)
        status = AuthorPlayListTargets(project, context);
    if (status == 0)
        status = AuthorFirstPlayAndKeys(project, disc, context);
    if (status == 0)
        status = SplitLongCommandChains(project, disc, vmgUnit);
    return status;
}
