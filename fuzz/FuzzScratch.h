#pragma once
// The one folder a fuzz target may write to: <base>/<name>_<pid>, made on the
// first call and removed with everything in it when the process ends normally
// (the end of -max_total_time or -runs), so long runs never fill the disk. The
// base is the memory file system when asked and writable (truncating a disk
// file every run costs milliseconds), else the temporary folder.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fuzzscratch {

namespace detail {

inline std::string& Path()
{
    static std::string path;
    return path;
}

inline void Remove()
{
    std::error_code ignored;
    std::filesystem::remove_all(Path(), ignored);
}

inline std::string TempBase()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
}

} // namespace detail

/// This process's folder (no trailing '/'); name and inMemory count on the
/// first call only.
inline const std::string& Folder(const char* name, bool inMemory = false)
{
    static const bool made = [name, inMemory] {
        const std::string leaf = std::string("/") + name + "_" + std::to_string(::getpid());
        if (inMemory && ::access("/dev/shm", W_OK) == 0 && ::mkdir(("/dev/shm" + leaf).c_str(), 0700) == 0)
            detail::Path() = "/dev/shm" + leaf;
        else {
            detail::Path() = detail::TempBase() + leaf;
            ::mkdir(detail::Path().c_str(), 0700);
        }
        std::atexit(&detail::Remove);
        return true;
    }();
    (void)made;
    return detail::Path();
}

/// A file in this process's folder.
inline std::string File(const char* name, const std::string& leaf, bool inMemory = false)
{
    return Folder(name, inMemory) + "/" + leaf;
}

/// The bytes of a file; none when it cannot be read.
inline std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t block[65536];
        for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
            bytes.insert(bytes.end(), block, block + got);
        std::fclose(file);
    }
    return bytes;
}

} // namespace fuzzscratch
