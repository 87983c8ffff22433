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
// min/median/max of the runs; CPU time (user + system) is reported as well as
// wall time, since wall time swings with the load, and the wall ratio once
// more without ffmpeg's start-up, which ours does not pay: each turn also
// times ffmpeg converting a 10 ms file, subtracted from that turn's time
// (never below zero). Goals: ffmpeg / ours at least 1.0 for kind 2 and 0.9
// for kind 1, in the median of the wall ratios.
//
//   bench_assets_audio_convert [minutes, default 10] [work folder, default /tmp/tq-bench-audio] [runs, default 7]

#include "bench/BenchSupport.h"

#include "assets/audio/ConvertAudioStream.h"
#include "assets/audio/CResamplingSink.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/loaders/CAudioInfo.h"
#include "core/state/CGlobal.h"

#include <algorithm>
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
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/tq-bench-audio");
    const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 7);
    bench::RequireTools({"ffmpeg"});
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
        if (std::system(make.c_str()) != 0)
            bench::ReferenceCannotRun("ffmpeg could not make %s", wave.c_str());
    }
    // A 10 ms file of the same layout: ffmpeg converting it is ffmpeg's own
    // start-up (loading its libraries, opening the codecs), which counts in its
    // time while ours has none in the loop.
    const fs::path tiny = folder / "tiny.wav";
    if (!fs::exists(tiny, error) &&
        std::system(("ffmpeg -nostdin -v error -y -f lavfi -i \"sine=f=440:r=44100:d=0.01\" -ac 2 -c:a pcm_s16le '" +
                     tiny.string() + "'")
                        .c_str()) != 0)
        bench::ReferenceCannotRun("ffmpeg could not make %s", tiny.c_str());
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
                const double cpu = bench::OwnCpuSeconds();
                CResampler resampler(2, 44100, 48000);
                for (std::int64_t at = 0; at < frames; at += 44100) {
                    out.clear();
                    resampler.Push(samples.data() + 2 * at, std::min<std::int64_t>(44100, frames - at), out);
                }
                out.clear();
                resampler.Finish(out);
                times.push_back(bench::OwnCpuSeconds() - cpu);
            }
            bench::PrintSpread(std::string("resampler alone, in memory, ") + name + " (CPU s)", times, "s");
        }
        SetResampleKernel(ResampleKernel::Avx2); // the widest this processor has
    }

    RegisterAudioAssetKind();
    CAssetManager& manager = CAssetManager::Instance();
    CAssetToken token;
    CAsset* asset = manager.MakeToken(CString::FromUtf8(wave.string()), token) == 0 ? manager.GetAsset(token) : nullptr;
    auto* audio = asset ? dynamic_cast<CAudioInfo*>(asset->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
    if (audio == nullptr)
        bench::OursFailed("could not load %s", wave.c_str());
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
    bench::Goals goals;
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
        const std::vector<std::string> startupRun = command(tiny, folder / (std::string("tiny-") + c.theirs));
        std::vector<double> oursWall, oursCpu, theirsWall, theirsCpu, startups, bare, ratios, bareRatios;
        // Run 0 is the untimed warm-up of both.
        for (int run = 0; run <= runs; ++run) {
            const double cpu = bench::OwnCpuSeconds();
            const auto start = bench::Clock::now();
            const int status = ConvertAudioStream(audio, 0, c.kind, nullptr, CString::FromUtf8(ours.string()));
            const double wall = bench::Seconds(start);
            const double ownCpu = bench::OwnCpuSeconds() - cpu;
            std::error_code sizeError;
            if (status != 0 || fs::file_size(ours, sizeError) == 0)
                bench::OursFailed("%s: the conversion returned %d", c.name, status);
            const bench::Child startup = bench::RunProgram(startupRun);
            if (!startup.Ok())
                bench::ReferenceCannotRun("%s", startup.Words("ffmpeg (10 ms file)").c_str());
            const bench::Child theirs = bench::RunProgram(ffmpeg);
            if (!theirs.Ok())
                bench::ReferenceCannotRun("%s", theirs.Words("ffmpeg").c_str());
            if (run == 0)
                continue;
            oursWall.push_back(wall);
            oursCpu.push_back(ownCpu);
            theirsWall.push_back(theirs.wall);
            theirsCpu.push_back(theirs.cpu);
            startups.push_back(startup.wall);
            bare.push_back(bench::WithoutStartup(theirs.wall, startup.wall));
        }
        std::printf("%s, %d runs:\n", c.name, runs);
        bench::PrintSpread("  ours, wall (s)", oursWall, "s");
        bench::PrintSpread("  ours, CPU (s)", oursCpu, "s");
        bench::PrintSpread("  ffmpeg, wall (s)", theirsWall, "s");
        bench::PrintSpread("  ffmpeg, CPU (s)", theirsCpu, "s");
        bench::PrintSpread("  ffmpeg start-up (10 ms file, s)", startups, "s");
        bench::PrintSpread("  ffmpeg without its start-up (s)", bare, "s");
        const std::vector<double> wallRatios = bench::Ratios(theirsWall, oursWall);
        bench::PrintSpread("  ffmpeg / ours, wall", wallRatios, "", 2);
        bench::PrintSpread("  ffmpeg / ours, CPU", bench::Ratios(theirsCpu, oursCpu), "", 2);
        bench::PrintSpread("  ffmpeg without start-up / ours, wall", bench::Ratios(bare, oursWall), "", 2);
        goals.AtLeast(std::string(c.name) + ": ffmpeg / ours, wall, median", bench::Median(wallRatios), c.goal);
    }
    return goals.End();
}
