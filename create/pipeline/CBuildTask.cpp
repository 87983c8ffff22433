#include "create/pipeline/CBuildTask.h"

#include "assets/core/CAssetManager.h"
#include "core/files/CPathString.h"
#include "core/state/CGlobal.h"
#include "core/state/ChangeHints.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "create/pipeline/BuildDigest.h"
#include "create/pipeline/CEncodeCache.h"
#include "create/pipeline/CMediaFilesReadAgain.h"
#include "create/pipeline/CMenuBuildStep.h"
#include "create/pipeline/CTrackBuildStep.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/SubtitleFit.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/mfc/CObList.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace {

CString CodeName(int status)
{
    CString name;
    DvdErrGetName(status, name);
    return name;
}

int OutcomeOf(int status)
{
    return status == CBuildStep::kUserInterrupted ? CProgressTask::OUTCOME_CANCELLED : CProgressTask::OUTCOME_FAILED;
}

} // namespace

CBuildTask& CBuildTask::Instance()
{
    static CBuildTask task;
    return task;
}

CBuildTask::CBuildTask() = default;

CBuildTask::~CBuildTask()
{
    WaitUntilIdle();
}

CString CBuildTask::CutLine(const CString& line)
{
    return line.GetLength() > kMaxLine ? line.Left(kMaxLine) : line;
}

BOOL CBuildTask::BeginNamedStep(const CString& name)
{
    const BOOL go = BeginStep(nullptr);
    ReportText(CutLine(name), 0);
    return go;
}

void CBuildTask::SetMessageText(const CString& text)
{
    std::lock_guard<std::mutex> lock(m_messageLock);
    m_messageText = text;
}

CString CBuildTask::GetMessageText() const
{
    std::lock_guard<std::mutex> lock(m_messageLock);
    return m_messageText;
}

BOOL CBuildTask::Start(HWND owner)
{
    if (!WaitForEndedRun())
        return FALSE;
    auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
    if (!project)
        return FALSE;
    // Media changed on disk since they were read are read again here, before
    // the copy is taken and on the thread that owns the project, so the copy
    // meets every file as it is now, as a fresh start would.
    std::vector<CAsset*> readAgain;
    std::vector<CAsset*> gone;
    CAssetManager::Instance().ReadChangedAssets(&readAgain, &gone);
    const CMediaFilesReadAgain changed(readAgain, gone);
    changed.ForgetGoneSources(*project);
    // As after the idle look: only the views drawn from the files read
    // again or gone show them anew; the project, the selection and typing
    // not yet committed stay as they are.
    if (!readAgain.empty() || !gone.empty())
        CGlobal::Instance().NotifyChange(nullptr, ChangeHint::MEDIA_READ_AGAIN, changed.AsParameter());
    std::vector<CString> readAgainFiles;
    if (!readAgain.empty()) {
        const std::set<CString> files = ProjectFiles(*project);
        for (const CAsset* asset : readAgain)
            if (files.count(asset->GetPath()) != 0)
                readAgainFiles.push_back(asset->GetPath());
        std::sort(readAgainFiles.begin(), readAgainFiles.end());
    }
    // The snapshot is taken here, on the thread that owns the project, so the
    // worker never reads the project while the user edits it.
    auto snapshot = std::make_unique<CMemFile>(1024);
    try {
        CArchive ar(snapshot.get(), CArchive::store, 4096);
        project->Serialize(ar);
        ar.Close();
    } catch (const CException&) {
        return FALSE;
    }
    CString folder;
    if (CGlobal::Instance().GetProjectFolder(0, folder))
        m_outputFolder = folder;
    if (CGlobal::Instance().GetProjectFolder(1, folder))
        m_cacheFolder = folder;
    m_snapshot = std::move(snapshot);
    m_readAgainFiles = std::move(readAgainFiles);
    if (!CProgressTask::Start(owner)) {
        m_snapshot.reset();
        return FALSE;
    }
    return TRUE;
}

int CBuildTask::Run()
{
    SetMessageText(CString());
    SetOutcome(OUTCOME_DONE);
    std::unique_ptr<CMemFile> snapshot = std::move(m_snapshot);
    {
        auto copy = std::make_unique<CDvdProject>();
        bool loaded = false;
        if (snapshot) {
            try {
                snapshot->SeekToBegin();
                CArchive ar(snapshot.get(), CArchive::load, 4096);
                copy->Serialize(ar);
                ar.Close();
                loaded = true;
            } catch (const CException&) {
                loaded = false;
            }
        }
        if (loaded) {
            Build(*copy);
        } else {
            SetOutcome(OUTCOME_FAILED);
            SetMessageText(CodeName(READ_OR_WRITE_FILE_ERR));
        }
    }
    SetEndText(GetOutcome() == OUTCOME_DONE ? CString() : GetMessageText());
    return 0;
}

