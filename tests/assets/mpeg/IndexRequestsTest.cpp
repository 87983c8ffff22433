// Index requests that meet: a job reporting to its box on the interface thread
// while that thread, or a worker, asks for other videos; two requests at once
// from two threads; a file read again after it changed while a wait for
// another thread is pending. Each case runs under a watchdog: a hang ends the
// test program with the case named, rather than leaving the suite to its
// time limit.

#include "tests/assets/AssetTestSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "assets/mpeg/CMpegIndexRunner.h"
#include "core/tasks/CProgressTask.h"
#include "core/text/DvdErr.h"
#include "platform/msg/CWnd.h"
#include "platform/msg/MsgCore.h"
#include "tests/assets/mpeg/MpegTestMedia.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

using namespace assettest;

namespace {

// Ends the program, naming what hung, when it is not disarmed in time.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit) : m_what(std::move(what))
    {
        m_thread = std::thread([this, limit] {
            std::unique_lock<std::mutex> guard(m_lock);
            if (!m_done.wait_for(guard, limit, [this] { return m_disarmed; })) {
                std::fprintf(stderr, "HUNG: %s\n", m_what.c_str());
                std::fflush(stderr);
                std::_Exit(3);
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_disarmed = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string m_what;
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_thread;
};

// The progress box as the program runs it: the job reports to a window of
// the interface thread, which serves sent and posted messages in a modal loop
// until the job ends. The window hands each message to the test.
class BoxRunner : public CMpegIndexRunner {
public:
    class Window : public CWnd {
    public:
        std::function<void(UINT)> onMessage;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if ((message >= CProgressTask::WM_TASK_PROGRESS && message <= CProgressTask::WM_TASK_END) ||
                message == kPosted) {
                if (onMessage)
                    onMessage(message);
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    };
    static constexpr UINT kPosted = WM_USER + 900;

    void RunJob(CProgressTask& job, const CString&, bool) override
    {
        ++boxes;
        if (job.Start(window.m_hWnd))
            PumpMessagesUntil([&] { return !job.IsRunning(); });
        job.WaitUntilIdle();
    }
    Window window;
    int boxes = 0;
};

// Three videos of their own lengths and audio, made once per run.
struct Media3 {
    std::string one;   // 8 s, one MPEG audio stream
    std::string two;   // 6 s, two AC-3 streams
    std::string three; // 5 s, no audio
};

const Media3& Videos()
{
    static const Media3 media = [] {
        static mpegtest::TempDir dir;
        Media3 made{dir.File("one.mpg"), dir.File("two.mpg"), dir.File("three.mpg")};
        const std::string video = "-c:v mpeg2video -g 12 -bf 2 -b:v 1M -aspect 4:3 ";
        const std::string run = "ffmpeg -hide_banner -loglevel error -y ";
        const bool ok =
            mpegtest::Run(run + "-f lavfi -i testsrc=size=352x288:rate=25 -f lavfi -i sine=f=440:r=48000 -t 8 " +
                          video + "-c:a mp2 -b:a 128k -f vob '" + made.one + "'") &&
            mpegtest::Run(run + "-f lavfi -i testsrc2=size=352x288:rate=25 -f lavfi -i sine=f=330:r=48000 "
                                "-f lavfi -i sine=f=660:r=48000 -t 6 -map 0:v -map 1:a -map 2:a " +
                          video + "-c:a ac3 -b:a 192k -f vob '" + made.two + "'") &&
            mpegtest::Run(run + "-f lavfi -i smptebars=size=352x288:rate=25 -t 5 " + video + "-an -f vob '" +
                          made.three + "'");
        if (!ok)
            made = Media3{};
        return made;
    }();
    return media;
}

constexpr int kOneFrames = 200;
constexpr int kTwoFrames = 150;
constexpr int kThreeFrames = 125;

class IndexRequestsTest : public AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        ASSERT_FALSE(Videos().one.empty()) << "ffmpeg could not make the test videos";
        RegisterMpegAssetKind();
        ASSERT_TRUE(box.window.CreateMessageWindow(u"index box"));
        SetMpegIndexRunner(&box);
        for (const auto& [name, source] : {std::pair{"one.mpg", Videos().one}, std::pair{"two.mpg", Videos().two},
                                           std::pair{"three.mpg", Videos().three}})
            fs::copy_file(source, Media(name));
    }
    void TearDown() override
    {
        SetMpegIndexRunner(nullptr);
        box.window.DestroyWindow();
        AssetTest::TearDown();
    }

    CMpegVideo* Video(CAssetManager& from, const std::string& file)
    {
        return CapabilityOf<CMpegVideo>(from, Media(file), ASSET_CAP_MPEG_VIDEO);
    }

    // Frames and audio as a view shows them: the frame count and each
    // stream's kind.
    static std::string Facts(CMpegVideo& video)
    {
        int code = 0;
        std::string facts = std::to_string(video.GetFrameCount(code)) + " frames";
        auto* audio = dynamic_cast<CAudioInfo*>(video.GetAsset()->GetInterface(ASSET_CAP_AUDIO_INFO));
        for (int i = 0; audio != nullptr && i < audio->GetStreamCount(); ++i)
            facts += audio->GetType(i) == AUDIO_AC3 ? ", AC-3" : audio->GetType(i) == AUDIO_MPEG_L2 ? ", MP2" : ", other";
        return facts;
    }

    // What a fresh start reads of the file from its side files alone: no
    // index may run for it.
    std::string FactsFromSideFiles(const std::string& file)
    {
        auto fresh = std::make_unique<CAssetManager>();
        fresh->Purge(true, true);
        const int boxes = box.boxes;
        CMpegVideo* video = Video(*fresh, file);
        if (video == nullptr)
            return "not loaded";
        EXPECT_TRUE(video->IsIndexRequested()) << file << ": its side files were found";
        EXPECT_EQ(boxes, box.boxes) << file << ": nothing indexed again";
        return Facts(*video);
    }

    BoxRunner box;
};

const std::string kOneFacts = std::to_string(kOneFrames) + " frames, MP2";
const std::string kTwoFacts = std::to_string(kTwoFrames) + " frames, AC-3, AC-3";
const std::string kThreeFacts = std::to_string(kThreeFrames) + " frames";

} // namespace

// While the job of one reports to its box, the interface thread asks for a
// video nobody opened yet (a first look: a quick open, whose own progress is
// its own), refreshes what a properties pane shows of the video being
// indexed, and has a third video indexed (an index asked for inside the box
// runs without a box of its own). Each video ends with its own facts.
TEST_F(IndexRequestsTest, TheInterfaceThreadAsksForVideosWhileAJobReportsToItsBox)
{
    CMpegVideo* one = Video(*manager, "one.mpg");
    ASSERT_NE(nullptr, one);
    CMpegVideo* two = nullptr;
    CMpegVideo* three = nullptr;
    CMpegVideo* paneView = nullptr;
    bool asked = false;
    box.window.onMessage = [&](UINT message) {
        if (message != CProgressTask::WM_TASK_PROGRESS || asked)
            return;
        asked = true;
        two = Video(*manager, "two.mpg");
        paneView = Video(*manager, "one.mpg");
        three = Video(*manager, "three.mpg");
        if (three != nullptr) {
            EXPECT_EQ(0, three->SetIndexRequested(true));
        }
    };
    {
        Watchdog watchdog("the interface thread asking for videos while a job reports to its box",
                          std::chrono::seconds(60));
        ASSERT_EQ(0, one->SetIndexRequested(true));
    }
    ASSERT_TRUE(asked) << "the job reported to its box";
    EXPECT_EQ(1, box.boxes) << "the index asked for inside the box shows no box of its own";
    ASSERT_NE(nullptr, two);
    ASSERT_NE(nullptr, three);
    EXPECT_EQ(one, paneView) << "the pane finds the video being indexed";
    EXPECT_EQ(kOneFacts, Facts(*one));
    EXPECT_FALSE(two->IsIndexRequested());
    EXPECT_EQ(kThreeFacts, Facts(*three));
    EXPECT_EQ(kOneFacts, FactsFromSideFiles("one.mpg"));
    EXPECT_EQ(kThreeFacts, FactsFromSideFiles("three.mpg"));
}

// Two threads ask for two videos to be indexed at the same moment (menu
// textures and the build worker do): each gets an index of its own, and each
// video its own record and side files.
TEST_F(IndexRequestsTest, TwoThreadsIndexTwoVideosAtOnce)
{
    CMpegVideo* one = Video(*manager, "one.mpg");
    CMpegVideo* two = Video(*manager, "two.mpg");
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    std::mutex lock;
    std::condition_variable go;
    int ready = 0;
    int results[2] = {-1, -1};
    const auto request = [&](CMpegVideo* video, int& result) {
        {
            std::unique_lock<std::mutex> guard(lock);
            ++ready;
            go.notify_all();
            go.wait(guard, [&] { return ready == 2; });
        }
        result = video->SetIndexRequested(true);
    };
    {
        Watchdog watchdog("two index requests at once", std::chrono::seconds(60));
        std::thread first(request, one, std::ref(results[0]));
        std::thread second(request, two, std::ref(results[1]));
        first.join();
        second.join();
    }
    EXPECT_EQ(0, results[0]);
    EXPECT_EQ(0, results[1]);
    EXPECT_EQ(0, box.boxes) << "workers show no box";
    EXPECT_EQ(kOneFacts, Facts(*one));
    EXPECT_EQ(kTwoFacts, Facts(*two));
    EXPECT_EQ(kOneFacts, FactsFromSideFiles("one.mpg"));
    EXPECT_EQ(kTwoFacts, FactsFromSideFiles("two.mpg"));
}

// A worker's first look at a video (a quick open, under the manager's lock)
// while a job reports to its box, and the interface thread then asking the
// manager for a video it has: nobody waits for good, and the quick open
// neither reports to the job's box nor stops it.
TEST_F(IndexRequestsTest, AWorkersQuickOpenDuringAnIndexJob)
{
    CMpegVideo* one = Video(*manager, "one.mpg");
    CMpegVideo* three = Video(*manager, "three.mpg");
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, three);
    CMpegVideo* two = nullptr;
    std::thread worker;
    bool asked = false;
    box.window.onMessage = [&](UINT message) {
        if (message != CProgressTask::WM_TASK_PROGRESS || asked)
            return;
        asked = true;
        worker = std::thread([&] { two = Video(*manager, "two.mpg"); });
        // The worker is well into its quick open by now; the interface
        // thread meanwhile wants the manager (a paint loading an asset).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(three, Video(*manager, "three.mpg"));
    };
    {
        Watchdog watchdog("a worker's quick open during an index job", std::chrono::seconds(60));
        ASSERT_EQ(0, one->SetIndexRequested(true));
        ASSERT_TRUE(worker.joinable());
        worker.join();
    }
    ASSERT_NE(nullptr, two);
    EXPECT_FALSE(two->IsIndexRequested());
    int code = 0;
    EXPECT_GT(two->GetFrameCount(code), 0) << "the quick open was not stopped by the job";
    EXPECT_EQ(kOneFacts, Facts(*one));
}

// A video the project uses changes on disk while a preview plays: the re-read
// runs while a message is waiting whose handler waits, with no time-out, for
// another thread that needs the manager (the preview's clip end waits for its
// decoder, which asks the manager for its video). The re-read indexes with
// no box and no modal loop under the manager's lock, so the handler runs
// after it; the video then has the new file's length, and it is indexed
// again when it changes again.
TEST_F(IndexRequestsTest, AClipEndWaitingForTheDecoderDuringAReRead)
{
    CMpegVideo* one = Video(*manager, "one.mpg");
    CMpegVideo* three = Video(*manager, "three.mpg");
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, three);
    ASSERT_EQ(0, one->SetIndexRequested(true));
    ASSERT_EQ(1, box.boxes);
    const auto replace = [&](const std::string& source) {
        // Written beside and renamed over, as an exporter finishing does.
        fs::copy_file(source, Media("one.tmp"), fs::copy_options::overwrite_existing);
        fs::rename(Media("one.tmp"), Media("one.mpg"));
    };
    replace(Videos().two);

