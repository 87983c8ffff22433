// The indexing of an MPEG video through the registered runner: the progress
// dialog without Cancel, and the side files in the cache folder.

#include "tests/ui/shell/ShellTestSupport.h"

#include "ui/shell/CDlgProgress.h"

#include "core/text/CResString.h"

#include "model/tracks/CDvdTrack.h"

#include <filesystem>
#include <thread>

using namespace shelltest;

namespace {

class IndexRunnerTest : public ShellMediaTest {
protected:
    void TearDown() override
    {
        SetMpegIndexRunner(nullptr);
        SetSideFileErrorSink(nullptr);
        ShellMediaTest::TearDown();
    }
};

int CountFiles(const std::string& folder, const std::string& extension)
{
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        count += entry.path().extension() == extension ? 1 : 0;
    return count;
}

} // namespace

TEST_F(IndexRunnerTest, IndexingShowsTheDialogWithoutCancel)
{
    RegisterShellJobRunners();
    BoundShellProject bound;
    bool shown = false;
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* d) {
        auto* dialog = static_cast<CDlgProgress*>(d);
        shown = true;
        EXPECT_EQ(dialog->CancelButton(), nullptr);
        EXPECT_EQ(d->GetStyle() & WS_SYSMENU, 0u);
        d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // Escape
        EXPECT_FALSE(dialog->IsStopped());
    });
    CDvdTrack* track = bound.project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Video60("indexed.mpg"), FALSE), 0);
    EXPECT_TRUE(shown);
    EXPECT_DOUBLE_EQ(track->GetVideoDuration(), 60.0);
    CString cache;
    ASSERT_TRUE(CGlobal::Instance().GetFolder(CGlobal::FOLDER_CACHE, cache));
    EXPECT_GE(CountFiles(cache.ToUtf8(), ".vnf"), 1);
}

TEST_F(IndexRunnerTest, ACacheFolderThatTakesNoFilesGivesOneWarning)
{
    RegisterShellJobRunners();
    CString cache;
    ASSERT_TRUE(CGlobal::Instance().GetFolder(CGlobal::FOLDER_CACHE, cache));
    // Nothing can be created in /proc, root included: the index is made but
    // its side files cannot be kept.
    CGlobal::Instance().SetFolderPath(CGlobal::FOLDER_CACHE, u"/proc/self/");
    BoundShellProject bound;
    CModalResponder& responder = CModalResponder::Get();
    responder.LoadDriver(CModalResponder::Kind::Dialog, [](CWnd*) {});
    responder.LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    CDvdTrack* track = bound.project.AddTrack(-1, nullptr);
    const int loaded = track->SetVideo(Video60("uncached.mpg"), FALSE);
    CGlobal::Instance().SetFolderPath(CGlobal::FOLDER_CACHE, cache);
    ASSERT_EQ(loaded, 0);  // the video still loads
    EXPECT_DOUBLE_EQ(track->GetVideoDuration(), 60.0);
    // The box is told under the asset manager's and the video's locks, from
    // whichever thread indexed: it shows later, from the message loop.
    EXPECT_EQ(responder.Pending(), 1u) << "no box shows inside the load";
    std::thread worker([] { GetSideFileErrorSink().ShowSideFileErrorMsg(); });
    worker.join();
    PumpPendingMessages();
    EXPECT_EQ(responder.Pending(), 0u);
    const CModalResponder::Seen seen = responder.LastSeen(CModalResponder::Kind::MessageBox);
    EXPECT_EQ(seen.text.ToUtf8(), CResString(377).ToUtf8());
    EXPECT_EQ(seen.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    responder.Clear();
}
