#include "app/WizProj.h"

#include "assets/core/CAssetManager.h"
#include "assets/filters/CFilterResizeFit.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ProjectFile.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "platform/win/CDocument.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/shell/FileCommands.h"
#include "ui/shell/MessageHelpers.h"

#include <algorithm>

namespace {

constexpr UINT kWarning = MB_OK | MB_ICONEXCLAMATION;
constexpr int kMaxTracks = kWizProjMaxTracks;

// The project as it was before Finish, to put back when a step fails.
class Rollback {
public:
    explicit Rollback(CDvdProject& project) : m_project(project), m_copy(1024)
    {
        CArchive ar(&m_copy, CArchive::store);
        SerializeProjectFile(ar, m_project);
        ar.Close();
    }
    void Restore()
    {
        m_copy.SeekToBegin();
        CArchive ar(&m_copy, CArchive::load);
        SerializeProjectFile(ar, m_project);
    }

private:
    CDvdProject& m_project;
    CMemFile m_copy;
};

void Announce()
{
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
}

// The file name without folder and extension.
CString TrackName(const CString& path)
{
    CString name = path.Mid(path.ReverseFind(u'/') + 1);
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

// One track per entry, while the project has room; false when a step fails.
// `usedParts` gets the sentence of each video of which only a part is used,
// once a file.
bool AddTracks(CDvdProject& project, WizProjSettings& settings, std::vector<CDvdTrack*>& made,
               std::vector<CString>& usedParts)
{
    if (project.GetTrackCount() + int(settings.tracks.size()) > kMaxTracks)
        AppMessageBoxId(WizProjText::TOO_MANY_TRACKS, kWarning);
    CAssetManager& assets = CAssetManager::Instance();
    for (const auto& entry : settings.tracks) {
        if (project.GetTrackCount() >= kMaxTracks)
            break;
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        if (!track)
            return false;
        CAssetToken token;
        if (!entry->videoPath.IsEmpty() && assets.MakeToken(entry->videoPath, token) == 0 &&
            track->SetVideo(token, TRUE) == 0) {
            // Indexed now: what of the video is used is known for certain.
            if (CMpegVideo* video = track->GetVideoInfo()) {
                const CString line = video->DescribeUsedPart(entry->videoPath);
                if (!line.IsEmpty() && std::find(usedParts.begin(), usedParts.end(), line) == usedParts.end())
                    usedParts.push_back(line);
            }
        }
        if (!entry->audioPath.IsEmpty() && assets.MakeToken(entry->audioPath, token) == 0) {
            // A stream the disc cannot take is said, and the track goes on without it.
            if (const int status = track->SetAudio(token, 0, 0))
                ShowAudioCompatErrorFor(status, token);
        }
        if (entry->chapterCount > 0 && !FillChapterMarks(track, entry->chapterCount, entry->chapterInterval))
            return false;
        track->SetName(TrackName(entry->videoPath));
        made.push_back(track);
    }
    return true;
}

std::vector<CDvdTgtProjObj*> MarksOf(CDvdTrack* track)
{
    std::vector<CDvdTgtProjObj*> marks;
    for (POSITION pos = track->GetFirstMarkPosition(); pos;)
        marks.push_back(track->GetNextMark(pos));
    return marks;
}

// The first button of the menus that jumps to target, or null.
CDvdMenuButton* ButtonTo(const std::vector<CDvdMenu*>& menus, CDvdTgtProjObj* target)
{
    for (CDvdMenu* menu : menus) {
        for (int i = 0; i < menu->GetButtonCount(); ++i) {
            if (CDvdMenuButton* button = menu->GetButtonAt(i); button && button->GetTarget() == target)
                return button;
        }
    }
    return nullptr;
}

// The play list of every title ends where a title ends: back on the button
// that started it, so the viewer is in the menu again rather than at the
// player's stop screen. A list without such a button keeps its end.
void EndOnItsButton(CDvdPlayList* list, const std::vector<CDvdMenu*>& menus)
{
    if (CDvdMenuButton* button = ButtonTo(menus, list); button && !list->GetTarget())
        list->SetTarget(button->GetTargetProxy());
}

bool BuildMenus(CDvdProject& project, WizProjSettings& settings, const std::vector<CDvdTrack*>& tracks)
{
    CDvdPlayList* list = project.AddPlayList(-1, nullptr);
    if (!list)
        return false;
    std::vector<CDvdTgtProjObj*> allMarks;
    for (CDvdTrack* track : tracks) {
        list->InsertAt(track, -1);
        for (CDvdTgtProjObj* mark : MarksOf(track))
            allMarks.push_back(mark);
    }
    CDvdTgtProjObj* target = settings.linkTarget;
    if (!settings.mainEnabled && !settings.chapterEnabled) {
        LinkWizardObject(project, list, target);
        return true;
    }
    if (!settings.mainEnabled) {
        MenusFromStyleOptions options;
        options.range = settings.chapterOption != FALSE;
        options.returnTarget = target;
        options.secondTarget = list;
        std::vector<CDvdMenu*> menus;
        if (BuildMenusFromStyle(settings.chapterStyle, allMarks, options, &menus) == 0 || menus.empty())
            return false;
        LinkWizardObject(project, menus.front(), target);
        EndOnItsButton(list, menus);
        // Each track ends in the chapter menu that holds its first mark.
        const int perMenu = menus.front()->CountButtonsWithNumber(0);
        int before = 0;
        for (CDvdTrack* track : tracks) {
            const int index = perMenu > 0 ? before / perMenu : 0;
            if (index < int(menus.size()))
                track->SetTarget(menus[std::size_t(index)]);
            before += track->GetMarkCount();
        }
        return true;
    }
    std::vector<CDvdTgtProjObj*> titles(tracks.begin(), tracks.end());
    MenusFromStyleOptions mainOptions;
    mainOptions.range = settings.mainOption != FALSE;
    mainOptions.linkBack = true;
    mainOptions.returnTarget = target;
    mainOptions.secondTarget = list;
    std::vector<CDvdMenu*> mainMenus;
    if (BuildMenusFromStyle(settings.mainStyle, titles, mainOptions, &mainMenus) == 0 || mainMenus.empty())
        return false;
    LinkWizardObject(project, mainMenus.front(), target);
    EndOnItsButton(list, mainMenus);
    if (!settings.chapterEnabled)
        return true;
    for (CDvdTrack* track : tracks) {
        if (track->GetMarkCount() <= 1)
            continue;
        MenusFromStyleOptions options;
        options.range = settings.chapterOption != FALSE;
        options.title = CString(track->GetName()) + u"-" + CResString(WizProjText::CHAPTERS_TITLE);
        CDvdMenuButton* back = ButtonTo(mainMenus, track);
        options.returnTarget = back ? static_cast<CDvdTgtProjObj*>(back->GetTargetProxy()) : target;
        options.secondTarget = track;
        std::vector<CDvdMenu*> chapterMenus;
        if (BuildMenusFromStyle(settings.chapterStyle, MarksOf(track), options, &chapterMenus) == 0 ||
            chapterMenus.empty())
            return false;
    }
    return true;
}

}  // namespace

int WizardChapterCount(int value)
{
    return value < 1 || value > kWizProjMaxTracks ? 1 : value;
}

double WizardChapterInterval(double value)
{
    return value >= 0.2 && value <= 3600.0 ? value : 300.0;
}

double WizardShownInterval(const WizProjTrack& entry)
{
    return entry.chapterInterval != 0.0 ? entry.chapterInterval : 300.0;
}

int AddWizardTracks(WizProjSettings& settings, const std::vector<CString>& paths)
{
    if (int(paths.size() + settings.tracks.size()) > kWizProjMaxTracks)
        AppMessageBoxId(WizProjText::TOO_MANY_FILES, kWarning);
    CWaitCursor wait;
    CAssetManager& assets = CAssetManager::Instance();
    const int posterFrame = CGlobal::Instance().GetSettingInt(CGlobal::SETTING_POSTERFRAME);
    int added = 0;
    for (const CString& path : paths) {
        if (int(settings.tracks.size()) >= kWizProjMaxTracks)
            break;
        CAssetToken token;
        if (assets.MakeToken(path, token) != 0)
            continue;
        CAsset* asset = assets.GetAsset(token);
        auto* video = asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
        if (!video || !video->HasVideo())
            continue;
        int code = 0;
        if (const int compliance = video->CheckCompliance(code)) {
            ShowVideoCompatError(compliance, path.Mid(path.ReverseFind(u'/') + 1), video);
            if (!CDvdTrack::IsOverridableVideoError(compliance))
                continue;
        }
        // Nothing of it can be used (a file cut inside its first picture):
        // it would give a track of no length, as the video row says.
        if (video->IsWhollyDamaged()) {
            ShowMediaLoadError(ASSET_INVALID, path);
            continue;
        }
        auto entry = std::make_unique<WizProjTrack>();
        entry->videoPath = path;
        // A video without audio streams still answers for audio: only streams count.
        if (auto* audio = dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO));
            audio && audio->GetStreamCount() > 0)
            entry->audioPath = path;
        const int frames = video->GetFrameCount(code);
        PLDIBSection frame;
        if (video->DecodeFrame(frames > posterFrame ? posterFrame : 0, frame) == 0) {
            entry->thumbnail = std::make_unique<PLDIBSection>();
            entry->thumbnail->CreateFilteredCopy(frame,
                                                 CFilterResizeFit(kWizProjThumbWidth, kWizProjThumbHeight, 0));
        }
        settings.tracks.push_back(std::move(entry));
        ++added;
    }
    return added;
}

