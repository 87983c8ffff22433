// Rebuilding an unchanged project: the sample project (two tracks, two menus)
// is built once, then built again in turns with `cp` copying the four VOB
// files the authoring copies; a rebuild should only find every track and menu
// in the encode cache. Prints min/median/max of the rebuilds, the copies and
// each turn's ratio, the first build beside them, and the number of files a
// rebuild wrote in the cache folder besides its map (goal 0).
//
//   bench_create_rebuild [work folder, default /tmp/tq-bench-rebuild] [turns, default 3]

#include "bench/BenchSupport.h"
#include "bench/create/BenchSampleProject.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "create/pipeline/CBuildTask.h"
#include "model/import/ProjectDescription.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "platform/lang/CLangModule.h"
#include "platform/msg/CWnd.h"
#include "platform/msg/MsgCore.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using bench::Clock;

namespace {

// Counts what the build reports; fails nothing.
class JobList : public CWnd {
public:
    int outcome = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CProgressTask::WM_TASK_END)
            outcome = static_cast<int>(wParam);
        if (message >= CProgressTask::WM_TASK_PROGRESS && message <= CProgressTask::WM_TASK_END)
            return 1;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Files(const fs::path& folder)
{
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out[entry.path().filename().string()] = {entry.file_size(), entry.last_write_time()};
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/tq-bench-rebuild");
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    bench::RequireTools({"ffmpeg", "cp"});
    benchsample::PrepareHome(work);
    QGuiApplication app(argc, argv);
    CDvdProject project;
    if (!benchsample::LoadSampleProject(work, project))
        bench::ReferenceCannotRun("the sample project could not be made");
    JobList owner;
    owner.CreateMessageWindow(u"job list");
    CBuildTask task;
    const auto build = [&]() {
        const auto start = Clock::now();
        if (!task.Start(owner))
            bench::OursFailed("the build did not start");
        ::PumpMessagesUntil([&task] { return !task.IsRunning(); }, 600000);
        if (owner.outcome != CProgressTask::OUTCOME_DONE)
            bench::OursFailed("the build ended with outcome %d", owner.outcome);
        return bench::Seconds(start);
    };
    const double first = build();
    CString folder;
    CGlobal::Instance().GetProjectFolder(1, folder);
    const fs::path cache(folder.ToUtf8());
    const fs::path copies = work / "copies";
    fs::create_directories(copies);
    std::vector<double> rebuilds, copied, written;
    for (int turn = 0; turn < turns; ++turn) {
        const auto before = Files(cache);
        rebuilds.push_back(build());
        const auto after = Files(cache);
        int files = 0;
        for (const auto& [name, stamp] : after)
            if (name != "cache.map" && (!before.count(name) || before.at(name) != stamp))
                ++files;
        written.push_back(files);
        const bench::Child cp = bench::RunProgram({"cp", (cache / "Track1.vob").string(),
                                                   (cache / "Track2.vob").string(), (cache / "Menu1.vob").string(),
                                                   (cache / "Menu2.vob").string(), copies.string()});
        if (!cp.Ok())
            bench::ReferenceCannotRun("%s", cp.Words("cp of the four VOBs").c_str());
        copied.push_back(cp.wall);
    }
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    std::printf("first build %.3f s; %d turns\n", first, turns);
    bench::PrintSpread("rebuild (s)", rebuilds, "s");
    bench::PrintSpread("cp of the four VOBs (s)", copied, "s");
    bench::PrintSpread("rebuild / cp", bench::Ratios(rebuilds, copied), "", 2);
    std::vector<double> ofFirst;
    for (double r : rebuilds)
        ofFirst.push_back(r / first);
    bench::PrintSpread("rebuild / first build", ofFirst, "", 3);
    bench::PrintSpread("files a rebuild wrote", written, "", 0);
    bench::Goals goals;
    goals.AtMost("files a rebuild wrote, most", bench::SpreadOf(written).max, 0);
    return goals.End();
}
