/*
 * Keeps a number well formed in its edit window while it is typed and when the focus leaves. The
 * window text is the one copy of the value: getters parse it afresh, setters write text, and the
 * editrules functions decide what is valid. BehaviorChar sorts a key by caret position and puts it
 * in through InsertDefault or Overwrite; where the whole part may change, AdjustSeparators then
 * regroups the digits and moves the caret along. On focus loss the text is trimmed and padded
 * before it is checked against the range.
 */
#include "ui/controls/CCtrlEditNumeric.h"

#include "platform/win/CDialog.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CMsgBoxHook.h"

#include <cstdio>

using editrules::CountChar;

namespace {

bool IsDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

}  // namespace

// A count of -5 gives 5 digits plus NO_NEGATIVE. The flag goes straight into m_uFlags because
// ModifyFlags would redraw, and there is no window yet.
CCtrlEditNumericBehavior::CCtrlEditNumericBehavior(CCtrlEdit* edit, int maxWholeDigits, int decimalPlaces)
    : CCtrlEditBehavior(edit)
{
    m_settings.maxWholeDigits = maxWholeDigits < 0 ? -maxWholeDigits : maxWholeDigits;
    m_settings.decimalPlaces = decimalPlaces;
    if (maxWholeDigits < 0)
        m_uFlags |= NO_NEGATIVE;
    editrules::ApplyLocaleSigns(m_settings);
}

editrules::NumericSettings CCtrlEditNumericBehavior::Settings() const
{
    editrules::NumericSettings s = m_settings;
    s.flags = m_uFlags;
    return s;
}

// The sign of count works both ways: -6 means 6 digits and no negatives, while 6 clears
// NO_NEGATIVE even if AllowNegative(false) had set it.
void CCtrlEditNumericBehavior::SetMaxWholeDigits(int count)
{
    const UINT flags = count < 0 ? (m_uFlags | NO_NEGATIVE) : (m_uFlags & ~UINT(NO_NEGATIVE));
    const int digits = count < 0 ? -count : count;
    if (digits == m_settings.maxWholeDigits && flags == m_uFlags)
        return;
    m_settings.maxWholeDigits = digits;
    m_uFlags = flags;
    BehaviorRedraw();
}

void CCtrlEditNumericBehavior::SetMaxDecimalPlaces(int count)
{
    if (count == m_settings.decimalPlaces)
        return;
    m_settings.decimalPlaces = count;
    BehaviorRedraw();
}

void CCtrlEditNumericBehavior::AllowNegative(bool allow)
{
    if (allow)
        ModifyFlags(0, NO_NEGATIVE);
    else
        ModifyFlags(NO_NEGATIVE, 0);
}

void CCtrlEditNumericBehavior::SetRange(double minimum, double maximum)
{
    m_settings.minimum = minimum;
    m_settings.maximum = maximum;
    BehaviorRedraw();
}

void CCtrlEditNumericBehavior::SetValue(double value, bool trim)
{
    m_pEdit->SetWindowText(FormatValue(value, trim));
}

void CCtrlEditNumericBehavior::SetIntValue(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    m_pEdit->SetWindowText(CString(buffer));
}

double CCtrlEditNumericBehavior::GetValue() const
{
    return editrules::NumericValue(Settings(), m_pEdit->Text());
}

int CCtrlEditNumericBehavior::GetIntValue() const
{
    return editrules::NumericIntValue(Settings(), m_pEdit->Text());
}

bool CCtrlEditNumericBehavior::IsValid() const
{
    return editrules::NumericInRange(Settings(), m_pEdit->Text());
}

CString CCtrlEditNumericBehavior::GetNumericText(const CString& text, bool standardSigns) const
{
    return CString(editrules::NumericText(m_settings, text.View(), standardSigns));
}

CString CCtrlEditNumericBehavior::GetSeparatedText(const CString& numeric) const
{
    return CString(editrules::SeparatedText(m_settings, numeric.View()));
}

CString CCtrlEditNumericBehavior::FormatValue(double value, bool trim) const
{
    return CString(editrules::FormatValue(m_settings, value, trim));
}

CString CCtrlEditNumericBehavior::BehaviorValidText() const
{
    return CString(editrules::NumericValidText(Settings(), m_pEdit->Text()));
}

void CCtrlEditNumericBehavior::ShowErrorMessage() const
{
    AppMessageBox(CString(editrules::NumericRangeMessage(Settings())), MB_OK | MB_ICONEXCLAMATION);
}

