#pragma once
// The one folder a fuzz target may write to: <base>/<name>_<pid>, made on the
// first call and removed with everything in it when the process ends, so long
// runs never fill the disk and nothing is left behind: at a normal end (the
// end of -max_total_time or -runs) by the process itself, and whatever way it
// ends (libFuzzer leaves through _Exit after a crash, a leak or a timeout,
// which skips the handlers of a normal exit; a signal kills it) by a small
// watcher process that removes the folder once the target is gone. The base
// is the memory file system when asked and writable (truncating a disk file
// every run costs milliseconds), else the temporary folder. Call it first
// in LLVMFuzzerInitialize, before threads start.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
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

/// Starts the watcher: a shell that reads a pipe this process holds open (its
/// end closes only when this process is gone, however it ends), then removes
/// the folder. It runs in a session of its own, so a terminal's interrupt
/// that ends the target does not end it first.
inline void WatchFolder(const std::string& path)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(fds[0], 0);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execl("/bin/sh", "sh", "-c", "while read -r _; do :; done; exec rm -rf -- \"$1\"", "sh", path.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[0]);
    if (pid < 0)
        ::close(fds[1]);
    // The write end stays open for the rest of this process (close-on-exec: a program
    // the target starts does not keep the watcher waiting).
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
        detail::WatchFolder(detail::Path());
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
