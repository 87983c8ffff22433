#include "ui/shell/FileCommands.h"

#include "assets/core/CAssetManager.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/files/CPathString.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/import/CTextImporter.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CCopiedObjects.h"
#include "model/objects/CDvdProject.h"
#include "model/styles/CStyleMenu.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/fileio/WholeFile.h"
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

// A new mark at the key frame nearest to `frame`, so the track holds it
// where its chapter starts from the moment it is made. One landing on a
// frame another mark already holds is left out (the earlier one stays).
// False when the track takes no more marks.
bool AddMarkAtKeyFrame(CDvdTrack* track, const std::vector<int>& keyFrames, int frame, const CString& name)
{
    const int at = MarkFrameFor(keyFrames, frame);
    for (POSITION pos = track->GetFirstMarkPosition(); pos;) {
        if (track->GetNextMark(pos)->GetFrame() == at)
            return true;
    }
    auto* mark = new CDvdTrackMark(0, track);
    mark->SetName(name);
    mark->SetFrame(at);
    if (!track->InsertMark(mark, FALSE)) {
        delete mark;
        return false;
    }
    return true;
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

std::vector<int> TrackKeyFrames(const CDvdTrack* track)
{
    std::vector<int> keyFrames;
    CMpegVideo* video = track ? track->GetVideoInfo() : nullptr;
    if (!video || video->GetKeyFrames(keyFrames) != 0)
        keyFrames.clear();
    std::sort(keyFrames.begin(), keyFrames.end());
    return keyFrames;
}

int MarkFrameFor(const std::vector<int>& keyFrames, int frame)
{
    const int key = NearestKeyFrame(keyFrames, frame);
    return key >= 0 ? key : frame;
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
    const std::vector<int> keyFrames = TrackKeyFrames(track);
    // A time inside the used part may round to the picture after it (a part
    // of one picture has its second place at half a picture): a mark there
    // would lie past what plays, so the marks end with the part.
    int code = 0;
    const int used = track->GetVideoInfo()->GetFrameCount(code);
    for (double t = 0.0; t < duration; t += interval) {
        const int frame = FrameOfSeconds(rate, t);
        if (frame < 0 || frame >= used || !AddMarkAtKeyFrame(track, keyFrames, frame, CString()))
            break;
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
    const std::vector<int> keyFrames = TrackKeyFrames(track);
    for (const Entry& entry : entries) {
        if (!AddMarkAtKeyFrame(track, keyFrames, entry.frame, entry.text))
            break;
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
    // The list is made whole first and replaces the file in one step: a failed write keeps
    // the file that was there.
    std::string text;
    const double rate = track->GetFrameRate();
    for (POSITION pos = track->GetFirstMarkPosition(); pos;) {
        const CDvdTrackMark* mark = track->GetNextMark(pos);
        int hours = 0, minutes = 0, seconds = 0, frames = 0;
        FramesToTimeCode(rate, mark->GetFrame(), hours, minutes, seconds, frames);
        const int hundredths = rate > 0.0 ? int(frames * 100 / rate + 0.5) : 0;
        CString line;
        line.Format(u"%02d:%02d:%02d.%02d\t%s", hours, minutes, seconds, hundredths, mark->GetName());
        text += CStringToAnsi(line) + "\r\n";
    }
    if (const int error = fileio::WriteWholeFile(CStringToAnsi(path), text.data(), text.size())) {
        ShowFileCreateErrorMsg(path, error);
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
    std::vector<PLBYTE> bytes;
    try {
        if (path.GetExtension() == CString(u"bmp"))
            bytes = PLBmpEncoder().MakeMemoryFromBmp(bitmap);
        else
            bytes = PLJPEGEncoder().MakeMemoryFromBmp(bitmap);
    } catch (const PLTextException&) {
        StillFailure(parent);
        return 0;
    }
    // The picture replaces the file in one step: a failed write keeps the file that was there.
    if (const int error = fileio::WriteWholeFile(path.ToUtf8(), bytes.data(), bytes.size())) {
        ShowFileCreateErrorMsg(path, error);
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

int UnusableVideoCode(const CAssetToken& token)
{
    CAssetPinHolder pin;
    CAsset* asset = CAssetManager::Instance().GetAsset(token, &pin);
    auto* video = asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
    return video && video->IsWhollyDamaged() ? ASSET_INVALID : 0;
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
        hint = ChangeHint::MENU_ADDED;
    } else if (dynamic_cast<CDvdTrack*>(object)) {
        type = 1;
        hint = ChangeHint::TRACK_ADDED;
    } else if (dynamic_cast<CDvdPlayList*>(object)) {
        type = 2;
        hint = ChangeHint::PLAYLIST_ADDED;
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

void CopyProjObj(const CDvdProjObj* object, bool cut)
{
    if (CDvdProject::GetObjectType(object) < 0)
        return;
    std::vector<std::unique_ptr<CDvdProjObj>> copies;
    copies.emplace_back(object->Clone());
    if (copies.front())
        CGlobal::Instance().SetSelection(new CCopiedObjects(OpenProject(), std::move(copies), {}, cut));
}

bool CanPasteProjObj()
{
    const auto* copied = dynamic_cast<const CCopiedObjects*>(CGlobal::Instance().GetSelectedItem());
    return copied && (copied->Holds(RUNTIME_CLASS(CDvdMenu)) || copied->Holds(RUNTIME_CLASS(CDvdTrack)) ||
                      copied->Holds(RUNTIME_CLASS(CDvdPlayList)));
}

void PasteProjObj()
{
    const auto* copied = dynamic_cast<const CCopiedObjects*>(CGlobal::Instance().GetSelectedItem());
    if (!copied || !CanPasteProjObj())
        return;
    CCopiedObjects::Taken taken = copied->Take(OpenProject());
    if (taken.objects.empty())
        return;
    ShowPastedJumpsLost(taken, 0);
    DuplicateProjObj(taken.objects.front().get());
}

int BuildMenusFromStyle(const CStyleMenu& style, const std::vector<CDvdTgtProjObj*>& targets,
                        const MenusFromStyleOptions& options, std::vector<CDvdMenu*>* menus)
{
    std::vector<CDvdMenu*> local;
    std::vector<CDvdMenu*>& made = menus ? *menus : local;
    made.clear();
    CDvdProject* project = OpenProject();
    if (!project)
        return 0;
    // The audio box comes while the project is still untouched: its loop may
    // repaint windows that have not heard of menus added but not announced.
    // No style chosen (an empty list of styles): said, rather than the
    // code applying a style without a design gives.
    if (style.GetDesignWidth() < 1 || style.GetDesignHeight() < 1) {
        ShowNoMenuStyleMsg();
        return 0;
    }
    MenusFromStyleResult result = MakeMenusFromStyle(*project, style, targets, options, ShowStyleAudioLeftOut);
    made = std::move(result.menus);
    switch (result.status) {
    case MenusFromStyleStatus::Made:
        return int(made.size());
    case MenusFromStyleStatus::StyleFailed:
        ShowErrorCode(result.code);
        return 0;
    case MenusFromStyleStatus::MenuLimit:
        ShowObjectLimitMsg();
        return 0;
    }
    return 0;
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
    MenusFromStyleOptions options;
    options.range = choice.range != FALSE;
    options.title = title;
    options.returnTarget = choice.returnTarget;
    std::vector<CDvdMenu*> menus;
    BuildMenusFromStyle(*choice.style, targets, options, &menus);
    if (menus.empty())
        return 0;
    // The new menus are a change of the document: marked modified, one undo step.
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    CGlobal::Instance().SetModified(true, true);
    return int(menus.size());
}
