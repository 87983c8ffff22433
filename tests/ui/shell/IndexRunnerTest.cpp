// The indexing of an MPEG video through the registered runner: the progress
// dialog without Cancel, and the side files in the cache folder.

#include "tests/ui/shell/ShellTestSupport.h"

#include "ui/shell/CDlgProgress.h"

#include "model/tracks/CDvdTrack.h"

#include <filesystem>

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
