#include "tests/assets/AssetTestSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "assets/mpeg/CMpegIndexRunner.h"
#include "core/md5/MD5.h"
#include "core/state/CGlobal.h"
#include "core/tasks/CProgressTask.h"
#include "core/text/DvdErr.h"
#include "platform/lang/CLangModule.h"
#include "platform/msg/CWnd.h"
#include "platform/imaging/PLDIBSection.h"
#include "tests/assets/mpeg/MpegTestMedia.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

using namespace assettest;

namespace {

// Removes a folder when it goes out of scope, or at exit when it is static.
struct RemovedAtExit {
    std::string path;
    ~RemovedAtExit()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

class CountingRunner : public CMpegIndexRunner {
public:
    void RunJob(CProgressTask& job, const CString&, bool cancellable) override
    {
        ++runs;
        EXPECT_FALSE(cancellable);
        if (job.Start(nullptr))
            job.WaitUntilIdle();
    }
    int runs = 0;
};

// Runs the job reporting to a window that keeps each line and position in
// the order the progress dialog shows them.
class ReportingRunner : public CMpegIndexRunner {
public:
    struct Report {
        UINT message;
        std::string text;
    };
    class Window : public CWnd {
    public:
        std::vector<Report> reports;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == CProgressTask::WM_TASK_TEXT)
                reports.push_back({message, CString(reinterpret_cast<LPCTSTR>(lParam)).ToUtf8()});
            else if (message == CProgressTask::WM_TASK_PROGRESS)
                reports.push_back({message, {}});
            else
                return CWnd::WindowProc(message, wParam, lParam);
            return 0;
        }
    };
    void RunJob(CProgressTask& job, const CString&, bool) override
    {
        if (job.Start(window.m_hWnd))
            job.WaitUntilIdle();
    }
    Window window;
};

