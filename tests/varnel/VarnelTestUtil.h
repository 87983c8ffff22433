/*
 * Small helpers shared by the tests: a temporary folder that removes itself, conversions between
 * bytes and hex text, a big-endian reader, and a way to run command-line tools and collect their
 * output.
 */
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A private folder under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/varnel-test-XXXXXX";
        // mkdtemp replaces the six X characters in place and creates the folder, so the pattern
        // must be a writable array.
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "";
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ec;
        // The error_code form reports failure without throwing, which matters in a destructor.
        std::filesystem::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// "71 00 0F" -> bytes.
inline std::vector<std::uint8_t> Hex(const std::string& text)
{
    std::vector<std::uint8_t> out;
    for (size_t i = 0; i + 1 < text.size() + 1; ) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size())
            break;
        // Two digits are taken at a time, and the spaces between pairs are optional.
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

inline std::string ToHex(const std::uint8_t* data, size_t n)
{
    std::string s;
    // Room for a space, two digits and the terminating zero.
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", data[i]);
        s += buf;
    }
    return s;
}

inline std::uint32_t Be(const std::uint8_t* p, int n)
{
    std::uint32_t v = 0;
    // Bytes 01 07 give 1 * 256 + 7 = 263. The result holds four bytes, so a larger n would lose
    // the leading ones.
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// Runs a shell command line built only from our own temporary paths; stdout and stderr.
inline std::string RunTool(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buf{};
    size_t n;
    // Output is read to its end before pclose, since a tool facing a full pipe would wait and
    // never exit.
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    const int rc = pclose(pipe);
    // This is the raw wait status and not the exit code; zero still means success.
    if (status)
        *status = rc;
    return out;
}

inline bool HasTool(const std::string& name)
{
    int status = 0;
    // The shell's command -v exits with a status other than zero when it finds no such name.
    RunTool("command -v " + name, &status);
    return status == 0;
}
