// Multiplexing a title that cannot be built, with subtitles held for their
// VOBUs against the same without holds: parts of 8 Mbit/s video (300 s each
// by default) and 10 s at 9.9 Mbit/s, joined, with 448 kbit/s AC-3 and four
// subtitle streams of 2 KB units every 0.4 s, staggered by 0.1 s. The tail
// needs more than the multiplex rate, so both fail near the end whatever is
// held; the plan with holds must say so in about the time of a pass without.
// Runs both in turns (the side that goes first changing from turn to turn)
// and prints min/median/max of their wall and processor times, the packs the
// plan scheduled per pack of the pass without holds, and with / without in
// each turn (goal: a median of 3 or less).
//
//   bench_varnel_mux_holds [folder] [seconds of a part, default 300] [parts, default 1] [turns, default 3]
//
// The inputs are made once with the ffmpeg tool in the folder (default
// /tmp/varnel-mux-holds-bench) and kept for reruns; the outputs go to memory
// (/dev/shm) when it is there.

#include "bench/varnel/FailingTitle.h"

#include "tests/varnel/MuxTestMedia.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace varnelbench;

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp/varnel-mux-holds-bench";
    const int part = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
    const int parts = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const int turns = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    bench::RequireTools({"ffmpeg"});
    const std::string outDir = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : dir;
    FailingTitle title;
    if (!MakeFailingTitle(dir, part, parts, title))
        bench::ReferenceCannotRun("ffmpeg could not make the inputs");
    const int seconds = title.seconds;
    const std::string& video = title.video;
    const std::string& ac3 = title.ac3;
    std::vector<std::string> subtitles;
    for (int n = 0; n < 4; ++n) {
        subtitles.push_back(dir + "/small" + std::to_string(n) + "_" + std::to_string(seconds) + ".sup");
        std::vector<muxmedia::Subtitle> units;
        for (double start : FailingTitleCueStarts(title, n))
            units.push_back({start, 0.3, 0, 40, 200, 80});
        if (!std::filesystem::exists(subtitles.back()) && !muxmedia::WriteSubtitles(subtitles.back(), units))
            bench::OursFailed("cannot write %s", subtitles.back().c_str());
    }
    std::printf("title %d s (%d x %d s at 8 Mbit/s, %d s at 9.9 Mbit/s), video %.0f MB, four subtitle streams\n",
                seconds, parts, part, seconds - parts * part, std::filesystem::file_size(video) / 1e6);
    PlainCopy(video, "/dev/null"); // into the page cache for both sides

    std::vector<double> with, withCpu, without, withoutCpu, planned;
    for (int turn = 0; turn < turns; ++turn) {
        std::int64_t passPacks = 0, planPacks = 0;
        const auto run = [&](bool hold) {
            const auto start = Clock::now();
            const double cpu = bench::OwnCpuSeconds();
            const muxmedia::DirectRun result =
                muxmedia::MuxDirect(video, ac3, subtitles, outDir + "/holds-bench.vob", hold);
            (hold ? with : without).push_back(Seconds(start));
            (hold ? withCpu : withoutCpu).push_back(bench::OwnCpuSeconds() - cpu);
            if (result.result == MPEGMUX_OK || result.message.find("more than the multiplex rate") == std::string::npos)
                bench::OursFailed("the multiplex %s should fail for its rate: %d %s", hold ? "with holds" : "without holds",
                                  result.result, result.message.c_str());
            if (turn == 0)
                std::printf("%s: %s (%d replays)\n", hold ? "with holds" : "without holds", result.message.c_str(),
                            result.facts.replays);
            (hold ? planPacks : passPacks) = hold ? result.facts.planPacks : result.facts.passPacks;
        };
        if (turn % 2 == 0) {
            run(true);
            run(false);
        } else {
            run(false);
            run(true);
        }
        planned.push_back(static_cast<double>(planPacks) / static_cast<double>(std::max<std::int64_t>(passPacks, 1)));
    }
    std::filesystem::remove(outDir + "/holds-bench.vob");
    bench::PrintSpread("with holds (s)", with, "s", 2);
    bench::PrintSpread("with holds, processor (s)", withCpu, "s", 2);
    bench::PrintSpread("without holds (s)", without, "s", 2);
    bench::PrintSpread("without holds, processor (s)", withoutCpu, "s", 2);
    bench::PrintSpread("packs planned / packs without holds", planned, "", 2);
    const std::vector<double> ratios = bench::Ratios(with, without);
    bench::PrintSpread("with / without", ratios, "", 2);
    bench::Goals goals;
    goals.AtMost("with / without, median", bench::Median(ratios), 3);
    return goals.End();
}
