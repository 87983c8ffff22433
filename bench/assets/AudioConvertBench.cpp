// Times the audio conversion of a 10-minute 44.1 kHz stereo WAVE file to a
// 48 kHz WAVE file (kind 2: resampling) and to MPEG audio (kind 1: resampling
// and encoding), each beside the ffmpeg tool doing the same in the same run
// (`-ar 48000` to pcm_s16le; to mp2 at 224 kbit/s), and prints ffmpeg's time
// divided by ours (above 1: we are faster).
//
// Fairness: the input is read once before timing, so both start from a warm
// page cache; each side converts once untimed (libraries loaded, tables
// built); then the two take turns, run for run, so a busy machine slows both
// alike. ffmpeg runs with one thread, as our conversion does. Every figure is
// the median of the runs, with the spread beside it; CPU time (user + system)
// is reported as well as wall time, since wall time swings with the load, and
// the wall ratio once more without ffmpeg's start-up, which ours does not pay.
//
//   bench_assets_audio_convert [minutes, default 10] [work folder, default /tmp/tq-bench-audio] [runs, default 7]

#include "assets/audio/ConvertAudioStream.h"
#include "assets/audio/CResamplingSink.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/loaders/CAudioInfo.h"
#include "core/state/CGlobal.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Timing {
    double wall = 0;
    double cpu = 0; // user + system
};

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double CpuSeconds(const rusage& usage)
{
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

double WallSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs a program without a shell; its wall and CPU time, or a negative wall
// time when it failed.
Timing RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Timing timing;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        timing.wall = -1;
        return timing;
    }
    timing.wall = WallSince(start);
    timing.cpu = CpuSeconds(usage);
    return timing;
}

