#pragma once

// The title no multiplex can fit, shared by the benches that time a failing
// multiplex: parts of 8 Mbit/s video (closed GOPs of 12, constant rate) and
// 10 s at 9.9 Mbit/s, joined, with 448 kbit/s AC-3 as long. The tail needs
// more than the multiplex rate, so a multiplex with subtitles beside it fails
// near its end whatever is held. Made once with the ffmpeg tool and kept.

#include "bench/varnel/VarnelBenchUtil.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace varnelbench {

struct FailingTitle {
    int part = 0;    ///< seconds of one 8 Mbit/s part
    int parts = 0;
    int seconds = 0; ///< the whole title
    std::string video, ac3;
};

inline std::string ConstantRateVideo(const std::string& rate, int seconds, const std::string& path)
{
    return "ffmpeg -v error -y -threads 2 -f lavfi -i testsrc=size=720x576:rate=25:duration=" +
           std::to_string(seconds) + " -c:v mpeg2video -b:v " + rate + " -minrate " + rate + " -maxrate " + rate +
           " -bufsize 1835k -g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 -f mpeg2video " + path;
}

/// Makes (or finds) the title of `parts` parts of `part` seconds in dir; false
/// when ffmpeg could not make it.
inline bool MakeFailingTitle(const std::string& dir, int part, int parts, FailingTitle& title)
{
    const int tail = 10;
    title.part = part;
    title.parts = parts;
    title.seconds = part * parts + tail;
    std::filesystem::create_directories(dir);
    const std::string body = dir + "/part" + std::to_string(part) + ".m2v", end = dir + "/tail.m2v";
    title.ac3 = dir + "/a" + std::to_string(title.seconds) + ".ac3";
    title.video = dir + "/title" + std::to_string(title.seconds) + ".m2v";
    if (!Make(body, ConstantRateVideo("8M", part, body)) || !Make(end, ConstantRateVideo("9900k", tail, end)) ||
        !Make(title.ac3, "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
                             std::to_string(title.seconds) + " -ac 2 -c:a ac3 -b:a 448k -f ac3 " + title.ac3))
        return false;
    if (!std::filesystem::exists(title.video)) {
        std::ofstream out(title.video, std::ios::binary);
        for (int k = 0; k <= parts; ++k) {
            std::ifstream in(k < parts ? body : end, std::ios::binary);
            out << in.rdbuf();
        }
    }
    return true;
}

/// Where the subtitles of stream n (0..3) begin: every 0.4 s, each stream
/// 0.1 s after the one before, each shown for 0.3 s.
inline std::vector<double> FailingTitleCueStarts(const FailingTitle& title, int n)
{
    std::vector<double> starts;
    for (double start = 0.5 + 0.1 * n; start < title.seconds - 0.5; start += 0.4)
        starts.push_back(start);
    return starts;
}

} // namespace varnelbench
