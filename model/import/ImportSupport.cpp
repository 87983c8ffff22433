/*
 * Turns matched text into numbers, times and style flags for the readers. The number functions
 * take the longest valid start of the text and answer 0 when there is none, so callers get no
 * error signal. MatchedTime builds on SecondsOf and DigitsFraction, which in turn use TextToInt
 * and TextToDouble.
 */
#include "model/import/ImportSupport.h"

#include "model/import/CSubtitleEntry.h"
#include "model/menus/CDvdText.h"

#include <charconv>
#include <climits>
#include <memory>
#include <string>

namespace importsupport {

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int SkipSpace(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return static_cast<int>(i);
}

int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    // Larger than every base in use, so a character that is no digit ends the scan in ReadDigits.
    return 99;
}

// Reads digits of base from text at i on, saturating at limit.
unsigned long long ReadDigits(std::u16string_view text, std::size_t i, int base, unsigned long long limit)
{
    unsigned long long value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base)
            break;
        // Tests before multiplying, so the product cannot overflow. With limit 2147483647 and base
        // 10, a value of 214748364 still takes a 7, but an 8 saturates. Once at the limit, the
        // value stays there for all further digits.
        if (value > (limit - static_cast<unsigned long long>(digit)) / static_cast<unsigned long long>(base))
            value = limit;
        else
            value = value * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(digit);
    }
    return value;
}

} // namespace

int TextToInt(const CString& text)
{
    const std::u16string_view view = text.View();
    std::size_t i = static_cast<std::size_t>(SkipSpace(view));
    bool negative = false;
    if (i < view.size() && (view[i] == u'+' || view[i] == u'-'))
        negative = view[i++] == u'-';
    // A negative number may reach one further, so that INT_MIN can be read; the negation below
    // goes through long long because 2147483648 does not fit an int.
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(INT_MAX) + 1 : static_cast<unsigned long long>(INT_MAX);
    const unsigned long long value = ReadDigits(view, i, 10, limit);
    return negative ? static_cast<int>(-static_cast<long long>(value)) : static_cast<int>(value);
}

long long TextToIntAutoBase(const CString& text)
{
    const std::u16string_view view = text.View();
    std::size_t i = static_cast<std::size_t>(SkipSpace(view));
    bool negative = false;
    if (i < view.size() && (view[i] == u'+' || view[i] == u'-'))
        negative = view[i++] == u'-';
    int base = 10;
    // The prefix counts only with a hex digit behind it: "0xFF" is 255. Otherwise a leading 0
    // means octal, so "010" is 8 and "0xg" stops at the x with 0.
    if (i + 2 < view.size() && view[i] == u'0' && (view[i + 1] == u'x' || view[i + 1] == u'X') &&
        DigitValue(view[i + 2]) < 16) {
        base = 16;
        i += 2;
    } else if (i < view.size() && view[i] == u'0') {
        base = 8;
    }
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : static_cast<unsigned long long>(LLONG_MAX);
    const unsigned long long value = ReadDigits(view, i, base, limit);
    // The magnitude of LLONG_MIN does not fit a long long, so it is answered directly instead of
    // being negated.
    if (negative)
        return value == static_cast<unsigned long long>(LLONG_MAX) + 1 ? LLONG_MIN : -static_cast<long long>(value);
    return static_cast<long long>(value);
}

double TextToDouble(const CString& text)
{
    const std::u16string_view view = text.View();
    std::size_t i = static_cast<std::size_t>(SkipSpace(view));
    bool negative = false;
    if (i < view.size() && (view[i] == u'+' || view[i] == u'-'))
        negative = view[i++] == u'-';
    // Only ASCII can belong to a number; from_chars then takes the longest
    // number at the start, in the "C" conventions whatever the locale.
    std::string ascii;
    for (; i < view.size() && view[i] > u' ' && view[i] < 0x7F; ++i)
        ascii.push_back(static_cast<char>(view[i]));
    // The sign was taken above, as from_chars accepts no plus; a minus left here would be accepted
    // and negate the value twice.
    if (!ascii.empty() && (ascii[0] == '+' || ascii[0] == '-'))
        return 0.0; // a second sign
    double value = 0.0;
    const auto parsed = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    // Covers text that is no number as well as a value out of double's range.
    if (parsed.ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

double DigitsFraction(const CString& digits)
{
    // The digits are decimal places, not a count of milliseconds: "5" and "500" both give 0.5, and
    // "05" gives 0.05. No digits give 0.
    return TextToDouble(CString(u"0.") + digits);
}

double SecondsOf(const CString& hours, const CString& minutes, const CString& seconds)
{
    // Each part is made a double before it is multiplied, so large hour counts cannot overflow an
    // int.
    return static_cast<double>(TextToInt(hours)) * 3600.0 + static_cast<double>(TextToInt(minutes)) * 60.0 +
           static_cast<double>(TextToInt(seconds));
}

// Reads four groups in a row, from the last successful match: hours, minutes, seconds and fraction
// digits. "00", "01", "30", "50" give 90.5.
double MatchedTime(const CRegExp& expression, int firstGroup)
{
    return SecondsOf(expression.GetMatch(firstGroup), expression.GetMatch(firstGroup + 1),
                     expression.GetMatch(firstGroup + 2)) +
           DigitsFraction(expression.GetMatch(firstGroup + 3));
}

void SetStyleFlags(CSubtitleEntry& entry, UINT emphasis, UINT alignment)
{
    // Returns before touching the entry, so a style it already has survives; otherwise that style
    // is replaced.
    if (emphasis == 0 && alignment == 0)
        return;
    auto style = std::make_unique<CDvdText>();
    UINT bits = 0;
    DWORD mask = 0;
    if (emphasis != 0) {
        bits |= CDvdText::STYLE_BOLD | CDvdText::STYLE_ITALIC | CDvdText::STYLE_UNDERLINE;
        mask |= CSubtitleEntry::STYLE_EMPHASIS;
    }
    if (alignment != 0) {
        bits |= CDvdText::STYLE_HMASK | CDvdText::STYLE_VMASK;
        mask |= CSubtitleEntry::STYLE_HALIGN | CSubtitleEntry::STYLE_VALIGN;
    }
    // Only the groups named in bits are cleared and refilled, and the rest keeps the default
    // style's flags. An alignment replaces the horizontal and vertical parts together.
    style->SetStyle((style->GetStyle() & ~bits) | (emphasis & bits) | (alignment & bits));
    entry.SetTextStyle(std::move(style), mask);
}

bool MatchLine(CRegExp& expression, const CString& line)
{
    try {
        return expression.Match(line);
    } catch (const CRegExpException& error) {
        // A line too complex for the expression counts as no match, so one such line does not
        // abort the whole file; other errors pass on to the caller.
        if (error.GetCode() == re::RegErrTooComplex)
            return false;
        throw;
    }
}

} // namespace importsupport
