// Motion-menu encoding speed: 1500 frames of 720x576 from memory through
// VarnelEncodeFrames, beside the ffmpeg tool encoding the same frames with the
// same settings and its default (automatic) thread count, as ours, in two
// ways: reading the raw frames from a pipe this program fills (its time then
// includes our writing 2.5 GB into the pipe), and reading them from a raw file
// written beforehand (the page cache holds it where memory allows; a cold or
// slow disk flatters ours). Each turn runs ours and both references, the
// side that goes first changing from turn to turn, and times ffmpeg on a
// one-frame file, its start-up, which is taken off that turn's reference times
// (never below zero). The end prints min/median/max of every time and of ours
// / ffmpeg's in frames per second against each reference. Goal: the median
// against the file, without ffmpeg's start-up, 1.0 or more. The folder is a
// fresh one under TMPDIR, removed at the end.
//
//   bench_varnel_encode [frames] [runs]

#include "bench/BenchSupport.h"
#include "bench/varnel/VarnelBenchUtil.h"

#include "varnel/CD3DFrameSource.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace varnelbench;

namespace {

constexpr int WIDTH = 720, HEIGHT = 576, STRIDE = WIDTH * 4;
constexpr int DISTINCT = 50; // frames in memory, served in turn

std::vector<std::vector<std::uint8_t>> MakeFrames()
{
    std::vector<std::vector<std::uint8_t>> frames(DISTINCT, std::vector<std::uint8_t>(STRIDE * HEIGHT));
    for (int f = 0; f < DISTINCT; ++f)
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                std::uint8_t* p = &frames[static_cast<std::size_t>(f)][static_cast<std::size_t>(y * STRIDE + 4 * x)];
                p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + 4 * f) / 37.0));
                p[1] = static_cast<std::uint8_t>(128 + 100 * std::cos((y - 3 * f) / 29.0));
                p[2] = static_cast<std::uint8_t>((x / 60 + y / 60 + f / 10) % 2 ? 210 : 50);
                p[3] = 255;
            }
    return frames;
}

class MemorySource : public CD3DFrameSource {
public:
    MemorySource(const std::vector<std::vector<std::uint8_t>>& frames, int count) : m_frames(frames), m_count(count) {}
    int GetFrameCount() override { return m_count; }
    int ReadFrame(std::uint8_t* buffer, int, int height, int stride, int, int) override
    {
        if (m_next >= m_count)
            return VARNEL_END_OF_STREAM;
        const auto& frame = m_frames[static_cast<std::size_t>(m_next++ % DISTINCT)];
        for (int y = 0; y < height; ++y)
            std::memcpy(buffer + static_cast<std::ptrdiff_t>(y) * stride, &frame[static_cast<std::size_t>(y * STRIDE)], STRIDE);
        return 0;
    }
    int Seek(int) override { return 0; }

private:
    const std::vector<std::vector<std::uint8_t>>& m_frames;
    int m_count;
    int m_next = 0;
};

// The ffmpeg tool's arguments with our settings: 8 Mbit/s, peaks of 9.8,
// closed GOPs of 15 with two B-pictures, the display extension, BT.601;
// `input` is "-" for the pipe or the raw file.
std::vector<std::string> FfmpegCommand(const std::string& input, const std::string& output)
{
    return {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "720x576",
            "-r", "25", "-i", input, "-c:v", "mpeg2video", "-b:v", "8M", "-maxrate", "9800k", "-bufsize", "1835008",
            "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold", "1000000000", "-mpv_flags", "+strict_gop",
            "-seq_disp_ext", "always", "-video_format", "pal", "-aspect", "4:3", "-pix_fmt", "yuv420p", "-f",
            "mpeg2video", output};
}

bool WriteFrames(std::FILE* out, const std::vector<std::vector<std::uint8_t>>& frames, int count)
{
    bool ok = out != nullptr;
    for (int i = 0; ok && i < count; ++i)
        ok = std::fwrite(frames[static_cast<std::size_t>(i % DISTINCT)].data(), 1, STRIDE * HEIGHT, out) ==
             static_cast<std::size_t>(STRIDE * HEIGHT);
    return ok;
}

// The frames into a pipe; false when the reader went away.
bool WriteFrames(int fd, const std::vector<std::vector<std::uint8_t>>& frames, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* data = frames[static_cast<std::size_t>(i % DISTINCT)].data();
        for (std::size_t done = 0; done < static_cast<std::size_t>(STRIDE * HEIGHT);) {
            const ssize_t n = write(fd, data + done, STRIDE * HEIGHT - done);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
    }
    return true;
}

