// Peak memory and time of a DVD-5-sized build: a project of four tracks
// holding about 4.3 GB of elementary streams in all (made by repeating a short
// ffmpeg chunk of MPEG-2 video and AC-3 audio) is built in a child process; the
// parent reads the child's peak resident size and processor time (wait4) and
// its wall time. Each turn also times a plain copy of the same stream files
// (1 MB reads and writes, in a child of its own) just before the build, and
// dvdauthor authoring the VOBs that build made, so the build / copy ratio is
// of one turn. Prints min/median/max of each over the turns. Goal: our peak
// under 64 MB.
//
//   bench_create_build_memory [work folder, default /tmp/tq-bench-build-memory] [gigabytes, default 4.3]
//                             [turns, default 3]

#include "bench/BenchSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "create/pipeline/CBuildTask.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/lang/CLangModule.h"
#include "platform/msg/CWnd.h"
#include "platform/msg/MsgCore.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 4;

class JobList : public CWnd {
public:
    int outcome = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CProgressTask::WM_TASK_END) {
            outcome = static_cast<int>(wParam);
            if (lParam)
                text = CString(reinterpret_cast<LPCTSTR>(lParam)).ToUtf8();
        }
        if ((message == CProgressTask::WM_TASK_TEXT || message == CProgressTask::WM_TASK_LINE) && lParam)
            last += CString(reinterpret_cast<LPCTSTR>(lParam)).ToUtf8() + "\n";
        if (message >= CProgressTask::WM_TASK_PROGRESS && message <= CProgressTask::WM_TASK_END)
            return 1;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::string text;
    std::string last;
};

// Appends `source` to `target` until it holds at least `bytes`.
bool Repeat(const fs::path& source, const fs::path& target, std::uintmax_t bytes)
{
    std::ifstream in(source, std::ios::binary);
    const std::vector<char> chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (chunk.empty() || !out)
        return false;
    for (std::uintmax_t written = 0; written < bytes; written += chunk.size())
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    return static_cast<bool>(out);
}

// The baseline for the build's time: the same stream files through 1 MB reads and writes.
int CopyStreams(const fs::path& media, const fs::path& target)
{
    std::error_code ec;
    fs::create_directories(target, ec);
    std::vector<char> buffer(1 << 20);
    for (int i = 1; i <= kTracks; ++i)
        for (const char* kind : {".m2v", ".ac3"}) {
            const std::string name = "t" + std::to_string(i) + kind;
            std::FILE* in = std::fopen((media / name).c_str(), "rb");
            std::FILE* out = std::fopen((target / name).c_str(), "wb");
            bool ok = in != nullptr && out != nullptr;
            std::size_t n = 0;
            while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
                ok = std::fwrite(buffer.data(), 1, n, out) == n;
            if (in != nullptr)
                std::fclose(in);
            if (out != nullptr)
                ok = std::fclose(out) == 0 && ok;
            if (!ok)
                return 1;
        }
    return 0;
}

