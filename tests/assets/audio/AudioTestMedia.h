#pragma once
// Media and measurements for the audio source, resampler and conversion
// tests: WAVE files built byte by byte, sources made by the ffmpeg tool, a VOB
// whose 24-bit linear PCM the test repacks as 20-bit, the ffmpeg tool's own
// decode for comparison, and a tone's frequency and fit.

#include "tests/platform/dshow/DShowMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace audiotest {

using Bytes = std::vector<std::uint8_t>;

// The media folder of the preview tests serves here too; names of these
// tests' files start with "src-" so the two sets never meet.
using dshowtest::MediaFolder;

/// Runs ffmpeg with `arguments` writing `name` once per run; its path, empty on failure.
inline std::string MakeMedia(const std::string& name, const std::string& arguments)
{
    return dshowtest::MakeMedia("src-" + name, arguments);
}

inline std::string InMedia(const std::string& name)
{
    return (MediaFolder() / name).string();
}

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// The first line the command prints (stdout), without its end.
inline std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

/// The ffmpeg tool's decode of the first audio stream of `path` in `format`
/// (s16le, s24le).
inline Bytes FfmpegDecode(const std::string& path, const std::string& format)
{
    const std::string out = path + "." + format;
    const std::string codec = format == "s24le" ? "pcm_s24le" : "pcm_s16le";
    if (std::system(("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:a:0 -c:a " + codec + " -f " + format +
                     " '" + out + "'")
                        .c_str()) != 0)
        return {};
    return ReadBytes(out);
}

inline void PutLE(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

/// 16-bit samples of a tone: `frames` frames of `channels` channels.
inline std::vector<std::int16_t> Tone(double hz, int rate, std::int64_t frames, int channels, double amplitude)
{
    std::vector<std::int16_t> samples;
    samples.reserve(static_cast<std::size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int16_t>(std::lround(c == 0 ? v : -v)));
    }
    return samples;
}

/// A 16-bit PCM WAVE file; `extra` chunks (id, bytes) stand between "fmt " and
/// "data", each padded to even length.
inline Bytes Wave(int rate, int channels, int bits, const Bytes& data,
                  const std::vector<std::pair<std::string, Bytes>>& extra = {})
{
    Bytes chunks;
    const int align = channels * ((bits + 7) / 8);
    chunks.insert(chunks.end(), {'f', 'm', 't', ' '});
    PutLE(chunks, 16, 4);
    PutLE(chunks, 1, 2);
    PutLE(chunks, static_cast<std::uint32_t>(channels), 2);
    PutLE(chunks, static_cast<std::uint32_t>(rate), 4);
    PutLE(chunks, static_cast<std::uint32_t>(rate * align), 4);
    PutLE(chunks, static_cast<std::uint32_t>(align), 2);
    PutLE(chunks, static_cast<std::uint32_t>(bits), 2);
    for (const auto& [id, bytes] : extra) {
        chunks.insert(chunks.end(), id.begin(), id.end());
        PutLE(chunks, static_cast<std::uint32_t>(bytes.size()), 4);
        chunks.insert(chunks.end(), bytes.begin(), bytes.end());
        if (bytes.size() % 2 != 0)
            chunks.push_back(0);
    }
    chunks.insert(chunks.end(), {'d', 'a', 't', 'a'});
    PutLE(chunks, static_cast<std::uint32_t>(data.size()), 4);
    chunks.insert(chunks.end(), data.begin(), data.end());
    Bytes file = {'R', 'I', 'F', 'F'};
    PutLE(file, static_cast<std::uint32_t>(4 + chunks.size()), 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E'});
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

inline Bytes LittleEndian(const std::vector<std::int16_t>& samples)
{
    Bytes bytes;
    bytes.reserve(samples.size() * 2);
    for (const std::int16_t s : samples)
        PutLE(bytes, static_cast<std::uint16_t>(s), 2);
    return bytes;
}

inline std::vector<std::int16_t> Samples16(const Bytes& bytes, std::size_t from = 0)
{
    std::vector<std::int16_t> samples;
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
    return samples;
}

/// The frequency of a tone in one channel of interleaved samples, from the
/// first and last upward zero crossing (interpolated) and the cycles between.
/// A crossing counts only after the signal has been below a quarter of its
/// peak, so the noise of lossy codings cannot count one twice.
inline double MeasureFrequency(const std::vector<std::int16_t>& samples, int channels, int rate)
{
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    const std::size_t edge = static_cast<std::size_t>(rate / 50); // skip the filters' start and end
    int peak = 0;
    for (std::size_t i = edge; i + edge < frames; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i * channels])));
    const double low = -peak / 4.0;
    double first = -1.0;
    double last = -1.0;
    int cycles = -1;
    bool armed = false;
    for (std::size_t i = edge; i + 1 + edge < frames; ++i) {
        const double a = samples[i * channels];
        const double b = samples[(i + 1) * channels];
        if (a < low)
            armed = true;
        if (armed && a < 0 && b >= 0) {
            const double at = static_cast<double>(i) + (-a) / (b - a);
            if (first < 0)
                first = at;
            last = at;
            ++cycles;
            armed = false;
        }
    }
    return cycles > 0 ? cycles * rate / (last - first) : 0.0;
}

