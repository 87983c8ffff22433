/*
 * Filters, formats and reads the text of numeric and time fields, keeping no state between calls.
 * A typed number goes through NumericValidText, which picks out sign, digits and point, and on to
 * SeparatedText, which adds prefix and groups; NumericText strips these again before NumericValue
 * or NumericIntValue reads the number. Times are cut at fixed columns (hours at 0, minutes at 3,
 * seconds at 6, frames at 9), judged by TimeIsValid, and repaired by TimeValidText through
 * FormatTime. A text must be read with the same settings it was written with, so the locale
 * functions have to run before the first formatting.
 */
#include "ui/controls/CtrlEditRules.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace editrules {

namespace {

bool IsDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Widens byte by byte, which is right only for ASCII such as the snprintf output passed in here.
std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::string Narrow(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t ch : text)
        out += ch < 0x80 ? char(ch) : '?';
    return out;
}

std::u16string TwoDigits(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return Widen(buffer);
}

// The usual decimal conversion of a short field: blanks, a sign, digits up
// to the first other character; 0 when there are none.
int LeadingInt(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - u'0');
        // Capping at 2^32 keeps a long run of digits from overflowing, yet stays beyond the int
        // range, so the clamp below still yields the int limit: "99999999999" gives 2147483647.
        if (value > 1LL << 32)
            value = 1LL << 32;
    }
    value = negative ? -value : value;
    return int(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Numeric fields.

void ApplyLocaleSigns(NumericSettings& s)
{
    // A sign the locale leaves empty keeps the value already in the settings. Only the first
    // UTF-16 unit of each is used, because the filters compare one character at a time.
    const QLocale locale;
    if (const QString sign = locale.negativeSign(); !sign.isEmpty())
        s.negativeSign = sign.at(0).unicode();
    if (const QString point = locale.decimalPoint(); !point.isEmpty())
        s.decimalPoint = point.at(0).unicode();
    if (const QString group = locale.groupSeparator(); !group.isEmpty())
        s.groupSeparator = group.at(0).unicode();
    // Were the two equal, NumericText would take the first group separator for the decimal point
    // and read "1,234" as 1.234.
    if (s.groupSeparator == s.decimalPoint)
        s.groupSeparator = s.decimalPoint == u',' ? u'.' : u',';
}

int CountChar(std::u16string_view text, char16_t ch)
{
    return int(std::count(text.begin(), text.end(), ch));
}

// Undoes SeparatedText: group separators and other foreign characters fall away. A negative sign
// counts wherever it stands, so "12-" becomes "-12", and points after the first are dropped, so
// "1.2.3" becomes "1.23".
std::u16string NumericText(const NumericSettings& s, std::u16string_view text, bool standardSigns)
{
    std::u16string out;
    bool negative = false;
    bool point = false;
    for (char16_t ch : text) {
        if (IsDigit(ch)) {
            out += ch;
        } else if (ch == s.negativeSign) {
            negative = true;
        } else if (ch == s.decimalPoint && !point) {
            point = true;
            out += standardSigns ? u'.' : s.decimalPoint;
        }
    }
    if (negative)
        out.insert(out.begin(), standardSigns ? u'-' : s.negativeSign);
    return out;
}

std::u16string SeparatedText(const NumericSettings& s, std::u16string_view numeric)
{
    const std::size_t pointAt = numeric.find(s.decimalPoint);
    std::u16string whole(numeric.substr(0, pointAt));
    // Nothing entered stays empty instead of showing a bare prefix. A text such as ".5" has a
    // point and goes on.
    if (whole.empty() && pointAt == std::u16string_view::npos)
        return {};
    if (s.digitsPerGroup > 0) {
        // The sign is kept out of the grouping, or "-123" in groups of three would become "-,123".
        const std::size_t signs = (!whole.empty() && whole[0] == s.negativeSign) ? 1 : 0;
        std::u16string grouped;
        int inGroup = 0;
        // Walks from the last digit to the first, so the short group ends up in front: "-1234567"
        // in groups of three becomes "-1,234,567". A separator is written only when another digit
        // follows, never ahead of the first.
        for (std::size_t i = whole.size(); i > signs; --i) {
            if (inGroup == s.digitsPerGroup) {
                grouped.insert(grouped.begin(), s.groupSeparator);
                inGroup = 0;
            }
            grouped.insert(grouped.begin(), whole[i - 1]);
            ++inGroup;
        }
        whole = whole.substr(0, signs) + grouped;
    }
    // The prefix goes before the sign as well, so "$" and "-5" give "$-5".
    std::u16string out = s.prefix + whole;
    if (pointAt != std::u16string_view::npos)
        out += numeric.substr(pointAt);
    return out;
}

std::u16string NumericValidText(const NumericSettings& s, std::u16string_view text)
{
    std::u16string out;
    bool negative = false;
    bool point = false;
    int whole = 0;
    int decimals = 0;
    for (char16_t ch : text) {
        if (ch == s.negativeSign) {
            if (!(s.flags & NUM_NO_NEGATIVE))
                negative = true;
        } else if (IsDigit(ch)) {
            if (!point) {
                // Surplus whole digits are skipped without ending the scan, so the decimals still
                // come through: "12345.67" with three whole digits and two places becomes
                // "123.67".
                if (whole < s.maxWholeDigits) {
                    out += ch;
                    ++whole;
                }
            } else if (decimals < s.decimalPlaces) {
                out += ch;
                ++decimals;
            } else {
                break;
            }
        } else if (ch == s.decimalPoint) {
            // For a field without decimals the point ends the text. Skipping it instead would turn
            // "12.75" into "1275"; this way it becomes "12".
            if (s.decimalPlaces <= 0)
                break;
            if (!point) {
                point = true;
                out += s.decimalPoint;
            }
        }
    }
    // Padding fills up to decimalPlaces, "5" becoming "5.00" with two places. An empty text stays
    // empty, and with NUM_PAD_NOT_TYPING nothing is added while adjusting is set, since zeros
    // appearing after a keystroke would get in the way of the next digit.
    if (s.decimalPlaces > 0 && !out.empty()
        && ((s.flags & NUM_PAD_ALWAYS) || (!s.adjusting && (s.flags & NUM_PAD_NOT_TYPING)))) {
        if (!point)
            out += s.decimalPoint;
        out.append(std::size_t(s.decimalPlaces - decimals), u'0');
    }
    // Added even when there are no digits yet, so a lone minus survives the filter and a negative
    // number can be typed from its start.
    if (negative)
        out.insert(out.begin(), s.negativeSign);
    return SeparatedText(s, out);
}

std::u16string FormatValue(const NumericSettings& s, double value, bool trim)
{
    // The first call only measures: "%lf" writes large doubles with hundreds of digits, too many
    // for a small fixed buffer.
    const int length = std::snprintf(nullptr, 0, "%lf", value);
    std::vector<char> buffer(std::size_t(std::max(length, 0)) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%lf", value);
    std::u16string text = Widen(buffer.data());
    const std::size_t pointAt = text.find(u'.');
    if (pointAt != std::u16string::npos)
        text[pointAt] = s.decimalPoint;
    // Only a number with a point has trailing zeros to spare ("inf" has none).
    if (trim && pointAt != std::u16string::npos) {
        // The point stops the trimming, so zeros of the whole part are kept: "100.000000" becomes
        // "100" and "12.500000" becomes "12.5".
        while (!text.empty() && text.back() == u'0')
            text.pop_back();
        if (!text.empty() && text.back() == s.decimalPoint)
            text.pop_back();
    }
    return text;
}

double NumericValue(const NumericSettings& s, std::u16string_view text)
{
    const std::string standard = Narrow(NumericText(s, text, true));
    double value = 0;
    // from_chars ignores the C locale and expects '.' and '-', hence the standard signs above. An
    // empty text, a lone sign or a number outside the double range reports an error and counts as
    // 0.
    const auto [end, error] = std::from_chars(standard.data(), standard.data() + standard.size(), value);
    (void)end;
    return error == std::errc() ? value : 0.0;
}

int NumericIntValue(const NumericSettings& s, std::u16string_view text)
{
    // The conversion stops at the point, so decimals are cut off, not rounded: "-12.9" gives -12.
    return LeadingInt(NumericText(s, text, true));
}

bool NumericInRange(const NumericSettings& s, std::u16string_view text)
{
    // Unreadable text counts as 0 here, so an empty field is in range exactly when 0 is.
    const double value = NumericValue(s, text);
    return s.minimum <= value && value <= s.maximum;
}

std::u16string NumericRangeMessage(const NumericSettings& s)
{
    // The default limits, the lowest and highest double, stand for "no limit" and are left out of
    // the message.
    const bool low = s.minimum > std::numeric_limits<double>::lowest();
    const bool high = s.maximum < std::numeric_limits<double>::max();
    if (low && high)
        return u"Please specify a numeric value between " + FormatValue(s, s.minimum, true) + u" and "
            + FormatValue(s, s.maximum, true) + u".";
    if (high)
        return u"Please specify a numeric value less than or equal to " + FormatValue(s, s.maximum, true) + u".";
    if (low)
        return u"Please specify a numeric value greater than or equal to " + FormatValue(s, s.minimum, true) + u".";
    return u"Please specify a valid numeric value.";
}

// Time fields.

void ApplyLocaleTime(TimeSettings& s)
{
    const QLocale locale;
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // The separator is the first character after the hours that is no
    // format letter.
    const qsizetype hours = format.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (hours >= 0) {
        for (qsizetype i = hours; i < format.size(); ++i) {
            const QChar ch = format.at(i);
            if (ch != QLatin1Char('h') && ch != QLatin1Char('H') && ch != QLatin1Char('\'')) {
                s.separator = ch.unicode();
                break;
            }
        }
    }
    const QString am = locale.amText().left(5);
    const QString pm = locale.pmText().left(5);
    if (!am.isEmpty())
        s.am = am.toStdU16String();
    if (!pm.isEmpty())
        s.pm = pm.toStdU16String();
    // Both texts must have the same length because AmPmLength reports that of the AM text for
    // either.
    if (s.am.empty() || s.am.size() != s.pm.size()) {
        s.am = u"AM";
        s.pm = u"PM";
    }
    // A short format without an AM/PM marker means 24-hour time. The flag is only ever set here,
    // so one set by the caller stays.
    if (!format.contains(QLatin1Char('a'), Qt::CaseInsensitive))
        s.flags |= TIME_24HOUR;
}

std::u16string FormatTime(const TimeSettings& s, int hour, int minute, int second, int frame, std::u16string_view ampm)
{
    std::u16string suffix(ampm);
    // An AM/PM text that matches tells that the hour is on the 12-hour clock; any other, including
    // an empty one, means it is a 24-hour value. In a 12-hour field 15 with no suffix becomes "03"
    // PM and 0 becomes "12" AM, while 3 with PM is left as it is. In a 24-hour field 3 with PM
    // becomes 15, and 12 with AM becomes 0.
    const bool known = ampm == s.am || ampm == s.pm;
    if (!s.Is24Hour()) {
        if (!known) {
            suffix = hour >= 12 ? s.pm : s.am;
            if (hour == 0)
                hour = 12;
            else if (hour > 12)
                hour -= 12;
        }
    } else if (ampm == s.pm && hour >= 1 && hour <= 11) {
        hour += 12;
    } else if (ampm == s.am && hour == 12) {
        hour = 0;
    }
    std::u16string text = TwoDigits(hour) + s.separator + TwoDigits(minute);
    if (s.HasSeconds()) {
        text += s.separator + TwoDigits(second);
        if (s.HasFrames())
            text += s.separator + TwoDigits(frame);
    }
    if (!s.Is24Hour())
        text += u' ' + suffix;
    return text;
}

int TimeHour(std::u16string_view text)
{
    return text.size() < 2 ? -1 : LeadingInt(text.substr(0, 2));
}

int TimeMinute(std::u16string_view text)
{
    return text.size() < 5 ? -1 : LeadingInt(text.substr(3, 2));
}

namespace {
// Insists on two digits because in a shorter form the AM/PM text stands in the same columns: in
// "12:30 PM" column 6 holds "PM", which must read as no seconds, not as 0.
int DigitPair(std::u16string_view text, std::size_t at)
{
    if (text.size() < at + 2 || !IsDigit(text[at]) || !IsDigit(text[at + 1]))
        return -1;
    return (text[at] - u'0') * 10 + (text[at + 1] - u'0');
}
}  // namespace

int TimeSecond(std::u16string_view text)
{
    return DigitPair(text, 6);
}

int TimeFrame(std::u16string_view text)
{
    return DigitPair(text, 9);
}

std::u16string TimeAmPm(const TimeSettings& s, std::u16string_view text)
{
    std::size_t at = text.find(u' ' + s.am);
    if (at == std::u16string_view::npos)
        at = text.find(u' ' + s.pm);
    // Takes everything after the blank to the end, so trailing characters make the result differ
    // from both texts and TimeIsValid refuses it in a 12-hour field.
    return at == std::u16string_view::npos ? std::u16string() : std::u16string(text.substr(at + 1));
}

TimeOfDay TimeValue(const TimeSettings& s, std::u16string_view text)
{
    // Absent seconds turn from -1 into 0, but an absent hour or minute stays -1, which
    // TimeWithinRange then rejects.
    TimeOfDay time{TimeHour(text), TimeMinute(text), std::clamp(TimeSecond(text), 0, 59)};
    if (!s.Is24Hour()) {
        const std::u16string ampm = TimeAmPm(s, text);
        if (ampm == s.pm && time.hour >= 1 && time.hour <= 11)
            time.hour += 12;
        else if (ampm == s.am && time.hour == 12)
            time.hour = 0;
    }
    return time;
}

bool TimeWithinRange(const TimeSettings& s, const TimeOfDay& time)
{
    return time.IsValid() && s.minimum.Seconds() <= time.Seconds() && time.Seconds() <= s.maximum.Seconds();
}

bool TimeIsValid(const TimeSettings& s, std::u16string_view text, bool checkRange)
{
    TimeOfDay time{TimeHour(text), TimeMinute(text), TimeSecond(text)};
    if (time.hour == -1 || time.minute == -1)
        return false;
    // Seconds and frames must be present exactly when the field shows them.
    if ((time.second != -1) != s.HasSeconds() || (TimeFrame(text) != -1) != s.HasFrames())
        return false;
    const std::u16string ampm = TimeAmPm(s, text);
    if (!s.Is24Hour()) {
        if (ampm != s.am && ampm != s.pm)
            return false;
        if (ampm == s.pm && time.hour >= 1 && time.hour <= 11)
            time.hour += 12;
        else if (ampm == s.am && time.hour == 12)
            time.hour = 0;
    } else if (!ampm.empty()) {
        return false;
    }
    // Absent seconds are -1 and would fail IsValid. Borrowing the minimum's lets "08:00" pass a
    // minimum of 08:00:30.
    if (!s.HasSeconds())
        time.second = s.minimum.second;
    if (!time.IsValid())
        return false;
    return !checkRange || TimeWithinRange(s, time);
}

std::u16string TimeValidText(const TimeSettings& s, std::u16string_view text, const TimeOfDay& now)
{
    if (text.empty())
        return {};
    const int hour = TimeHour(text);
    const int minute = TimeMinute(text);
    const int second = TimeSecond(text);
    const int frame = TimeFrame(text);
    if (TimeIsValid(s, text, false))
        return FormatTime(s, hour, minute, second, frame, TimeAmPm(s, text));
    // Letters in the hour columns read as 0, not -1, so "abc" goes on to the clamping below and
    // becomes "00:00" in a 24-hour field, while a single character brings up the current time.
    if (hour == -1 && minute == -1 && second == -1)
        return FormatTime(s, now.hour, now.minute, now.second, 0, u"");
    // Missing parts, being -1, are clamped to 0. The inner max keeps the upper frame limit from
    // dropping below the lower one when framesPerSecond is 0, which std::clamp does not allow.
    return FormatTime(s, std::clamp(hour, 0, 23), std::clamp(minute, 0, 59), std::clamp(second, 0, 59),
                      std::clamp(frame, 0, std::max(0, s.framesPerSecond - 1)), TimeAmPm(s, text));
}

std::u16string TimeRangeMessage(const TimeSettings& s)
{
    // The limits are 24-hour values; the empty AM/PM text makes FormatTime work out the suffix.
    return u"Please specify a time between "
        + FormatTime(s, s.minimum.hour, s.minimum.minute, s.minimum.second, 0, u"") + u" and "
        + FormatTime(s, s.maximum.hour, s.maximum.minute, s.maximum.second, 0, u"") + u".";
}

bool HourFirstDigitAllowed(const TimeSettings& s, char16_t ch)
{
    return ch >= u'0' && ch <= (s.Is24Hour() ? u'2' : u'1');
}

bool HourSecondDigitAllowed(const TimeSettings& s, char16_t first, char16_t ch)
{
    if (!IsDigit(ch))
        return false;
    // The 24-hour form takes 00-19 and 20-23, the 12-hour form 01-09 and 10-12, so "00" cannot be
    // typed there.
    if (s.Is24Hour())
        return (first == u'0' || first == u'1') ? true : first == u'2' ? ch <= u'3' : false;
    return first == u'0' ? ch >= u'1' : first == u'1' ? ch <= u'2' : false;
}

bool HourInRange(const TimeSettings& s, int hour)
{
    return s.Is24Hour() ? hour >= 0 && hour <= 23 : hour >= 1 && hour <= 12;
}

}  // namespace editrules
