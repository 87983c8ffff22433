#include "assets/mpeg/CBitReader.h"
#include "core/tasks/CProgressTask.h"
#include "platform/msg/CWnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The positions the owner of a reading job is given.
class PositionsWnd : public CWnd {
public:
    std::vector<int> positions;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CProgressTask::WM_TASK_PROGRESS)
            positions.push_back(int(INT_PTR(wParam)));
        if (message >= CProgressTask::WM_TASK_PROGRESS && message <= CProgressTask::WM_TASK_END)
            return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Reads a whole file through the reader, as the stream scanner does.
class ReadJob : public CProgressTask {
public:
    explicit ReadJob(CString path) : m_path(std::move(path)) {}
    ~ReadJob() override { WaitUntilIdle(); }
    ULONGLONG read = 0;

protected:
    int Run() override
    {
        CBitReader reader;
        if (!reader.Open(m_path, 0, this))
            return 1;
        std::vector<BYTE> block(100000);
        while (!reader.IsEnd())
            reader.ReadInto(block.data(), UINT(block.size()));
        read = reader.GetTotalRead();
        return 0;
    }

private:
    CString m_path;
};

// A file of a few megabytes is read in 32 KB buffers, each of which used to
// be a report to the owner window, most of them of a percent it was already
// showing. The owner hears a position only when it changes, the last one
// (the whole file read) included.
TEST(CBitReaderProgressTest, AReadReportsOnlyPercentsThatChange)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("tq-bitreader-" + std::to_string(::getpid()) + ".bin");
    constexpr std::size_t kSize = 6 * 1024 * 1024 + 1000;
    {
        std::ofstream out(file, std::ios::binary);
        const std::string block(1024 * 1024 + 1, 'x');
        for (std::size_t left = kSize; left > 0; left -= std::min(left, block.size()))
            out.write(block.data(), std::streamsize(std::min(left, block.size())));
    }
    PositionsWnd owner;
    ASSERT_TRUE(owner.CreateMessageWindow(u"job list"));
    ReadJob job(CString::FromUtf8(file.string()));
    ASSERT_TRUE(job.Start(owner));
    ASSERT_TRUE(::PumpMessagesUntil([&] { return !job.IsRunning(); }, 30000));
    std::filesystem::remove(file);
    EXPECT_EQ(job.GetLastResult(), 0);
    EXPECT_EQ(job.read, kSize);

    const std::vector<int>& seen = owner.positions;
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.size(), 101u) << "reports for " << kSize / CBitReader::kBufferSize << " buffers";
    int unchanged = 0;
    for (std::size_t i = 1; i < seen.size(); ++i)
        unchanged += seen[i] <= seen[i - 1];
    EXPECT_EQ(unchanged, 0) << "reports that change nothing shown";
    EXPECT_EQ(seen.back(), 100);
    EXPECT_EQ(job.GetPosition(), 100);
    owner.DestroyWindow();
}

}  // namespace
