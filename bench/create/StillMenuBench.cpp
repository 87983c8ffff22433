// One still menu's whole build: rendering the picture and its highlight
// layers, encoding the picture, making the highlight subpictures and
// multiplexing them with the menu sound into the menu's VOB (the menu build
// step on the sample's first menu, cache emptied before each turn), against
// the same work done with the command-line tools: ffmpeg encoding the same
// picture into a program stream with the same sound (the AC-3 file whole, as
// our build carries it), then spumux adding highlight and select pictures with
// three buttons. Each turn runs ours, the tools and their `-version` runs (their
// start-up, which is mostly their time at this size); prints min/median/max of
// each, of ours / the tools (goal: a median of at most 0.5) and of ours / the
// tools without their start-up (subtracted turn by turn, never below zero).
//
//   bench_create_still_menu [work folder, default /tmp/tq-bench-still-menu] [turns, default 3]

#include "bench/BenchSupport.h"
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
using bench::Clock;

namespace {

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Copies a file into a pipe; false when the reader went away.
bool Feed(int fd, const std::string& path)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return false;
    char block[65536];
    bool ok = true;
    for (std::size_t n; ok && (n = std::fread(block, 1, sizeof block, in)) > 0;)
        ok = write(fd, block, n) == static_cast<ssize_t>(n);
    std::fclose(in);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/tq-bench-still-menu");
    const int turns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    bench::RequireTools({"ffmpeg", "spumux"});
    benchsample::PrepareHome(work);
    fs::create_directories(work / "cache");
    fs::create_directories(work / "tools");
    QGuiApplication app(argc, argv);
    CDvdProject project;
    if (!benchsample::LoadSampleProject(work, project))
        bench::ReferenceCannotRun("the sample project could not be made");
    project.DeleteMenu(project.GetMenuAt(1)); // the still menu alone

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
    if (!overlay("red", "highlight.png") || !overlay("yellow", "select.png"))
        bench::ReferenceCannotRun("ffmpeg could not make the highlight pictures");
    std::ofstream(tools / "spu.xml") << "<subpictures><stream><spu force=\"yes\" start=\"00:00:00.00\" "
                                        "highlight=\"" << (tools / "highlight.png").string() << "\" select=\""
                                     << (tools / "select.png").string() << "\" autooutline=\"infer\" "
                                        "autoorder=\"rows\"/></stream></subpictures>\n";

    const std::string cacheFolder = (work / "cache").string() + "/";
    std::vector<double> ours, theirs, startups, rest;
    for (int turn = 0; turn < turns; ++turn) {
        for (const auto& entry : fs::directory_iterator(work / "cache"))
            fs::remove_all(entry.path());
        auto start = Clock::now();
        {
            CEncodeCache cache(CString::FromUtf8(cacheFolder));
            CBuildPathMap map;
            CMenuBuildStep step;
            const int rc = step.Run(project, CString::FromUtf8(cacheFolder), map, cache);
            if (rc != 0)
                bench::OursFailed("the menu build step returned %d", rc);
        }
        ours.push_back(bench::Seconds(start));

        // One picture (no -loop, no frame limit: a limit on the video ends the
        // output before the sound is written) and the whole sound beside it.
        const bench::Child encode = bench::RunProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", media + "/pictures/menu1.png", "-i",
             media + "/sound/menu.ac3", "-map", "0:v", "-map", "1:a", "-c:v", "mpeg2video", "-b:v", "6M", "-aspect",
             "4:3", "-r", "25", "-c:a", "copy", "-f", "vob", (tools / "menu.mpg").string()});
        if (!encode.Ok())
            bench::ReferenceCannotRun("%s", encode.Words("ffmpeg").c_str());
        const std::string mpg = (tools / "menu.mpg").string();
        const bench::Child spumux =
            bench::RunProgram({"spumux", "-m", "dvd", (tools / "spu.xml").string()}, (tools / "menu.vob").string(),
                              [&](int fd) { return Feed(fd, mpg); }, (tools / "spumux.log").string());
        if (!spumux.Ok())
            bench::ReferenceCannotRun("%s (its messages: %s)", spumux.Words("spumux").c_str(),
                                      (tools / "spumux.log").c_str());
        // spumux knows no -version: it prints its banner and stops at the
        // option with status 1, which is its start-up all the same.
        const bench::Child version = bench::RunProgram({"ffmpeg", "-version"});
        const bench::Child spuVersion = bench::RunProgram({"spumux", "-version"}, "/dev/null", {}, "/dev/null");
        if (!version.Ok() || !spuVersion.started)
            bench::ReferenceCannotRun("the tools' -version runs failed");
        theirs.push_back(encode.wall + spumux.wall);
        startups.push_back(version.wall + spuVersion.wall);
        rest.push_back(bench::WithoutStartup(theirs.back(), startups.back()));
    }
    CGlobal::Instance().SetDocument(nullptr, nullptr);
    std::printf("%d turns\n", turns);
    bench::PrintSpread("still menu build (s)", ours, "s");
    bench::PrintSpread("ffmpeg + spumux (s)", theirs, "s");
    bench::PrintSpread("their start-up, -version (s)", startups, "s");
    bench::PrintSpread("ffmpeg + spumux without start-up (s)", rest, "s");
    const std::vector<double> ratios = bench::Ratios(ours, theirs);
    bench::PrintSpread("ours / the tools", ratios, "", 3);
    bench::PrintSpread("ours / the tools without start-up", bench::Ratios(ours, rest), "", 3);
    bench::Goals goals;
    goals.AtMost("ours / the tools, median", bench::Median(ratios), 0.5);
    return goals.End();
}