bool WriteRaw(const std::string& path, const std::vector<std::vector<std::uint8_t>>& frames, int count)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool ok = WriteFrames(file, frames, count);
    return file != nullptr && std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1500;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    bench::RequireTools({"ffmpeg"});
    const TempFolder folder("varnel-encode-bench");
    if (folder.Path().empty())
        bench::OursFailed("no temporary folder could be made");
    const std::string& dir = folder.Path();
    const auto frames = MakeFrames();
    const std::string raw = dir + "/frames.bgra", one = dir + "/one.bgra";
    if (!WriteRaw(raw, frames, count) || !WriteRaw(one, frames, 1))
        bench::OursFailed("the raw frames could not be written to %s", dir.c_str());

    std::vector<double> ours, fromPipe, fromFile, startups, pipeBare, fileBare;
    for (int run = 1; run <= runs; ++run) {
        double oursSeconds = 0;
        const auto runOurs = [&] {
            const auto start = Clock::now();
            MemorySource source(frames, count);
            const int rc = VarnelEncodeFrames(&source, true, false, (dir + "/ours.m2v").c_str(), nullptr);
            oursSeconds = Seconds(start);
            if (rc != 0)
                bench::OursFailed("the encoding returned %d: %s", rc, VarnelGetLastMessage());
        };
        bench::Child pipe, file, startup;
        const auto runTheirs = [&] {
            startup = bench::RunProgram(FfmpegCommand(one, dir + "/one.m2v"));
            if (!startup.Ok())
                bench::ReferenceCannotRun("%s", startup.Words("ffmpeg (one frame)").c_str());
            pipe = bench::RunProgram(FfmpegCommand("-", dir + "/pipe.m2v"), "/dev/null",
                                     [&](int fd) { return WriteFrames(fd, frames, count); });
            if (!pipe.Ok())
                bench::ReferenceCannotRun("%s", pipe.Words("ffmpeg reading from a pipe").c_str());
            file = bench::RunProgram(FfmpegCommand(raw, dir + "/file.m2v"));
            if (!file.Ok())
                bench::ReferenceCannotRun("%s", file.Words("ffmpeg reading from a file").c_str());
        };
        // The side that goes first changes from turn to turn.
        if (run % 2 == 1) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        std::error_code error;
        const auto bytes = std::filesystem::file_size(dir + "/ours.m2v", error);
        if (error || bytes == 0)
            bench::OursFailed("the encoding wrote nothing");
        ours.push_back(oursSeconds);
        fromPipe.push_back(pipe.wall);
        fromFile.push_back(file.wall);
        startups.push_back(startup.wall);
        pipeBare.push_back(bench::WithoutStartup(pipe.wall, startup.wall));
        fileBare.push_back(bench::WithoutStartup(file.wall, startup.wall));
        std::printf("run %d, %d frames (%s first): ours %.2f s (%.0f frames/s, %.1f MB); ffmpeg from a pipe %.2f s, "
                    "from a file %.2f s, its start-up %.2f s\n",
                    run, count, run % 2 == 1 ? "ours" : "ffmpeg", oursSeconds, count / oursSeconds, bytes / 1e6,
                    pipe.wall, file.wall, startup.wall);
        std::fflush(stdout);
    }
    // Ours / ffmpeg in frames per second is ffmpeg's time / ours.
    bench::PrintSpread("ours (s)", ours, "s");
    bench::PrintSpread("ffmpeg from a pipe (s)", fromPipe, "s");
    bench::PrintSpread("ffmpeg from a file (s)", fromFile, "s");
    bench::PrintSpread("ffmpeg start-up, one frame (s)", startups, "s");
    bench::PrintSpread("ours / ffmpeg from a pipe", bench::Ratios(fromPipe, ours), "", 2);
    bench::PrintSpread("ours / ffmpeg from a file", bench::Ratios(fromFile, ours), "", 2);
    bench::PrintSpread("  the same, without ffmpeg's start-up", bench::Ratios(fileBare, ours), "", 2);
    bench::PrintSpread("ours / ffmpeg from a pipe, no start-up", bench::Ratios(pipeBare, ours), "", 2);
    bench::Goals goals;
    goals.AtLeast("ours / ffmpeg from a file without its start-up (frames per second), median",
                  bench::Median(bench::Ratios(fileBare, ours)), 1.0);
    return goals.End();
}