class CAssetMpegTest : public AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        RegisterMpegAssetKind();
        SetMpegIndexRunner(&runner);
    }
    void TearDown() override
    {
        SetMpegIndexRunner(nullptr);
        AssetTest::TearDown();
    }

    CMpegVideo* Video(CAssetManager& from, const std::string& file)
    {
        return CapabilityOf<CMpegVideo>(from, Media(file), ASSET_CAP_MPEG_VIDEO);
    }

    int CacheFiles(const char* extension)
    {
        CString cache;
        CGlobal::Instance().GetFolder(CGlobal::FOLDER_CACHE, cache);
        int count = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(cache.ToUtf8(), error))
            count += entry.path().extension() == extension ? 1 : 0;
        return count;
    }

    bool Encode(const std::string& arguments, const std::string& file)
    {
        return std::system(("ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=gray:r=25:d=1:s=" +
                            arguments + " '" + Media(file) + "'").c_str()) == 0;
    }

    // The key-picture list is kept, and read again whenever its side file is
    // written in place, replaced or removed. Leaves the file as it found it.
    void KeyListFollowsItsSideFile(CMpegVideo& video)
    {
        CString cache;
        ASSERT_TRUE(CGlobal::Instance().GetFolder(CGlobal::FOLDER_CACHE, cache));
        std::string vnf;
        for (const auto& entry : fs::directory_iterator(cache.ToUtf8()))
            vnf = entry.path().extension() == ".vnf" ? entry.path().string() : vnf;
        ASSERT_FALSE(vnf.empty());
        const auto read = [&] {
            std::ifstream in(vnf, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string original = read();
        // Picture 5's key flag (254-byte header, 32-byte records, flag at 9).
        std::string marked = original;
        ASSERT_GT(marked.size(), 254u + 5 * 32 + 9);
        marked[254 + 5 * 32 + 9] = 1;
        const auto inPlace = [&](const std::string& bytes) {
            const auto written = fs::last_write_time(vnf);
            {
                std::fstream out(vnf, std::ios::binary | std::ios::in | std::ios::out);
                out.write(bytes.data(), std::streamsize(bytes.size()));
            }
            // A later time whatever the clock's grain.
            fs::last_write_time(vnf, written + std::chrono::seconds(1));
        };
        const auto replaced = [&](const std::string& bytes) {
            std::ofstream(vnf + ".new", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            fs::rename(vnf + ".new", vnf);
        };
        const std::vector<int> plain{0, 12, 24, 36, 48};
        const std::vector<int> withFive{0, 5, 12, 24, 36, 48};
        struct Step {
            const char* what;
            std::function<void()> change;
            int code;
            std::vector<int> keys;
        } const steps[] = {
            {"unchanged", [] {}, 0, plain},
            {"written in place", [&] { inPlace(marked); }, 0, withFive},
            {"replaced", [&] { replaced(original); }, 0, plain},
            {"removed", [&] { fs::remove(vnf); }, MPEG_NO_INDEX_FILE, {}},
            {"back", [&] { replaced(original); }, 0, plain},
        };
        for (const Step& step : steps) {
            step.change();
            std::vector<int> keys{-1};
            EXPECT_EQ(step.code, video.GetKeyFrames(keys)) << step.what;
            if (step.code == 0) {
                EXPECT_EQ(step.keys, keys) << step.what;
            }
        }
    }

    CountingRunner runner;
};

TEST_F(CAssetMpegTest, IndexSideFilesKeyFramesAndDecoding)
{
    fs::copy_file(mpegtest::ProgramStream(), Media("clip.vob"));
    CMpegVideo* video = Video(*manager, "clip.vob");
    ASSERT_NE(nullptr, video);
    // A quick open: information without an index and without side files.
    EXPECT_FALSE(video->IsIndexRequested());
    std::vector<int> keys;
    EXPECT_EQ(MPEG_NOT_INDEXED, video->GetKeyFrames(keys));
    EXPECT_EQ(0, CacheFiles(".vnf"));
    EXPECT_TRUE(video->HasVideo());
    EXPECT_TRUE(video->IsMultiplexed());
    EXPECT_TRUE(video->IsMpeg2());
    EXPECT_TRUE(video->IsPal());
    int width = 0, height = 0;
    EXPECT_EQ(0, video->GetSize(width, height));
    EXPECT_EQ(720, width);
    EXPECT_EQ(576, height);

    ASSERT_EQ(0, video->SetIndexRequested(true));
    EXPECT_EQ(1, runner.runs);
    EXPECT_EQ(1, CacheFiles(".vnf"));
    EXPECT_EQ(1, CacheFiles(".anf"));
    EXPECT_EQ(1, CacheFiles(".inf"));
    int code = -1;
    EXPECT_EQ(50, video->GetFrameCount(code));
    EXPECT_DOUBLE_EQ(25.0, video->GetPlaybackFrameRate(code));
    EXPECT_EQ(0, video->GetKeyFrames(keys));
    EXPECT_EQ((std::vector<int>{0, 12, 24, 36, 48}), keys);
    KeyListFollowsItsSideFile(*video);
    EXPECT_EQ(0, video->CheckCompliance(code));
    auto* audio = dynamic_cast<CAudioInfo*>(video->GetAsset()->GetInterface(ASSET_CAP_AUDIO_INFO));
    ASSERT_NE(nullptr, audio);
    EXPECT_EQ(3, audio->GetStreamCount());

    // A second manager finds the side files: no indexing, the flag comes back set.
    auto second = std::make_unique<CAssetManager>();
    second->Purge(true, true);
    CMpegVideo* again = Video(*second, "clip.vob");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1, runner.runs);
    EXPECT_TRUE(again->IsIndexRequested());
    EXPECT_EQ(0, again->GetKeyFrames(keys));
    EXPECT_EQ(5u, keys.size());
    PLDIBSection picture;
    ASSERT_EQ(0, again->DecodeFrame(37, picture));
    ASSERT_EQ(720, picture.GetWidth());
    // Frame n has luma 16 + 4n; full range that is (4n) * 255 / 219.
    const int expected = 4 * 37 * 255 / 219;
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{360, 288}, std::pair{700, 560}}) {
        const PLBYTE* pixel = picture.GetLineArray()[y] + 4 * x;
        EXPECT_NEAR(expected, pixel[1], 6) << x << "," << y;
    }
    // Into outside memory in the bitmap's layout: the same bytes; a size other than the video's fails.
    std::vector<BYTE> raw(static_cast<std::size_t>(720) * 576 * 4);
    ASSERT_EQ(0, again->DecodeFrameInto(37, raw.data(), 720, 576));
    EXPECT_EQ(0, std::memcmp(raw.data(), picture.GetLineArray()[575], raw.size()));
    EXPECT_EQ(MPEG_READ_FAIL, again->DecodeFrameInto(37, raw.data(), 720, 480));
    EXPECT_EQ(MPEG_READ_FAIL, again->DecodeFrameInto(37, nullptr, 720, 576));
    // A decoder left idle closes; the next decode opens it again and gives the same picture.
    const auto now = std::chrono::steady_clock::now;
    // The close falls due an idle span after the last decode, and nothing
    // is due once every decoder is closed.
    std::chrono::steady_clock::time_point due;
    ASSERT_TRUE(CAssetMpeg::NextIdleClose(std::chrono::hours(1), due));
    EXPECT_GT(due, now());
    EXPECT_LE(due, now() + std::chrono::hours(1));
    EXPECT_EQ(0, CAssetMpeg::CloseIdleDecoders(std::chrono::hours(1), now()));
    EXPECT_EQ(1, CAssetMpeg::CloseIdleDecoders(std::chrono::seconds(0), now()));
    EXPECT_EQ(0, CAssetMpeg::CloseIdleDecoders(std::chrono::seconds(0), now()));
    EXPECT_FALSE(CAssetMpeg::NextIdleClose(std::chrono::hours(1), due));
    std::vector<BYTE> reopened(raw.size());
    ASSERT_EQ(0, again->DecodeFrameInto(37, reopened.data(), 720, 576));
    EXPECT_EQ(raw, reopened);
    auto* secondAudio = dynamic_cast<CAudioInfo*>(again->GetAsset()->GetInterface(ASSET_CAP_AUDIO_INFO));
    int types = 0;
    for (int i = 0; i < secondAudio->GetStreamCount(); ++i)
        types |= secondAudio->GetType(i);
    EXPECT_EQ(AUDIO_AC3 | AUDIO_LPCM | AUDIO_MPEG_L2, types);
    EXPECT_EQ(MPEG_EOF, again->DecodeFrame(50, picture));
    second.reset();
    // The manager's end took its videos off the list of open decoders.
    EXPECT_EQ(0, CAssetMpeg::CloseIdleDecoders(std::chrono::seconds(0), now()));
}

