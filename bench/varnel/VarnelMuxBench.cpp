// Multiplexing speed: about 500 MB of MPEG-2 video with AC-3 and MPEG audio
// through CMuxSession::Run, beside ffmpeg's "dvd" muxer copying the same
// streams, in turns (the side that goes first changing from turn to turn).
// Prints min/median/max of both times and of ffmpeg's time / ours in each turn
// (goal: a median of 1.5 or more).
//
//   bench_varnel_mux [folder] [seconds] [output folder] [turns, default 3]
//
// The inputs are made once with the ffmpeg tool in the folder (default
// /tmp/varnel-mux-bench; 530 s of video make about 500 MB) and kept for reruns.
// Both outputs go to memory (/dev/shm) when it is there, so the disk's write-back
// does not decide the figures; processor times are printed beside wall times.

#include "bench/varnel/VarnelBenchUtil.h"

#include "varnel/CMuxSession.h"
#include "varnel/VarnelMpeg.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace varnelbench;

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp/varnel-mux-bench";
    const std::string seconds = argc > 2 ? argv[2] : "530";
    const std::string outDir = argc > 3 && argv[3][0] ? argv[3]
                             : std::filesystem::is_directory("/dev/shm") ? "/dev/shm/varnel-mux-bench-out" : dir;
    const int turns = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    bench::RequireTools({"ffmpeg"});
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(outDir);
    const std::string video = dir + "/v.m2v", ac3 = dir + "/a.ac3", mpa = dir + "/a.mpa";
    // Noisy moving pictures keep the encoder near its rate: 7.5 Mbit/s, peaks of
    // 8.5, so video and both audio streams fit the 10.08 Mbit/s of a disc.
    if (!Make(video, "ffmpeg -v error -y -f lavfi -i testsrc2=s=720x576:r=25 -t " + seconds +
                         " -vf noise=alls=12:allf=t -c:v mpeg2video -b:v 7500k -maxrate 8500k -bufsize 1835008 "
                         "-g 15 -bf 2 -flags +cgop -sc_threshold 1000000000 -f mpeg2video " + video) ||
        !Make(ac3, "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t " + seconds +
                       " -ac 2 -c:a ac3 -b:a 448k -f ac3 " + ac3) ||
        !Make(mpa, "ffmpeg -v error -y -f lavfi -i sine=frequency=660:sample_rate=48000 -t " + seconds +
                       " -ac 2 -c:a mp2 -b:a 224k -f mp2 " + mpa))
        bench::ReferenceCannotRun("ffmpeg could not make the inputs");
    std::printf("video %.0f MB, AC-3 %.1f MB, MPEG audio %.1f MB\n", std::filesystem::file_size(video) / 1e6,
                std::filesystem::file_size(ac3) / 1e6, std::filesystem::file_size(mpa) / 1e6);

    // Read the inputs once so both runs find them in the page cache.
    PlainCopy(video, "/dev/null");

    std::vector<double> ours, oursCpu, theirs, theirsCpu;
    for (int turn = 0; turn < turns; ++turn) {
        const auto runOurs = [&] {
            const auto start = Clock::now();
            const double cpu = bench::OwnCpuSeconds();
            CMuxSession session;
            session.SetVideo(video.c_str(), false);
            session.AddAudio(ac3.c_str(), CMuxSession::AUDIO_AC3);
            session.AddAudio(mpa.c_str(), CMuxSession::AUDIO_MPEG);
            const int rc = session.Run((outDir + "/ours.vob").c_str(), nullptr);
            ours.push_back(Seconds(start));
            oursCpu.push_back(bench::OwnCpuSeconds() - cpu);
            std::error_code error;
            if (rc != 0 || std::filesystem::file_size(outDir + "/ours.vob", error) == 0)
                bench::OursFailed("the multiplex returned %d: %s", rc, VarnelGetLastMessage());
        };
        const auto runTheirs = [&] {
            const bench::Child ffmpeg = bench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", video, "-i",
                                                           ac3, "-i", mpa, "-map", "0", "-map", "1", "-map", "2", "-c",
                                                           "copy", "-f", "dvd", outDir + "/ffmpeg.vob"});
            if (!ffmpeg.Ok())
                bench::ReferenceCannotRun("%s", ffmpeg.Words("ffmpeg -f dvd").c_str());
            theirs.push_back(ffmpeg.wall);
            theirsCpu.push_back(ffmpeg.cpu);
        };
        if (turn % 2 == 0) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
    }
    std::printf("outputs: ours %.0f MB, ffmpeg %.0f MB; %d turns\n",
                std::filesystem::file_size(outDir + "/ours.vob") / 1e6,
                std::filesystem::file_size(outDir + "/ffmpeg.vob") / 1e6, turns);
    std::filesystem::remove(outDir + "/ours.vob");
    std::filesystem::remove(outDir + "/ffmpeg.vob");
    bench::PrintSpread("ours (s)", ours, "s", 2);
    bench::PrintSpread("ours, processor (s)", oursCpu, "s", 2);
    bench::PrintSpread("ffmpeg -f dvd -c copy (s)", theirs, "s", 2);
    bench::PrintSpread("ffmpeg, processor (s)", theirsCpu, "s", 2);
    bench::PrintSpread("ffmpeg / ours", bench::Ratios(theirs, ours), "", 2);
    bench::PrintSpread("ffmpeg / ours, processor", bench::Ratios(theirsCpu, oursCpu), "", 2);
    bench::Goals goals;
    goals.AtLeast("ffmpeg / ours, median", bench::Median(bench::Ratios(theirs, ours)), 1.5);
    return goals.End();
}
