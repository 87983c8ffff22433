// One still menu's whole build: rendering the picture and its highlight
// layers, encoding the picture, making the highlight subpictures and
// multiplexing them with the menu sound into the menu's VOB (the menu build
// step on the sample's first menu, cache emptied before each turn), against
// the same work done with the command-line tools: ffmpeg encoding the same
// picture into a program stream with the same sound (the AC-3 file whole, as
// our build carries it), then spumux adding highlight and select pictures with
// three buttons. Best of three turns each; prints both times and their ratio
// (goal at most 0.5). The tools' time is mostly their start-up at this size,
// so a second ratio takes it out: their `-version` runs, timed the same way,
// are subtracted from their time.
//
//   bench_create_still_menu [work folder, default /tmp/tq-bench-still-menu]

#include "bench/create/BenchSampleProject.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "create/pipeline/CBuildPathMap.h"
#include "create/pipeline/CEncodeCache.h"
#include "create/pipeline/CMenuBuildStep.h"
#include "model/import/ProjectDescription.h"
#include "model/menus/CDvdMenu.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "platform/lang/CLangModule.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Best(int turns, const std::function<bool()>& turn)
{
    double best = -1.0;
    for (int i = 0; i < turns; ++i) {
        const auto start = Clock::now();
        if (!turn())
            return -1.0;
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        best = best < 0 ? s : std::min(best, s);
    }
    return best;
}

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/tq-bench-still-menu");
    benchsample::PrepareHome(work);
    fs::create_directories(work / "cache");
    fs::create_directories(work / "tools");
    QGuiApplication app(argc, argv);
    CDvdProject project;
    if (!benchsample::LoadSampleProject(work, project))
        return 1;
    project.DeleteMenu(project.GetMenuAt(1)); // the still menu alone

    const std::string cacheFolder = (work / "cache").string() + "/";
    const double ours = Best(3, [&] {
        for (const auto& entry : fs::directory_iterator(work / "cache"))
            fs::remove_all(entry.path());
        CEncodeCache cache(CString::FromUtf8(cacheFolder));
        CBuildPathMap map;
        CMenuBuildStep step;
        return step.Run(project, CString::FromUtf8(cacheFolder), map, cache) == 0;
    });

    // The tools: the same picture and sound, then three buttons' highlights.
    const fs::path tools = work / "tools";
    const std::string media = (work / "media").string();
    const std::string box = "drawbox=x=%d:y=100:w=160:h=90:color=%s:t=fill";
    auto overlay = [&](const char* colour, const char* name) {
        std::string filters;
        for (int x : {60, 280, 500}) {
            char one[128];
            std::snprintf(one, sizeof one, box.c_str(), x, colour);
            filters += (filters.empty() ? "" : ",") + std::string(one);
        }
        return Run("ffmpeg -nostdin -v error -y -f lavfi -i color=c=black@0.0:s=720x576,format=rgba -vf " + filters +
                   " -frames:v 1 '" + (tools / name).string() + "'");
    };
    if (!overlay("red", "highlight.png") || !overlay("yellow", "select.png")) {
        std::fprintf(stderr, "the highlight pictures could not be made\n");
        return 1;
    }
    std::ofstream(tools / "spu.xml") << "<subpictures><stream><spu force=\"yes\" start=\"00:00:00.00\" "
                                        "highlight=\"" << (tools / "highlight.png").string() << "\" select=\""
                                     << (tools / "select.png").string() << "\" autooutline=\"infer\" "
                                        "autoorder=\"rows\"/></stream></subpictures>\n";
    // One picture (no -loop, no frame limit: a limit on the video ends the
    // output before the sound is written) and the whole sound beside it.
    const double theirs = Best(3, [&] {
        return Run("ffmpeg -nostdin -v error -y -i '" + media + "/pictures/menu1.png' -i '" + media +
                   "/sound/menu.ac3' -map 0:v -map 1:a -c:v mpeg2video -b:v 6M -aspect 4:3 -r 25 -c:a copy -f vob '" +
                   (tools / "menu.mpg").string() + "'") &&
               Run("spumux -m dvd '" + (tools / "spu.xml").string() + "' < '" + (tools / "menu.mpg").string() +
                   "' > '" + (tools / "menu.vob").string() + "' 2>/dev/null");
    });
    // spumux knows no -version: it prints its banner and stops at the option
    // with status 1, which is its start-up all the same.
    const double startUp = Best(3, [] {
        return Run("ffmpeg -version >/dev/null") && (Run("spumux -version >/dev/null 2>&1"), true);
    });
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    if (ours < 0 || theirs < 0 || startUp < 0) {
        std::fprintf(stderr, "a build failed (ours %.3f, tools %.3f, tools' start-up %.3f)\n", ours, theirs, startUp);
        return 1;
    }
    const double rest = theirs - startUp;
    std::printf("still menu build     %8.3f s\n", ours);
    std::printf("ffmpeg + spumux      %8.3f s (start-up %.3f s, the rest %.3f s)\n", theirs, startUp, rest);
    std::printf("ratio                %8.3f (goal at most 0.5)\n", ours / theirs);
    if (rest > 0)
        std::printf("ratio to the rest    %8.3f\n", ours / rest);
    else
        std::printf("ratio to the rest    n/a (the tools' start-up took all their time)\n");
    return 0;
}
