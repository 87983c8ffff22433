/*
 * Turns printf-style calls into UTF-16 text held in static storage and hands it to a file
 * descriptor as little-endian byte pairs. CrashLogBegin comes first: it sets the descriptor and
 * empties the buffer. CrashLogPrintf then formats into a stack line through CrashFormatV and
 * appends the result, writing out older text beforehand when the buffer is nearly full. The tail
 * reaches the file only through CrashLogFlush, so a report has to end with it.
 */
#include "core/crash/CrashLog.h"

#include "platform/crash/CrashSystem.h"

#include <cstdint>

namespace {

// One report per process, written by one thread: plain statics suffice.
char16_t g_log[CRASH_LOG_SIZE];
std::size_t g_logUsed = 0;
// Negative means no file: text is still formatted and collected, but WriteLog discards it.
int g_logFile = -1;
// Two bytes for each unit of g_log, so even a completely full log converts in one pass.
unsigned char g_bytes[CRASH_LOG_SIZE * 2];

// Bounded writer that holds one unit back for the terminator and silently drops what does not fit.
// With a capacity of 4 it accepts 3 units, and Finish puts the NUL in the fourth.
class Sink {
public:
    Sink(char16_t* out, std::size_t capacity) : m_out(out), m_capacity(capacity) {}

    void Put(char16_t c)
    {
        // Written as an addition because m_capacity - 1 would wrap to a huge value for a capacity
        // of 0.
        if (m_used + 1 < m_capacity)
            m_out[m_used++] = c;
    }
    void Repeat(char16_t c, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            Put(c);
    }
    std::size_t Finish()
    {
        if (m_capacity > 0)
            m_out[m_used] = u'\0';
        return m_used;
    }

private:
    char16_t* m_out;
    std::size_t m_capacity;
    std::size_t m_used = 0;
};

struct Conversion {
    bool left = false;
    bool zero = false;
    std::size_t width = 0;
    bool hasPrecision = false;
    std::size_t precision = 0;
};

// Pads one converted argument to its width. For -42 with "%06d" the length is 3 and the pad 3, so
// the output is '-', "000", "42". Left alignment overrides zero padding, and callers pass
// allowZero as false for text and characters, which then get blanks.
void PutPadded(Sink& sink, const Conversion& conv, const char16_t* text, std::size_t length,
               bool allowZero)
{
    // Compared before subtracting, since the unsigned difference would wrap for text longer than
    // the width.
    const std::size_t pad = conv.width > length ? conv.width - length : 0;
    std::size_t start = 0;
    if (!conv.left) {
        if (conv.zero && allowZero) {
            // The sign goes before the zeros.
            if (length > 0 && text[0] == u'-') {
                sink.Put(u'-');
                start = 1;
            }
            sink.Repeat(u'0', pad);
        } else {
            sink.Repeat(u' ', pad);
        }
    }
    for (std::size_t i = start; i < length; ++i)
        sink.Put(text[i]);
    if (conv.left)
        sink.Repeat(u' ', pad);
}

// Collects digits from the lowest up and then copies them out reversed. The result has no
// terminator; the returned length is what delimits it. The digit array suffices for base 10 and
// above: the largest 64-bit value has 20 decimal digits.
std::size_t NumberText(char16_t* out, std::uint64_t value, bool negative, unsigned base, bool upper)
{
    char16_t digits[24];
    std::size_t n = 0;
    // Tests at the end so that zero still yields one digit.
    do {
        const unsigned d = unsigned(value % base);
        digits[n++] = char16_t(d < 10 ? u'0' + d : (upper ? u'A' : u'a') + d - 10);
        value /= base;
    } while (value != 0);
    std::size_t length = 0;
    if (negative)
        out[length++] = u'-';
    while (n > 0)
        out[length++] = digits[--n];
    return length;
}

// Decodes UTF-8 into UTF-16; an invalid byte stands for itself (Latin-1).
std::size_t DecodeUtf8(char16_t* out, std::size_t capacity, const char* text, std::size_t limit)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    std::size_t n = 0;
    // Keeps two units free because one character may become a surrogate pair. The limit, which
    // carries the %s precision, counts UTF-16 units rather than input bytes.
    while (s[i] && n + 2 < capacity && n < limit) {
        const unsigned char b = s[i];
        std::uint32_t code = b;
        std::size_t extra = 0;
        // The lead ranges leave out C0 and C1, which could only start overlong forms, and F5
        // upwards, which would exceed U+10FFFF.
        if (b >= 0xF0 && b <= 0xF4)
            extra = 3, code = b & 0x07;
        else if (b >= 0xE0 && b <= 0xEF)
            extra = 2, code = b & 0x0F;
        else if (b >= 0xC2 && b <= 0xDF)
            extra = 1, code = b & 0x1F;
        bool valid = extra > 0;
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            // The terminating NUL fails this test too, so a sequence cut off by the end of the
            // string is never read past it.
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong forms, surrogates and values past the Unicode range. E0 80 AF, for
        // instance, decodes to 0x2F, which is below 0x800, so its three bytes are output singly.
        if (valid && ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
                      code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            // Consumes just the lead byte, so valid characters right after a broken sequence are
            // still decoded.
            out[n++] = char16_t(b);
            ++i;
            continue;
        }
        i += extra + 1;
        if (code >= 0x10000) {
            // U+1F600 becomes 0xF600 here; its upper ten bits give D83D and its lower ten DE00.
            code -= 0x10000;
            out[n++] = char16_t(0xD800 + (code >> 10));
            out[n++] = char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out[n++] = char16_t(code);
        }
    }
    return n;
}

