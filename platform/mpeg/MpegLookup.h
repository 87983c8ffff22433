#pragma once
// How the MPEG libraries reach the program: one lookup function that answers
// service names with function addresses. The names and signatures are fixed:
//   "malloc"     void* (*)(size_t)
//   "free"       void  (*)(void*)
//   "err_printf" void  (*)(const char* format, ...)          the last error text
//   "prg_printf" int   (*)(int percent, const char* format, ...)  non-zero: stop
// A library that finds no "err_printf" or "prg_printf" goes on without it.

#include <cstddef>

using MpegLookupFunction = void* (*)(const char* name);

using MpegMallocFunction = void* (*)(std::size_t size);
using MpegFreeFunction = void (*)(void* memory);
using MpegErrorPrintFunction = void (*)(const char* format, ...);
/// Answers non-zero when the work is to stop: the library then ends the call
/// in progress with its "stopped" result instead of going on.
using MpegProgressPrintFunction = int (*)(int percent, const char* format, ...);

namespace tq::mpeg {

/// The services of one library instance, looked up once at creation.
struct MpegServices {
    MpegMallocFunction allocate = nullptr;
    MpegFreeFunction release = nullptr;
    MpegErrorPrintFunction error = nullptr;
    MpegProgressPrintFunction progress = nullptr;

    /// False when the lookup gives no allocator.
    bool Load(MpegLookupFunction lookup)
    {
        if (lookup == nullptr)
            return false;
        allocate = reinterpret_cast<MpegMallocFunction>(lookup("malloc"));
        release = reinterpret_cast<MpegFreeFunction>(lookup("free"));
        error = reinterpret_cast<MpegErrorPrintFunction>(lookup("err_printf"));
        progress = reinterpret_cast<MpegProgressPrintFunction>(lookup("prg_printf"));
        return allocate != nullptr && release != nullptr;
    }
};

}  // namespace tq::mpeg
