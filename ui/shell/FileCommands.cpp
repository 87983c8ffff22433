#include "ui/shell/FileCommands.h"

#include "assets/mpeg/CAssetMpeg.h"
#include "core/files/CPathString.h"
#include "core/files/CTextFile.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/import/CTextImporter.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/CDvdProject.h"
#include "model/styles/CStyleMenu.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/imaging/PLPicEncoder.h"
#include "platform/imaging/PLTextException.h"
#include "platform/mfc/CFile.h"
#include "platform/win/CFileDialog.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/shell/CDlgChapterMarks.h"
#include "ui/shell/CDlgSaveAs.h"
#include "ui/shell/MessageHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

const char16_t* const kVideoExtensions = u"mpg;mpeg;m2v;m1v;mpv;vob";
const char16_t* const kImageExtensions = u"jpg;jpeg;gif;bmp;png;tif;tiff;pcx;pgm;pct;pict;tga;wmf;eps;psd";
const char16_t* const kAudioExtensions = u"ac3;wav;mp2;mpa;m2a";
const char16_t* const kShapeExtensions = u"dsh;psd";

namespace {

constexpr DWORD kOpenFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
constexpr UINT kStop = MB_OK | MB_ICONSTOP;
constexpr UINT kReplaceMarksQuestion = 650;

// Hints of a new copy in its list.
constexpr UINT kHintMenuAdded = 128;
constexpr UINT kHintTrackAdded = 2;
constexpr UINT kHintPlayListAdded = 8192;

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

CChapterMenuRunner* g_chapterMenuRunner = nullptr;

CDvdProject* OpenProject()
{
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

// "mpg;mpeg" as "*.mpg;*.mpeg".
CString PatternOf(const CString& list)
{
    CString pattern(list);
    pattern.Replace(u";", u";*.");
    return u"*." + pattern;
}

// The frame of a time in seconds, or -1 when it is no frame number.
int FrameOfSeconds(double rate, double seconds)
{
    const double frame = rate * seconds + 0.5;
    if (!std::isfinite(frame) || frame < 0.0 || frame >= double(INT_MAX) + 1.0)
        return -1;
    return int(frame);
}

void StillFailure(CWnd* parent)
{
    AppMessageBoxEx(parent, CResString(256), CResString(257), kStop);
}

// Replacing marks that jumps lead to leaves those jumps without a target:
// the user is told how many and may keep the marks.
bool MayReplaceMarks(CDvdTrack* track, bool keepFirst)
{
    const int targets = CountReplacedMarkTargets(track, keepFirst);
    if (targets == 0)
        return true;
    CString text;
    text.Format(static_cast<LPCTSTR>(CResString(kReplaceMarksQuestion)), targets);
    return AppMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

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

}  // namespace

void FramesToTimeCode(double rate, int frames, int& hours, int& minutes, int& seconds, int& frameRest)
{
    hours = minutes = seconds = frameRest = 0;
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    long long s = static_cast<long long>(frames / rate);
    long long f = static_cast<long long>(frames - s * rate + 0.5);
    if (f >= rate) {
        f = 0;
        ++s;
    }
    frameRest = int(f);
    seconds = int(s % 60);
    minutes = int((s / 60) % 60);
    hours = int(s / 3600);
}

CString TimeCodeText(double rate, int frames)
{
    int hours = 0, minutes = 0, seconds = 0, frameRest = 0;
    FramesToTimeCode(rate, frames, hours, minutes, seconds, frameRest);
    CString text;
    text.Format(u"%02d:%02d:%02d:%02d", hours, minutes, seconds, frameRest);
    return text;
}

int NearestKeyFrame(const std::vector<int>& keyFrames, int frame)
{
    if (keyFrames.size() < 2)
        return -1;
    std::size_t lo = 0;
    std::size_t hi = keyFrames.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (keyFrames[mid] == frame)
            return frame;
        if (keyFrames[mid] < frame)
            lo = mid;
        else
            hi = mid;
    }
    return std::int64_t(keyFrames[hi]) - frame >= std::int64_t(frame) - keyFrames[lo] ? keyFrames[lo] : keyFrames[hi];
}

int FillChapterMarks(CDvdTrack* track, int count, double interval)
{
    if (!track)
        return 0;
    const double duration = track->GetVideoDuration();
    if (!(duration > 0.0))
        return 0;
    if (interval == 0.0)
        interval = duration / count;
    track->RemoveAllMarks(FALSE);
    if (count <= 0 || !(interval > 0.0))
        return 1;
    const double rate = track->GetFrameRate();
    for (double t = 0.0; t < duration; t += interval) {
        const int frame = FrameOfSeconds(rate, t);
        if (frame < 0)
            break;
        auto* mark = new CDvdTrackMark(0, track);
        mark->SetFrame(frame);
        if (!track->InsertMark(mark, FALSE)) {
            delete mark;
            break;
        }
        if (--count == 0)
            break;
    }
    return 1;
}

int CountReplacedMarkTargets(CDvdTrack* track, bool keepFirst)
{
    if (!track)
        return 0;
    std::vector<CDvdTrackMark*> replaced;
    for (POSITION pos = track->GetFirstMarkPosition(); pos;)
        replaced.push_back(track->GetNextMark(pos));
    if (keepFirst && !replaced.empty())
        replaced.erase(replaced.begin());
    int count = 0;
    for (CDvdTrackMark* mark : replaced) {
        const CLinkTarget* target = mark->GetLinkTarget();
        count += target->GetReferenceCount();
        // A jump from a mark that goes with it is no loss.
        for (CDvdTrackMark* holder : replaced)
            count -= holder->GetLinkSource()->CountLinks(target);
    }
    return count;
}

int CreateChapterMarksDlg(CDvdTrack* track)
{
    if (!track || track->GetVideo().IsEmpty())
        return 0;
    CDlgChapterMarks dialog;
    if (dialog.DoModal() != IDOK || !MayReplaceMarks(track, false))
        return 0;
    return FillChapterMarks(track, dialog.m_count, dialog.m_even ? 0.0 : dialog.m_interval);
}

int ImportChapterMarks(CDvdTrack* track, CWnd* parent)
{
    if (!track)
        return 0;
    const CString pattern = PatternOf(GetTextImporterFilter());
    CString filter;
    filter.Format(u"%s (%s)|%s|%s (*.*)|*.*||", static_cast<LPCTSTR>(CResString(306)), static_cast<LPCTSTR>(pattern),
                  static_cast<LPCTSTR>(pattern), static_cast<LPCTSTR>(CResString(132)));
    CFileDialog dialog(TRUE, nullptr, nullptr, kOpenFlags, filter, parent);
    if (dialog.DoModal() != IDOK)
        return 0;
    CTextImporter* importer = GetTextImporterList().FindImporter(dialog.GetPathName());
    if (!importer) {
        AppMessageBoxEx(parent, CResString(260), CResString(265), kStop);
        return 0;
    }
    // The whole list is read before any mark goes, so a list that breaks off
    // keeps what it gave and one that gives nothing leaves the marks alone.
    // An entry whose time is no frame number is passed over.
    struct Entry {
        int frame;
        CString text;
    };
    std::vector<Entry> entries;
    const double rate = track->GetFrameRate();
    try {
        double seconds = 0.0;
        CString text;
        while (entries.size() < std::size_t(CDvdTrack::kMaxMarks) && importer->ReadNext(seconds, text)) {
            const int frame = FrameOfSeconds(rate, seconds);
            if (frame >= 0)
                entries.push_back({frame, text});
        }
    } catch (const CFileException&) {
    }
    importer->Close();
    if (entries.empty() || !MayReplaceMarks(track, true))
        return 0;
    track->RemoveAllMarks(TRUE);
    for (const Entry& entry : entries) {
        auto* mark = new CDvdTrackMark(0, track);
        mark->SetName(entry.text);
        mark->SetFrame(entry.frame);
        if (!track->InsertMark(mark, FALSE)) {
            delete mark;
            break;
        }
    }
    return 1;
}

int ExportChapterMarks(CDvdTrack* track, CWnd* parent)
{
    if (!track)
        return 0;
    CDlgSaveAs dialog(CResString(538), CResString(539), nullptr, parent);
    if (dialog.DoModal() != IDOK)
        return 0;
    const CString path = dialog.GetPathName();
    CTextFileWriter file(path, 0);
    bool ok = file.IsOpen();
    const double rate = track->GetFrameRate();
    for (POSITION pos = track->GetFirstMarkPosition(); ok && pos;) {
        const CDvdTrackMark* mark = track->GetNextMark(pos);
        int hours = 0, minutes = 0, seconds = 0, frames = 0;
        FramesToTimeCode(rate, mark->GetFrame(), hours, minutes, seconds, frames);
        const int hundredths = rate > 0.0 ? int(frames * 100 / rate + 0.5) : 0;
        CString line;
        line.Format(u"%02d:%02d:%02d.%02d\t%s", hours, minutes, seconds, hundredths, mark->GetName());
        ok = file.WriteString(line) && file.WriteNewLine();
    }
    ok = file.Close() && ok;
    if (!ok) {
        ShowFileCreateErrorMsg(path);
        return 0;
    }
    return 1;
}

int ExportStillImage(CDvdTrackMark* mark, CWnd* parent)
{
    CDvdTrack* track = mark ? mark->GetTrack() : nullptr;
    CMpegVideo* video = track ? track->GetVideoInfo() : nullptr;
    if (!video) {
        StillFailure(parent);
        return 0;
    }
    CDlgSaveAs dialog(CResString(259), CResString(258), nullptr, parent);
    if (dialog.DoModal() != IDOK)
        return 0;
    const CPathString path(dialog.GetPathName());
    PLDIBSection bitmap;
    if (video->DecodeFrame(mark->GetFrame(), bitmap) != 0) {
        StillFailure(parent);
        return 0;
    }
    try {
        const std::string file = path.ToUtf8();
        if (path.GetExtension() == CString(u"bmp")) {
            PLBmpEncoder encoder;
            encoder.MakeFileFromBmp(file.c_str(), &bitmap);
        } else {
            PLJPEGEncoder encoder;
            encoder.MakeFileFromBmp(file.c_str(), &bitmap);
        }
    } catch (const PLTextException&) {
        StillFailure(parent);
        return 0;
    }
    return 1;
}

CString BuildOpenFilter(int count, const LPCTSTR* lists, const LPCTSTR* descriptions)
{
    CString filter;
    for (int i = 0; i < count; ++i) {
        const CString list(lists[i] ? lists[i] : u"");
        if (list.IsEmpty())
            return CString();
        const CString pattern = PatternOf(list);
        CString entry;
        entry.Format(u"%s (%s)|%s|", descriptions[i] ? descriptions[i] : u"", static_cast<LPCTSTR>(pattern),
                     static_cast<LPCTSTR>(pattern));
        filter += entry;
    }
    CString all;
    all.Format(u"%s (*.*)|*.*||", static_cast<LPCTSTR>(CResString(132)));
    return filter + all;
}

bool BrowseFilesSingle(CString& path, int count, const LPCTSTR* lists, const LPCTSTR* descriptions)
{
    path.Empty();
    const CString filter = BuildOpenFilter(count, lists, descriptions);
    if (filter.IsEmpty())
        return false;
    CFileDialog dialog(TRUE, nullptr, nullptr, kOpenFlags, filter, nullptr);
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    return !path.IsEmpty();
}

int BrowseFilesMulti(int count, const LPCTSTR* lists, const LPCTSTR* descriptions, CStringList& paths)
{
    paths.RemoveAll();
    const CString filter = BuildOpenFilter(count, lists, descriptions);
    if (filter.IsEmpty())
        return 0;
    CFileDialog dialog(TRUE, nullptr, nullptr, kOpenFlags | OFN_ALLOWMULTISELECT, filter, nullptr);
    if (dialog.DoModal() != IDOK)
        return 0;
    for (const CString& path : dialog.GetPaths())
        paths.AddTail(path);
    return int(paths.GetCount());
}

bool BrowseVideoOrImageFile(CString& path)
{
    const CResString video(201);
    const CResString image(501);
    const LPCTSTR lists[] = {kVideoExtensions, kImageExtensions};
    const LPCTSTR descriptions[] = {video, image};
    return BrowseFilesSingle(path, 2, lists, descriptions);
}

bool BrowseFileOfType(CString& path, LPCTSTR list, LPCTSTR description)
{
    return BrowseFilesSingle(path, 1, &list, &description);
}

int BrowseFilesOfType(LPCTSTR list, LPCTSTR description, CStringList& paths)
{
    return BrowseFilesMulti(1, &list, &description, paths);
}

bool BrowseShapeFile(CString& path)
{
    const CResString description(503);
    return BrowseFileOfType(path, kShapeExtensions, description);
}

bool BrowseAudioFile(CString& path)
{
    const CResString description(500);
    return BrowseFileOfType(path, kAudioExtensions, description);
}

void DuplicateProjObj(CDvdProjObj* object)
{
    CDvdProject* project = OpenProject();
    if (!project || !object)
        return;
    int type = -1;
    UINT hint = 0;
    if (dynamic_cast<CDvdMenu*>(object)) {
        type = 0;
        hint = kHintMenuAdded;
    } else if (dynamic_cast<CDvdTrack*>(object)) {
        type = 1;
        hint = kHintTrackAdded;
    } else if (dynamic_cast<CDvdPlayList*>(object)) {
        type = 2;
        hint = kHintPlayListAdded;
    } else {
        return;
    }
    if (CDvdProjObj* copy = project->AddObject(type, -1, object)) {
        CGlobal::Instance().NotifyChange(nullptr, hint, project->GetObjectIndex(type, copy));
        return;
    }
    if (type == 1 && project->GetTrackCount() >= CDvdProject::kMaxTracks)
        ShowTrackLimitMsg();
    else if (type == 0 && project->GetMenuCount() >= CDvdProject::kMaxMenus)
        ShowObjectLimitMsg();
}

namespace {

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

int BuildMenusFromStyle(const CStyleMenu& style, const std::vector<CDvdTgtProjObj*>& targets, BOOL range,
                        BOOL linkBack, LPCTSTR title, CDvdTgtProjObj* returnTarget, CDvdTgtProjObj* secondTarget,
                        std::vector<CDvdMenu*>* menus)
{
    std::vector<CDvdMenu*> local;
    std::vector<CDvdMenu*>& made = menus ? *menus : local;
    made.clear();

    CStyleMenu copy(style);
    CDvdMenu prototype;
    // A project's first menus take the shape their template was drawn for;
    // once it has menus, AddMenu gives new ones the shape of the first.
    const CDvdProject* bound = OpenProject();
    if (bound && bound->GetMenuCount() == 0 && copy.GetDesignHeight() > 0 &&
        copy.GetDesignWidth() * 3 > copy.GetDesignHeight() * 4)
        prototype.SetDisplayMode(1);
    // They also take the video system of the video they lead to (the first
    // one's), whatever Preferences say: a disc that mixes PAL and NTSC does
    // not play on most players. Preferences serve menus that lead to none.
    if (bound && bound->GetMenuCount() == 0) {
        if (const int system = VideoSystemOfTargets(targets); system >= 0)
            prototype.SetPAL(system == 1 ? TRUE : FALSE);
    }
    int code = copy.ApplyTo(&prototype);
    const bool audioMisfit = code == ASSET_INCOMPAT_TYPE ||
                             (code >= ASSET_TYPE_INCOMPATIBLE_OTHER_MENU && code <= ASSET_BITS_INCOMPATIBLE_OTHER_MENU);
    if (audioMisfit) {
        ShowStyleAudioMsg();
        copy.SetAudio(CAssetToken());
        code = copy.ApplyTo(&prototype);
    }
    if (code != 0) {
        ShowErrorCode(code);
        return 0;
    }
    prototype.SetReturnTarget(returnTarget);

    const int perPage = prototype.CountButtonsWithNumber(kTargetButton);
    if (perPage <= 0) {
        ShowErrorCode(ASSET_TMPL_BAD);
        return 0;
    }
    if (targets.empty())
        return 0;
    CDvdProject* project = OpenProject();
    if (!project)
        return 0;
    const int pages = (int(targets.size()) - 1) / perPage + 1;

    for (int j = 1; j <= pages; ++j) {
        CDvdMenu* menu = project->AddMenu(-1, &prototype);
        if (!menu) {
            ShowObjectLimitMsg();
            return 0;
        }
        if (title) {
            CString name;
            name.Format(u"%s %d", title, j);
            menu->SetName(name);
        }
        menu->GetBackground()->GetVisual()->SetPosterTime(range, -1);
        made.push_back(menu);
    }

    std::vector<CDvdTgtProjObj*> jumpPoints;
    for (CDvdMenu* menu : made) {
        CDvdMenuButton* first = menu->FindButtonByNumber(kTargetButton);
        jumpPoints.push_back(first ? static_cast<CDvdTgtProjObj*>(first->GetTargetProxy()) : menu);
    }
    if (auto* proxy = dynamic_cast<CDvdMenuButtonTgt*>(returnTarget)) {
        if (CDvdMenuButton* button = proxy->GetButton())
            button->SetTarget(jumpPoints.front());
    }

    std::size_t nextButtonTarget = 0;
    std::size_t nextZoneTarget = 0;
    for (int l = 0; l < pages; ++l) {
        CDvdMenu* menu = made[std::size_t(l)];
        const bool firstPage = l == 0;
        const bool lastPage = l == pages - 1;
        for (POSITION pos = menu->GetFirstItemPosition(); pos;) {
            CDvdMenuObj* item = menu->GetNextItem(pos);
            if (item->GetKind() == CDvdMenuObj::KIND_DROPZONE) {
                if (nextZoneTarget >= targets.size()) {
                    menu->RemoveItem(item);
                } else {
                    CDvdTgtProjObj* target = targets[nextZoneTarget++];
                    if (HasVisual(item))
                        SetButtonVisualFromTarget(target, item->GetVisualHost()->GetVisual(), range);
                }
                continue;
            }
            auto* button = dynamic_cast<CDvdMenuButton*>(item);
            if (!button)
                continue;
            switch (button->GetRole()) {
            case kTargetButton: {
                if (nextButtonTarget >= targets.size()) {
                    menu->RemoveItem(button);
                    break;
                }
                CDvdTgtProjObj* target = targets[nextButtonTarget++];
                button->SetTarget(target);
                if (linkBack)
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
                    SetButtonVisualFromTarget(target, button->GetVisual(), range);
                break;
            }
            case kPreviousPage:
                if (firstPage)
                    menu->RemoveItem(button);
                else
                    button->SetTarget(jumpPoints[std::size_t(l - 1)]);
                break;
            case kNextPage:
                if (lastPage)
                    menu->RemoveItem(button);
                else
                    button->SetTarget(jumpPoints[std::size_t(l + 1)]);
                break;
            case kFirstPage:
                if (firstPage)
                    menu->RemoveItem(button);
                else
                    button->SetTarget(jumpPoints.front());
                break;
            case kLastPage:
                if (lastPage)
                    menu->RemoveItem(button);
                else
                    button->SetTarget(jumpPoints.back());
                break;
            // Without a target these would stay on the disc as buttons that
            // go nowhere; they leave like the page buttons at the ends.
            case kReturnButton:
                if (returnTarget)
                    button->SetTarget(returnTarget);
                else
                    menu->RemoveItem(button);
                break;
            case kSecondButton:
                if (secondTarget)
                    button->SetTarget(secondTarget);
                else
                    menu->RemoveItem(button);
                break;
            default:
                break;
            }
        }
    }

    if (range || !copy.GetAudio().IsEmpty()) {
        for (CDvdMenu* menu : made) {
            if (!menu->IsStill())
                menu->SetTarget(menu);
        }
    }
    return pages;
}

void SetChapterMenuRunner(CChapterMenuRunner* runner)
{
    g_chapterMenuRunner = runner;
}

CChapterMenuRunner* GetChapterMenuRunner()
{
    return g_chapterMenuRunner;
}

int CreateChapterMenus(CDvdTrack* track)
{
    if (!track || !g_chapterMenuRunner)
        return 0;
    CWaitCursor wait;
    ChapterMenuChoice choice;
    if (!g_chapterMenuRunner->RunMenuStyleDialog(*track, choice) || !choice.style)
        return 0;
    std::vector<CDvdTgtProjObj*> targets;
    for (POSITION pos = track->GetFirstMarkPosition(); pos;)
        targets.push_back(track->GetNextMark(pos));
    CString title;
    title.Format(u"%s:%s", track->GetName(), static_cast<LPCTSTR>(CResString(284)));
    std::vector<CDvdMenu*> menus;
    BuildMenusFromStyle(*choice.style, targets, choice.range, FALSE, title, choice.returnTarget, nullptr, &menus);
    if (menus.empty())
        return 0;
    // The new menus are a change of the document: marked modified, one undo step.
    CGlobal::Instance().NotifyChange(nullptr, CGlobal::HINT_REFRESH, 0);
    CGlobal::Instance().SetModified(true, true);
    return int(menus.size());
}