    bool clipEnded = false;
    box.window.onMessage = [&](UINT message) {
        if (message != BoxRunner::kPosted)
            return;
        std::thread decoder([&] { EXPECT_EQ(three, Video(*manager, "three.mpg")); });
        decoder.join();
        clipEnded = true;
    };
    ASSERT_TRUE(box.window.PostMessage(BoxRunner::kPosted));
    std::vector<CAsset*> readAgain;
    {
        Watchdog watchdog("a clip end waiting for the decoder during a re-read", std::chrono::seconds(60));
        EXPECT_EQ(1, manager->ReadChangedAssets(&readAgain));
        PumpMessagesUntil([&] { return clipEnded; }, 10000);
    }
    EXPECT_TRUE(clipEnded);
    EXPECT_EQ(1, box.boxes) << "a re-read shows no box";
    ASSERT_EQ(1u, readAgain.size());
    EXPECT_EQ(one->GetAsset(), readAgain.front());
    EXPECT_TRUE(one->IsIndexRequested());
    EXPECT_EQ(kTwoFacts, Facts(*one));

    replace(Videos().three);
    EXPECT_EQ(1, manager->ReadChangedAssets());
    EXPECT_EQ(kThreeFacts, Facts(*one));
    EXPECT_EQ(kThreeFacts, FactsFromSideFiles("one.mpg"));
}

