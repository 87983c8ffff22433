// Times the audio conversion of a 10-minute 44.1 kHz stereo WAVE file to a
// 48 kHz WAVE file (kind 2: resampling) and to MPEG audio (kind 1: resampling
// and encoding), each beside the ffmpeg tool doing the same in the same run
// (`-ar 48000` to pcm_s16le; to mp2 at 224 kbit/s), and prints ffmpeg's time
// divided by ours (above 1: we are faster).
//
//   bench_assets_audio_convert [minutes, default 10] [work folder, default /tmp/tq-bench-audio]

#include "assets/audio/ConvertAudioStream.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/loaders/CAudioInfo.h"
#include "core/state/CGlobal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double TimeCommand(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1.0;
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 10;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::path("/tmp/tq-bench-audio");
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
    std::printf("file: %s (%ju bytes)\n", wave.c_str(), static_cast<std::uintmax_t>(fs::file_size(wave)));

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
        const char* arguments;
        double goal;
    };
    const Case cases[] = {
        {"kind 2 (48 kHz WAVE)", 2, "ours.wav", "ffmpeg.wav", "-ar 48000 -c:a pcm_s16le", 1.0},
        {"kind 1 (MPEG audio)", 1, "ours.mpa", "ffmpeg.mp2", "-ar 48000 -c:a mp2 -b:a 224k -f mp2", 0.9},
    };
    // Best of three runs each, ours and ffmpeg's taking turns, so a busy machine
    // slows both alike.
    constexpr int kRuns = 3;
    int failures = 0;
    for (const Case& c : cases) {
        const fs::path ours = folder / c.ours;
        double oursBest = 1e30;
        double theirsBest = 1e30;
        for (int run = 0; run < kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const int status = ConvertAudioStream(audio, 0, c.kind, nullptr, CString::FromUtf8(ours.string()));
            const double oursSeconds = Seconds(start);
            const double theirs = TimeCommand("ffmpeg -nostdin -v error -y -i '" + wave.string() + "' " +
                                              c.arguments + " '" + (folder / c.theirs).string() + "'");
            if (status != 0 || theirs < 0) {
                std::fprintf(stderr, "%s: conversion %d, ffmpeg %s\n", c.name, status, theirs < 0 ? "failed" : "ok");
                ++failures;
                break;
            }
            oursBest = std::min(oursBest, oursSeconds);
            theirsBest = std::min(theirsBest, theirs);
        }
        if (oursBest < 1e30)
            std::printf("%s: ours %.2f s, ffmpeg %.2f s (best of %d), ffmpeg / ours %.2f (goal at least %.1f)\n",
                        c.name, oursBest, theirsBest, kRuns, theirsBest / oursBest, c.goal);
    }
    return failures == 0 ? 0 : 1;
}