void LinkWizardObject(CDvdProject& project, CDvdTgtProjObj* first, CDvdTgtProjObj* target)
{
    if (!first)
        return;
    if (!target) {
        project.SetFirstPlay(first);
        project.GetRemoteCtrl().SetKeyTarget(0, first);
        project.GetRemoteCtrl().SetKeyTarget(1, first);
        return;
    }
    if (auto* proxy = dynamic_cast<CDvdMenuButtonTgt*>(target); proxy && proxy->GetButton())
        proxy->GetButton()->SetTarget(first);
    if (auto* menu = dynamic_cast<CDvdMenu*>(first))
        menu->SetReturnTarget(target);
    else if (dynamic_cast<CDvdTrack*>(first) || dynamic_cast<CDvdPlayList*>(first))
        first->SetTarget(target);
}

WizProjResult FinishWizardProject(CDvdProject& project, WizProjSettings& settings)
{
    if (settings.tracks.empty()) {
        AppMessageBoxId(WizProjText::NO_ENTRIES, kWarning);
        return WizProjResult::NoEntries;
    }
    // A new project replaces the open one: its unsaved changes are the
    // user's to keep, and its file must not be overwritten by the next save.
    auto* document = dynamic_cast<CDocument*>(CGlobal::Instance().GetDocument());
    if (!settings.append && document && !document->SaveModified())
        return WizProjResult::Cancelled;
    Rollback rollback(project);
    bool tracksDone = false;
    bool menusDone = false;
    std::vector<CString> usedParts;
    {
        CWaitCursor wait;
        if (!settings.append) {
            project.Reset();
            // A new project is this installation's: the program folders an
            // opened file named for another copy go with that project.
            CAssetManager::Instance().ForgetSavedProgramFolders();
            settings.linkTarget = nullptr;
        }
        std::vector<CDvdTrack*> made;
        tracksDone = AddTracks(project, settings, made, usedParts);
        Announce();
        if (tracksDone)
            menusDone = BuildMenus(project, settings, made);
    }
    if (!tracksDone || !menusDone) {
        rollback.Restore();
        // The objects the start page offered were read anew.
        settings.linkTarget = nullptr;
        Announce();
        AppMessageBoxId(tracksDone ? WizProjText::MENUS_FAILED : WizProjText::TRACKS_FAILED, kWarning);
        return WizProjResult::Failed;
    }
    if (!settings.append && document) {
        document->SetPathName(u"", FALSE);
        document->SetTitle(CResString(AFX_IDS_UNTITLED));
    }
    Announce();
    // The new material is a change of the document: modified, one undo step.
    CGlobal::Instance().SetModified(true, true);
    // The tracks, their marks and the disc use only the part of such a
    // video that the sentence names, as a track's video row says.
    ShowVideoUsedParts(usedParts);
    return WizProjResult::Done;
}
