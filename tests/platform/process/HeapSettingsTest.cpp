#include "platform/process/HeapSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The process's resident anonymous memory in kilobytes.
long ResidentAnonymousKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::strtol(line.c_str() + 8, nullptr, 10);
    return -1;
}

TEST(HeapSettings, LargeBlocksFreedBetweenLiveOnesLeaveTheProcess)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator has settings of its own";
#endif
    // A freed picture-sized block: left alone, the allocator now serves blocks
    // up to this size from the heap.
    void* picture = std::malloc(2 << 20);
    ASSERT_TRUE(picture);
    std::memset(picture, 1, 2 << 20);
    std::free(picture);
    KeepLargeBlocksOutOfTheHeap();

    // 32 MB of half-megabyte blocks, each followed by a small block that
    // stays, so no freed one borders the top of the heap.
    constexpr std::size_t kBlock = 512 * 1024, kBlocks = 64;
    std::vector<void*> big(kBlocks), pins(kBlocks);
    const long before = ResidentAnonymousKb();
    for (std::size_t i = 0; i < kBlocks; ++i) {
        big[i] = std::malloc(kBlock);
        pins[i] = std::malloc(64);
        ASSERT_TRUE(big[i] && pins[i]);
        std::memset(big[i], 1, kBlock);
    }
    const long used = ResidentAnonymousKb();
    for (void* block : big)
        std::free(block);
    const long freed = ResidentAnonymousKb();
    for (void* pin : pins)
        std::free(pin);
    ASSERT_GT(used - before, 24 * 1024) << "the blocks were not resident";
    EXPECT_LT(freed - before, 4 * 1024) << "resident before " << before << " kB, in use " << used << " kB, freed "
                                        << freed << " kB";
}

TEST(HeapSettings, BlocksAThreadFreedServeTheNextThread)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator has settings of its own";
#endif
    ShareOneHeapAmongThreads();
    // A worker (the build) fills 24 MB of blocks under the large-block size,
    // each followed by a small one that stays, and frees the blocks.
    constexpr std::size_t kBlock = 64 * 1024, kBlocks = 384;
    std::vector<void*> pins(kBlocks);
    const long before = ResidentAnonymousKb();
    std::thread worker([&pins] {
        std::vector<void*> blocks(kBlocks);
        for (std::size_t i = 0; i < kBlocks; ++i) {
            blocks[i] = std::malloc(kBlock);
            pins[i] = std::malloc(64);
            if (blocks[i])
                std::memset(blocks[i], 1, kBlock);
        }
        for (void* block : blocks)
            std::free(block);
    });
    worker.join();
    const long afterWorker = ResidentAnonymousKb();
    // This thread (the interface) then needs as much: it reuses those holes.
    std::vector<void*> mine(kBlocks);
    for (void*& block : mine) {
        block = std::malloc(kBlock - 1024);
        ASSERT_TRUE(block);
        std::memset(block, 2, kBlock - 1024);
    }
    const long afterMine = ResidentAnonymousKb();
    for (void* block : mine)
        std::free(block);
    for (void* pin : pins)
        std::free(pin);
    ASSERT_GT(afterWorker - before, 16 * 1024) << "the worker's blocks were not resident";
    EXPECT_LT(afterMine - afterWorker, 4 * 1024)
        << "resident before " << before << " kB, after the worker " << afterWorker << " kB, after this thread "
        << afterMine << " kB";
}

}  // namespace
