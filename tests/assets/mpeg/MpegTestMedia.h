/*
 * Gives the MPEG tests their input, either as bytes put together in memory or as files encoded by
 * ffmpeg. The Append functions add to the end of the caller's buffer, so a stream is built by
 * calling them in stream order and can then be saved with WriteBytes. ProgramStream and
 * SystemStream encode on their first call and return the same path afterwards. Their files lie in
 * one folder held by a static of an inline function, so all sources of a test program share it,
 * and it is removed when the program exits.
 */
#pragma once
// Test media for the MPEG tests: a private temporary folder, byte-level builders for small
// hand-made program streams, and program streams encoded by the ffmpeg tool once per run.

#include "platform/mfc/CString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace mpegtest {

using Bytes = std::vector<std::uint8_t>;

/// A folder of its own under the system temporary folder, removed with its files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    // A copy would remove the same folder a second time, while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};



inline TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tqmpegXXXXXX").string();
    // mkdtemp writes the final name over the six X characters, so it needs a writable buffer.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

inline TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code form reports a failed removal without throwing; an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(m_path, ignored);
}

inline CString Wide(const std::string& path)
{
    return CString(path.c_str());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty buffer, the same as an empty file.
inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Returns only the first line of the output, at most 255 characters, without its line end. The
// result is empty when the command cannot be started or prints nothing.
inline std::string RunOutput(const std::string& command)
{
    std::string line;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        if (fgets(buffer, sizeof buffer, pipe) != nullptr)
            line = buffer;
        pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

/// A pack header whose clock reference is `scr` (90 kHz, 33 bits).
inline void AppendMpeg2Pack(Bytes& out, int stuffing = 0, std::int64_t scr = 0)
{
    const Bytes header = {0x00, 0x00, 0x01, 0xBA,
                          static_cast<std::uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)),
                          static_cast<std::uint8_t>(scr >> 20),
                          static_cast<std::uint8_t>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)),
                          static_cast<std::uint8_t>(scr >> 5),
                          static_cast<std::uint8_t>(((scr << 3) & 0xF8) | 0x04),
                          0x01, 0x01, 0x89, 0xC3};
    out.insert(out.end(), header.begin(), header.end());
    // The low three bits hold the stuffing count, so it must be 0 to 7. The whole header takes 14
    // bytes plus the stuffing.
    out.push_back(static_cast<std::uint8_t>(0xF8 | stuffing));
    out.insert(out.end(), static_cast<std::size_t>(stuffing), 0xFF);
}

inline void AppendMpeg1Pack(Bytes& out)
{
    const Bytes header = {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01};
    out.insert(out.end(), header.begin(), header.end());
}

// The length counts what follows it: 3 header bytes, a 5-byte time stamp of zero and the payload.
// A payload of 100 bytes gives 108 and starts 14 bytes into the packet. The field has 16 bits, so
// the payload can be at most 65527 bytes.
inline void AppendMpeg2Packet(Bytes& out, int id, const Bytes& payload)
{
    const std::size_t length = 3 + 5 + payload.size();
    const Bytes header = {0x00, 0x00, 0x01, static_cast<std::uint8_t>(id),
                          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                          0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), payload.begin(), payload.end());
}

// Here 2 stuffing bytes, a 2-byte buffer size and a 5-byte time stamp come before the payload, so
// 100 bytes give a length of 109 and start at offset 15.
inline void AppendMpeg1Packet(Bytes& out, int id, const Bytes& payload)
{
    const std::size_t length = 2 + 2 + 5 + payload.size();
    const Bytes header = {0x00, 0x00, 0x01, static_cast<std::uint8_t>(id),
                          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                          0xFF, 0xFF, 0x40, 0x20, 0x21, 0x00, 0x01, 0x00, 0x01};
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), payload.begin(), payload.end());
}

// Seed 3 gives 3, 10, 17 and so on, repeating after 251 bytes. Neighbouring bytes always differ,
// so the pattern cannot contain the 00 00 01 of a start code.
inline Bytes Pattern(int count, int seed)
{
    Bytes bytes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + seed) % 251);
    return bytes;
}

namespace detail {

inline TempDir& MediaDir()
{
    static TempDir dir;
    return dir;
}

// A printf format whose one %s is the frame size. The double quotes keep the shell from touching
// the single quotes, which ffmpeg itself needs. The last frame, 49, has luma 16 + 196 = 212.
inline const char* kVideoSource = "-f lavfi -i \"color=c=black:s=%s:r=25:d=2,geq=lum='16+4*N':cb=128:cr=128\" ";
inline const char* kToneSource = "-f lavfi -i sine=f=440:r=48000:d=2 ";

inline std::string Source(const char* size)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, kVideoSource, size);
    return buffer;
}

} // namespace detail

/// A 50-frame 720x576 25 fps MPEG-2 program stream (".vob") with a flat grey level per frame
/// (frame n has luma 16 + 4n), GOP 12, and 2 s of AC-3 (0x80), LPCM (0xA0) and MP2 (0xC0)
/// stereo audio at 48 kHz. Made once per run.
inline const std::string& ProgramStream()
{
    // If the encoding throws, the static stays uninitialised and the next call tries again.
    static const std::string path = [] {
        const std::string file = detail::MediaDir().File("fixture.vob");
        const std::string command = "ffmpeg -hide_banner -loglevel error -y " + detail::Source("720x576") + detail::kToneSource +
                                    detail::kToneSource + detail::kToneSource +
                                    "-map 0:v -map 1:a -map 2:a -map 3:a -c:v mpeg2video -g 12 -bf 0 -aspect 4:3 -flags +cgop "
                                    "-sc_threshold 1000000000 -b:v 4M -maxrate 9.8M -bufsize 1835008 "
                                    "-c:a:0 ac3 -ac:a:0 2 -c:a:1 pcm_dvd -ac:a:1 2 -c:a:2 mp2 -ac:a:2 2 "
                                    "-b:a:2 192k -f dvd '" +
                                    file + "'";
        if (!Run(command))
            throw std::runtime_error("ffmpeg could not make the program stream");
        return file;
    }();
    return path;
}

/// An MPEG-1 system stream (".mpg") with 352x288 video and MP2 on 0xC0.
inline const std::string& SystemStream()
{
    static const std::string path = [] {
        const std::string file = detail::MediaDir().File("fixture.mpg");
        const std::string command = "ffmpeg -hide_banner -loglevel error -y " + detail::Source("352x288") + detail::kToneSource +
                                    "-map 0:v -map 1:a -c:v mpeg1video -g 12 -b:v 1150k -c:a mp2 -ac 2 "
                                    "-b:a 224k -f mpeg '" +
                                    file + "'";
        if (!Run(command))
            throw std::runtime_error("ffmpeg could not make the system stream");
        return file;
    }();
    return path;
}

} // namespace mpegtest