/// DVD 20-bit linear PCM from 24-bit: each group of two stereo frames keeps its
/// four high words and packs the top nibble of each low byte two to a byte.
inline Bytes Lpcm24To20(const Bytes& lpcm24, int channels)
{
    const std::size_t samples = 2 * static_cast<std::size_t>(channels);
    Bytes out;
    for (std::size_t at = 0; at + samples * 3 <= lpcm24.size(); at += samples * 3) {
        out.insert(out.end(), lpcm24.begin() + static_cast<std::ptrdiff_t>(at),
                   lpcm24.begin() + static_cast<std::ptrdiff_t>(at + samples * 2));
        const std::uint8_t* low = lpcm24.data() + at + samples * 2;
        for (std::size_t s = 0; s < samples; s += 2)
            out.push_back(static_cast<std::uint8_t>((low[s] & 0xF0) | (low[s + 1] >> 4)));
    }
    return out;
}

/// Rewrites the 24-bit linear PCM packets of an ffmpeg-made VOB as 20-bit: the
/// whole stream is repacked, spread over the same packets, each shortened and
/// its pack filled up with a padding packet.
inline bool RepackLpcmAs20Bit(const std::string& source, const std::string& target, int channels)
{
    Bytes vob = ReadBytes(source);
    struct Packet {
        std::size_t payload; // first sample byte
        std::size_t length;  // sample bytes
        std::size_t start;   // the packet's start code
    };
    std::vector<Packet> packets;
    Bytes stream;
    for (std::size_t pack = 0; pack + 2048 <= vob.size(); pack += 2048) {
        std::size_t at = pack + 14 + (vob[pack + 13] & 7);
        while (at + 6 <= pack + 2048 && vob[at] == 0 && vob[at + 1] == 0 && vob[at + 2] == 1) {
            const std::size_t length = static_cast<std::size_t>(vob[at + 4] << 8 | vob[at + 5]);
            if (vob[at + 3] == 0xBD && vob[at + 9 + vob[at + 8]] == 0xA0) {
                const std::size_t payload = at + 9 + vob[at + 8] + 7;
                const std::size_t end = at + 6 + length;
                packets.push_back({payload, end - payload, at});
                stream.insert(stream.end(), vob.begin() + static_cast<std::ptrdiff_t>(payload),
                              vob.begin() + static_cast<std::ptrdiff_t>(end));
                vob[payload - 2] = static_cast<std::uint8_t>((vob[payload - 2] & 0x3F) | 0x40); // 20 bits
            }
            at += 6 + length;
        }
    }
    if (packets.empty())
        return false;
    const Bytes packed = Lpcm24To20(stream, channels);
    std::size_t taken = 0;
    std::size_t cumulative = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const Packet& p = packets[i];
        // The byte stream keeps its place: 20-bit data runs 5/6 as long as 24-bit
        // data (groups may straddle packets, as they do in the source).
        cumulative += p.length;
        std::size_t share = i + 1 == packets.size() ? packed.size() - taken : cumulative * 5 / 6 - taken;
        share = std::min(share, packed.size() - taken);
        if (share > p.length)
            return false;
        const std::size_t freed = p.length - share;
        if (freed != 0 && freed < 6)
            return false; // no room for a padding packet
        std::memcpy(vob.data() + p.payload, packed.data() + taken, share);
        taken += share;
        const std::size_t newLength = p.payload + share - p.start - 6;
        vob[p.start + 4] = static_cast<std::uint8_t>(newLength >> 8);
        vob[p.start + 5] = static_cast<std::uint8_t>(newLength);
        if (freed > 0) {
            std::uint8_t* pad = vob.data() + p.payload + share;
            const std::size_t padLength = freed - 6;
            pad[0] = 0;
            pad[1] = 0;
            pad[2] = 1;
            pad[3] = 0xBE;
            pad[4] = static_cast<std::uint8_t>(padLength >> 8);
            pad[5] = static_cast<std::uint8_t>(padLength);
            std::memset(pad + 6, 0xFF, padLength);
        }
    }
    WriteBytes(target, vob);
    return taken == packed.size();
}

} // namespace audiotest