// oldSeparators is the count from before the edit, which lets the caret follow its digit. With
// comma grouping, a 4 typed after 123 leaves the caret at 4; the valid text is 1,234, the count
// rises from 0 to 1 and the caret goes to 5.
void CCtrlEditNumericBehavior::AdjustSeparators(int oldSeparators)
{
    int start = 0;
    int end = 0;
    m_pEdit->GetSel(start, end);
    // BehaviorValidText sees this through the copy made by Settings(), so it must be set before
    // that call and stay set while SetWindowText runs the text filter.
    m_settings.adjusting = true;
    const CString valid = BehaviorValidText();
    if (valid != m_pEdit->GetText())
        m_pEdit->SetWindowText(valid);
    const int moved = CountChar(valid.View(), m_settings.groupSeparator) - oldSeparators;
    // A caret no further than the end of the prefix has no group separator to its left. The floor
    // of 0 matters because SetSel gives -1 a meaning of its own.
    if (moved != 0 && start > int(m_settings.prefix.size())) {
        start = std::max(0, start + moved);
        end = std::max(0, end + moved);
    }
    m_settings.adjusting = false;
    m_pEdit->SetSel(start, end);
}

void CCtrlEditNumericBehavior::InsertDefault(char16_t ch, bool adjust)
{
    if (!BehaviorShouldEnter(ch))
        return;
    const int separators = CountChar(m_pEdit->Text(), m_settings.groupSeparator);
    m_pEdit->DefaultChar(ch);
    if (adjust)
        AdjustSeparators(separators);
}

// Replaces [start, start + span] (or to the end when the selection already
// reaches it) with the given text, with undo.
void CCtrlEditNumericBehavior::Overwrite(int start, int end, int span, const std::u16string& with)
{
    // In 12345 with 1 to 3 selected and span 1, just the character at 1 is replaced; with 1 to 5
    // selected, the whole tail goes. A caret at the very end appends.
    const int length = m_pEdit->GetWindowTextLength();
    m_pEdit->SetSel(start, end >= length ? end : start + span);
    m_pEdit->ScrollCaret();
    m_pEdit->ReplaceSel(CString(with), TRUE);
}

