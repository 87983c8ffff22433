/*
 * Keeps one process-wide factory pointer in an atomic, so registering and opening may happen on
 * different threads; until one is stored, opening returns null.
 */
#include "platform/mpeg/MpegOutputStream.h"

#include <atomic>

namespace {

std::atomic<MpegOutputStreamFactory>& Factory()
{
    static std::atomic<MpegOutputStreamFactory> factory{nullptr};
    return factory;
}

}  // namespace

void MpegSetOutputStreamFactory(MpegOutputStreamFactory factory)
{
    Factory().store(factory);
}

MpegOutputStream* MpegOpenOutputStream(const char* path, int bufferSize, MpegStreamMessageFunction message)
{
    const MpegOutputStreamFactory factory = Factory().load();
    return factory != nullptr ? factory(path, bufferSize, message) : nullptr;
}