void WriteLog()
{
    if (g_logFile >= 0 && g_logUsed > 0) {
        for (std::size_t i = 0; i < g_logUsed; ++i) {
            // Splitting by shift and mask fixes the byte order whatever the processor uses, in
            // keeping with the FF FE mark.
            g_bytes[2 * i] = static_cast<unsigned char>(g_log[i] & 0xFF);
            g_bytes[2 * i + 1] = static_cast<unsigned char>(g_log[i] >> 8);
        }
        CrashWriteAll(g_logFile, g_bytes, g_logUsed * 2);
    }
    // Emptied even when no file is set; otherwise the buffer would fill up and stay full.
    g_logUsed = 0;
}

}  // namespace

// Walks the format once, taking arguments in order. The types passed must match the conversions,
// because va_arg cannot check them. A null format gives an empty string.
std::size_t CrashFormatV(char16_t* out, std::size_t capacity, const char* format, va_list args)
{
    Sink sink(out, capacity);
    char16_t field[CRASH_LOG_LINE];
    for (const char* p = format; p && *p; ++p) {
        if (*p != '%') {
            // Literal format bytes are widened one by one, not decoded as UTF-8; only %s arguments
            // are decoded.
            sink.Put(char16_t(static_cast<unsigned char>(*p)));
            continue;
        }
        ++p;
        Conversion conv;
        // Zeros are consumed as flags before the width is read: "%08x" sets zero and then reads a
        // width of 8.
        for (;; ++p) {
            if (*p == '-')
                conv.left = true;
            else if (*p == '0')
                conv.zero = true;
            else
                break;
        }
        while (*p >= '0' && *p <= '9')
            conv.width = conv.width * 10 + std::size_t(*p++ - '0');
        // Bounds the padding loop in Repeat, which would otherwise keep counting long after the
        // sink is full.
        if (conv.width > CRASH_LOG_LINE)
            conv.width = CRASH_LOG_LINE;
        if (*p == '.') {
            // A dot without digits means precision 0, so "%.s" prints nothing. Conversions other
            // than %s parse the precision but ignore it.
            conv.hasPrecision = true;
            ++p;
            while (*p >= '0' && *p <= '9')
                conv.precision = conv.precision * 10 + std::size_t(*p++ - '0');
        }
        int longs = 0;
        bool sizeT = false;
        for (;; ++p) {
            if (*p == 'l')
                ++longs;
            else if (*p == 'z')
                sizeT = true;
            else
                break;
        }
        std::size_t length = 0;
        switch (*p) {
        case 'd':
        case 'i': {
            long long v;
            if (sizeT)
                v = static_cast<long long>(va_arg(args, std::size_t));
            else if (longs >= 2)
                v = va_arg(args, long long);
            else if (longs == 1)
                v = va_arg(args, long);
            else
                v = va_arg(args, int);
            const bool negative = v < 0;
            // Negated in unsigned arithmetic because the most negative value has no positive
            // counterpart in its signed type.
            const std::uint64_t magnitude =
                negative ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
            length = NumberText(field, magnitude, negative, 10, false);
            PutPadded(sink, conv, field, length, true);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            std::uint64_t v;
            if (sizeT)
                v = va_arg(args, std::size_t);
            else if (longs >= 2)
                v = va_arg(args, unsigned long long);
            else if (longs == 1)
                v = va_arg(args, unsigned long);
            else
                v = va_arg(args, unsigned int);
            length = NumberText(field, v, false, *p == 'u' ? 10 : 16, *p == 'X');
            PutPadded(sink, conv, field, length, true);
            break;
        }
        case 'c':
            // The cast to unsigned char prevents sign extension: byte E9 becomes 00E9 and not
            // FFE9.
            field[0] = char16_t(static_cast<unsigned char>(va_arg(args, int)));
            PutPadded(sink, conv, field, 1, false);
            break;
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text)
                text = "(null)";
            length = DecodeUtf8(field, CRASH_LOG_LINE, text,
                                conv.hasPrecision ? conv.precision : CRASH_LOG_LINE);
            PutPadded(sink, conv, field, length, false);
            break;
        }
        case '%':
            sink.Put(u'%');
            break;
        case '\0':
            // The format ended inside a conversion. Returning here keeps the loop's increment from
            // stepping over the NUL.
            return sink.Finish();
        default:
            // Unknown conversions are copied as they stand.
            sink.Put(u'%');
            sink.Put(char16_t(static_cast<unsigned char>(*p)));
            break;
        }
    }
    return sink.Finish();
}

std::size_t CrashFormat(char16_t* out, std::size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::size_t n = CrashFormatV(out, capacity, format, args);
    va_end(args);
    return n;
}

void CrashLogBegin(int fd)
{
    g_logFile = fd;
    // Text still buffered from before is discarded, not written.
    g_logUsed = 0;
    const unsigned char bom[2] = {0xFF, 0xFE};
    if (fd >= 0)
        CrashWriteAll(fd, bom, sizeof bom);
}

void CrashLogPrintf(const char* format, ...)
{
    // Checked before the line is added: at most 7168 units remain, and a line brings at most 1024,
    // which makes exactly 8192. Changing one of the three constants means checking this sum again.
    if (g_logUsed > CRASH_LOG_FLUSH_AT)
        WriteLog();
    // The extra unit takes the terminator, so a line can use all of CRASH_LOG_LINE.
    char16_t line[CRASH_LOG_LINE + 1];
    va_list args;
    va_start(args, format);
    const std::size_t n = CrashFormatV(line, CRASH_LOG_LINE + 1, format, args);
    va_end(args);
    // The terminator is not copied and no line end is added; the format has to contain its own.
    for (std::size_t i = 0; i < n && g_logUsed < CRASH_LOG_SIZE; ++i)
        g_log[g_logUsed++] = line[i];
}

void CrashLogFlush()
{
    WriteLog();
}
