// Motion-menu encoding speed: 1500 frames of 720x576 from memory through
// VarnelEncodeFrames, beside the ffmpeg tool encoding the same frames with the
// same settings and its default (automatic) thread count, as ours, in two
// ways: reading the raw frames from a pipe this program fills (its time then
// includes our writing 2.5 GB into the pipe), and reading them from a raw file
// written beforehand (the page cache holds it where memory allows; a cold or
// slow disk flatters ours). Turns are taken run for run; each run prints the
// times, and the end prints min/median/max of ours / ffmpeg's in frames per
// second against each reference (the goal is 1.0 or more against the file).
// The folder is a fresh one under TMPDIR, removed at the end.
//
//   bench_varnel_encode [frames] [runs]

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

// The ffmpeg tool's command with our settings: 8 Mbit/s, peaks of 9.8, closed
// GOPs of 15 with two B-pictures, the display extension, BT.601; `input` is
// "-" for the pipe or the raw file.
std::string FfmpegCommand(const std::string& input, const std::string& output)
{
    return "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s 720x576 -r 25 -i " + input +
           " -c:v mpeg2video -b:v 8M -maxrate 9800k -bufsize 1835008 -g 15 -bf 2 -flags +cgop "
           "-sc_threshold 1000000000 -mpv_flags +strict_gop -seq_disp_ext always -video_format pal -aspect 4:3 "
           "-pix_fmt yuv420p -f mpeg2video " + ShellWord(output);
}

bool WriteFrames(std::FILE* out, const std::vector<std::vector<std::uint8_t>>& frames, int count)
{
    bool ok = out != nullptr;
    for (int i = 0; ok && i < count; ++i)
        ok = std::fwrite(frames[static_cast<std::size_t>(i % DISTINCT)].data(), 1, STRIDE * HEIGHT, out) ==
             static_cast<std::size_t>(STRIDE * HEIGHT);
    return ok;
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1500;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const TempFolder folder("varnel-encode-bench");
    if (folder.Path().empty()) {
        std::fprintf(stderr, "no temporary folder could be made\n");
        return 1;
    }
    const std::string& dir = folder.Path();
    const auto frames = MakeFrames();
    const std::string raw = dir + "/frames.bgra";
    std::FILE* rawFile = std::fopen(raw.c_str(), "wb");
    if (!WriteFrames(rawFile, frames, count) || rawFile == nullptr || std::fclose(rawFile) != 0) {
        std::fprintf(stderr, "the raw frames could not be written to %s\n", raw.c_str());
        return 1;
    }

    std::vector<double> toPipe, toFile;
    for (int run = 1; run <= runs; ++run) {
        auto start = Clock::now();
        MemorySource source(frames, count);
        const int rc = VarnelEncodeFrames(&source, true, false, (dir + "/ours.m2v").c_str(), nullptr);
        const double ours = Seconds(start);
        if (rc != 0) {
            std::fprintf(stderr, "our encoding failed: %d %s\n", rc, VarnelGetLastMessage());
            return 1;
        }

        start = Clock::now();
        std::FILE* pipe = popen(FfmpegCommand("-", dir + "/pipe.m2v").c_str(), "w");
        bool ok = WriteFrames(pipe, frames, count);
        ok = pipe != nullptr && pclose(pipe) == 0 && ok;
        const double fromPipe = Seconds(start);

        start = Clock::now();
        ok = ok && std::system(FfmpegCommand(ShellWord(raw), dir + "/file.m2v").c_str()) == 0;
        const double fromFile = Seconds(start);
        if (!ok) {
            std::fprintf(stderr, "ffmpeg failed\n");
            return 1;
        }
        toPipe.push_back(fromPipe / ours);
        toFile.push_back(fromFile / ours);
        std::printf("run %d, %d frames: ours %.2f s (%.0f frames/s, %.1f MB); ffmpeg from a pipe %.2f s (%.1f MB), "
                    "ours / it %.2f; ffmpeg from a file %.2f s (%.1f MB), ours / it %.2f\n",
                    run, count, ours, count / ours, std::filesystem::file_size(dir + "/ours.m2v") / 1e6, fromPipe,
                    std::filesystem::file_size(dir + "/pipe.m2v") / 1e6, fromPipe / ours, fromFile,
                    std::filesystem::file_size(dir + "/file.m2v") / 1e6, fromFile / ours);
        std::fflush(stdout);
    }
    const Spread pipeSpread = SpreadOf(toPipe), fileSpread = SpreadOf(toFile);
    std::printf("ours / ffmpeg from a pipe, min/median/max of %d: %.2f / %.2f / %.2f\n", runs, pipeSpread.min,
                pipeSpread.median, pipeSpread.max);
    std::printf("ours / ffmpeg from a file, min/median/max of %d: %.2f / %.2f / %.2f (goal: median 1.0 or more)\n",
                runs, fileSpread.min, fileSpread.median, fileSpread.max);
    return 0;
}
