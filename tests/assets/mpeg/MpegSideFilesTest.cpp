// The retired-index-name list is replaced whole: a write cut at any byte (the
// file-size limit stops it there, as a full disk or a crash would) leaves the
// old list readable, never an empty one that would bring retired names back.

#include "assets/mpeg/MpegSideFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<CString> Names(std::initializer_list<const char16_t*> names)
{
    std::vector<CString> out;
    for (const char16_t* name : names)
        out.emplace_back(name);
    return out;
}

void SetFileSizeLimit(rlim_t limit)
{
    rlimit cap{};
    ::getrlimit(RLIMIT_FSIZE, &cap);
    cap.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &cap);
}

TEST(MpegSideFilesTest, RetiredNamesCutAtEveryByteReadBackOldOrNew)
{
    // Each write syncs the file: on a memory file system that costs nothing.
    const fs::path base = ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "tq-retired-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder(pattern);
    const CString path = CString::FromUtf8((folder / "vididx.cfg").string());

    const auto before = Names({u"0123456789abcdef0123456789abcdef", u"fedcba9876543210fedcba9876543210"});
    const auto after = Names({u"0123456789abcdef0123456789abcdef", u"fedcba9876543210fedcba9876543210",
                              u"00112233445566778899aabbccddeeff"});
    const CString sizer = CString::FromUtf8((folder / "size.cfg").string());
    ASSERT_TRUE(WriteIndexNames(sizer, after));
    const auto full = static_cast<rlim_t>(fs::file_size(folder / "size.cfg"));
    ASSERT_GT(full, 0u);

    // The limit is the whole process's: the cuts run in a child of one thread,
    // which writes each wrong outcome to the pipe.
    int pipe[2];
    ASSERT_EQ(0, ::pipe(pipe));
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        std::string wrong;
        for (rlim_t cut = 0; cut <= full; ++cut) {
            const bool old = WriteIndexNames(path, before);
            SetFileSizeLimit(cut);
            const bool written = WriteIndexNames(path, after);
            SetFileSizeLimit(RLIM_INFINITY);
            const bool whole = cut == full;
            if (!old || written != whole || ReadIndexNames(path) != (whole ? after : before) ||
                fs::exists(folder / "vididx.cfg.tmp"))
                wrong += "cut at " + std::to_string(cut) + "\n";
        }
        [[maybe_unused]] const auto sent = ::write(pipe[1], wrong.data(), wrong.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string wrong;
    char block[256];
    for (ssize_t got; (got = ::read(pipe[0], block, sizeof block)) > 0;)
        wrong.append(block, std::size_t(got));
    ::close(pipe[0]);
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ("", wrong);
    fs::remove_all(folder);
}

} // namespace
