// CString::Format: the wide printf conventions over run-time typed arguments.

#include "platform/mfc/CString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <string>

namespace {

using mfc_detail::FormatArg;

// A resource text could ask for an absurd width; nothing real needs more.
constexpr int kMaxWidth = 1 << 16;

// Long is what l, L and w give; ValueBits treats it like Default and goes by the argument's own
// size.
enum class Length { Default, Char, Short, Long, Wide64 };

// One parsed % specification, filled by FormatList and read by Flags and Pad. A precision of -1
// means none was given, which differs from 0: "%.0f" drops the decimals, "%f" prints six.
struct Conversion {
    bool minus = false;
    bool plus = false;
    bool space = false;
    bool hash = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    Length length = Length::Default;
    char16_t conv = 0;
};

// Numbers in files must not pick up a user's decimal comma, so floating
// point is printed under a "C" locale of our own for this thread only.
locale_t ClassicLocale()
{
    // Created on first use and kept for the life of the process. It may be null if newlocale
    // fails.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

// Rebuilds the specification in narrow form up to, but not including, the length and conversion
// letter, which the caller appends to suit the type it passes. "%-8.3hd" becomes "%-8.3", and
// FormatList then adds "lld".
std::string Flags(const Conversion& s)
{
    std::string f = "%";
    if (s.minus)
        f += '-';
    if (s.plus)
        f += '+';
    if (s.space)
        f += ' ';
    if (s.hash)
        f += '#';
    if (s.zero)
        f += '0';
    if (s.width > 0)
        f += std::to_string(s.width);
    if (s.precision >= 0)
        f += '.' + std::to_string(s.precision);
    return f;
}

// Prints one value with snprintf and widens the result. The value goes through variable arguments,
// so V must be exactly the type that fmt names: long long for "lld", double for "g".
template <class V>
std::u16string PrintNarrow(const std::string& fmt, V value)
{
    // Without a classic locale, previous stays null and the thread's locale is neither switched
    // nor restored.
    const locale_t previous = ClassicLocale() ? uselocale(ClassicLocale()) : locale_t(nullptr);
    char small[128];
    std::string big;
    const char* text = small;
    int n = std::snprintf(small, sizeof small, fmt.c_str(), value);
    // snprintf returns the full length without the terminator, so a result of 128 has already lost
    // its last character in small and needs 129 bytes.
    if (n >= static_cast<int>(sizeof small)) {
        big.resize(static_cast<std::size_t>(n) + 1);
        n = std::snprintf(big.data(), big.size(), fmt.c_str(), value);
        text = big.data();
    }
    if (previous)
        uselocale(previous);
    std::u16string out;
    // A negative n, snprintf's error result, skips the loop and gives empty text.
    for (int k = 0; k < n; ++k)
        out += static_cast<char16_t>(static_cast<unsigned char>(text[k]));
    return out;
}

// Converting an out-of-range double to an integer is undefined, so large values saturate first.
// The bounds lie slightly inside the 64-bit limits (about 9.223e18): 1e19 gives the maximum. NaN
// and both infinities give 0.
std::int64_t ClampToInt64(double d)
{
    if (!std::isfinite(d))
        return 0;
    if (d >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// The width an integer is read at: the modifier decides for h, hh and the 64-bit forms, otherwise
// the argument's own size, so a plain %d prints an 8-byte value in full.
unsigned ValueBits(const FormatArg& a, Length len)
{
    switch (len) {
    case Length::Char:
        return 8;
    case Length::Short:
        return 16;
    case Length::Wide64:
        return 64;
    default:
        return a.bytes == 8 ? 64 : 32;
    }
}

// Gives the value for %d and %i. Only h and hh cut a signed argument: 65535 through %hd becomes
// -1. Reals lose their fraction, and text or pointer arguments give 0.
std::int64_t SignedValue(const FormatArg& a, Length len)
{
    std::int64_t v = 0;
    switch (a.kind) {
    case FormatArg::Signed:
        v = a.i;
        break;
    case FormatArg::Unsigned:
        // A 32-bit unsigned value through %d reads as the same bits signed.
        v = ValueBits(a, len) == 64 ? static_cast<std::int64_t>(a.u)
                                    : static_cast<std::int32_t>(static_cast<std::uint32_t>(a.u));
        break;
    case FormatArg::Real:
        v = ClampToInt64(a.d);
        break;
    default:
        return 0;
    }
    if (len == Length::Short)
        v = static_cast<std::int16_t>(v);
    else if (len == Length::Char)
        v = static_cast<std::int8_t>(v);
    return v;
}

// Gives the value for the unsigned conversions and %p. Negative numbers arrive sign-extended to 64
// bits, so the mask at the end cuts them back: a 4-byte -1 through %x prints ffffffff, through
// %hhx ff. Pointers return early and keep all their bits.
std::uint64_t UnsignedValue(const FormatArg& a, Length len)
{
    std::uint64_t v = 0;
    switch (a.kind) {
    case FormatArg::Signed:
        v = static_cast<std::uint64_t>(a.i);
        break;
    case FormatArg::Unsigned:
        v = a.u;
        break;
    case FormatArg::Real:
        v = static_cast<std::uint64_t>(ClampToInt64(a.d));
        break;
    case FormatArg::Pointer:
        return reinterpret_cast<std::uintptr_t>(a.p);
    default:
        return 0;
    }
    const unsigned bits = ValueBits(a, len);
    // The 64-bit case is split off because shifting a 64-bit value by 64 is undefined.
    return bits == 64 ? v : (v & ((std::uint64_t(1) << bits) - 1));
}

double RealValue(const FormatArg& a)
{
    switch (a.kind) {
    case FormatArg::Real:
        return a.d;
    case FormatArg::Signed:
        return static_cast<double>(a.i);
    case FormatArg::Unsigned:
        return static_cast<double>(a.u);
    default:
        return 0.0;
    }
}

// Appends body to out, filled up to the width in UTF-16 units; a longer body is never cut.
// Left-aligned text is always filled with spaces, since another fill after the body would read as
// part of it.
void Pad(std::u16string& out, std::u16string_view body, const Conversion& s, char16_t fill = u' ')
{
    const std::size_t width = static_cast<std::size_t>(std::max(s.width, 0));
    const std::size_t pad = body.size() < width ? width - body.size() : 0;
    if (!s.minus)
        out.append(pad, fill);
    out += body;
    if (s.minus)
        out.append(pad, u' ');
}

// Gives fixed-width uppercase hex without a prefix, 16 digits where pointers have 8 bytes. Digits
// are set from the last place backwards, taking the low four bits each time.
std::u16string PointerText(std::uintptr_t v)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string t(sizeof(void*) * 2, u'0');
    for (std::size_t k = t.size(); k-- > 0; v >>= 4)
        t[k] = kHex[v & 0xF];
    return t;
}

// Gives the unpadded text for %s and %S. The argument's kind, not the letter's case, decides
// between wide and narrow text. FormatList applies precision and width afterwards, so the number
// 12345 through "%.3s" prints 123.
std::u16string StringText(const FormatArg& a)
{
    switch (a.kind) {
    case FormatArg::Wide: {
        if (!a.p)
            return u"(null)";
        const auto* s = static_cast<const char16_t*>(a.p);
        // With a stored length the text may contain null characters and need not end in one.
        return a.len == FormatArg::kNulTerminated ? std::u16string(s) : std::u16string(s, a.len);
    }
    case FormatArg::Narrow: {
        if (!a.p)
            return u"(null)";
        const auto* s = static_cast<const char*>(a.p);
        const std::string_view v = a.len == FormatArg::kNulTerminated ? std::string_view(s)
                                                                       : std::string_view(s, a.len);
        return AnsiToCString(v).Str();
    }
    // A number where text was expected prints as the number would.
    case FormatArg::Signed:
        return PrintNarrow("%lld", static_cast<long long>(a.i));
    case FormatArg::Unsigned:
        return PrintNarrow("%llu", static_cast<unsigned long long>(a.u));
    case FormatArg::Real:
        return PrintNarrow("%g", a.d);
    case FormatArg::Pointer:
        return a.p ? PointerText(reinterpret_cast<std::uintptr_t>(a.p)) : u"(null)";
    default:
        return {};
    }
}

// Gives the text for %c and %C. A zero character gives empty text, so no null ends up inside the
// result, though Pad still fills the width. Arguments that are not integers give empty text too.
std::u16string CharText(const FormatArg& a, char16_t conv)
{
    std::uint64_t v = 0;
    if (a.kind == FormatArg::Signed)
        v = static_cast<std::uint64_t>(a.i);
    else if (a.kind == FormatArg::Unsigned)
        v = a.u;
    else
        return {};
    v &= 0xFFFF;
    if (v == 0)
        return {};
    // A single byte (a char, or %C in a wide format) is 8-bit ANSI text.
    if (a.bytes == 1 || (conv == u'C' && v < 0x100)) {
        // A char of -23 was sign-extended and is 0xFFE9 here; the cast keeps its byte, 0xE9.
        const char b = static_cast<char>(v);
        return AnsiToCString(std::string_view(&b, 1)).Str();
    }
    return std::u16string(1, static_cast<char16_t>(v));
}

// Reads a '*' width or precision. Clamping on both sides lets the caller negate the result without
// overflow; an argument that is not an integer counts as 0.
int IntOf(const FormatArg& a)
{
    if (a.kind == FormatArg::Signed)
        return static_cast<int>(std::clamp<std::int64_t>(a.i, -kMaxWidth, kMaxWidth));
    if (a.kind == FormatArg::Unsigned)
        return static_cast<int>(std::min<std::uint64_t>(a.u, kMaxWidth));
    return 0;
}

} // namespace

// Copies plain text and expands each specification in turn: flags, width, precision, length,
// letter. Arguments are taken strictly left to right, so "%*.*f" uses width, precision, then
// value. A null format gives empty text.
std::u16string CString::FormatList(LPCTSTR format, const FormatArg* args, std::size_t count)
{
    // Stands in for arguments beyond count, so take never reads past the end of args.
    static const FormatArg kMissing;
    std::size_t next = 0;
    const auto take = [&]() -> const FormatArg& { return next < count ? args[next++] : kMissing; };

    std::u16string out;
    if (!format)
        return out;
    const std::u16string_view f(format);
    std::size_t i = 0;
    while (i < f.size()) {
        const char16_t c = f[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        // Remembers where the '%' stands, so that an unfinished or unknown specification can be
        // copied out unchanged.
        const std::size_t specStart = i++;
        if (i < f.size() && f[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        Conversion s;
        // Flags may come in any order and repeat. A leading 0 is taken here, before the width:
        // "%08d" sets zero and then reads width 8.
        for (; i < f.size(); ++i) {
            const char16_t g = f[i];
            if (g == u'-')
                s.minus = true;
            else if (g == u'+')
                s.plus = true;
            else if (g == u' ')
                s.space = true;
            else if (g == u'#')
                s.hash = true;
            else if (g == u'0')
                s.zero = true;
            else
                break;
        }
        if (i < f.size() && f[i] == u'*') {
            s.width = IntOf(take());
            // A negative '*' width means left-aligned: -6 acts like "%-6".
            if (s.width < 0) {
                s.minus = true;
                s.width = -s.width;
            }
            ++i;
        } else {
            // Capping after every digit keeps the next multiplication within int however many
            // digits follow.
            for (; i < f.size() && f[i] >= u'0' && f[i] <= u'9'; ++i)
                s.width = std::min(s.width * 10 + (f[i] - u'0'), kMaxWidth);
        }
        if (i < f.size() && f[i] == u'.') {
            ++i;
            // A dot without digits means precision 0, not a missing precision.
            s.precision = 0;
            if (i < f.size() && f[i] == u'*') {
                s.precision = IntOf(take());
                // A negative '*' precision counts as none given.
                if (s.precision < 0)
                    s.precision = -1;
                ++i;
            } else {
                for (; i < f.size() && f[i] >= u'0' && f[i] <= u'9'; ++i)
                    s.precision = std::min(s.precision * 10 + (f[i] - u'0'), kMaxWidth);
            }
        }
        // Length modifiers: h hh l ll L I I32 I64 w z j t q.
        for (bool more = true; more && i < f.size();) {
            // Longer modifiers are tested before their own first letters; otherwise "I64" would be
            // read as I, leaving 6 as the conversion letter.
            const std::u16string_view rest = f.substr(i);
            if (rest.starts_with(u"I64")) {
                s.length = Length::Wide64;
                i += 3;
            } else if (rest.starts_with(u"I32")) {
                i += 3;
            } else if (rest.starts_with(u"hh")) {
                s.length = Length::Char;
                i += 2;
            } else if (rest.starts_with(u"ll")) {
                s.length = Length::Wide64;
                i += 2;
            } else if (rest[0] == u'h') {
                s.length = Length::Short;
                ++i;
            } else if (rest[0] == u'q' || rest[0] == u'j') {
                s.length = Length::Wide64;
                ++i;
            } else if (rest[0] == u'l' || rest[0] == u'L' || rest[0] == u'w') {
                // A plain l does not override a size that was already set.
                if (s.length == Length::Default)
                    s.length = Length::Long;
                ++i;
            } else if (rest[0] == u'I' || rest[0] == u'z' || rest[0] == u't') {
                s.length = sizeof(void*) == 8 ? Length::Wide64 : Length::Default;
                ++i;
            } else {
                more = false;
            }
        }
        // The format ended inside a specification, so "100%" keeps its percent sign.
        if (i >= f.size()) {
            out += f.substr(specStart);
            break;
        }
        s.conv = f[i++];
        switch (s.conv) {
        case u'd':
        case u'i': {
            const FormatArg& a = take();
            // SignedValue has already applied the length, so the value always goes out as long
            // long with "lld".
            out += PrintNarrow(Flags(s) + "lld", static_cast<long long>(SignedValue(a, s.length)));
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            const FormatArg& a = take();
            out += PrintNarrow(Flags(s) + "ll" + static_cast<char>(s.conv),
                               static_cast<unsigned long long>(UnsignedValue(a, s.length)));
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            out += PrintNarrow(Flags(s) + static_cast<char>(s.conv), RealValue(take()));
            break;
        case u'c':
        case u'C':
            Pad(out, CharText(take(), s.conv), s);
            break;
        case u's':
        case u'S': {
            std::u16string text = StringText(take());
            // Precision cuts before the width pads: "%5.2s" with "abc" gives three spaces and
            // "ab".
            if (s.precision >= 0 && text.size() > static_cast<std::size_t>(s.precision))
                text.resize(static_cast<std::size_t>(s.precision));
            Pad(out, text, s);
            break;
        }
        case u'p':
            // Wide64 keeps integer arguments from being masked to 32 bits.
            Pad(out, PointerText(static_cast<std::uintptr_t>(UnsignedValue(take(), Length::Wide64))), s);
            break;
        // The argument is still used up, so later conversions stay in step with theirs.
        case u'n':
            // Writing through an argument is never wanted here: skip it.
            take();
            break;
        default:
            // Not a conversion: keep the text as written.
            out += f.substr(specStart, i - specStart);
            break;
        }
    }
    return out;
}
