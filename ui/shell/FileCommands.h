#pragma once
// Work on files and chapter marks that editors, inspector pages and the
// project wizard share: time codes, evenly spaced chapter marks, chapter-list
// import and export, a video frame saved as a picture, the open dialogs for
// media, duplicating a menu, track or play list, and menus built from a menu
// style for a list of jump targets. Nothing here keeps state between calls.

#include "model/menus/MenusFromStyle.h"
#include "platform/mfc/CObList.h"
#include "platform/mfc/CString.h"

#include <memory>
#include <vector>

class CAssetToken;
class CDvdMenu;
class CDvdProjObj;
class CDvdTgtProjObj;
class CDvdTrack;
class CDvdTrackMark;
class CStyleMenu;
class CWnd;

/// The open dialogs' extension lists (';'-separated, without dots).
extern const char16_t* const kVideoExtensions;
extern const char16_t* const kImageExtensions;
extern const char16_t* const kAudioExtensions;
extern const char16_t* const kShapeExtensions;

/// Splits `frames` at `rate` frames a second into a time code. A rate that
/// is not a positive number gives all zeros.
void FramesToTimeCode(double rate, int frames, int& hours, int& minutes, int& seconds, int& frameRest);
/// The time code as the time fields show it: "hh:mm:ss:ff".
CString TimeCodeText(double rate, int frames);

/// The key frame of an ascending list nearest to `frame` (a tie goes to
/// the lower one): where a chapter mark at `frame` comes to lie. -1 with
/// fewer than two key frames, when marks do not snap at all.
int NearestKeyFrame(const std::vector<int>& keyFrames, int frame);

/// The key frames of the track's video in ascending order; empty without
/// a video or its index.
std::vector<int> TrackKeyFrames(const CDvdTrack* track);
/// Where a chapter mark meant for `frame` lies: the nearest key frame, or
/// `frame` itself when marks do not snap.
int MarkFrameFor(const std::vector<int>& keyFrames, int frame);

/// Replaces the track's marks by at most `count` marks `interval` seconds
/// apart from frame 0 (interval 0: the video's length over count), each at
/// its nearest key frame; a mark that would land on an earlier one's frame
/// is left out, and none is made past the video's used part (a part of
/// fewer places than `count` gets fewer marks). 0 when the track has no
/// video length, leaving the marks; else 1.
int FillChapterMarks(CDvdTrack* track, int count, double interval);
/// How many jumps (of buttons, menus, play lists or marks that stay) lead
/// to the track's marks that replacing them takes away: every mark, or
/// every one but the first.
int CountReplacedMarkTargets(CDvdTrack* track, bool keepFirst);
/// Asks for count or interval and fills the marks; 0 without a video or on
/// Cancel, or when the user keeps marks that jumps lead to.
int CreateChapterMarksDlg(CDvdTrack* track);
/// Replaces the marks after the first with a chapter list's entries, once
/// the list has been read, each at its nearest key frame (an entry landing
/// on an earlier mark's frame is left out); 0 on Cancel, for a file no importer reads, when
/// the list gave no entry, or when the user keeps marks that jumps lead to.
int ImportChapterMarks(CDvdTrack* track, CWnd* parent);
/// Writes the marks as a chapter list; 0 on Cancel or when it cannot be written.
int ExportChapterMarks(CDvdTrack* track, CWnd* parent);
/// Saves the mark's video frame as a BMP (extension exactly "bmp") or JPEG file.
int ExportStillImage(CDvdTrackMark* mark, CWnd* parent);

/// The open dialog's filter for (extension list, description) pairs; empty
/// when any list is empty.
CString BuildOpenFilter(int count, const LPCTSTR* lists, const LPCTSTR* descriptions);
/// One file of the given kinds; false (path empty) on Cancel or when any list is empty.
bool BrowseFilesSingle(CString& path, int count, const LPCTSTR* lists, const LPCTSTR* descriptions);
/// Several files: the list is emptied, then holds every chosen path; their number.
int BrowseFilesMulti(int count, const LPCTSTR* lists, const LPCTSTR* descriptions, CStringList& paths);
bool BrowseVideoOrImageFile(CString& path);
/// ASSET_INVALID when the token's file is a video of which nothing can be
/// used (cut off inside its first picture), as the video row, drops and the
/// wizard refuse it; 0 for any other file. A picture chosen through
/// BrowseVideoOrImageFile is checked so before it is taken.
int UnusableVideoCode(const CAssetToken& token);
bool BrowseFileOfType(CString& path, LPCTSTR list, LPCTSTR description);
int BrowseFilesOfType(LPCTSTR list, LPCTSTR description, CStringList& paths);
bool BrowseShapeFile(CString& path);
bool BrowseAudioFile(CString& path);

/// Appends a copy of a menu, track or play list to the open project and
/// announces it; shows the limit box when the copy cannot be made.
void DuplicateProjObj(CDvdProjObj* object);
/// Copy of the project tree and the DVD map: a copy of the menu, track or
/// play list waits for Paste (CCopiedObjects), its links kept through undo;
/// cut when the object is deleted after the copy.
void CopyProjObj(const CDvdProjObj* object, bool cut = false);
/// True when a menu, track or play list waits for Paste.
bool CanPasteProjObj();
/// Paste: the waiting copy added as Duplicate adds it, its links naming the
/// open project's objects; a jump target lost (deleted since the copy, in
/// the project open at the copy) is said.
void PasteProjObj();

/// Builds linked menus from a style for the targets in the open project
/// (MakeMenusFromStyle) and shows what went wrong: the box that the style's
/// audio is left out, the style's error code, the menu limit. The number of
/// menus, or 0 after a failure or without targets. `menus` (when given)
/// holds every menu added to the project, also when a later step failed.
int BuildMenusFromStyle(const CStyleMenu& style, const std::vector<CDvdTgtProjObj*>& targets,
                        const MenusFromStyleOptions& options, std::vector<CDvdMenu*>* menus = nullptr);

/// What the menu-style dialog answered for chapter menus.
struct ChapterMenuChoice {
    std::unique_ptr<CStyleMenu> style;
    BOOL range = FALSE;
    CDvdTgtProjObj* returnTarget = nullptr;
};

/// Opens the menu-style dialog in its chapter-menu form. The dialog lives in
/// a higher window layer, which registers its runner at start-up.
class CChapterMenuRunner {
public:
    virtual ~CChapterMenuRunner() = default;
    /// True on OK, with the choice filled in.
    virtual bool RunMenuStyleDialog(CDvdTrack& track, ChapterMenuChoice& choice) = 0;
};
/// Not owned; null removes it.
void SetChapterMenuRunner(CChapterMenuRunner* runner);
CChapterMenuRunner* GetChapterMenuRunner();

/// Chapter menus for the track's marks from a style the user picks; the
/// number of menus made (0 on Cancel or without a registered dialog).
int CreateChapterMenus(CDvdTrack* track);