int Build(const fs::path& media, int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    CLangModule::Get().LoadFile(TQ_SOURCE_DIR "/resources/lang/thornquaileENU.res");
    RegisterModelClasses();
    RegisterAudioAssetKind();
    RegisterMpegAssetKind();
    CDvdProject project;
    CGlobal::Instance().SetDocument(&project, nullptr);
    for (int i = 0; i < kTracks; ++i) {
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        CAssetToken video, audio;
        const std::string n = std::to_string(i + 1);
        if (CAssetManager::Instance().MakeToken(CString::FromUtf8((media / ("t" + n + ".m2v")).string()), video) ||
            CAssetManager::Instance().MakeToken(CString::FromUtf8((media / ("t" + n + ".ac3")).string()), audio) ||
            track->SetVideo(video, TRUE) || track->SetAudio(audio, 0, 0))
            return 3;
    }
    // First play runs the tracks one after the other.
    project.SetFirstPlay(project.GetTrackAt(0));
    for (int i = 0; i + 1 < kTracks; ++i)
        project.GetTrackAt(i)->SetTarget(project.GetTrackAt(i + 1));
    project.GetTrackAt(kTracks - 1)->SetTarget(project.GetTrackAt(0));
    JobList owner;
    owner.CreateMessageWindow(u"job list");
    CBuildTask task;
    if (!task.Start(owner))
        return 4;
    ::PumpMessagesUntil([&task] { return !task.IsRunning(); }, 24 * 3600 * 1000);
    const int outcome = owner.outcome;
    if (outcome != CProgressTask::OUTCOME_DONE)
        std::fprintf(stderr, "build: %s (last row: %s)\n", owner.text.c_str(), owner.last.c_str());
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    return outcome == CProgressTask::OUTCOME_DONE ? 0 : 5;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/tq-bench-build-memory");
    const double gigabytes = argc > 2 && std::atof(argv[2]) > 0 ? std::atof(argv[2]) : 4.3;
    const int turns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    std::error_code ec;
    fs::remove_all(work, ec);
    const fs::path media = work / "media";
    fs::create_directories(media);
    setenv("HOME", work.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");

    // Ten seconds of closed GOPs and AC-3, repeated into each track's streams.
    const std::string chunk = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=10 "
                              "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 ";
    if (std::system((chunk + "-map 0:v -c:v mpeg2video -b:v 8M -maxrate 9M -bufsize 1835k -g 12 -sc_threshold 1000000000 -flags +cgop "
                             "-f mpeg2video '" + (media / "chunk.m2v").string() + "' -map 1:a -c:a ac3 -b:a 448k '" +
                     (media / "chunk.ac3").string() + "'").c_str()) != 0)
        bench::ReferenceCannotRun("ffmpeg could not make the chunk (is it installed?)");
    const double videoShare = static_cast<double>(fs::file_size(media / "chunk.m2v")) /
                              static_cast<double>(fs::file_size(media / "chunk.m2v") + fs::file_size(media / "chunk.ac3"));
    const double perTrack = gigabytes * 1e9 / kTracks;
    for (int i = 1; i <= kTracks; ++i) {
        const std::string n = std::to_string(i);
        if (!Repeat(media / "chunk.m2v", media / ("t" + n + ".m2v"), static_cast<std::uintmax_t>(perTrack * videoShare)) ||
            !Repeat(media / "chunk.ac3", media / ("t" + n + ".ac3"),
                    static_cast<std::uintmax_t>(perTrack * (1 - videoShare)))) {
            bench::OursFailed("the track streams could not be written");
        }
    }

    bench::RequireTools({"dvdauthor"});
    setenv("VIDEO_FORMAT", "PAL", 1);
    std::vector<double> copyWall, copyCpu, buildWall, buildCpu, buildPeak, theirWall, theirCpu, theirPeak;
    for (int turn = 0; turn < turns; ++turn) {
        // Both read the streams just written, from the page cache as far as it holds them.
        const bench::Child copy = bench::RunInChild([&] { return CopyStreams(media, work / "copy"); });
        if (!copy.Ok())
            bench::ReferenceCannotRun("%s", copy.Words("the plain copy").c_str());
        fs::remove_all(work / "copy", ec);
        const bench::Child ours = bench::RunInChild([&] { return Build(media, argc, argv); });
        if (!ours.Ok())
            bench::OursFailed("%s", ours.Words("the build").c_str());
        // dvdauthor on the VOBs our build put in its cache.
        std::string cache;
        for (const auto& entry : fs::recursive_directory_iterator(work, ec))
            if (entry.path().filename() == "Track1.vob")
                cache = entry.path().parent_path().string();
        if (cache.empty())
            bench::OursFailed("the build wrote no Track1.vob");
        const fs::path other = work / "dvdauthor";
        fs::remove_all(other, ec);
        std::vector<std::string> titles = {"dvdauthor", "-o", other.string(), "-t"};
        for (int i = 1; i <= kTracks; ++i)
            titles.push_back(cache + "/Track" + std::to_string(i) + ".vob");
        const std::string log = (work / "dvdauthor.log").string();
        const bench::Child theirs = bench::RunProgram(titles, "/dev/null", {}, log);
        if (!theirs.Ok())
            bench::ReferenceCannotRun("%s (its messages: %s)", theirs.Words("dvdauthor").c_str(), log.c_str());
        const bench::Child table = bench::RunProgram({"dvdauthor", "-o", other.string(), "-T"}, "/dev/null", {}, log);
        if (!table.Ok())
            bench::ReferenceCannotRun("%s (its messages: %s)", table.Words("dvdauthor -T").c_str(), log.c_str());
        // The next turn builds afresh: an unchanged project would find its VOBs in the cache.
        fs::remove_all(cache, ec);
        fs::remove_all(other, ec);
        copyWall.push_back(copy.wall);
        copyCpu.push_back(copy.cpu);
        buildWall.push_back(ours.wall);
        buildCpu.push_back(ours.cpu);
        buildPeak.push_back(ours.peakKb / 1024.0);
        theirWall.push_back(theirs.wall + table.wall);
        theirCpu.push_back(theirs.cpu + table.cpu);
        theirPeak.push_back(std::max(theirs.peakKb, table.peakKb) / 1024.0);
    }
    std::printf("streams %.2f GB in %d tracks, %d turns\n", gigabytes, kTracks, turns);
    bench::PrintSpread("our build peak (MB)", buildPeak, "MB", 1);
    bench::PrintSpread("our build, wall (s)", buildWall, "s", 2);
    bench::PrintSpread("our build, processor (s)", buildCpu, "s", 2);
    bench::PrintSpread("plain copy, wall (s)", copyWall, "s", 2);
    bench::PrintSpread("plain copy, processor (s)", copyCpu, "s", 2);
    bench::PrintSpread("build / copy, wall", bench::Ratios(buildWall, copyWall), "", 2);
    bench::PrintSpread("build / copy, processor", bench::Ratios(buildCpu, copyCpu), "", 2);
    bench::PrintSpread("dvdauthor peak (MB)", theirPeak, "MB", 1);
    bench::PrintSpread("dvdauthor, wall (s)", theirWall, "s", 2);
    bench::PrintSpread("dvdauthor, processor (s)", theirCpu, "s", 2);
    bench::Goals goals;
    goals.AtMost("our build's peak, highest", bench::SpreadOf(buildPeak).max, 64, "MB");
    return goals.End();
}
