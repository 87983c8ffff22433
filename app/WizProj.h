#pragma once
// What the project wizard collects and what its Finish does with it: one
// track per video file with its audio and evenly spaced chapter marks, the
// new tracks in one new play list, a main menu and chapter menus built from
// menu styles, everything linked as a new disc or onto an object of the open
// project. A failing step puts the project back exactly as it was.

#include "model/styles/CStyleMenu.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/mfc/CString.h"

#include <memory>
#include <vector>

class CDvdProject;
class CDvdTgtProjObj;

/// One video file of the tracks page.
struct WizProjTrack {
    static constexpr int kDefaultChapters = 8;
    CString videoPath;
    /// The same file when it carries audio streams, else empty.
    CString audioPath;
    /// 1-99.
    int chapterCount = kDefaultChapters;
    /// Seconds between marks; 0: the track is split into chapterCount equal parts.
    double chapterInterval = 0.0;
    std::unique_ptr<PLDIBSection> thumbnail;
};

/// The wizard's answers, read at Finish.
struct WizProjSettings {
    CStyleMenu mainStyle;
    CStyleMenu chapterStyle;
    BOOL mainOption = TRUE;
    BOOL chapterOption = TRUE;
    BOOL mainEnabled = TRUE;
    BOOL chapterEnabled = TRUE;
    /// Link onto linkTarget in the open project instead of starting anew.
    bool append = false;
    CDvdTgtProjObj* linkTarget = nullptr;
    std::vector<std::unique_ptr<WizProjTrack>> tracks;
    bool startBuild = false;
};

/// Texts of the wizard's tracks page and Finish.
namespace WizProjText {
constexpr UINT TOO_MANY_FILES = 559;
constexpr UINT TOO_MANY_TRACKS = 571;
constexpr UINT CHAPTERS_TITLE = 572;
constexpr UINT NO_ENTRIES = 573;
constexpr UINT TRACKS_FAILED = 574;
constexpr UINT MENUS_FAILED = 575;
}  // namespace WizProjText

/// The most entries (and tracks of a project).
constexpr int kWizProjMaxTracks = 99;
/// Size of an entry's thumbnail.
constexpr int kWizProjThumbWidth = 128;
constexpr int kWizProjThumbHeight = 96;

/// Appends an entry per chosen video file, in order, while the list holds
/// fewer than 99 (saying so once when the choice is too many). A file whose
/// video breaks the disc rules is named in a message and left out, unless
/// the user may override its rule. The number of entries added.
int AddWizardTracks(WizProjSettings& settings, const std::vector<CString>& paths);
/// The Enter rules of the entry fields: a count outside 1-99 becomes 1, an
/// interval outside 0.2-3600 seconds becomes 300.
int WizardChapterCount(int value);
double WizardChapterInterval(double value);
/// What the interval field shows for an entry: its interval, or 300 for one
/// divided into equal parts.
double WizardShownInterval(const WizProjTrack& entry);

/// How Finish ended.
enum class WizProjResult {
    Done,        // the project holds the new material
    NoEntries,   // nothing to do (573 shown); the wizard stays open
    Failed,      // a step failed (574 or 575 shown); the project is as it was
    Cancelled,   // the user kept the unsaved project; the wizard stays open
};

/// Finish on the project. In new-project mode the document's save question
/// comes first (Cancel changes nothing), then the project is reset, and a
/// finished project has no file of its own: the next save asks for one.
/// Announces the project; on success the document is marked modified with
/// one undo step (Undo gives back the project as it was before).
WizProjResult FinishWizardProject(CDvdProject& project, WizProjSettings& settings);

/// Makes first the object a disc (or the link target) starts with: without a
/// target it becomes the first play and the target of remote keys 0 and 1;
/// with one, a button behind the target jumps to first, and first returns to
/// the target when it ends (a track or play list) or is left (a menu).
void LinkWizardObject(CDvdProject& project, CDvdTgtProjObj* first, CDvdTgtProjObj* target);
