// The typed edits' text rules: settings from the first bytes, then a text and
// a key sequence (each key put at a position, as typing would) run through
// the numeric and time rules. The valid text must be a fixed point of its
// own rule: showing it again changes nothing.

#include "ui/controls/CtrlEditRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace editrules;

namespace {

char16_t Pick(uint8_t b)
{
    static const char16_t alphabet[] = u"0123456789-.,: APMapm\u2212$x";
    return alphabet[b % (sizeof alphabet / sizeof alphabet[0] - 1)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    NumericSettings number;
    number.maxWholeDigits = data[0] % 12;
    number.decimalPlaces = data[1] % 7;
    number.flags = UINT(data[2] & 0xF0) << 8;
    number.digitsPerGroup = data[3] % 4;
    number.adjusting = (data[3] & 0x80) != 0;
    if (data[2] & 0x01) {
        number.decimalPoint = u',';
        number.groupSeparator = u'.';
    }
    if (data[2] & 0x02)
        number.prefix = u"$ ";
    TimeSettings time;
    time.flags = (UINT(data[4] & 0x07) << 13) & (TIME_24HOUR | TIME_SECONDS | TIME_FRAMES);
    if ((time.flags & TIME_FRAMES) && !(time.flags & TIME_SECONDS))
        time.flags &= ~TIME_FRAMES;
    time.framesPerSecond = data[5] % 61;
    if (data[4] & 0x08)
        time.separator = u'.';
    const TimeOfDay now{int(data[5] % 24), int(data[4] % 60), 0};

    std::u16string text;
    std::u16string typed;
    for (size_t i = 6; i < size; ++i) {
        const uint8_t b = data[i];
        if (b & 0x80) {
            // A key at a position of the shown text.
            const std::size_t at = typed.empty() ? 0 : (b & 0x3F) % (typed.size() + 1);
            typed.insert(at, 1, Pick(uint8_t(b >> 1)));
            typed = NumericValidText(number, typed);
        } else {
            text += Pick(b);
        }
    }
    const std::u16string valid = NumericValidText(number, text);
    if (NumericValidText(number, valid) != valid)
        std::abort();
    (void)NumericValue(number, valid);
    (void)NumericIntValue(number, typed);
    (void)SeparatedText(number, NumericText(number, text, false));
    (void)FormatValue(number, NumericValue(number, text) * 1e300, true);

    const std::u16string shown = TimeValidText(time, text, now);
    if (TimeValidText(time, shown, now) != shown)
        std::abort();
    (void)TimeValue(time, text);
    (void)TimeAmPm(time, text);
    for (char16_t ch : text) {
        (void)HourFirstDigitAllowed(time, ch);
        (void)HourSecondDigitAllowed(time, u'1', ch);
    }
    return 0;
}
