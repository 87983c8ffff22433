#pragma once
// The disc authoring: the build's last stage turns the checked project copy
// into the disc model of varnel/ and lets the library write VIDEO_TS.
//
// The structure passes (AuthorTitleSets, AuthorPlayLists, AuthorMenus) make
// the title sets, titles, cells and the PGCs of play lists and menus and fill
// the build maps of the project objects; the navigation passes (AuthorButtons
// to AuthorFirstPlayAndKeys) read those maps and turn every jump target into
// commands. Each pass can run on its own over a disc and a context, which the
// tests use.
//
// Build-map keys: 0 menu or play-list number, 1 a track's title, 2 the title,
// menu or play-list PGC, 3 the title set of a track or a chapter mark, 4 a
// menu button's disc button, 5 a chapter mark's cell.
//
// General registers: 8 next audio stream, 9 next subpicture stream, 10 compare
// zero, 11 chapter dispatch number, 12 button to highlight, 13 play-list number
// or compare operand, 14 play-list number handed to a title, 15 play-list
// entry counter. The others are never touched.

#include "create/pipeline/CBuildPathMap.h"
#include "platform/mfc/CString.h"
#include "varnel/VarnelProgress.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>

class CBuildTask;
class CDvdProject;
class CDvdTgtProjObj;
class CDvdTrackMark;
class VarnelCell;
class VarnelCommand;
class VarnelDisc;
class VarnelLangUnit;
class VarnelPgc;
class VarnelTitleSet;

namespace author {

enum MapKey : int {
    KEY_NUMBER = 0,
    KEY_TITLE = 1,
    KEY_PGC = 2,
    KEY_TITLE_SET = 3,
    KEY_BUTTON = 4,
    KEY_CELL = 5,
};

/// Registers of the command programs.
enum Gprm : int {
    REG_AUDIO = 8,
    REG_SUBPICTURE = 9,
    REG_ZERO = 10,
    REG_CHAPTER = 11,
    REG_BUTTON = 12,
    REG_COMPARE = 13,
    REG_PLAY_LIST = 14,
    REG_ENTRY = 15,
};

/// Still time of a cell from a project still time: 255 (for ever) when
/// negative, else at most 254 (255 would mean for ever).
std::uint8_t CellStillTime(long seconds);

} // namespace author

/// The state of one authoring run: the video-manager language unit, the
/// chapter dispatch numbers and the entry PGCs made so far.
class CAuthorContext {
public:
    /// Texts: 385 a jump that could not be made.
    static constexpr unsigned kRefusedText = 385;

    explicit CAuthorContext(VarnelLangUnit* vmgUnit);

    VarnelLangUnit* GetVmgUnit() const { return m_vmgUnit; }
    /// Where the warning rows go (text 385 with holder and target); none by default.
    void SetWarningSink(std::function<void(const CString&)> sink) { m_warn = std::move(sink); }
    /// The object whose commands are being made, named in warnings.
    void SetHolder(const CString& name) { m_holder = name; }
    /// Logs a warning row for a command to `target` that could not be made.
    void Refused(const CDvdTgtProjObj* target);
    /// Logs `ok` false as Refused; answers `ok`.
    bool Check(bool ok, const CDvdTgtProjObj* target);

    int GetChapterNumber(CDvdTrackMark* mark);
    int AddChapterDispatch(CDvdTrackMark* mark);
    /// Pre-commands of a video-manager PGC (or the first-play PGC) going to `target`.
    void AddVmgJump(CDvdTgtProjObj* target, VarnelPgc* pgc, bool fromFirstPlay);
    VarnelPgc* MakeEntryPgc(CDvdTgtProjObj* target, int audio, int subpicture);
    VarnelPgc* GetEntryPgc(CDvdTgtProjObj* target, int audio, int subpicture);
    /// A command of the video-manager menu domain to `target`: `command` when
    /// given, else new pre- (`pre`) or post-commands of `pgc`. Audio and
    /// subpicture are -1 without a stream choice.
    void SetMenuTargetCommand(CDvdTgtProjObj* target, VarnelPgc* pgc, bool pre, VarnelCommand* command,
                              int audio, int subpicture);
    /// A command of a title-set domain to `target`: the cell command of `cell`
    /// when given, else new post-commands of `pgc`.
    void SetTitleTargetCommand(CDvdTgtProjObj* target, VarnelPgc* pgc, VarnelTitleSet* titleSet,
                               VarnelCell* cell);

private:
    VarnelLangUnit* m_vmgUnit;
    int m_nextChapter = 1;
    std::map<const CDvdTrackMark*, int> m_chapters;
    std::map<std::string, VarnelPgc*> m_entries; // "%u_%d_%d": target address, audio, subpicture
    std::function<void(const CString&)> m_warn;
    CString m_holder;
};

/// The library's progress sink over the build task: positions go to the
/// task's bar (a repeated one is not sent again), messages to the job list.
class CTaskProgress final : public VarnelProgress {
public:
    explicit CTaskProgress(CBuildTask* task) : m_task(task) {}
    bool SetPos(int pos) override;
    double GetPos() override { return m_pos; }
    void Message(const std::string& text) override;

private:
    CBuildTask* m_task;
    int m_pos = 0;
};

// ---- Passes ----------------------------------------------------------------------
// Statuses: 0, 700 AUTHOR_VOB_NOT_FOUND, 703 AUTHOR_WIDESCR_INVALID.

void ResetBuildMaps(CDvdProject& project);
/// The audio and subpicture streams chosen in GPRM8 and GPRM9 (a button's
/// choice) selected; with `clearChoice` (a title, the last to apply them) the
/// two registers are cleared afterwards.
void AddStreamSelectCommands(VarnelPgc* pgc, bool clearChoice);
int AuthorTitleSets(CDvdProject& project, VarnelDisc& disc, const CBuildPathMap& trackMap);
/// Chapter-mark entries start through the context's chapter dispatch; entries
/// of other kinds are skipped with a warning.
int AuthorPlayLists(VarnelDisc& disc, CDvdProject& project, CAuthorContext& context);
int AuthorMenus(CDvdProject& project, VarnelDisc& disc, VarnelLangUnit* vmgUnit, const CBuildPathMap& menuMap);
int SplitLongCommandChains(CDvdProject& project, VarnelDisc& disc, VarnelLangUnit* vmgUnit);
int AuthorButtons(CDvdProject& project, CAuthorContext& context);
int AuthorMenuTargets(CDvdProject& project, CAuthorContext& context);
int AuthorButtonNavigation(CDvdProject& project, CAuthorContext& context);
int AuthorTrackTargets(CDvdProject& project, CAuthorContext& context);
int AuthorPlayListTargets(CDvdProject& project, CAuthorContext& context);
int AuthorFirstPlayAndKeys(CDvdProject& project, VarnelDisc& disc, CAuthorContext& context);

/// Every pass in order over a fresh disc model; the first nonzero status
/// ends it. The disc's display mode comes from the first menu.
int AuthorDiscModel(CDvdProject& project, VarnelDisc& disc, const CBuildPathMap& menuMap,
                    const CBuildPathMap& trackMap, const std::function<void(const CString&)>& warn);
