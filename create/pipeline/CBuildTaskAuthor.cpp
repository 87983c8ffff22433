// CBuildTask::AuthorDisc: the disc model from the project copy, then the
// library's two phases, each half of the bar.

#include "core/files/CPathString.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "create/pipeline/CBuildStep.h"
#include "create/pipeline/CBuildTask.h"
#include "create/pipeline/DiscAuthoring.h"
#include "model/objects/CDvdProject.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelError.h"

#include <memory>

namespace {

constexpr UINT kUnresolvedText = 122;
constexpr UINT kWrittenText = 382;
constexpr UINT kStepText = 383;
constexpr UINT kStructureText = 384;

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

    auto libraryFailure = [this](int code) {
        std::string name;
        CString text;
        text.Format(u"(Varnel:%d) %s", code, CString::FromUtf8(VarnelErrorName(code, name)).GetString());
        SetMessageText(text);
        return code == VARNEL_USER_INTERRUPT ? CBuildStep::kUserInterrupted : AUTHOR_VARNEL_ERROR;
    };

    // The checks read only the cache folder, so a disc that fails them
    // leaves the last good VIDEO_TS in place.
    CTaskProgress progress(this);
    {
        VarnelSubProgress share(&progress, 0.5);
        if (int rc = disc->Prepare(&share))
            return libraryFailure(rc);
    }
    CPathString videoTs(outputFolder);
    videoTs.Append(u"VIDEO_TS");
    if (!videoTs.RecreateFolder())
        return MKDIR_ERR;
    {
        VarnelSubProgress share(&progress, 0.5);
        if (int rc = disc->Write(videoTs.ToUtf8(), &share)) {
            // A half-written disc is no disc: nothing of it stays.
            DeleteFolderTree(videoTs);
            return libraryFailure(rc);
        }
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