// The index and then the audio scan report to the progress dialog, which
// shows the last line beside the last position: the scan's positions follow
// a line of its own, not the index's picture count.
TEST_F(CAssetMpegTest, TheAudioScanShowsItsPositionsBesideItsOwnLine)
{
    WriteText(root + "/texts.res", "[strings]\n193 = audio\n360 = video\n361 = %u pictures\n");
    ASSERT_TRUE(CLangModule::Get().LoadFile(root + "/texts.res"));
    ReportingRunner reporting;
    ASSERT_TRUE(reporting.window.CreateMessageWindow(u"progress"));
    SetMpegIndexRunner(&reporting);
    fs::copy_file(mpegtest::ProgramStream(), Media("clip.vob"));
    CMpegVideo* video = Video(*manager, "clip.vob");
    ASSERT_NE(nullptr, video);
    ASSERT_EQ(0, video->SetIndexRequested(true));
    const auto& reports = reporting.window.reports;
    const std::string audio = "audio";
    const std::string index = "video (";
    const auto scan = std::find_if(reports.begin(), reports.end(), [&](const auto& r) { return r.text == audio; });
    ASSERT_NE(scan, reports.end());
    EXPECT_TRUE(std::any_of(reports.begin(), scan, [&](const auto& r) {
        return r.message == CProgressTask::WM_TASK_TEXT && r.text.rfind(index, 0) == 0;
    })) << "the index reports its pictures first";
    EXPECT_TRUE(std::none_of(scan + 1, reports.end(), [](const auto& r) {
        return r.message == CProgressTask::WM_TASK_TEXT;
    })) << "the scan's positions all show beside its line";
    EXPECT_TRUE(std::any_of(scan + 1, reports.end(), [](const auto& r) {
        return r.message == CProgressTask::WM_TASK_PROGRESS;
    }));
    SetMpegIndexRunner(&runner);
    reporting.window.DestroyWindow();
    CLangModule::Get().Unload();
}

