#pragma once
// How the C library's allocator treats large blocks, for a program that runs
// for hours and handles pictures of a megabyte or more.
//
// By default the allocator raises the size from which a block gets pages of
// its own each time such a block is freed (up to 32 MB), so later pictures
// come from the shared heap, and the holes they leave there stay with the
// program: after an editing session and a build, some 50 MB that no later
// allocation reused. Giving them back afterwards (malloc_trim) walks every free
// chunk with a system call each, which held the user-interface thread for up to
// 0.8 s on a busy machine.

#include <cstddef>

/// Blocks of at least this many bytes get pages of their own.
inline constexpr std::size_t kOwnPagesFrom = 256 * 1024;

/// Keeps that size fixed, so every large block goes back to the system when
/// it is freed. Called once, first thing in main().
void KeepLargeBlocksOutOfTheHeap();

/// One heap for every thread: a thread takes its blocks from the heap the
/// others freed theirs to. With a heap per thread (the C library's default,
/// up to eight per core) the build's worker filled a heap of its own while
/// some 20 MB the interface had freed lay unused in the main one, and every
/// thread's heap kept its freed holes. Called once, first thing in main(),
/// before any thread starts.
void ShareOneHeapAmongThreads();