Timing RunOurs(CAudioInfo* audio, int kind, const fs::path& output, int& status)
{
    const double cpu = OwnCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    status = ConvertAudioStream(audio, 0, kind, nullptr, CString::FromUtf8(output.string()));
    Timing timing;
    timing.wall = WallSince(start);
    timing.cpu = OwnCpuSeconds() - cpu;
    return timing;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Spread(const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f-%.2f", *low, *high);
    return text;
}

// The whole file once, so that every timed run reads it from memory.
std::vector<char> ReadWhole(const fs::path& path)
{
    std::error_code error;
    std::vector<char> bytes(static_cast<std::size_t>(fs::file_size(path, error)));
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The samples of a WAVE file's "data" chunk.
std::vector<std::int16_t> WaveSamples(const std::vector<char>& file)
{
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, "data", 4) == 0) {
            const std::size_t bytes = std::min<std::size_t>(size, file.size() - at - 8) / 2 * 2;
            std::vector<std::int16_t> samples(bytes / 2);
            std::memcpy(samples.data(), file.data() + at + 8, bytes);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 10;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/tq-bench-audio");
    const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 7);
    std::error_code error;
    fs::create_directories(folder / "program", error);
    setenv("HOME", folder.c_str(), 1);
    CGlobal::Instance().SetProgramFolder(CString::FromUtf8((folder / "program").string()));
    const fs::path wave = folder / ("music_" + std::to_string(minutes) + "min.wav");
    if (!fs::exists(wave, error)) {
        // Two tones and some noise, so the encoder has something to work on.
        const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i \"aevalsrc=0.3*sin(2*PI*440*t)+0.2*sin(2*PI*"
                                 "1234*t)+0.05*(random(0)-0.5)|0.3*sin(2*PI*660*t)+0.05*(random(1)-0.5):s=44100:d=" +
                                 std::to_string(minutes * 60) + "\" -c:a pcm_s16le '" + wave.string() + "'";
        if (std::system(make.c_str()) != 0) {
            std::fprintf(stderr, "could not make %s\n", wave.c_str());
            return 1;
        }
    }
    // A 10 ms file of the same layout: ffmpeg converting it is ffmpeg's own
    // start-up (loading its libraries, opening the codecs), which counts in its
    // time while ours has none in the loop.
    const fs::path tiny = folder / "tiny.wav";
    if (!fs::exists(tiny, error) &&
        std::system(("ffmpeg -nostdin -v error -y -f lavfi -i \"sine=f=440:r=44100:d=0.01\" -ac 2 -c:a pcm_s16le '" +
                     tiny.string() + "'")
                        .c_str()) != 0) {
        std::fprintf(stderr, "could not make %s\n", tiny.c_str());
        return 1;
    }
    const std::vector<char> whole = ReadWhole(wave);
    std::printf("file: %s (%zu bytes), %d runs each\n", wave.c_str(), whole.size(), runs);

    // The resampler alone, in memory, one second a push, in each form of its
    // inner loop this processor has: what the conversion cannot go below.
    {
        const std::vector<std::int16_t> samples = WaveSamples(whole);
        const std::int64_t frames = static_cast<std::int64_t>(samples.size() / 2);
        const std::pair<ResampleKernel, const char*> forms[] = {
            {ResampleKernel::Plain, "plain"}, {ResampleKernel::Sse2, "SSE2"}, {ResampleKernel::Avx2, "AVX2"}};
        std::vector<std::int16_t> out;
        for (const auto& [form, name] : forms) {
            if (!ResampleKernelAvailable(form))
                continue;
            SetResampleKernel(form);
            std::vector<double> times;
            for (int run = 0; run < runs; ++run) {
                const double cpu = OwnCpuSeconds();
                CResampler resampler(2, 44100, 48000);
                for (std::int64_t at = 0; at < frames; at += 44100) {
                    out.clear();
                    resampler.Push(samples.data() + 2 * at, std::min<std::int64_t>(44100, frames - at), out);
                }
                out.clear();
                resampler.Finish(out);
                times.push_back(OwnCpuSeconds() - cpu);
            }
            std::printf("resampler alone (44.1 -> 48 kHz stereo, in memory, %s): CPU %.3f s (%s)\n", name,
                        Median(times), Spread(times).c_str());
        }
        SetResampleKernel(ResampleKernel::Avx2); // the widest this processor has
    }

    RegisterAudioAssetKind();
    CAssetManager& manager = CAssetManager::Instance();
    CAssetToken token;
    CAsset* asset = manager.MakeToken(CString::FromUtf8(wave.string()), token) == 0 ? manager.GetAsset(token) : nullptr;
    auto* audio = asset ? dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
    if (audio == nullptr) {
        std::fprintf(stderr, "could not load %s\n", wave.c_str());
        return 1;
    }
    struct Case {
        const char* name;
        int kind;
        const char* ours;
        const char* theirs;
        std::vector<std::string> arguments;
        double goal;
    };
    const Case cases[] = {
        {"kind 2 (48 kHz WAVE)", 2, "ours.wav", "ffmpeg.wav", {"-ar", "48000", "-c:a", "pcm_s16le"}, 1.0},
        {"kind 1 (MPEG audio)", 1, "ours.mpa", "ffmpeg.mp2", {"-ar", "48000", "-c:a", "mp2", "-b:a", "224k", "-f", "mp2"},
         0.9},
    };
    int failures = 0;
    for (const Case& c : cases) {
        const fs::path ours = folder / c.ours;
        const auto command = [&](const fs::path& input, const fs::path& output) {
            std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-threads", "1",
                                                  "-i", input.string(), "-threads", "1"};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            arguments.push_back(output.string());
            return arguments;
        };
        const std::vector<std::string> ffmpeg = command(wave, folder / c.theirs);
        std::vector<double> startups;
        for (int run = 0; run <= runs; ++run) {
            const Timing startup = RunProgram(command(tiny, folder / (std::string("tiny-") + c.theirs)));
            if (run > 0 && startup.wall >= 0)
                startups.push_back(startup.wall);
        }
        const double startup = Median(startups);
        std::vector<double> oursWall, oursCpu, theirsWall, theirsCpu, ratios;
        // Run 0 is the untimed warm-up of both.
        for (int run = 0; run <= runs; ++run) {
            int status = 0;
            const Timing mine = RunOurs(audio, c.kind, ours, status);
            const Timing theirs = RunProgram(ffmpeg);
            if (status != 0 || theirs.wall < 0) {
                std::fprintf(stderr, "%s: conversion %d, ffmpeg %s\n", c.name, status, theirs.wall < 0 ? "failed" : "ok");
                ++failures;
                break;
            }
            if (run == 0)
                continue;
            oursWall.push_back(mine.wall);
            oursCpu.push_back(mine.cpu);
            theirsWall.push_back(theirs.wall);
            theirsCpu.push_back(theirs.cpu);
            ratios.push_back(theirs.wall / mine.wall);
        }
        if (oursWall.size() != static_cast<std::size_t>(runs))
            continue;
        std::printf("%s, median of %d (spread):\n", c.name, runs);
        std::printf("  ours   wall %.3f s (%s), CPU %.3f s (%s)\n", Median(oursWall), Spread(oursWall).c_str(),
                    Median(oursCpu), Spread(oursCpu).c_str());
        std::printf("  ffmpeg wall %.3f s (%s), CPU %.3f s (%s); start-up (10 ms file) wall %.3f s\n",
                    Median(theirsWall), Spread(theirsWall).c_str(), Median(theirsCpu), Spread(theirsCpu).c_str(),
                    startup);
        std::printf("  ffmpeg / ours: wall %.2f (runs %s), CPU %.2f, wall without ffmpeg's start-up %.2f "
                    "(goal at least %.1f)\n",
                    Median(theirsWall) / Median(oursWall), Spread(ratios).c_str(), Median(theirsCpu) / Median(oursCpu),
                    (Median(theirsWall) - startup) / Median(oursWall), c.goal);
    }
    return failures == 0 ? 0 : 1;
}
