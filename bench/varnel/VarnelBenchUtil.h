#pragma once

// Timing, a private temporary folder and the plain-copy baseline shared by the
// disc library's benchmarks.

#include "bench/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace varnelbench {

using bench::Clock;
using bench::Seconds;

// Runs `command` (a shell line that writes `path`) unless `path` is there
// already and not empty: inputs are made once and kept for reruns.
inline bool Make(const std::string& path, const std::string& command)
{
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0)
        return true;
    std::printf("making %s ...\n", path.c_str());
    std::fflush(stdout);
    return std::system(command.c_str()) == 0;
}

// A fresh folder under the temporary folder (TMPDIR when set), removed with
// everything in it when the bench ends; Path() is empty when none could be made.
class TempFolder {
public:
    explicit TempFolder(const char* prefix)
    {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / (std::string(prefix) + "-XXXXXX")).string();
        if (!ec && mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// `text` as one word of a shell command line, whatever characters it holds.
inline std::string ShellWord(const std::string& text)
{
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// The baseline: the same bytes through 1 MB reads and writes.
inline bool PlainCopy(const std::string& from, const std::string& to)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = in && out;
    std::vector<char> buf(1 << 20);
    size_t n;
    while (ok && (n = std::fread(buf.data(), 1, buf.size(), in)) > 0)
        ok = std::fwrite(buf.data(), 1, n, out) == n;
    if (in)
        std::fclose(in);
    if (out)
        ok = std::fclose(out) == 0 && ok;
    return ok;
}

} // namespace varnelbench
