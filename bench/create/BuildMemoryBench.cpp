// Peak memory and time of a DVD-5-sized build: a project of four tracks
// holding about 4.3 GB of elementary streams in all (made by repeating a short
// ffmpeg chunk of MPEG-2 video and AC-3 audio) is built in a child process; the
// parent reads the child's peak resident size and processor time (wait4) and
// its wall time. A plain copy of the same stream files (1 MB reads and writes,
// in a child of its own) is timed in the same run, and the build's times are
// printed against it. dvdauthor then authors the same VOBs in a child of its
// own, for comparison. Goal: our peak under 64 MB.
//
//   bench_create_build_memory [work folder, default /tmp/tq-bench-build-memory] [gigabytes, default 4.3]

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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// What a child process took: peak resident kilobytes, wall and processor seconds.
struct ChildCost {
    long peakKb = 0;
    double wall = 0.0;
    double cpu = 0.0; // user and system time
};

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs `child` in a child process; its exit status, and what it took in `cost`.
int InChild(const std::function<int()>& child, ChildCost& cost)
{
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(child());
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return -1;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    cost.peakKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    const double gigabytes = argc > 2 ? std::atof(argv[2]) : 4.3;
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
                     (media / "chunk.ac3").string() + "'").c_str()) != 0) {
        std::fprintf(stderr, "the chunk could not be made (is ffmpeg installed?)\n");
        return 1;
    }
    const double videoShare = static_cast<double>(fs::file_size(media / "chunk.m2v")) /
                              static_cast<double>(fs::file_size(media / "chunk.m2v") + fs::file_size(media / "chunk.ac3"));
    const double perTrack = gigabytes * 1e9 / kTracks;
    for (int i = 1; i <= kTracks; ++i) {
        const std::string n = std::to_string(i);
        if (!Repeat(media / "chunk.m2v", media / ("t" + n + ".m2v"), static_cast<std::uintmax_t>(perTrack * videoShare)) ||
            !Repeat(media / "chunk.ac3", media / ("t" + n + ".ac3"),
                    static_cast<std::uintmax_t>(perTrack * (1 - videoShare)))) {
            std::fprintf(stderr, "the track streams could not be written\n");
            return 1;
        }
    }

    // Both read the streams just written, from the page cache as far as it holds them.
    ChildCost copy;
    if (InChild([&] { return CopyStreams(media, work / "copy"); }, copy) != 0) {
        std::fprintf(stderr, "the plain copy failed\n");
        return 1;
    }
    fs::remove_all(work / "copy", ec);
    ChildCost ours;
    const int built = InChild([&] { return Build(media, argc, argv); }, ours);
    if (built != 0) {
        std::fprintf(stderr, "the build failed (status %d)\n", built);
        return 1;
    }
    // dvdauthor on the VOBs our build put in its cache.
    std::string cache;
    for (const auto& entry : fs::recursive_directory_iterator(work, ec))
        if (entry.path().filename() == "Track1.vob")
            cache = entry.path().parent_path().string();
    ChildCost theirs;
    const fs::path other = work / "dvdauthor";
    const int authored = InChild([&] {
        setenv("VIDEO_FORMAT", "PAL", 1);
        std::string command = "dvdauthor -o '" + other.string() + "' -t";
        for (int i = 1; i <= kTracks; ++i)
            command += " '" + cache + "/Track" + std::to_string(i) + ".vob'";
        command += " >/dev/null 2>&1 && dvdauthor -o '" + other.string() + "' -T >/dev/null 2>&1";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return 127;
    }, theirs);
    std::printf("streams             %8.2f GB in %d tracks\n", gigabytes, kTracks);
    std::printf("our build peak      %8.1f MB (goal under 64 MB)\n", ours.peakKb / 1024.0);
    std::printf("our build           %8.2f s wall, %8.2f s processor\n", ours.wall, ours.cpu);
    std::printf("plain copy          %8.2f s wall, %8.2f s processor\n", copy.wall, copy.cpu);
    std::printf("build / copy        %8.2f wall, %8.2f processor\n", ours.wall / copy.wall,
                copy.cpu > 0 ? ours.cpu / copy.cpu : 0.0);
    if (authored == 0)
        std::printf("dvdauthor peak      %8.1f MB (%.2f s wall, %.2f s processor)\n", theirs.peakKb / 1024.0,
                    theirs.wall, theirs.cpu);
    else
        std::printf("dvdauthor failed (status %d)\n", authored);
    return ours.peakKb < 64 * 1024 ? 0 : 2;
}
