// Conversions between CString's UTF-16 and 8-bit text.

#include "platform/mfc/CString.h"

namespace {

// Windows-1252 for 0x80-0x9F; the five unassigned bytes map to the C1
// control of the same value, as Windows itself does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes outside the table keep their value as the code unit, so 0xE9 becomes U+00E9.
char16_t Cp1252(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
}

// Decodes one well-formed UTF-8 sequence at s[i]; returns its length in bytes
// (0 when the bytes there are not one: overlong forms, surrogates, values
// past U+10FFFF and truncated sequences are all refused).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp)
{
    // Plain char may be signed, so bytes of 0x80 and above must be made unsigned before the range
    // tests.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    // This byte is read before any length check, so i must be less than s.size().
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n;
    char32_t min;
    // The lead byte fixes the length, its payload bits and min, the smallest value that needs that
    // length. 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - i < n)
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // E0 80 80 yields 0, below its min of 0x800, and ED A0 80 yields the surrogate 0xD800; both
    // are refused. cp has been overwritten by then, so it means something only when the result is
    // not 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Expects a value up to U+10FFFF. U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D and lower
// ten bits 0x200 give the pair D83D DE00.
void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes UTF-8; each byte that does not start a valid sequence becomes
// fallback(byte).
template <class Fallback>
CString Decode(std::string_view bytes, Fallback fallback)
{
    std::u16string out;
    // No sequence yields more units than it has bytes, so this reservation is enough for the whole
    // result.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(bytes, i, cp);
        if (n == 0) {
            out += fallback(static_cast<unsigned char>(bytes[i]));
            // Only one byte is skipped, so decoding resumes at the very next one: in E2 41 the
            // first byte goes to fallback and the 'A' survives.
            ++i;
        } else {
            AppendCodePoint(out, cp);
            i += n;
        }
    }
    return CString(std::move(out));
}

} // namespace

CString CString::FromUtf8(std::string_view utf8)
{
    // Each refused byte gets its own U+FFFD, so a truncated E2 82 produces two.
    return Decode(utf8, [](unsigned char) { return char16_t(0xFFFD); });
}

std::string CString::ToUtf8() const
{
    std::string out;
    out.reserve(m_str.size());
    for (std::size_t i = 0; i < m_str.size(); ++i) {
        char32_t cp = m_str[i];
        // A high unit counts as a pair only with a low unit right after it. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra increment skips the low unit.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < m_str.size() && m_str[i + 1] >= 0xDC00 &&
            m_str[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (m_str[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Surrogate values have no valid UTF-8 form, so the replacement keeps the output well
            // formed.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

CString AnsiToCString(std::string_view bytes)
{
    // UTF-8 is tried first at each position, so Cp1252 sees only bytes that start no valid
    // sequence, never ASCII.
    return Decode(bytes, Cp1252);
}

// Output is UTF-8 even for text that came from single bytes: a lone 0xE9 read by AnsiToCString is
// written back as C3 A9.
std::string CStringToAnsi(const CString& s)
{
    return s.ToUtf8();
}
