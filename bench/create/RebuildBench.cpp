// Rebuilding an unchanged project: the sample project (two tracks, two menus)
// is built once, then built again; the second build should only find every
// track and menu in the encode cache. Prints the second build's time, its
// ratio to the first build and to copying the four VOB files the authoring
// copies with `cp`, and the number of files the second build wrote in the
// cache folder besides its map (goal 0).
//
//   bench_create_rebuild [work folder, default /tmp/tq-bench-rebuild]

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
using Clock = std::chrono::steady_clock;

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

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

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
    benchsample::PrepareHome(work);
    QGuiApplication app(argc, argv);
    CDvdProject project;
    if (!benchsample::LoadSampleProject(work, project))
        return 1;
    JobList owner;
    owner.CreateMessageWindow(u"job list");
    CBuildTask task;
    const auto build = [&]() {
        const auto start = Clock::now();
        if (!task.Start(owner))
            return -1.0;
        ::PumpMessagesUntil([&task] { return !task.IsRunning(); }, 600000);
        return owner.outcome == CProgressTask::OUTCOME_DONE ? Seconds(Clock::now() - start) : -1.0;
    };
    const double first = build();
    CString folder;
    CGlobal::Instance().GetProjectFolder(1, folder);
    const fs::path cache(folder.ToUtf8());
    const auto before = Files(cache);
    const double second = build();
    const auto after = Files(cache);
    int written = 0;
    for (const auto& [name, stamp] : after)
        if (name != "cache.map" && (!before.count(name) || before.at(name) != stamp))
            ++written;
    const fs::path copies = work / "copies";
    fs::create_directories(copies);
    const auto copyStart = Clock::now();
    const std::string command = "cp '" + (cache / "Track1.vob").string() + "' '" + (cache / "Track2.vob").string() +
                                "' '" + (cache / "Menu1.vob").string() + "' '" + (cache / "Menu2.vob").string() +
                                "' '" + copies.string() + "'";
    const int copied = std::system(command.c_str());
    const double copy = Seconds(Clock::now() - copyStart);
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    if (first < 0 || second < 0 || copied != 0) {
        std::fprintf(stderr, "a build or the copy failed\n");
        return 1;
    }
    std::printf("first build   %8.3f s\n", first);
    std::printf("second build  %8.3f s  (%.3f of the first build, %.2f x cp of the four VOBs: %.3f s)\n", second,
                second / first, second / copy, copy);
    std::printf("files the second build wrote: %d (goal 0)\n", written);
    return written == 0 ? 0 : 2;
}
