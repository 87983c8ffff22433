// CBuildTask::AuthorDisc: the disc model from the project copy, then the
// library's two phases, each half of the bar.

#include "core/files/CPathString.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "create/pipeline/CBuildStep.h"
#include "create/pipeline/CBuildTask.h"
#include "create/pipeline/DiscAuthoring.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelVob.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fcntl.h>

namespace {

constexpr UINT kUnresolvedText = 122;
constexpr UINT kWrittenText = 382;
constexpr UINT kStepText = 383;
constexpr UINT kStructureText = 384;

/// Puts the folder written beside the disc (same parent, so same file system)
/// in place of it. The two swap in one step where the file system can;
/// elsewhere the old folder is renamed aside first and put back when the new
/// one cannot take its place. False: the old folder is where it was.
bool PutInPlace(const CPathString& written, const CPathString& disc)
{
    namespace fs = std::filesystem;
    const fs::path from(written.ToUtf8());
    const fs::path to(disc.ToUtf8());
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(to, ec))) {
        fs::rename(from, to, ec);
        return !ec;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        DeleteFolderTree(written); // now the earlier disc
        return true;
    }
    CPathString aside(disc + u".old");
    if (fs::exists(fs::symlink_status(fs::path(aside.ToUtf8()), ec)))
        DeleteFolderTree(aside);
    fs::rename(to, fs::path(aside.ToUtf8()), ec);
    if (ec)
        return false;
    fs::rename(from, to, ec);
    if (ec) {
        std::error_code back;
        fs::rename(fs::path(aside.ToUtf8()), to, back);
        return false;
    }
    DeleteFolderTree(aside);
    return true;
}

/// The words of a disc file that could not be made, then the code: the disk
/// full or only not written, the file named where the disc puts it (in
/// videoTs). It was written into the folder beside that one, which must
/// still be there: the disk is probed with the file. Empty when the failure
/// was no file's.
CString DiscFileFailureText(const VarnelDisc& disc, const CPathString& videoTs, int code)
{
    if (disc.GetFailedFile().empty() ||
        (code != VARNEL_WRITE_FILE_FAILURE && code != VARNEL_OPEN_FILE_FAILURE && code != VARNEL_COPY_FILE_FAILURE))
        return CString();
    const CString written = CString::FromUtf8(disc.GetFailedFile());
    CPathString named(videoTs);
    named.Append(CPathString(written).GetFileName());
    return VarnelFailureText(code, WriteFailureWords(written, named));
}

/// The library's failure in words (a disc file's when it names one), after
/// the track or menu it concerns: the track of the title set that failed, or
/// the menu whose VOB did.
CString DescribeDiscFailure(CDvdProject& copy, const VarnelDisc& disc, const CBuildPathMap& menuMap, int code,
                            const CString& fileText = CString())
{
    const CString text = fileText.IsEmpty() ? VarnelFailureText(code) : fileText;
    if (const int number = disc.GetFailedTitleSet(); number > 0) {
        if (CDvdTrack* track = copy.GetTrackAt(number - 1))
            return ConcernText(kTrackConcernText, track->GetName(), text);
    } else if (const VarnelVob* vob = disc.GetFailedVob()) {
        const CString path = CString::FromUtf8(vob->GetPath());
        for (POSITION pos = copy.GetFirstMenuPosition(); pos;) {
            auto* menu = static_cast<CDvdMenu*>(copy.GetNext(CDvdProject::TYPE_MENU, pos));
            if (menuMap.Get(menu) == path)
                return ConcernText(kMenuConcernText, menu->GetName(), text);
        }
    }
    return text;
}

} // namespace

int CBuildTask::AuthorDisc(CDvdProject& copy, const CString& outputFolder, CBuildPathMap& menuMap,
                           CBuildPathMap& trackMap)
{
    if (!BeginStep(CResString(kStepText)) || !BeginNamedStep(CResString(kStructureText)))
        return CBuildStep::kUserInterrupted;
    auto disc = std::make_unique<VarnelDisc>();
    int status = AuthorDiscModel(copy, *disc, menuMap, trackMap,
                                 [this](const CString& row) { LogNewRow(1, u"%s", row.GetString()); });
    if (status != 0)
        return status;

    auto libraryFailure = [&](int code, const CString& fileText = CString()) {
        SetMessageText(DescribeDiscFailure(copy, *disc, menuMap, code, fileText));
        return code == VARNEL_USER_INTERRUPT ? CBuildStep::kUserInterrupted : AUTHOR_VARNEL_ERROR;
    };

    // The last good VIDEO_TS stays untouched until the new disc is whole: the
    // checks read only the cache folder, the disc is written into a folder of
    // its own beside it and takes its place only when written. A failure or
    // a stop removes the new folder and nothing else.
    CTaskProgress progress(this);
    {
        VarnelSubProgress share(&progress, 0.5);
        if (int rc = disc->Prepare(&share))
            return libraryFailure(rc);
    }
    CPathString videoTs(outputFolder);
    videoTs.Append(u"VIDEO_TS");
    const CPathString written(videoTs + u".part");
    if (!written.RecreateFolder())
        return MKDIR_ERR;
    {
        VarnelSubProgress share(&progress, 0.5);
        if (int rc = disc->Write(written.ToUtf8(), &share)) {
            // Read before the folder goes: whether its disk is full.
            const CString fileText = DiscFileFailureText(*disc, videoTs, rc);
            DeleteFolderTree(written);
            return libraryFailure(rc, fileText);
        }
    }
    if (!PutInPlace(written, videoTs)) {
        DeleteFolderTree(written);
        CString text;
        text.Format(CResString(kFolderText), videoTs.GetString());
        SetMessageText(text);
        return MKDIR_ERR;
    }
    if (disc->GetUnresolvedCount() > 0)
        LogNewRow(1, CResString(kUnresolvedText), disc->GetUnresolvedCount());
    Log(1, CResString(kWrittenText), videoTs.GetString());
    CPathString audioTs(outputFolder);
    audioTs.Append(u"AUDIO_TS");
    audioTs.RecreateFolder();
    EndStep();
    return 0;
}