// The numbered steps return once they have taken the key, because caret, text and the values
// derived from them are read once at the top and are out of date after an edit.
void CCtrlEditNumericBehavior::BehaviorChar(UINT code, UINT repeat, UINT keyFlags)
{
    if (m_pEdit->IsReadOnly())
        return;
    const char16_t ch = char16_t(code);
    const editrules::NumericSettings s = Settings();
    int start = 0;
    int end = 0;
    m_pEdit->GetSel(start, end);
    const std::u16string text = m_pEdit->Text();
    const int length = int(text.size());
    const std::u16string numeric = editrules::NumericText(s, text, false);
    const int prefixLength = int(s.prefix.size());
    const bool negative = !numeric.empty() && numeric[0] == s.negativeSign;
    const bool printable = ch >= 0x20;
    const bool isDigit = IsDigit(ch);

    // 1. Inside the prefix.
    if (start < prefixLength && printable) {
        if (ch == s.prefix[std::size_t(start)] && BehaviorShouldEnter(ch)) {
            if (start < length)
                Overwrite(start, end, 1, std::u16string(1, ch));
            else
                m_pEdit->DefaultChar(ch);
        } else if ((isDigit || ch == s.negativeSign || ch == s.decimalPoint) && BehaviorShouldEnter(ch)) {
            // Completes the prefix and types the key again. With prefix $ and the caret at 0 in
            // $12, a 5 rewrites the $ and leaves the caret at 1, so the second call starts past
            // the prefix and the recursion ends.
            m_pEdit->SetSel(start, end >= length ? length : prefixLength);
            m_pEdit->ReplaceSel(CString(s.prefix.substr(std::size_t(start))), TRUE);
            BehaviorChar(code, repeat, keyFlags);
        }
        return;
    }
    // 2. The sign toggles wherever the caret stands.
    if (ch == s.negativeSign && !(s.flags & NO_NEGATIVE)) {
        if (start == prefixLength) {
            if (negative)
                Overwrite(start, end, 1, std::u16string(1, ch));
            else
                InsertDefault(ch, false);
        } else if (BehaviorShouldEnter(ch)) {
            // The sign is edited at its fixed place and the selection shifted by one: without a
            // prefix, -12 with the caret at 3 becomes 12 with the caret at 2.
            if (negative) {
                m_pEdit->SetSel(prefixLength, prefixLength + 1);
                m_pEdit->ReplaceSel(u"", TRUE);
                m_pEdit->SetSel(start - 1, end - 1);
            } else {
                m_pEdit->SetSel(prefixLength, prefixLength);
                m_pEdit->ReplaceSel(CString(ch), TRUE);
                m_pEdit->SetSel(start + 1, end + 1);
            }
        }
        return;
    }
    const std::size_t pointAt = text.find(s.decimalPoint);
    // 3. The decimal point.
    if (ch == s.decimalPoint && s.decimalPlaces > 0) {
        // A point goes in if there is none or the selection covers the old one; otherwise the
        // caret moves behind the existing point. Digits after a new point leave the whole part,
        // hence the regrouping: 1,234 split after the 2 becomes 12.34.
        if (pointAt == std::u16string::npos || (int(pointAt) >= start && int(pointAt) < end))
            InsertDefault(ch, true);
        else if (BehaviorShouldEnter(ch))
            m_pEdit->SetSel(int(pointAt) + 1, int(pointAt) + 1);
        return;
    }
    if (isDigit) {
        const int sign = negative ? 1 : 0;
        if (pointAt == std::u16string::npos || int(pointAt) >= start) {
            // 4. In the whole part.
            const std::size_t numericPoint = numeric.find(s.decimalPoint);
            const int wholeLength = int(numericPoint == std::u16string::npos ? numeric.size() : numericPoint);
            // The caret is at the end of a full whole part: with 4 digits allowed, 1,234 gives 0 +
            // 4 + 1 + 0 = 5. AUTO_DECIMAL sends the digit behind the point: 5 makes 1,234.5, and
            // in 1,234.56 a 7 overwrites .5 and makes 1,234.76.
            if (start == sign + s.maxWholeDigits + CountChar(text, s.groupSeparator) + prefixLength) {
                if ((s.flags & AUTO_DECIMAL) && s.decimalPlaces > 0)
                    Overwrite(start, end, 2, std::u16string{s.decimalPoint, ch});
            } else if (wholeLength < sign + s.maxWholeDigits) {
                InsertDefault(ch, true);
            } else if (BehaviorShouldEnter(ch)) {
                // The whole part is full, so the digit overwrites one, skipping a separator under
                // the caret: a 9 typed at 1 in 1,234 gives 1,934.
                int at = start;
                if (at < length && text[std::size_t(at)] == s.groupSeparator)
                    ++at;
                Overwrite(at, std::max(end, at), 1, std::u16string(1, ch));
            }
        } else {
            // 5. In the decimal part.
            const std::size_t numericPoint = numeric.find(s.decimalPoint);
            const int decimals = numericPoint == std::u16string::npos ? 0 : int(numeric.size() - numericPoint - 1);
            if (decimals < s.decimalPlaces)
                InsertDefault(ch, false);
            else if (start <= int(pointAt) + s.decimalPlaces && BehaviorShouldEnter(ch))
                Overwrite(start, end, 1, std::u16string(1, ch));
        }
        return;
    }
    // 6. Other printable characters are dropped; control characters edit.
    if (!printable)
        InsertDefault(ch, true);
}

void CCtrlEditNumericBehavior::BehaviorKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key != VK_DELETE) {
        CCtrlEditBehavior::BehaviorKeyDown(key, repeat, flags);
        return;
    }
    int start = 0;
    int end = 0;
    m_pEdit->GetSel(start, end);
    const std::u16string text = m_pEdit->Text();
    const int length = int(text.size());
    const int prefixLength = int(m_settings.prefix.size());
    if (start < prefixLength && length > prefixLength) {
        if (end >= length)
            m_pEdit->DefaultKey(VK_DELETE);
        return;
    }
    // The filter would put a lone separator back, so it is deleted together with the digit behind
    // it. The count is taken in between: in 1,234,567 with the caret at 1 it is 1, 134,567 also
    // has 1, and the caret stays. Counting earlier would give 2 and pull the caret to 0.
    if (start == end && start < length && text[std::size_t(start)] == m_settings.groupSeparator)
        m_pEdit->DefaultKey(VK_DELETE);
    const int separators = CountChar(m_pEdit->Text(), m_settings.groupSeparator);
    m_pEdit->DefaultKey(VK_DELETE);
    AdjustSeparators(separators);
    if (end >= length) {
        m_pEdit->SetSel(start, start);
        m_pEdit->ScrollCaret();
    }
}

