#pragma once
// The crash report's text: printf-style lines formatted into UTF-16 without
// allocating (the report is written inside a signal handler), collected in a
// fixed buffer of 8192 units and written to the report file as UTF-16LE.

#include <cstdarg>
#include <cstddef>

// The longest line CrashLogPrintf formats, in 16-bit units; longer text is cut.
constexpr std::size_t CRASH_LOG_LINE = 1024;
constexpr std::size_t CRASH_LOG_SIZE = 8192;
// Buffered text beyond this is written out before the next line is added.
constexpr std::size_t CRASH_LOG_FLUSH_AT = 7168;

// Formats like printf, for the subset the report uses: %d %i %u %x %X %c %s %%
// with the flags '-' and '0', a width, a precision for %s, and the length
// modifiers l, ll and z. %s takes UTF-8 text; bytes that are not UTF-8 are
// taken as Latin-1. Returns the units written (at most capacity - 1; out is
// NUL-terminated when capacity > 0).
std::size_t CrashFormatV(char16_t* out, std::size_t capacity, const char* format, va_list args);
std::size_t CrashFormat(char16_t* out, std::size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Starts a report on an open file: writes the byte-order mark FF FE and
// empties the buffer.
void CrashLogBegin(int fd);
void CrashLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes what is buffered.
void CrashLogFlush();