// A manager of static storage (as the program's settings object holds one)
// unloads its videos at exit, after the list of open decoders, made at the
// first decode, would have gone: the list must still be whole. Run in a fresh
// process, where nothing has decoded yet.
TEST_F(CAssetMpegTest, AManagerOfStaticStorageUnloadsItsDecodedVideoAtExit)
{
    fs::copy_file(mpegtest::ProgramStream(), Media("clip.vob"));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The child's own SetUp made a folder its TearDown never gets to: it goes at
            // exit, after the manager made below (statics end in reverse order).
            static const RemovedAtExit folder{root};
            static std::unique_ptr<CAssetManager> kept;
            kept = std::make_unique<CAssetManager>();
            CMpegVideo* video = Video(*kept, "clip.vob");
            PLDIBSection picture;
            if (!video || video->DecodeFrame(0, picture) != 0)
                std::exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CAssetMpegTest, ComplianceAndCompatibility)
{
    const std::string dvd = "720x576 -aspect 4:3 -c:v mpeg2video -flags +cgop -sc_threshold 1000000000 -b:v 4M -maxrate 9.8M "
                            "-bufsize 1835008 -bf 0 -f mpeg2video";
    ASSERT_TRUE(Encode("352x576 -c:v mpeg1video -b:v 1M -f mpeg1video", "mpeg1.m1v"));
    ASSERT_TRUE(Encode("720x480 -c:v mpeg2video -b:v 4M -maxrate 9.8M -bufsize 1835008 -f mpeg2video", "ntsc.m2v"));
    ASSERT_TRUE(Encode(dvd + " -g 15", "gop15.m2v"));
    ASSERT_TRUE(Encode(dvd + " -g 16", "gop16.m2v"));
    // DVD sizes at rates no disc takes: film without pulldown, and 50 pictures a second.
    ASSERT_TRUE(Encode("720x480 -r 24000/1001 -c:v mpeg2video -b:v 4M -f mpeg2video", "film.m2v"));
    ASSERT_TRUE(Encode("352x240 -r 24000/1001 -c:v mpeg2video -b:v 1M -f mpeg2video", "film-cif.m2v"));
    ASSERT_TRUE(Encode("720x576 -r 50 -c:v mpeg2video -b:v 4M -f mpeg2video", "fifty.m2v"));
    // Another format at a DVD size and rate: the format is what is wrong, and
    // the media library names it.
    ASSERT_TRUE(Encode("720x576 -c:v libx264 -pix_fmt yuv420p -f mp4", "phone.mp4"));
    struct Row {
        const char* file;
        int compliance;
        const char16_t* format;
    } rows[] = {
        {"mpeg1.m1v", MPEG_COMPLIANT_VID_BADRES_MPEG1, u"MPEG-1 video"},
        {"ntsc.m2v", MPEG_COMPLIANT_VID_BADRES_PAL, u"MPEG-2 video"},
        {"film.m2v", MPEG_COMPLIANT_VID_BADRATE, u"MPEG-2 video"},
        {"film-cif.m2v", MPEG_COMPLIANT_VID_BADRATE, u"MPEG-2 video"},
        {"fifty.m2v", MPEG_COMPLIANT_VID_BADRATE, u"MPEG-2 video"},
        {"gop15.m2v", 0, u"MPEG-2 video"},
        {"gop16.m2v", MPEG_COMPLIANT_VID_HIGHGOP, u"MPEG-2 video"},
        {"phone.mp4", MPEG_COMPLIANT_VID_FORMAT, u"H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        CMpegVideo* video = Video(*manager, row.file);
        ASSERT_NE(nullptr, video);
        int code = -1;
        EXPECT_EQ(row.compliance, video->CheckCompliance(code));
        EXPECT_EQ(0, code);
        EXPECT_EQ(CString(row.format), video->GetVideoFormatName());
    }
    CMpegVideo* pal = Video(*manager, "gop15.m2v");
    ASSERT_NE(nullptr, pal);
    int code = -1;
    // 0x1 alone asks for some DVD form, which this video has.
    EXPECT_TRUE(pal->CheckCompatibility(0x1, code));
    EXPECT_TRUE(pal->CheckCompatibility(0x1 | 0x2, code));
    EXPECT_FALSE(pal->CheckCompatibility(0x1 | 0x10, code));
    EXPECT_EQ(MPEG_INCOMPAT_EXPECT_NTSC, code);
    EXPECT_TRUE(pal->CheckCompatibility(0x1 | 0x8 | 0x20, code));
    EXPECT_FALSE(pal->CheckCompatibility(0x1 | 0x40, code));
    EXPECT_EQ(MPEG_INCOMPAT_EXPECT_RES, code);
    EXPECT_TRUE(pal->CheckCompatibility(0x10, code)) << "without 0x1 nothing is checked";
    CMpegVideo* mpeg1 = Video(*manager, "mpeg1.m1v");
    EXPECT_FALSE(mpeg1->CheckCompatibility(0x1, code));
    EXPECT_EQ(MPEG_INCOMPAT_EXPECT_MPEG2, code);
}

TEST_F(CAssetMpegTest, MissingAudioSideFileScansOnlyTheAudio)
{
    fs::copy_file(mpegtest::ProgramStream(), Media("clip.vob"));
    CMpegVideo* video = Video(*manager, "clip.vob");
    ASSERT_NE(nullptr, video);
    ASSERT_EQ(0, video->SetIndexRequested(true));
    CString vnf, anf, inf;
    ASSERT_TRUE(static_cast<CAssetMpeg*>(video->GetAsset())->GetIndexPaths(vnf, anf, inf));
    fs::remove(anf.ToUtf8());

    CAssetMpeg again(*manager, TokenOf(Media("clip.vob")));
    ASSERT_EQ(0, again.Load());
    EXPECT_EQ(1, runner.runs) << "the video index came from its side file";
    auto* audio = dynamic_cast<CAudioInfo*>(again.GetInterface(ASSET_CAP_AUDIO_INFO));
    EXPECT_EQ(3, audio->GetStreamCount());
    int code = -1;
    EXPECT_EQ(50, dynamic_cast<CMpegVideo*>(again.GetInterface(ASSET_CAP_MPEG_VIDEO))->GetFrameCount(code));
    again.Unload();
}

TEST_F(CAssetMpegTest, CorruptAudioSideFileIsRebuilt)
{
    fs::copy_file(mpegtest::ProgramStream(), Media("clip.vob"));
    CMpegVideo* video = Video(*manager, "clip.vob");
    ASSERT_NE(nullptr, video);
    ASSERT_EQ(0, video->SetIndexRequested(true));
    CString vnf, anf, inf;
    ASSERT_TRUE(static_cast<CAssetMpeg*>(video->GetAsset())->GetIndexPaths(vnf, anf, inf));
    WriteText(anf.ToUtf8(), std::string("\x05\x00\x00\x00garbage", 11));

    auto second = std::make_unique<CAssetMpeg>(*manager, TokenOf(Media("clip.vob")));
    ASSERT_EQ(0, second->Load());
    auto* video2 = dynamic_cast<CMpegVideo*>(second->GetInterface(ASSET_CAP_MPEG_VIDEO));
    EXPECT_FALSE(video2->IsIndexRequested()) << "opened as if it had no side files";
    EXPECT_FALSE(fs::exists(anf.ToUtf8()));
    EXPECT_FALSE(fs::exists(vnf.ToUtf8()));
    auto* audio = dynamic_cast<CAudioInfo*>(second->GetInterface(ASSET_CAP_AUDIO_INFO));
    EXPECT_EQ(3, audio->GetStreamCount()) << "quick audio scan";
    second->Unload();
}

TEST_F(CAssetMpegTest, WorkerThreadIndexesWithoutTheRunnerAndPosterFallsBack)
{
    fs::copy_file(mpegtest::ProgramStream(), Media("clip.vob"));
    CMpegVideo* video = Video(*manager, "clip.vob");
    ASSERT_NE(nullptr, video);
    int result = -1;
    std::thread worker([&] { result = video->SetIndexRequested(true); });
    worker.join();
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, runner.runs) << "the registered runner belongs to the interface thread";
    std::vector<int> keys;
    EXPECT_EQ(0, video->GetKeyFrames(keys));

    // The default poster setting (60) lies past the 50 pictures: picture 0 is shown.
    PLDIBSection poster;
    ASSERT_EQ(0, video->GetPosterImage(poster));
    EXPECT_EQ(768, poster.GetWidth()) << "576 lines at 4:3";
    EXPECT_EQ(576, poster.GetHeight());
    EXPECT_NEAR(0, poster.GetLineArray()[100][1], 6);

    // The same picture through the still-image capability, as menus ask for it.
    auto* still = dynamic_cast<CImageSource*>(video->GetAsset()->GetInterface(ASSET_CAP_IMAGE));
    ASSERT_NE(nullptr, still);
    EXPECT_EQ(video->GetAsset(), still->GetAsset());
    int width = 0;
    int height = 0;
    ASSERT_EQ(0, still->GetSize(width, height));
    EXPECT_EQ(768, width);
    EXPECT_EQ(576, height);
    PLDIBSection picture;
    ASSERT_EQ(0, still->GetImage(picture));
    EXPECT_EQ(768, picture.GetWidth());
}