// Another program exporting the video again leaves it empty, then part
// written, for a while: a re-read that cannot index it keeps the video's
// request, so no view asks again (which would show the box the user did not
// ask for), and the read after the file settles indexes it with no box.
TEST_F(IndexRequestsTest, AVideoCaughtHalfWrittenKeepsItsRequest)
{
    CMpegVideo* one = Video(*manager, "one.mpg");
    ASSERT_NE(nullptr, one);
    ASSERT_EQ(0, one->SetIndexRequested(true));
    ASSERT_EQ(1, box.boxes);
    const std::string whole = ReadText(Videos().two);
    for (const std::size_t written : {std::size_t(0), std::size_t(2000)}) {
        SCOPED_TRACE(written);
        WriteText(Media("one.mpg"), whole.substr(0, written));
        manager->ReadChangedAssets();
        CAssetToken token;
        ASSERT_EQ(0, manager->MakeToken(U(Media("one.mpg")), token));
        manager->GetAsset(token); // a view asking for it meanwhile
        EXPECT_TRUE(one->IsIndexRequested());
    }
    WriteText(Media("one.mpg"), whole);
    manager->ReadChangedAssets();
    EXPECT_EQ(one, Video(*manager, "one.mpg"));
    EXPECT_EQ(kTwoFacts, Facts(*one));
    EXPECT_EQ(1, box.boxes) << "indexed again with no box";
    EXPECT_EQ(kTwoFacts, FactsFromSideFiles("one.mpg"));
}

