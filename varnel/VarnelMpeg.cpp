// Callback lookup, message buffer and progress target of the MPEG libraries.

#include "varnel/VarnelMpeg.h"

#include "varnel/BufferedFileSink.h"
#include "varnel/VarnelMpegCalls.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Per thread: the conversion tool may encode while a build multiplexes.
thread_local char t_message[VARNEL_MESSAGE_SIZE] = {};
// The pointer is borrowed and nothing here deletes it, so a target must be cleared or replaced
// before it is destroyed.
thread_local VarnelEncodeProgress* t_target = nullptr;

void* Allocate(std::size_t size)
{
    return std::malloc(size);
}

void Release(void* memory)
{
    std::free(memory);
}

void VarnelErrorPrint(const char* format, ...)
{
    // The text is formatted locally first because an argument may itself point into t_message, as
    // the result of VarnelGetLastMessage does, and vsnprintf is undefined when its source and
    // destination overlap.
    char scratch[VARNEL_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    // Longer texts are cut at 4095 characters.
    const int n = std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    // A failed conversion leaves an empty message, which then replaces the previous one.
    if (n < 0)
        scratch[0] = 0;
    std::memcpy(t_message, scratch, sizeof scratch);
}

// Asks the progress target whether to go on; non-zero tells the library to stop.
// A stop never unwinds through the library's frames: the library ends its call.
int VarnelProgressPrint(int position, const char* format, ...)
{
    // Without a target the library carries on, and the text is not even formatted.
    if (t_target == nullptr)
        return 0;
    char scratch[VARNEL_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    // A null format counts as a failed conversion, so the target still gets the position but a
    // null text.
    const int n = format != nullptr ? std::vsnprintf(scratch, sizeof scratch, format, args) : -1;
    va_end(args);
    return t_target->CanContinue(position, n >= 0 ? scratch : nullptr) ? 0 : 1;
}

} // namespace

// The services have different signatures behind one void pointer, so the caller must cast the
// result back to the exact function type before calling it.
void* VarnelGetCallback(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (std::strcmp(name, "malloc") == 0)
        return reinterpret_cast<void*>(&Allocate);
    if (std::strcmp(name, "free") == 0)
        return reinterpret_cast<void*>(&Release);
    if (std::strcmp(name, "err_printf") == 0)
        return reinterpret_cast<void*>(&VarnelErrorPrint);
    if (std::strcmp(name, "prg_printf") == 0)
        return reinterpret_cast<void*>(&VarnelProgressPrint);
    if (std::strcmp(name, "wrn_printf") == 0 || std::strcmp(name, "inf_printf") == 0)
        return nullptr;
    std::printf("NotInitialized: %s\n", name);
    std::fflush(stdout);
    return nullptr;
}

// The pointer leads into the live buffer, so copy the text if it must outlast the next error or
// clear on this thread.
const char* VarnelGetLastMessage()
{
    return t_message;
}

void VarnelClearLastMessage()
{
    t_message[0] = 0;
}

// Keep the returned target and set it again afterwards, so that nested operations each restore
// what they found.
VarnelEncodeProgress* VarnelSetProgressTarget(VarnelEncodeProgress* target)
{
    VarnelEncodeProgress* old = t_target;
    t_target = target;
    return old;
}

VarnelMpegCalls VarnelMpegPlatformCalls()
{
    VarnelMpegCalls calls{};
    calls.videoDefaults = VideoEncoderDefaultSettings;
    calls.videoCreate = MpegVideoEncCreate;
    calls.videoAttach = MpegVideoEncAttach;
    calls.videoEncode = MpegVideoEncEncodeFrame;
    calls.videoFinish = MpegVideoEncFinish;
    calls.videoFree = MpegVideoEncFree;
    calls.muxDefaults = MpegMuxDefaultSettings;
    calls.muxCreate = MpegMuxCreate;
    calls.muxSetOutput = MpegMuxSetOutput;
    calls.muxAddStream = MpegMuxAddStream;
    calls.muxAddTimedStream = MpegMuxAddTimedStream;
    calls.muxRun = MpegMuxRun;
    calls.muxEnd = MpegMuxEnd;
    calls.muxFree = MpegMuxFree;
    calls.muxEarlyUnits = MpegMuxEarlyUnits;
    calls.muxLateUnit = MpegMuxGetLateUnit;
    calls.audioDefaults = MpegAudioEncDefaultSettings;
    calls.audioCreate = MpegAudioEncCreate;
    calls.audioAttach = MpegAudioEncAttach;
    calls.audioEncode = MpegAudioEncEncode;
    calls.audioFinish = MpegAudioEncFinish;
    calls.audioFree = MpegAudioEncFree;
    return calls;
}

VarnelMpegCalls& VarnelMpegLibrary()
{
    // Built once on the first call and then shared by all threads, unlike the message buffer.
    // Entries are replaced without a lock.
    static VarnelMpegCalls calls = VarnelMpegPlatformCalls();
    return calls;
}