TEST_F(CAssetMpegTest, ZippedVideoKeepsItsSideFilesAndRetiredNamesAreSkipped)
{
    ASSERT_TRUE(WriteZip(Media("clips.zip"), {{"video/clip.vob", ReadText(mpegtest::ProgramStream())}}));
    CString firstVnf;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Each round has a manager of its own, so the member is extracted again.
        CAssetManager fresh;
        fresh.Purge(true, true);
        std::vector<CAssetToken> tokens;
        ASSERT_EQ(0, fresh.AddFile(U(Media("clips.zip")), tokens));
        ASSERT_EQ(1u, tokens.size());
        CAsset* asset = fresh.GetAsset(tokens[0]);
        ASSERT_NE(nullptr, asset) << fresh.GetLastError();
        auto* video = dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO));
        CString name;
        asset->GetFileName(name);
        EXPECT_EQ(CString(u"clips.zip : clip.vob"), name);
        if (round == 0) {
            ASSERT_EQ(0, video->SetIndexRequested(true));
        }
        CString vnf, anf, inf;
        ASSERT_TRUE(static_cast<CAssetMpeg*>(asset)->GetIndexPaths(vnf, anf, inf));
        if (round == 0)
            firstVnf = vnf;
        EXPECT_EQ(firstVnf, vnf) << "named by the archive, whose identity stays, not by the copy extracted again";
        EXPECT_TRUE(video->IsIndexRequested());
    }
    EXPECT_EQ(1, runner.runs);

    // Retired names are passed over; with all ten retired there are no side files.
    fs::copy_file(mpegtest::ProgramStream(), Media("plain.vob"));
    CAssetMpeg plain(*manager, TokenOf(Media("plain.vob")));
    CString vnf, anf, inf;
    ASSERT_TRUE(plain.GetIndexPaths(vnf, anf, inf));
    for (std::uint32_t seed = 0; seed < 10; ++seed) {
        CString digest;
        ASSERT_TRUE(GetFileDigest(U(Media("plain.vob")), digest, seed));
        RetireIndexName(digest);
        if (seed == 0) {
            CString next;
            ASSERT_TRUE(plain.GetIndexPaths(next, anf, inf));
            EXPECT_NE(vnf, next);
        }
    }
    EXPECT_FALSE(plain.GetIndexPaths(vnf, anf, inf));
    EXPECT_TRUE(vnf.IsEmpty());
    ASSERT_EQ(0, plain.Load());
    auto* video = dynamic_cast<CMpegVideo*>(plain.GetInterface(ASSET_CAP_MPEG_VIDEO));
    std::vector<int> keys;
    EXPECT_EQ(MPEG_NOT_INDEXED, video->GetKeyFrames(keys));
    plain.Unload();
}

} // namespace

