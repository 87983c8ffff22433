// Times one undo snapshot of a large project: 99 tracks (one shared video,
// two audio slots, 20 named chapter marks with jump targets, 100 text and
// 20 picture subtitles each) and 100 menus (a still background, 12 buttons
// with texts and jump targets). Prints the milliseconds per snapshot, its
// bytes, and its ratio to a plain memcpy of those bytes; then the time of a
// restore (what every undo and redo does) and its ratio to the snapshot. The
// goals are a snapshot under 5 ms and a restore under 30 ms, within 10 times
// the snapshot.
//
//   bench_model_undo [snapshots, default 20]
//
// The media (a two-second PAL program stream and a still picture) are made
// by the ffmpeg tool in a temporary folder.

#include "tests/model/objects/ProjectFixture.h"

#include "assets/core/CAssetManager.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

CAssetToken MakeToken(const std::string& path)
{
    CAssetToken token;
    CAssetManager::Instance().MakeToken(CString::FromUtf8(path), token);
    return token;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CLangModule::Get().LoadFile(TQ_SOURCE_DIR "/resources/lang/thornquaileENU.res");
    RegisterModelClasses();

    const std::string folder = home.path().toStdString();
    const std::string video = folder + "/video.mpg";
    const std::string still = folder + "/still.png";
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=2 "
        "-f lavfi -i sine=sample_rate=48000:duration=2 -map 0 -map 1 -c:v mpeg2video -g 12 -b:v 5M "
        "-c:a ac3 -f vob " + video +
        " && ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:size=320x240 -frames:v 1 " + still;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the media\n");
        return 1;
    }
    CDvdProject project;
    projectfixture::Shape shape;
    shape.menus = 100;
    shape.buttons = 12;
    shape.tracks = 99;
    shape.marks = 20;
    shape.textSubpics = 100;
    shape.pictureSubpics = 20;
    shape.audioSlots = 2;
    projectfixture::Build(project, MakeToken(video), MakeToken(still), shape);

    CUndoHistory& history = project.GetUndoHistory();
    history.Snapshot(); // warm-up: the assets are loaded and cached once
    auto start = std::chrono::steady_clock::now();
    // Processor time too: on a busy machine the wall clock also counts waiting.
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < runs; ++i)
        history.Snapshot();
    const double snapshotMs = Ms(start) / runs;
    const double snapshotCpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / runs;

    CMemFile file(CUndoHistory::kGrowth);
    {
        CArchive ar(&file, CArchive::store, CUndoHistory::kArchiveBuffer);
        project.Serialize(ar);
        ar.Close();
    }
    const auto bytes = static_cast<std::size_t>(file.GetLength());
    std::vector<BYTE> copy(bytes);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        std::memcpy(copy.data(), file.GetBufferPtr(), bytes);
        asm volatile("" : : "r"(copy.data()) : "memory");
    }
    const double copyMs = Ms(start) / runs;

    // Every undo and redo is a restore: the project read again from a snapshot.
    const int restores = std::getenv("TQ_BENCH_SNAPSHOTS_ONLY") ? 0 : std::max(3, runs / 4);
    start = std::chrono::steady_clock::now();
    const std::clock_t restoreCpuStart = std::clock();
    for (int i = 0; i < restores; ++i) {
        if (!history.Restore(file)) {
            std::fprintf(stderr, "restoring the snapshot failed\n");
            return 1;
        }
    }
    const double restoreMs = restores ? Ms(start) / restores : 0.0;
    const double restoreCpuMs =
        restores ? 1000.0 * static_cast<double>(std::clock() - restoreCpuStart) / CLOCKS_PER_SEC / restores : 0.0;

    std::printf("project: %d menus, %d tracks, %d subtitles\n", project.GetMenuCount(), project.GetTrackCount(),
                project.GetTrackAt(0)->GetSubpicCount() * project.GetTrackCount());
    std::printf("snapshot: %.3f ms (processor time %.3f ms; goal: under 5 ms), %zu bytes\n", snapshotMs,
                snapshotCpuMs, bytes);
    std::printf("memcpy of the bytes: %.4f ms; snapshot / memcpy = %.1f\n", copyMs,
                copyMs > 0 ? snapshotMs / copyMs : 0.0);
    std::printf("restore: %.3f ms (processor time %.3f ms; goal: under 30 ms), %d runs\n", restoreMs, restoreCpuMs,
                restores);
    std::printf("restore / snapshot = %.2f (processor time %.2f; goal: within 10)\n",
                snapshotMs > 0 ? restoreMs / snapshotMs : 0.0, snapshotCpuMs > 0 ? restoreCpuMs / snapshotCpuMs : 0.0);
    return 0;
}