void CBuildTask::Build(CDvdProject& copy)
{
    int status = VerifyProject(copy);
    if (status != 0) {
        SetOutcome(OutcomeOf(status));
        if (GetMessageText().IsEmpty())
            SetMessageText(CodeName(status));
        return;
    }
    // What the check named as left out stays off the disc: no blank unit
    // stands for a subtitle that shows nothing.
    for (POSITION pos = copy.GetFirstTrackPosition(); pos;)
        RemoveLeftOutSubtitles(*static_cast<CDvdTrack*>(copy.GetNext(CDvdProject::TYPE_TRACK, pos)));
    for (const CString* folder : {&m_outputFolder, &m_cacheFolder}) {
        if (folder->IsEmpty() || !CreateFolderPath(*folder)) {
            SetOutcome(OUTCOME_FAILED);
            CString text;
            text.Format(CResString(kFolderText), folder->GetString());
            SetMessageText(text);
            return;
        }
    }
    // The cache folder is not hidden here: a leading "_" already sets it apart,
    // and Linux has no hidden attribute beside a leading dot.
    CPathString cacheFolder(m_cacheFolder);
    cacheFolder.AddBackslash();
    CEncodeCache cache(cacheFolder);
    // The project may keep its own media in the cache folder, even under a
    // product's name: those files are neither forgotten nor written over.
    const std::set<CString> files = ProjectFiles(copy);
    cache.Keep(files);
    // The products are named by the files as they are now, when what the
    // program read of them is current: one that changes during the build
    // leaves what is made from it unstored.
    cache.TakeIdentities(files);
    ForgetReplacedWork(copy, cache);
    CBuildPathMap trackMap;
    CBuildPathMap menuMap;
    CTrackBuildStep trackStep(this);
    CMenuBuildStep menuStep(this);
    CBuildStep* failed = &trackStep;
    status = trackStep.Run(copy, cacheFolder, trackMap, cache);
    if (status == 0) {
        failed = &menuStep;
        status = menuStep.Run(copy, cacheFolder, menuMap, cache);
    }
    if (status != 0) {
        SetOutcome(OutcomeOf(status));
        SetMessageText(failed->GetStepText());
        return;
    }
    status = AuthorDisc(copy, m_outputFolder, menuMap, trackMap);
    if (status != 0) {
        SetOutcome(OutcomeOf(status));
        if (GetMessageText().IsEmpty())
            SetMessageText(CodeName(status));
    }
    // The cache writes "cache.map" as it goes, after a failed step too.
}

void CBuildTask::ForgetReplacedWork(CDvdProject& copy, CEncodeCache& cache)
{
    std::set<CString> objects;
    std::set<CString> pictures;
    std::set<CString> streams; // the names the track step looks streams up by
    for (POSITION pos = copy.GetFirstTrackPosition(); pos;) {
        auto* track = static_cast<CDvdTrack*>(copy.GetNext(CDvdProject::TYPE_TRACK, pos));
        objects.insert(TrackDigest(*track, &cache));
        streams.merge(TrackStreamNames(*track));
    }
    for (POSITION pos = copy.GetFirstMenuPosition(); pos;) {
        const auto* menu = static_cast<CDvdMenu*>(copy.GetNext(CDvdProject::TYPE_MENU, pos));
        objects.insert(MenuDigest(*menu, &cache));
        pictures.insert(MenuVideoDigest(*menu, &cache));
    }
    cache.Forget(0, objects);
    cache.Forget(1, streams);
    cache.Forget(2, pictures);
}

int CBuildTask::VerifyProject(CDvdProject& copy)
{
    if (!BeginStep(CResString(kVerifyHeadingText)) || !BeginNamedStep(CResString(kVerifyingText)))
        return CBuildStep::kUserInterrupted;
    for (const CString& file : m_readAgainFiles)
        LogNewRow(0, CResString(kReadAgainText), file.GetString());
    CStringList warnings;
    CStringList errors;
    int status = 0;
    if (copy.Validate(warnings, errors) == 1) {
        for (POSITION pos = warnings.GetHeadPosition(); pos;)
            LogNewRow(1, u"%s", warnings.GetNext(pos).GetString());
        Log(1, u"%s", CResString(kVerifiedText).GetString());
    } else {
        for (POSITION pos = errors.GetHeadPosition(); pos;)
            LogNewRow(1, u"%s", errors.GetNext(pos).GetString());
        for (POSITION pos = warnings.GetHeadPosition(); pos;)
            LogNewRow(1, u"%s", warnings.GetNext(pos).GetString());
        SetMessageText(CResString(kVerifyFailedText));
        status = kAuthorVerifyFail;
    }
    EndStep();
    return status;
}

bool CBuildTask::ClearCache()
{
    CString folder;
    if (!CGlobal::Instance().GetProjectFolder(1, folder))
        return false;
    // The running build reads and writes these files: delete nothing now.
    if (!WaitForEndedRun()) {
        SetMessageText(CResString(kClearCacheText));
        return false;
    }
    // The project may keep its own media there: they stay.
    CFileSet kept;
    if (auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject()))
        kept = CFileSet(ProjectFiles(*project));
    std::error_code ec;
    std::filesystem::directory_iterator it(std::filesystem::path(folder.ToUtf8()), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_directory(fileError) && !kept.Holds(CString::FromUtf8(it->path().string())))
            std::filesystem::remove(it->path(), fileError); // a file that stays is left
    }
    if (CEncodeCache::HasMapFile(folder)) {
        SetMessageText(CResString(kClearCacheText));
        return false;
    }
    return true;
}