// A PAL video with an NTSC one joined on, whose groups of pictures are 18 long (legal
// for NTSC, too long for PAL): only the PAL part is used, and it is what the video is
// judged by, the same each way the program reads it: a first look, a fresh index, the
// side files that index left, and side files of the version before (which judged the
// whole file and are read again).
TEST_F(CAssetMpegTest, AVideoWhosePictureChangesIsJudgedByItsUsedPartEachWayItIsRead)
{
    const std::string pal = "-f lavfi -i testsrc=size=720x576:rate=25 -frames:v 50 -aspect 4:3 -c:v mpeg2video "
                            "-b:v 4M -maxrate 9M -bufsize 1835k -g 12 -bf 2 -an -f vob";
    const std::string ntsc = "-f lavfi -i smptebars=size=720x480:rate=30000/1001 -frames:v 60 -aspect 4:3 "
                             "-c:v mpeg2video -b:v 4M -maxrate 9M -bufsize 1835k -g 18 -bf 2 -an -f vob";
    ASSERT_TRUE(std::system(("ffmpeg -hide_banner -loglevel error -y " + pal + " '" + Media("pal.mpg") + "'").c_str()) == 0);
    ASSERT_TRUE(std::system(("ffmpeg -hide_banner -loglevel error -y " + ntsc + " '" + Media("ntsc.mpg") + "'").c_str()) == 0);
    WriteText(Media("joined.mpg"), ReadText(Media("pal.mpg")) + ReadText(Media("ntsc.mpg")));

    const auto expectUsedPartJudged = [&](CMpegVideo& video) {
        int code = -1;
        EXPECT_EQ(0, video.CheckCompliance(code)) << "judged by the NTSC part's groups of pictures";
        EXPECT_EQ(0, code);
        EXPECT_DOUBLE_EQ(25.0, video.GetPlaybackFrameRate(code));
    };
    CMpegVideo* first = Video(*manager, "joined.mpg");
    ASSERT_NE(nullptr, first);
    {
        SCOPED_TRACE("a first look");
        expectUsedPartJudged(*first);
    }
    ASSERT_EQ(0, first->SetIndexRequested(true));
    ASSERT_EQ(1, runner.runs);
    int whole = 0;
    CString seconds;
    ASSERT_TRUE(first->GetWholePart(whole, seconds)) << "the picture's format changes part way";
    EXPECT_EQ(50, whole);
    EXPECT_EQ(CString(u"2.00"), seconds);
    {
        SCOPED_TRACE("a fresh index");
        expectUsedPartJudged(*first);
    }

    auto second = std::make_unique<CAssetManager>();
    second->Purge(true, true);
    CMpegVideo* again = Video(*second, "joined.mpg");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1, runner.runs) << "read from the side files";
    {
        SCOPED_TRACE("the side files");
        expectUsedPartJudged(*again);
    }
    second.reset();

    // The version before wrote 4 at byte 8 of the index and 28 of the record image,
    // and the whole file's longest group (at 92 and 364).
    CString cache;
    ASSERT_TRUE(CGlobal::Instance().GetFolder(CGlobal::FOLDER_CACHE, cache));
    for (const auto& entry : fs::directory_iterator(cache.ToUtf8())) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".vnf" && ext != ".inf")
            continue;
        std::string bytes = ReadText(entry.path().string());
        const std::size_t version = ext == ".vnf" ? 8 : 28;
        const std::size_t gop = ext == ".vnf" ? 92 : 364;
        ASSERT_GT(bytes.size(), gop + 4);
        bytes[version] = 4;
        bytes[gop] = 18;
        WriteText(entry.path().string(), bytes);
    }
    auto third = std::make_unique<CAssetManager>();
    third->Purge(true, true);
    CMpegVideo* older = Video(*third, "joined.mpg");
    ASSERT_NE(nullptr, older);
    ASSERT_EQ(0, older->SetIndexRequested(true));
    EXPECT_EQ(2, runner.runs) << "indexed again";
    {
        SCOPED_TRACE("side files of the version before");
        expectUsedPartJudged(*older);
    }
}

