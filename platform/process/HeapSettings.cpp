#include "platform/process/HeapSettings.h"

#include <malloc.h>

void KeepLargeBlocksOutOfTheHeap()
{
    // Setting the size also stops the allocator from moving it (and the
    // heap-top trim size with it).
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnPagesFrom));
}

void ShareOneHeapAmongThreads()
{
    mallopt(M_ARENA_MAX, 1);
}