// Another program writes a video over the one the project uses, a part
// between each two looks (a look a second, as the program's idle pass): the
// looks read a changed file again only once it stayed as it is for two
// seconds, so the video is indexed once, after the writing ends, never from
// the start at each look; meanwhile it keeps what it read.
TEST_F(IndexRequestsTest, AVideoStillBeingWrittenIsIndexedOnceAfterTheWritingEnds)
{
    CMpegVideo* one = Video(*manager, "one.mpg");
    ASSERT_NE(nullptr, one);
    ASSERT_EQ(0, one->SetIndexRequested(true));
    const std::string whole = ReadText(Videos().two);
    constexpr auto kSettle = std::chrono::seconds(2);
    auto now = std::chrono::steady_clock::now();
    int reads = 0;
    const auto look = [&] {
        now += std::chrono::seconds(1);
        reads += manager->ReadChangedAssets(nullptr, nullptr, kSettle, now);
    };
    constexpr int kParts = 6;
    for (int part = 1; part <= kParts; ++part) {
        WriteText(Media("one.mpg"), whole.substr(0, whole.size() * part / kParts));
        look();
    }
    EXPECT_EQ(0, reads) << "indexed while it was written";
    EXPECT_EQ(kOneFacts, Facts(*one)) << "what was read stays meanwhile";
    look();
    EXPECT_EQ(0, reads) << "one second unchanged";
    look();
    EXPECT_EQ(1, reads) << "two seconds unchanged";
    EXPECT_EQ(kTwoFacts, Facts(*one));
    look();
    look();
    EXPECT_EQ(1, reads);
    EXPECT_EQ(kTwoFacts, FactsFromSideFiles("one.mpg"));
    EXPECT_EQ(1, box.boxes) << "indexed again with no box";
}
