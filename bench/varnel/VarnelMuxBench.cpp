// Multiplexing speed: about 500 MB of MPEG-2 video with AC-3 and MPEG audio
// through CMuxSession::Run, beside ffmpeg's "dvd" muxer copying the same
// streams. Prints both times and ffmpeg's time / ours (the goal is 1.5 or more).
//
//   bench_varnel_mux [folder] [seconds] [output folder]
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

#include <sys/resource.h>

using namespace varnelbench;

namespace {

bool Make(const std::string& path, const std::string& command)
{
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0)
        return true;
    std::printf("making %s ...\n", path.c_str());
    std::fflush(stdout);
    return std::system(command.c_str()) == 0;
}

// Processor seconds (user and system) of this process or of its children.
double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp/varnel-mux-bench";
    const std::string seconds = argc > 2 ? argv[2] : "530";
    const std::string outDir = argc > 3 ? argv[3]
                             : std::filesystem::is_directory("/dev/shm") ? "/dev/shm/varnel-mux-bench-out" : dir;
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
                       " -ac 2 -c:a mp2 -b:a 224k -f mp2 " + mpa)) {
        std::fprintf(stderr, "cannot make the inputs (is ffmpeg installed?)\n");
        return 1;
    }
    std::printf("video %.0f MB, AC-3 %.1f MB, MPEG audio %.1f MB\n", std::filesystem::file_size(video) / 1e6,
                std::filesystem::file_size(ac3) / 1e6, std::filesystem::file_size(mpa) / 1e6);

    // Read the inputs once so both runs find them in the page cache.
    PlainCopy(video, "/dev/null");

    auto start = Clock::now();
    double cpu = CpuSeconds(RUSAGE_SELF);
    CMuxSession session;
    session.SetVideo(video.c_str(), false);
    session.AddAudio(ac3.c_str(), CMuxSession::AUDIO_AC3);
    session.AddAudio(mpa.c_str(), CMuxSession::AUDIO_MPEG);
    const int rc = session.Run((outDir + "/ours.vob").c_str(), nullptr);
    const double ours = Seconds(start);
    const double oursCpu = CpuSeconds(RUSAGE_SELF) - cpu;
    if (rc != 0) {
        std::fprintf(stderr, "our multiplex failed: %d %s\n", rc, VarnelGetLastMessage());
        return 1;
    }

    start = Clock::now();
    cpu = CpuSeconds(RUSAGE_CHILDREN);
    const int ff = std::system(("ffmpeg -v error -y -i " + video + " -i " + ac3 + " -i " + mpa +
                                " -map 0 -map 1 -map 2 -c copy -f dvd " + outDir + "/ffmpeg.vob")
                                   .c_str());
    const double theirs = Seconds(start);
    const double theirsCpu = CpuSeconds(RUSAGE_CHILDREN) - cpu;
    if (ff != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    std::printf("ours %.2f s (processor %.2f s, %.0f MB), ffmpeg -f dvd -c copy %.2f s (processor %.2f s, %.0f MB)\n"
                "ffmpeg / ours = %.2f (processor time %.2f)\n",
                ours, oursCpu, std::filesystem::file_size(outDir + "/ours.vob") / 1e6, theirs, theirsCpu,
                std::filesystem::file_size(outDir + "/ffmpeg.vob") / 1e6, theirs / ours, theirsCpu / oursCpu);
    std::filesystem::remove(outDir + "/ours.vob");
    std::filesystem::remove(outDir + "/ffmpeg.vob");
    return 0;
}
