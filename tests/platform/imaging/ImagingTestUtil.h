#pragma once
// Fixtures for the imaging tests: a temporary folder, files written in it,
// ImageMagick's convert to make pictures of other formats and to decode them
// independently (as raw BGRA) for comparison.

#include "platform/imaging/PLAnyPicDecoder.h"
#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLTextException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace imagingtest {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tq-imaging-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Runs ImageMagick's convert with the given arguments; true on success.
inline bool Convert(const std::string& args)
{
    return std::system(("convert " + args + " 2>/dev/null").c_str()) == 0;
}

/// ImageMagick's own decoding of a picture as a bitmap (top line first).
inline bool ReferenceDecode(const std::string& path, int width, int height, PLBmp& out)
{
    const std::string raw = path + ".bgra";
    if (!Convert("'" + path + "[0]' -depth 8 'BGRA:" + raw + "'"))
        return false;
    const Bytes bytes = ReadFile(raw);
    if (bytes.size() != static_cast<std::size_t>(width) * height * 4)
        return false;
    out.CreateFromPixels(width, height, bytes.data(), width * 4, false, false);
    return true;
}

/// The test picture: 24 x 16 pixels with many distinct colours, as a binary PPM.
inline Bytes PatternPpm(int width = 24, int height = 16)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes b(header.begin(), header.end());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            b.push_back(static_cast<std::uint8_t>((x * 37 + y * 11) % 256));
            b.push_back(static_cast<std::uint8_t>((x * 5 + y * 29) % 256));
            b.push_back(static_cast<std::uint8_t>((x * x + y * 3) % 256));
        }
    }
    return b;
}

/// Writes the pattern picture as source.ppm in dir and converts it with
/// target, whose last word names file (after an optional "FORMAT:" prefix);
/// answers the full path of file, or "" when convert failed.
inline std::string MakeFixture(const TempDir& dir, const std::string& target, const std::string& file)
{
    const std::string source = dir.File("source.ppm");
    WriteFile(source, PatternPpm());
    std::string args = target;
    const std::string path = dir.File(file);
    args.replace(args.rfind(file), file.size(), "'" + path + "'");
    return Convert("'" + source + "' " + args) ? path : std::string();
}

inline void PutLE16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
inline void PutLE32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}
inline void PutBE16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v >> 8));
    b.push_back(std::uint8_t(v));
}
inline void PutBE32(Bytes& b, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

/// Largest difference of any colour byte (and alpha when asked) between two
/// bitmaps of the same size; 256 when the sizes differ.
inline int MaxDifference(const PLBmp& a, const PLBmp& b, bool withAlpha = false)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            const PLPixel32 p = a.GetPixel32(x, y);
            const PLPixel32 q = b.GetPixel32(x, y);
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                              withAlpha ? std::abs(p.a - q.a) : 0});
        }
    }
    return worst;
}

/// Decodes bytes through the any-format decoder; answers the exception's
/// code, or PL_ERROK with the picture in out.
inline int DecodeCode(const Bytes& bytes, PLBmp* out = nullptr)
{
    PLAnyPicDecoder decoder;
    PLBmp bmp;
    try {
        decoder.MakeBmpFromMemory(bytes.data(), bytes.size(), &bmp, 32);
    } catch (const PLTextException& e) {
        EXPECT_STRNE(e.GetText(), "");
        return e.GetCode();
    }
    if (out)
        *out = bmp;
    return PL_ERROK;
}

} // namespace imagingtest