// Trimming has to precede padding, or it would strip the zeros PAD_WHOLE adds. IsValid reads the
// window, so the new text is written before it is asked.
void CCtrlEditNumericBehavior::BehaviorKillFocus(CWnd* newWnd)
{
    CCtrlEditBehavior::BehaviorKillFocus(newWnd);
    const editrules::NumericSettings settings = Settings();
    const std::u16string before = editrules::NumericText(settings, m_pEdit->Text(), false);
    std::u16string s = before;
    const UINT options = m_uFlags & 0x0FFF;
    const char16_t sign = settings.negativeSign;
    const char16_t point = settings.decimalPoint;
    // Strips leading zeros behind the sign but leaves one where no whole digit remains: -007.5
    // becomes -7.5 and 000 becomes 0.
    if ((options & TRIM_ZEROS) && !s.empty()) {
        const bool negative = s[0] == sign;
        if (negative)
            s.erase(0, 1);
        s.erase(0, std::min(s.find_first_not_of(u'0'), s.size()));
        if (s.empty() || s[0] == point)
            s.insert(s.begin(), u'0');
        if (negative)
            s.insert(s.begin(), sign);
    } else if (!options || (s.empty() && (options & SKIP_EMPTY))) {
        // An empty field with SKIP_EMPTY ends here, so the options for empty text do not act on
        // it.
        return;
    }
    if ((options & PAD_DECIMALS) && settings.decimalPlaces > 0) {
        std::size_t at = s.find(point);
        if (at == std::u16string::npos) {
            // With 2 places, an empty field or a lone sign becomes 0.00 and is then checked
            // against the range instead of counting as empty.
            if (s.empty() || (s.size() == 1 && s[0] == sign))
                s.assign(1, u'0');
            s.push_back(point);
            at = s.size() - 1;
        }
        const int decimals = int(s.size() - at - 1);
        if (decimals < settings.decimalPlaces)
            s.append(std::size_t(settings.decimalPlaces - decimals), u'0');
    }
    if ((options & PAD_WHOLE) && settings.maxWholeDigits > 0) {
        // The zeros go behind the sign: with 4 whole digits, -12.5 becomes -0012.5.
        const std::size_t from = (!s.empty() && s[0] == sign) ? 1 : 0;
        const std::size_t at = s.find(point);
        const int whole = int((at == std::u16string::npos ? s.size() : at) - from);
        if (whole < settings.maxWholeDigits)
            s.insert(from, std::size_t(settings.maxWholeDigits - whole), u'0');
    }
    if (s != before) {
        int start = 0;
        int end = 0;
        m_pEdit->GetSel(start, end);
        m_pEdit->SetWindowText(CString(s));
        m_pEdit->SetSel(start, end);
    }
    if (s.empty()) {
        if (options & BEEP_EMPTY)
            ::MessageBeep(MB_ICONEXCLAMATION);
        if (options & RANGE_EMPTY)
            AdjustWithinRange();
        if ((options & (MESSAGE_EMPTY | FOCUS_EMPTY)) == (MESSAGE_EMPTY | FOCUS_EMPTY))
            ShowErrorMessage();
        if (options & FOCUS_EMPTY)
            m_pEdit->SetFocus();
    } else if (!IsValid()) {
        if (options & BEEP_INVALID)
            ::MessageBeep(MB_ICONEXCLAMATION);
        // Correcting the value does not cancel what follows: message and focus depend on the
        // options alone, as validity was judged before.
        if (options & RANGE_INVALID)
            AdjustWithinRange();
        if ((options & (MESSAGE_INVALID | FOCUS_INVALID)) == (MESSAGE_INVALID | FOCUS_INVALID))
            ShowErrorMessage();
        if (options & FOCUS_INVALID)
            m_pEdit->SetFocus();
    }
}

void CCtrlEditNumericBehavior::AdjustWithinRange()
{
    if (IsValid())
        return;
    // An empty edit gets a space to give the text filter something to work on; GetValue then reads
    // the outcome.
    if (m_pEdit->GetWindowTextLength() > 0)
        BehaviorRedraw();
    else
        m_pEdit->SetWindowText(u" ");
    const double value = GetValue();
    if (value < m_settings.minimum)
        SetValue(m_settings.minimum, true);
    else if (value > m_settings.maximum)
        SetValue(m_settings.maximum, true);
}

CCtrlEditNumeric::CCtrlEditNumeric(int maxWholeDigits, int decimalPlaces)
    : CCtrlEditNumericBehavior(this, maxWholeDigits, decimalPlaces)
{
    m_behavior = this;
    m_routes = ROUTE_CHAR | ROUTE_KEYDOWN | ROUTE_KILLFOCUS;
}
