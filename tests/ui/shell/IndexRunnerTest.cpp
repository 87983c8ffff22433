// The indexing of an MPEG video through the registered runner: the progress
// dialog without Cancel, and the side files in the cache folder.

#include "tests/ui/shell/ShellTestSupport.h"

#include "ui/shell/CDlgProgress.h"

#include "core/text/CResString.h"

#include "assets/core/CAssetManager.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinHost.h"

#include <QTest>

#include <filesystem>
#include <thread>

using namespace shelltest;

namespace {

class IndexRunnerTest : public ShellMediaTest {
protected:
    /// The registered runners with a cache folder that takes no files:
    /// nothing can be created in /proc, root included, so an index is made
    /// but its side files cannot be kept. The index dialog is answered and
    /// one message box; the folder returns at the end. Keys typed by earlier
    /// tests do not hold the box back.
    void UncachedIndexing()
    {
        RegisterShellJobRunners();
        GetSideFileErrorBox()->SetTypingPause(0);
        ASSERT_TRUE(CGlobal::Instance().GetFolder(CGlobal::FOLDER_CACHE, m_cache));
        CGlobal::Instance().SetFolderPath(CGlobal::FOLDER_CACHE, u"/proc/self/");
        CModalResponder& responder = CModalResponder::Get();
        responder.LoadDriver(CModalResponder::Kind::Dialog, [](CWnd*) {});
        responder.LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    }
    void TearDown() override
    {
        if (!m_cache.IsEmpty())
            CGlobal::Instance().SetFolderPath(CGlobal::FOLDER_CACHE, m_cache);
        if (CSideFileErrorBox* box = GetSideFileErrorBox())
            box->SetTypingPause(CSideFileErrorBox::kTypingPause_ms);
        SetMpegIndexRunner(nullptr);
        SetSideFileErrorSink(nullptr);
        ShellMediaTest::TearDown();
    }

    CString m_cache; // the cache folder before UncachedIndexing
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
    ASSERT_NO_FATAL_FAILURE(UncachedIndexing());
    BoundShellProject bound;
    CModalResponder& responder = CModalResponder::Get();
    CDvdTrack* track = bound.project.AddTrack(-1, nullptr);
    const int loaded = track->SetVideo(Video60("uncached.mpg"), FALSE);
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

// A video read again at each change (another program still writing it)
// while the cache folder takes no side files, as on a full disk: one warning
// for the video, not one per read; and no box while keys come, since it
// would take the next letters: it waits until the keys pause.
TEST_F(IndexRunnerTest, AVideoReadAgainAtEachChangeWarnsOnceAndNotWhileKeysCome)
{
    ASSERT_NO_FATAL_FAILURE(UncachedIndexing());
    CSideFileErrorBox* box = GetSideFileErrorBox();
    ASSERT_NE(box, nullptr);
    BoundShellProject bound;
    CModalResponder& responder = CModalResponder::Get();

    // A field being typed into.
    CWnd form;
    ASSERT_TRUE(form.CreateEx(0, nullptr, u"form", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 60}, nullptr, 0));
    CEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 150, 24}, &form, 1));
    field.SetFocus();
    box->SetTypingPause(600000);
    QTest::keyClick(WinHost::FromWnd(&field)->Widget(), Qt::Key_A);

    CDvdTrack* track = bound.project.AddTrack(-1, nullptr);
    ASSERT_EQ(track->SetVideo(Video60("rewritten.mpg"), FALSE), 0);
    PumpPendingMessages();
    EXPECT_EQ(responder.Pending(), 1u) << "a box came while keys came";
    box->SetTypingPause(0);
    PumpMessagesUntil([&] { return responder.Pending() == 0; }, 10000);
    ASSERT_EQ(responder.Pending(), 0u) << "the box never came once the keys paused";

    // Read again after each of three changes: any further box finds no
    // answer and fails the test.
    for (int change = 0; change < 3; ++change) {
        std::filesystem::last_write_time(Media("rewritten.mpg"),
                                         std::filesystem::file_time_type::clock::now() +
                                             std::chrono::seconds(change + 1));
        EXPECT_EQ(CAssetManager::Instance().ReadChangedAssets(), 1);
        PumpPendingMessages();
    }
    EXPECT_DOUBLE_EQ(track->GetVideoDuration(), 60.0);
    form.DestroyWindow();
}
