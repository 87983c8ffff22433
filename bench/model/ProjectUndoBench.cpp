// Times what a user waits for on an undo step of a large project: 99 tracks
// (one shared video, two audio slots, 20 named chapter marks with jump
// targets, 100 text and 20 picture subtitles each) and 100 menus (a still
// background, 12 buttons with texts and jump targets). Each turn takes the
// snapshot a change takes, a memcpy of the snapshot's bytes beside it (a
// lower bound nothing could reach), then Undo and Redo, each a restore of the
// project from a snapshot. The first snapshot (assets loaded and cached) is
// printed on its own. Prints min/median/max of each and of the ratios
// snapshot / memcpy and restore / snapshot. Goals: a snapshot under 5 ms, a
// restore under 30 ms and within 10 times the snapshot.
//
//   bench_model_undo [turns, default 20]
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

#include "bench/BenchSupport.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The bytes a snapshot holds: the project's record, then each list's identities.
std::vector<BYTE> SnapshotBytes(CDvdProject& project)
{
    CMemFile file(CUndoHistory::kGrowth);
    {
        CArchive ar(&file, CArchive::store, CUndoHistory::kArchiveBuffer);
        project.Serialize(ar);
        for (int type = 0; type < 3; ++type) {
            int count = 0;
            for (POSITION pos = project.GetFirstPosition(type); pos; project.GetNext(type, pos))
                ++count;
            ar << count;
            for (POSITION pos = project.GetFirstPosition(type); pos;)
                ar << project.GetNext(type, pos)->GetIdentity();
        }
        ar.Close();
    }
    const BYTE* data = file.GetBufferPtr();
    return std::vector<BYTE>(data, data + file.GetLength());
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

    bench::RequireTools({"ffmpeg"});
    const std::string folder = home.path().toStdString();
    const std::string video = folder + "/video.mpg";
    const std::string still = folder + "/still.png";
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=2 "
        "-f lavfi -i sine=sample_rate=48000:duration=2 -map 0 -map 1 -c:v mpeg2video -g 12 -b:v 5M "
        "-c:a ac3 -f vob " + video +
        " && ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:size=320x240 -frames:v 1 " + still;
    if (std::system(command.c_str()) != 0)
        bench::ReferenceCannotRun("ffmpeg could not make the media");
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
    const int menus = project.GetMenuCount(), tracks = project.GetTrackCount();
    const int subtitles = project.GetTrackAt(0)->GetSubpicCount() * tracks;
    std::printf("project: %d menus, %d tracks, %d subtitles; %d turns\n", menus, tracks, subtitles, runs);

    CUndoHistory& history = project.GetUndoHistory();
    // The first snapshot loads and caches the assets: shown apart, not hidden in the others.
    auto start = bench::Clock::now();
    history.Snapshot();
    std::printf("first snapshot (assets loaded and cached): %.3f ms\n", bench::Ms(bench::Clock::now() - start));

    const std::vector<BYTE> source = SnapshotBytes(project);
    std::vector<BYTE> copy(source.size());
    std::vector<double> snapshots, snapshotCpu, copies, restores, restoreCpu;
    for (int run = 0; run < runs; ++run) {
        // A change's snapshot, then the same bytes through memcpy.
        double cpu = CpuMs();
        start = bench::Clock::now();
        history.Snapshot();
        snapshots.push_back(bench::Ms(bench::Clock::now() - start));
        snapshotCpu.push_back(CpuMs() - cpu);
        start = bench::Clock::now();
        std::memcpy(copy.data(), source.data(), source.size());
        asm volatile("" : : "r"(copy.data()) : "memory");
        copies.push_back(bench::Ms(bench::Clock::now() - start));
        // Undo and Redo: each restores the project from a snapshot.
        for (const bool undo : {true, false}) {
            cpu = CpuMs();
            start = bench::Clock::now();
            if (!(undo ? history.Undo() : history.Redo()))
                bench::OursFailed("%s did not restore the snapshot", undo ? "Undo" : "Redo");
            // The replaced objects go once the windows are refreshed: part of the step.
            project.ReleaseReplacedObjects();
            restores.push_back(bench::Ms(bench::Clock::now() - start));
            restoreCpu.push_back(CpuMs() - cpu);
        }
        if (project.GetMenuCount() != menus || project.GetTrackCount() != tracks ||
            project.GetTrackAt(0)->GetSubpicCount() * tracks != subtitles)
            bench::OursFailed("the restored project differs: %d menus, %d tracks", project.GetMenuCount(),
                              project.GetTrackCount());
    }
    // Each turn's restores against its snapshot.
    std::vector<double> perRestore;
    for (std::size_t i = 0; i < restores.size(); ++i)
        perRestore.push_back(restores[i] / snapshots[i / 2]);
    std::printf("snapshot bytes: %zu\n", source.size());
    bench::PrintSpread("snapshot (ms)", snapshots, "ms");
    bench::PrintSpread("snapshot, processor time (ms)", snapshotCpu, "ms");
    bench::PrintSpread("memcpy of its bytes (ms)", copies, "ms", 4);
    bench::PrintSpread("snapshot / memcpy", bench::Ratios(snapshots, copies), "", 1);
    bench::PrintSpread("restore, Undo and Redo (ms)", restores, "ms");
    bench::PrintSpread("restore, processor time (ms)", restoreCpu, "ms");
    bench::PrintSpread("restore / snapshot of its turn", perRestore, "", 2);
    bench::Goals goals;
    goals.AtMost("snapshot, median", bench::Median(snapshots), 5, "ms");
    goals.AtMost("restore, median", bench::Median(restores), 30, "ms");
    goals.AtMost("restore / snapshot, median", bench::Median(perRestore), 10);
    return goals.End();
}
