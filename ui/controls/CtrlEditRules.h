#pragma once
// The text rules of the typed edits, free of any window: what a numeric or
// time field shows for a text, how values are written and read, and which
// digit a time field takes at a position. The edits call these with their
// settings; tests and the fuzz target call them directly.

#include "platform/msg/MsgTypes.h"

#include <limits>
#include <string>

namespace editrules {

// Numeric field flags (beside the focus-loss options 0x0001-0x0800).
constexpr UINT NUM_NO_NEGATIVE = 0x1000;
constexpr UINT NUM_AUTO_DECIMAL = 0x2000;   // a digit past the whole part inserts the point
constexpr UINT NUM_PAD_ALWAYS = 0x4000;     // pad decimals whenever filtered
constexpr UINT NUM_PAD_NOT_TYPING = 0x8000; // pad decimals outside typing

struct NumericSettings {
    int maxWholeDigits = 0;
    int decimalPlaces = 0;
    char16_t negativeSign = u'-';
    char16_t decimalPoint = u'.';
    char16_t groupSeparator = u',';
    int digitsPerGroup = 0;
    std::u16string prefix;
    double minimum = std::numeric_limits<double>::lowest();
    double maximum = std::numeric_limits<double>::max();
    UINT flags = 0;
    /// True while the field re-filters its own text after a keystroke.
    bool adjusting = false;
};

/// Signs and separators of the user's locale; a group separator equal to
/// the decimal point becomes '.' (point ',') or ','.
void ApplyLocaleSigns(NumericSettings& settings);

/// Digits, the first decimal point and a leading sign when any negative sign
/// occurs; standard signs write '.' and '-' in place of the locale's.
std::u16string NumericText(const NumericSettings& s, std::u16string_view text, bool standardSigns);
/// The prefix, the whole part grouped, then the point and decimals; empty
/// when there is neither a whole part nor a point.
std::u16string SeparatedText(const NumericSettings& s, std::u16string_view numeric);
/// What the field shows for a text.
std::u16string NumericValidText(const NumericSettings& s, std::u16string_view text);
/// "%lf" with the locale point; trim drops trailing zeros, then the point.
std::u16string FormatValue(const NumericSettings& s, double value, bool trim);
/// The value of a field's text, the locale point and sign read as '.' and
/// '-'; 0 when nothing can be read.
double NumericValue(const NumericSettings& s, std::u16string_view text);
/// The integer value: sign, then digits up to the first other character;
/// clamped to the int range.
int NumericIntValue(const NumericSettings& s, std::u16string_view text);
bool NumericInRange(const NumericSettings& s, std::u16string_view text);
int CountChar(std::u16string_view text, char16_t ch);
/// The four fixed range messages.
std::u16string NumericRangeMessage(const NumericSettings& s);

// Time field flags.
constexpr UINT TIME_24HOUR = 0x2000;
constexpr UINT TIME_SECONDS = 0x4000;
constexpr UINT TIME_FRAMES = 0x8000;

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool IsValid() const { return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59; }
    int Seconds() const { return (hour * 60 + minute) * 60 + second; }
};

struct TimeSettings {
    char16_t separator = u':';
    std::u16string am = u"AM";
    std::u16string pm = u"PM";
    int framesPerSecond = 0;
    UINT flags = 0;
    TimeOfDay minimum{0, 0, 0};
    TimeOfDay maximum{23, 59, 59};

    bool Is24Hour() const { return (flags & TIME_24HOUR) != 0; }
    bool HasSeconds() const { return (flags & TIME_SECONDS) != 0; }
    bool HasFrames() const { return (flags & TIME_FRAMES) != 0; }
    /// Where the AM/PM text starts (after one space).
    int AmPmStart() const { return HasFrames() ? 12 : HasSeconds() ? 9 : 6; }
    int AmPmLength() const { return int(am.size()); }
};

/// Separator, AM and PM texts (up to 5 characters; both fall back to "AM"
/// and "PM" when the AM text is empty or the lengths differ) and the
/// 24-hour form of the user's locale.
void ApplyLocaleTime(TimeSettings& settings);

std::u16string FormatTime(const TimeSettings& s, int hour, int minute, int second, int frame, std::u16string_view ampm);
/// The fields by position; -1 when the text is too short (seconds and
/// frames also when a character is not a digit).
int TimeHour(std::u16string_view text);
int TimeMinute(std::u16string_view text);
int TimeSecond(std::u16string_view text);
int TimeFrame(std::u16string_view text);
std::u16string TimeAmPm(const TimeSettings& s, std::u16string_view text);
/// The shown time in 24-hour form, seconds clamped to 0..59 (0 absent).
TimeOfDay TimeValue(const TimeSettings& s, std::u16string_view text);
bool TimeIsValid(const TimeSettings& s, std::u16string_view text, bool checkRange);
bool TimeWithinRange(const TimeSettings& s, const TimeOfDay& time);
/// What the field shows; the time of day stands in when no field can be read.
std::u16string TimeValidText(const TimeSettings& s, std::u16string_view text, const TimeOfDay& now);
std::u16string TimeRangeMessage(const TimeSettings& s);

/// Whether a digit may stand at an hour position: the first digit, or the
/// second after the given first.
bool HourFirstDigitAllowed(const TimeSettings& s, char16_t ch);
bool HourSecondDigitAllowed(const TimeSettings& s, char16_t first, char16_t ch);
/// The hours of two digits are in range for the form (1-12 or 0-23).
bool HourInRange(const TimeSettings& s, int hour);

}  // namespace editrules