// A video of which only a part is used gives that part as its length to every
// reader: two PAL videos joined with cat, 2 s at 4:3 then 1 s at 16:9, and
// one cut with head -c inside a picture. The frame count, the key pictures
// and the used part's own count agree; the file's count keeps the whole.
TEST_F(CAssetMpegTest, AVideoOfWhichAPartIsUsedIsAsLongAsThatPart)
{
    const auto make = [&](const std::string& aspect, int frames, const std::string& file) {
        return std::system(("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 "
                            "-frames:v " + std::to_string(frames) + " -aspect " + aspect +
                            " -c:v mpeg2video -b:v 2M -g 12 -bf 2 -f vob '" + Media(file) + "'")
                               .c_str()) == 0;
    };
    ASSERT_TRUE(make("4:3", 50, "first.mpg"));
    ASSERT_TRUE(make("16:9", 25, "wide.mpg"));
    ASSERT_TRUE(make("4:3", 75, "long.mpg"));
    const std::string joined =
        "cat '" + Media("first.mpg") + "' '" + Media("wide.mpg") + "' > '" + Media("joined.mpg") + "'";
    ASSERT_EQ(std::system(joined.c_str()), 0);
    const auto size = fs::file_size(Media("long.mpg"));
    const std::string cut = "head -c " + std::to_string(size * 6 / 10 + 1000) + " '" + Media("long.mpg") + "' > '" +
                            Media("cut.mpg") + "'";
    ASSERT_EQ(std::system(cut.c_str()), 0);
    struct Row {
        const char* file;
        int used; // -1: some, fewer than the file holds, as the cut leaves
    } const rows[] = {
        {"joined.mpg", 50},
        {"cut.mpg", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        CMpegVideo* video = Video(*manager, row.file);
        ASSERT_NE(nullptr, video);
        ASSERT_EQ(0, video->SetIndexRequested(true));
        int code = 0;
        int whole = 0;
        CString seconds;
        ASSERT_TRUE(video->GetWholePart(whole, seconds)) << "a part of the file is not used";
        if (row.used >= 0) {
            EXPECT_EQ(whole, row.used);
        }
        EXPECT_GT(whole, 0);
        if (row.used >= 0) {
            EXPECT_EQ(video->GetFileFrameCount(code), 75);
        } else {
            EXPECT_GT(video->GetFileFrameCount(code), whole);
        }
        EXPECT_EQ(video->GetFrameCount(code), whole) << "the length is the used part";
        std::vector<int> keys;
        ASSERT_EQ(0, video->GetKeyFrames(keys));
        ASSERT_FALSE(keys.empty());
        EXPECT_LT(keys.back(), whole) << "a key picture of the part not used";
    }
}

// Each audio stream of a program stream starts where the file starts it
// against the picture, as ffprobe reads the streams' start times: MPEG audio
// 0.3 s after the picture and AC-3 0.2 s before it, the picture coded with B
// pictures, so its first picture shown is not the first one stamped.
TEST_F(CAssetMpegTest, EachAudioStreamStartsWhereItsFileStartsIt)
{
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -loglevel error -y -itsoffset 0.2 -f lavfi "
                           "-i color=gray:s=720x576:r=25:d=2 -itsoffset 0.5 -f lavfi -i sine=f=440:r=48000:d=2 "
                           "-f lavfi -i sine=f=660:r=48000:d=2 -map 0 -map 1 -map 2 -vsync passthrough "
                           "-c:v mpeg2video -b:v 4M -g 12 -bf 2 -c:a:0 mp2 -c:a:1 ac3 -ac 2 -f vob '" +
                           Media("starts.mpg") + "'")
                              .c_str()),
              0);
    std::map<std::string, double> starts; // by coding, in seconds
    const std::string probe =
        "ffprobe -v error -show_entries stream=codec_name,start_time -of csv=p=0 '" + Media("starts.mpg") + "'";
    if (FILE* pipe = popen(probe.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            const char* comma = std::strchr(line, ',');
            if (comma != nullptr)
                starts[std::string(line, static_cast<std::size_t>(comma - line))] = std::atof(comma + 1);
        }
        pclose(pipe);
    }
    ASSERT_EQ(starts.size(), 3u);
    CMpegVideo* video = Video(*manager, "starts.mpg");
    ASSERT_NE(nullptr, video);
    auto* audio = dynamic_cast<CAudioInfo*>(video->GetAsset()->GetInterface(ASSET_CAP_AUDIO_INFO));
    ASSERT_NE(nullptr, audio);
    ASSERT_EQ(2, audio->GetStreamCount());
    for (int n = 0; n < 2; ++n) {
        const std::string coding = audio->GetType(n) == AUDIO_AC3 ? "ac3" : "mp2";
        SCOPED_TRACE(coding);
        const double expected = starts[coding] - starts["mpeg2video"];
        EXPECT_NEAR(expected, coding == "ac3" ? -0.2 : 0.3, 0.02) << "the file is not made as the test means";
        EXPECT_NEAR(static_cast<double>(audio->GetStartTicks(n)) / 90000.0, expected, 0.002);
    }
    EXPECT_EQ(0, audio->GetStartTicks(2)) << "no such stream";
}
