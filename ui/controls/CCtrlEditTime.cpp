/*
 * Edits a time of day in fixed columns: hour at 0, minute at 3, then second at 6 and frame at 9
 * when shown, with AM or PM at the end on a twelve-hour clock. Typing mostly overwrites, so the
 * fields keep their columns. BehaviorChar picks the rule for a key from the caret column and hands
 * what no field takes to AmPmLetter; the arrow keys go through the field setters, which put the
 * caret back afterwards. The window text is the one copy of the time, read and judged by the
 * editrules functions with a snapshot from Settings().
 */
#include "ui/controls/CCtrlEditTime.h"

#include "platform/win/CDialog.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CMsgBoxHook.h"

#include <QTime>

#include <cstdio>

namespace {

constexpr UINT VK_LEFT_KEY = 0x25;
constexpr UINT VK_RIGHT_KEY = 0x27;

bool IsDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Converts ASCII letters alone; other letters in a locale's AM or PM text are compared as they
// stand.
char16_t Upper(char16_t ch)
{
    return ch >= u'a' && ch <= u'z' ? char16_t(ch - u'a' + u'A') : ch;
}

// Pads but does not cut: 7 gives 07, while 123 would give three characters and push the later
// fields out of their columns. Callers keep the value between 0 and 99.
std::u16string TwoDigits(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace

// The flags found for the locale are merged into m_uFlags because Settings() replaces
// m_settings.flags with that field. They are set directly, as ModifyFlags would redraw an edit
// that has no window yet.
CCtrlEditTimeBehavior::CCtrlEditTimeBehavior()
    : CCtrlEditBehavior(nullptr)
{
    editrules::ApplyLocaleTime(m_settings);
    m_uFlags |= m_settings.flags;
}

editrules::TimeSettings CCtrlEditTimeBehavior::Settings() const
{
    editrules::TimeSettings s = m_settings;
    s.flags = m_uFlags;
    return s;
}

void CCtrlEditTimeBehavior::Set24HourFormat(bool on)
{
    ModifyFlags(on ? UINT(HOUR24) : 0u, on ? 0u : UINT(HOUR24));
}

void CCtrlEditTimeBehavior::ShowSeconds(bool on)
{
    ModifyFlags(on ? UINT(SECONDS) : 0u, on ? 0u : UINT(SECONDS));
}

// Frames are shown behind seconds, so a rate of 1 or more turns both on. A lower rate hides the
// frames and leaves the seconds as they are. The rate is stored first so that the redraw in
// ModifyFlags already uses it.
void CCtrlEditTimeBehavior::SetFrameRate(int framesPerSecond)
{
    m_settings.framesPerSecond = framesPerSecond;
    if (framesPerSecond >= 1)
        ModifyFlags(SECONDS | FRAMES, 0);
    else
        ModifyFlags(0, FRAMES);
}

CString CCtrlEditTimeBehavior::FormatTime(int hour, int minute, int second, int frame, LPCTSTR ampm) const
{
    return CString(editrules::FormatTime(Settings(), hour, minute, second, frame, ampm ? ampm : u""));
}

void CCtrlEditTimeBehavior::SetTime(int hour, int minute, int second, int frame)
{
    m_pEdit->SetWindowText(FormatTime(hour, minute, second, frame));
}

int CCtrlEditTimeBehavior::GetHour() const
{
    return editrules::TimeHour(m_pEdit->Text());
}

int CCtrlEditTimeBehavior::GetMinute() const
{
    return editrules::TimeMinute(m_pEdit->Text());
}

int CCtrlEditTimeBehavior::GetSecond() const
{
    return editrules::TimeSecond(m_pEdit->Text());
}

int CCtrlEditTimeBehavior::GetFrame() const
{
    return editrules::TimeFrame(m_pEdit->Text());
}

CString CCtrlEditTimeBehavior::GetAMPM() const
{
    return CString(editrules::TimeAmPm(m_settings, m_pEdit->Text()));
}

editrules::TimeOfDay CCtrlEditTimeBehavior::GetTime() const
{
    return editrules::TimeValue(Settings(), m_pEdit->Text());
}

bool CCtrlEditTimeBehavior::IsValid(bool checkRange) const
{
    return editrules::TimeIsValid(Settings(), m_pEdit->Text(), checkRange);
}

bool CCtrlEditTimeBehavior::IsWithinRange(const editrules::TimeOfDay& time) const
{
    return editrules::TimeWithinRange(Settings(), time);
}

CString CCtrlEditTimeBehavior::BehaviorValidText() const
{
    const QTime now = QTime::currentTime();
    return CString(editrules::TimeValidText(Settings(), m_pEdit->Text(), {now.hour(), now.minute(), now.second()}));
}

void CCtrlEditTimeBehavior::ShowErrorMessage() const
{
    AppMessageBox(CString(editrules::TimeRangeMessage(Settings())), MB_OK | MB_ICONEXCLAMATION);
}

// Field setters.

void CCtrlEditTimeBehavior::SetField(Field field, int value)
{
    // A field that is not shown has no column to write to, so setting it does nothing.
    const editrules::TimeSettings s = Settings();
    if ((field == Field::Second && !s.HasSeconds()) || (field == Field::Frame && !s.HasFrames()))
        return;
    int selStart = 0;
    int selEnd = 0;
    m_pEdit->GetSel(selStart, selEnd);
    bool validAmPm = false;
    // On the twelve-hour clock 15 is written as 03, and PM is set further down if the text already
    // has a full AM or PM. Without one, the hour alone is written.
    if (field == Field::Hour && !s.Is24Hour() && value > 12) {
        value -= 12;
        const std::u16string ampm = editrules::TimeAmPm(s, m_pEdit->Text());
        validAmPm = ampm == s.am || ampm == s.pm;
    }
    int from = 0;
    int readable = -1;
    bool withSeparator = true;
    switch (field) {
    case Field::Hour:
        from = 0;
        readable = GetHour();
        break;
    case Field::Minute:
        from = 3;
        readable = GetMinute();
        withSeparator = s.HasSeconds();
        break;
    case Field::Second:
        from = 6;
        readable = GetSecond();
        withSeparator = s.HasFrames();
        break;
    case Field::Frame:
        from = 9;
        readable = GetFrame();
        withSeparator = false;
        break;
    }
    std::u16string with = TwoDigits(value);
    // A readable field is replaced in its columns, together with the separator if another field
    // follows: with seconds shown, minute 7 replaces columns 3 to 5 with 07 and the separator.
    // Without seconds it replaces just 3 and 4, since column 5 may hold the space before AM or PM.
    // An unreadable field (-1) gets its digits at the current selection instead.
    if (readable != -1) {
        m_pEdit->SetSel(from, from + (withSeparator ? 3 : 2));
        if (withSeparator)
            with += s.separator;
    }
    m_pEdit->ReplaceSel(CString(with), TRUE);
    if (validAmPm)
        SetAMPM(false);
    // Writing the last shown field finishes the time, so a missing AM or PM is added now.
    if ((field == Field::Minute && !s.HasSeconds()) || (field == Field::Second && !s.HasFrames()) || field == Field::Frame)
        CompleteAmPm();
    // ReplaceSel moves the caret; putting it back lets repeated arrow keys step the same field.
    m_pEdit->SetSel(selStart, selEnd);
}

void CCtrlEditTimeBehavior::SetHour(int hour)
{
    SetField(Field::Hour, hour);
}

void CCtrlEditTimeBehavior::SetMinute(int minute)
{
    SetField(Field::Minute, minute);
}

void CCtrlEditTimeBehavior::SetSecond(int second)
{
    SetField(Field::Second, second);
}

void CCtrlEditTimeBehavior::SetFrame(int frame)
{
    SetField(Field::Frame, frame);
}

// Replaces the space together with the marker, so a text that ends right after the last field gets
// both: 10:25 becomes 10:25 AM. The selection is restored, so a caller that wants the caret to
// move must do that itself.
void CCtrlEditTimeBehavior::SetAMPM(bool am)
{
    const editrules::TimeSettings s = Settings();
    if (s.Is24Hour())
        return;
    int selStart = 0;
    int selEnd = 0;
    m_pEdit->GetSel(selStart, selEnd);
    m_pEdit->SetSel(s.AmPmStart() - 1, s.AmPmStart() + s.AmPmLength());
    m_pEdit->ReplaceSel(CString(u' ' + (am ? s.am : s.pm)), TRUE);
    m_pEdit->SetSel(selStart, selEnd);
}

// AM is the default for a missing or partial marker; a complete AM or PM is left alone.
void CCtrlEditTimeBehavior::CompleteAmPm()
{
    const editrules::TimeSettings s = Settings();
    if (s.Is24Hour())
        return;
    const std::u16string ampm = editrules::TimeAmPm(s, m_pEdit->Text());
    if (ampm != s.am && ampm != s.pm)
        SetAMPM(true);
}

// Typing.

void CCtrlEditTimeBehavior::Overwrite(int start, const std::u16string& with, char16_t ch)
{
    // At the end there is nothing to overwrite and the character is appended. Elsewhere exactly
    // one character is replaced, so a single new one keeps the length: 4 at column 3 turns 10:25
    // into 10:45.
    if (start >= m_pEdit->GetWindowTextLength()) {
        if (with.size() == 1 && with[0] == ch)
            m_pEdit->DefaultChar(ch);
        else
            m_pEdit->ReplaceSel(CString(with), TRUE);
        return;
    }
    m_pEdit->SetSel(start, start + 1);
    m_pEdit->ScrollCaret();
    m_pEdit->ReplaceSel(CString(with), TRUE);
}

// A separator position: the separator overwrites itself; a digit up to the
// highest puts the separator there and is typed again into the next field.
bool CCtrlEditTimeBehavior::SeparatorStep(char16_t ch, char16_t highest, bool insertOnSpace, int start)
{
    const std::u16string text = m_pEdit->Text();
    // The space before AM or PM must survive when a further field is still to be typed, so the
    // separator is inserted before it. With seconds shown, a 3 typed at column 5 of 10:25 AM gives
    // 10:25: AM and then 10:25:3 AM.
    const bool onSpace = insertOnSpace && start < int(text.size()) && text[std::size_t(start)] == u' ';
    const char16_t separator = m_settings.separator;
    if (ch == separator || (ch >= u'0' && ch <= highest)) {
        // A refused key still returns true: it belonged to this position and must not go on to
        // AmPmLetter.
        if (!BehaviorShouldEnter(ch))
            return true;
        if (onSpace)
            m_pEdit->ReplaceSel(CString(separator), TRUE);
        else
            Overwrite(start, std::u16string(1, separator), separator);
        // The digit is sent as a new keystroke once the separator is in, so BehaviorChar reads the
        // moved caret and applies the rules of the next field.
        if (ch != separator)
            m_pEdit->SendMessage(WM_CHAR, WPARAM(ch), 1);
        return true;
    }
    return false;
}

void CCtrlEditTimeBehavior::DigitStep(char16_t ch, int start, bool insertOnSpace)
{
    if (!BehaviorShouldEnter(ch))
        return;
    const std::u16string text = m_pEdit->Text();
    if (insertOnSpace && start < int(text.size()) && text[std::size_t(start)] == u' ')
        m_pEdit->ReplaceSel(CString(ch), TRUE);
    else
        Overwrite(start, std::u16string(1, ch), ch);
}

void CCtrlEditTimeBehavior::BehaviorChar(UINT code, UINT, UINT)
{
    if (m_pEdit->IsReadOnly())
        return;
    const char16_t ch = char16_t(code);
    const editrules::TimeSettings s = Settings();
    const bool twelve = !s.Is24Hour();
    int start = 0;
    int end = 0;
    m_pEdit->GetSel(start, end);
    const std::u16string text = m_pEdit->Text();
    const int length = int(text.size());
    // Removing a character in the middle would pull the later fields out of their columns, so the
    // text shrinks from its end.
    if (ch < 0x20) {
        // Backspace inside the text only moves the caret.
        if (ch == 8 && start < length)
            m_pEdit->SendMessage(WM_KEYDOWN, VK_LEFT_KEY, 0);
        else
            m_pEdit->DefaultChar(ch);
        return;
    }
    switch (start) {
    case 0:
        if (editrules::HourFirstDigitAllowed(s, ch)) {
            if (!BehaviorShouldEnter(ch))
                return;
            Overwrite(start, std::u16string(1, ch), ch);
            const std::u16string now = m_pEdit->Text();
            // A new first digit can make the old second one impossible. On the 24-hour clock, 2
            // typed over the 1 of 19 gives 29, which becomes 20; on the twelve-hour clock, 0 typed
            // over the 1 of 10 gives 00, which becomes 01. The replaced digit stays selected for
            // the next key.
            if (now.size() >= 2 && IsDigit(now[1]) && !editrules::HourInRange(s, (ch - u'0') * 10 + (now[1] - u'0'))) {
                const char16_t lowest = (twelve && ch == u'0') ? u'1' : u'0';
                m_pEdit->SetSel(1, 2);
                m_pEdit->ReplaceSel(CString(lowest), TRUE);
                m_pEdit->SetSel(1, 2);
            }
            return;
        }
        // In an empty field, a digit that cannot start an hour is taken as its second digit: 7
        // gives 07.
        if (start >= length && editrules::HourSecondDigitAllowed(s, u'0', ch)) {
            if (BehaviorShouldEnter(ch))
                m_pEdit->ReplaceSel(CString(std::u16string{u'0', ch}), TRUE);
            return;
        }
        break;
    case 1:
        if (length >= 1 && editrules::HourSecondDigitAllowed(s, text[0], ch)) {
            if (BehaviorShouldEnter(ch))
                Overwrite(start, std::u16string(1, ch), ch);
            return;
        }
        // A separator after one digit closes the hour: 7 and the separator become 07 and the
        // separator.
        if (ch == s.separator && start >= length && length == 1 && IsDigit(text[0])) {
            if (editrules::HourInRange(s, text[0] - u'0') && BehaviorShouldEnter(ch)) {
                m_pEdit->SetSel(0, 1);
                m_pEdit->ReplaceSel(CString(std::u16string{u'0', text[0], s.separator}), TRUE);
            }
            return;
        }
        break;
    case 2:
        if (SeparatorStep(ch, u'5', false, start))
            return;
        break;
    case 3:
        if (ch >= u'0' && ch <= u'5') {
            if (!BehaviorShouldEnter(ch))
                return;
            Overwrite(start, std::u16string(1, ch), ch);
            const int minute = editrules::TimeMinute(m_pEdit->Text());
            if (minute != -1 && (minute < 0 || minute > 59)) {
                m_pEdit->SetSel(4, 5);
                m_pEdit->ReplaceSel(u"0", TRUE);
                m_pEdit->SetSel(4, 5);
            }
            return;
        }
        break;
    case 4:
        if (IsDigit(ch)) {
            DigitStep(ch, start, false);
            if (!s.HasSeconds())
                CompleteAmPm();
            return;
        }
        break;
    case 5:
    case 8: {
        // Column 5 or 8 holds a separator if another field follows, otherwise the space before AM
        // or PM. In the latter case the marker is completed first, because AmPmLetter ignores a
        // text that stops short of it: p typed after 10:25 makes 10:25 AM, then 10:25 PM.
        const bool nextField = start == 5 ? s.HasSeconds() : s.HasFrames();
        if (nextField) {
            if (SeparatorStep(ch, start == 5 ? u'5' : u'2', true, start))
                return;
        } else if (twelve && (start == 5 || s.HasSeconds())) {
            if (ch == u' ' && BehaviorShouldEnter(ch))
                Overwrite(start, u" ", ch);
            CompleteAmPm();
            if (ch == u' ')
                return;
        }
        break;
    }
    case 6:
    case 9: {
        const bool shown = start == 6 ? s.HasSeconds() : s.HasFrames();
        const char16_t highest = start == 6 ? u'5' : u'2';
        if (shown && ch >= u'0' && ch <= highest) {
            DigitStep(ch, start, true);
            return;
        }
        if (shown && IsDigit(ch))
            return;  // refused at this position
        break;
    }
    case 7:
    case 10: {
        const bool shown = start == 7 ? s.HasSeconds() : s.HasFrames();
        if (shown && IsDigit(ch)) {
            DigitStep(ch, start, true);
            // This is the last digit of the last shown field, either the frame or, without frames,
            // the second.
            if (start == 10 || !s.HasFrames())
                CompleteAmPm();
            return;
        }
        break;
    }
    case 11:
        if (s.HasFrames() && twelve && ch == u' ') {
            if (BehaviorShouldEnter(ch))
                Overwrite(start, u" ", ch);
            CompleteAmPm();
            return;
        }
        break;
    default:
        break;
    }
    AmPmLetter(code, start, end);
}

// A or P sets the whole marker wherever the caret stands, provided the text reaches the marker's
// column. Other letters count just behind the marker's first letter, where they complete it or
// step over a matching letter.
void CCtrlEditTimeBehavior::AmPmLetter(UINT code, int start, int end)
{
    const editrules::TimeSettings s = Settings();
    const std::u16string text = m_pEdit->Text();
    const int at = s.AmPmStart();
    if (s.Is24Hour() || int(text.size()) < at)
        return;
    const char16_t up = Upper(char16_t(code));
    if (up == u'A' || up == u'P') {
        SetAMPM(up == u'A');
        const std::u16string& chosen = up == u'A' ? s.am : s.pm;
        // The caret moves on if the marker really starts with the typed letter, which depends on
        // the locale. The keys are posted, so they arrive after this keystroke has been dealt
        // with.
        if (!chosen.empty() && Upper(chosen[0]) == up) {
            // Past the first letter: one step from its start, two from the space.
            if (start == at)
                m_pEdit->PostMessage(WM_KEYDOWN, VK_RIGHT_KEY, 0);
            else if (start == at - 1) {
                m_pEdit->PostMessage(WM_KEYDOWN, VK_RIGHT_KEY, 0);
                m_pEdit->PostMessage(WM_KEYDOWN, VK_RIGHT_KEY, 0);
            }
        }
        return;
    }
    if (start <= at)
        return;
    const std::u16string part = text.substr(std::size_t(at));
    const int length = int(text.size());
    // Either the caret stands at the end of a partial marker, or a selection running to the end is
    // about to be replaced.
    const bool incomplete = (start == length && part != s.am && part != s.pm) || (start != end && end >= length);
    if (incomplete) {
        const std::u16string& reference = (!part.empty() && !s.am.empty() && part[0] == s.am[0]) ? s.am : s.pm;
        const std::size_t offset = std::size_t(start - at);
        if (offset < reference.size() && Upper(reference[offset]) == up) {
            // With 10:25 A and the caret at 7, an m adds the missing M and the caret returns to 7.
            // The second call finds the marker complete and the caret before the M, so it posts
            // one step to the right and the recursion ends.
            m_pEdit->ReplaceSel(CString(reference.substr(offset)), TRUE);
            m_pEdit->SetSel(start, start);
            AmPmLetter(code, start, start);
        }
        return;
    }
    if (start == end && start < length && Upper(text[std::size_t(start)]) == up)
        m_pEdit->PostMessage(WM_KEYDOWN, VK_RIGHT_KEY, 0);
}

// Keys.

void CCtrlEditTimeBehavior::BehaviorKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (m_pEdit->IsReadOnly())
        return;
    const editrules::TimeSettings s = Settings();
    int start = 0;
    int end = 0;
    m_pEdit->GetSel(start, end);
    const int length = m_pEdit->GetWindowTextLength();
    if (key == VK_UP || key == VK_DOWN) {
        const bool up = key == VK_UP;
        const int at = s.AmPmStart();
        // Steps stop at the limits instead of wrapping: Up leaves minute 59 alone. A field that
        // cannot be read (-1) is not changed.
        auto step = [&](int value, int highest, void (CCtrlEditTimeBehavior::*set)(int)) {
            if (value == -1)
                return;
            if (up && value < highest)
                (this->*set)(value + 1);
            else if (!up && value > 0)
                (this->*set)(value - 1);
        };
        // The caret column picks the field. The AM/PM test has to come before those for seconds
        // and frames, because the marker takes their columns when they are hidden.
        if (start <= 2) {
            const int hour = GetHour();
            if (hour == -1)
                return;
            if (s.Is24Hour()) {
                step(hour, 23, &CCtrlEditTimeBehavior::SetHour);
                return;
            }
            // The twelve-hour clock switches AM and PM at noon and midnight.
            const bool am = editrules::TimeAmPm(s, m_pEdit->Text()) == s.am;
            // The hour runs from 12 AM to 11 PM without wrapping. Up turns 11 AM into 12 PM but
            // leaves 11 PM; Down turns 12 PM into 11 AM but leaves 12 AM. Between 12 and 1 the
            // marker stays: 12 PM goes up to 1 PM.
            if (up) {
                if (hour == 11) {
                    if (am) {
                        SetHour(12);
                        SetAMPM(false);
                    }
                } else if (hour == 12) {
                    SetHour(1);
                } else if (hour >= 1 && hour < 11) {
                    SetHour(hour + 1);
                }
            } else {
                if (hour == 12) {
                    if (!am) {
                        SetHour(11);
                        SetAMPM(true);
                    }
                } else if (hour == 1) {
                    SetHour(12);
                } else if (hour > 1 && hour <= 11) {
                    SetHour(hour - 1);
                }
            }
        } else if (start <= 5) {
            step(GetMinute(), 59, &CCtrlEditTimeBehavior::SetMinute);
        } else if (!s.Is24Hour() && start >= at && start <= at + s.AmPmLength()) {
            // AM becomes PM; PM, or a marker that is missing or partial, becomes AM.
            SetAMPM(editrules::TimeAmPm(s, m_pEdit->Text()) != s.am);
        } else if (start <= 8) {
            step(GetSecond(), 59, &CCtrlEditTimeBehavior::SetSecond);
        } else if (start <= 11) {
            // Frames count from 0, so 25 per second allows 24 at most; the floor covers a rate of
            // 0.
            step(GetFrame(), std::max(0, s.framesPerSecond - 1), &CCtrlEditTimeBehavior::SetFrame);
        }
        return;
    }
    if (key == VK_DELETE) {
        // Only the end of the text can be deleted; the layout stays.
        if ((start != end && end >= length) || (start == end && start == length - 1))
            m_pEdit->DefaultKey(VK_DELETE);
        return;
    }
    CCtrlEditBehavior::BehaviorKeyDown(key, repeat, flags);
}

// Focus loss.

void CCtrlEditTimeBehavior::BehaviorKillFocus(CWnd* newWnd)
{
    CCtrlEditBehavior::BehaviorKillFocus(newWnd);
    // The mask leaves out the padding, trimming and SKIP_EMPTY bits, which have no effect on a
    // time field.
    const UINT options = m_uFlags & FOCUS_OPTIONS;
    if (!options)
        return;
    if (m_pEdit->GetWindowTextLength() == 0) {
        if (options & BEEP_EMPTY)
            ::MessageBeep(MB_ICONEXCLAMATION);
        if (options & RANGE_EMPTY)
            AdjustWithinRange();
        if ((options & (MESSAGE_EMPTY | FOCUS_EMPTY)) == (MESSAGE_EMPTY | FOCUS_EMPTY))
            ShowErrorMessage();
        if (options & FOCUS_EMPTY)
            m_pEdit->SetFocus();
    } else if (!IsValid(true)) {
        if (options & BEEP_INVALID)
            ::MessageBeep(MB_ICONEXCLAMATION);
        // The time is corrected before the message appears and the focus returns. Both still
        // follow when their options are set, because validity was judged once, above.
        if (options & RANGE_INVALID)
            AdjustWithinRange();
        if ((options & (MESSAGE_INVALID | FOCUS_INVALID)) == (MESSAGE_INVALID | FOCUS_INVALID))
            ShowErrorMessage();
        if (options & FOCUS_INVALID)
            m_pEdit->SetFocus();
    }
}

void CCtrlEditTimeBehavior::AdjustWithinRange()
{
    if (IsValid(true))
        return;
    // The text is refiltered before it is read, so GetTime works on what the filter made of it; an
    // empty edit gets a space for that purpose. The limits have no frame part, so a corrected time
    // gets frame 0.
    if (m_pEdit->GetWindowTextLength() > 0)
        BehaviorRedraw();
    else
        m_pEdit->SetWindowText(u" ");
    const editrules::TimeOfDay time = GetTime();
    const editrules::TimeOfDay& low = m_settings.minimum;
    const editrules::TimeOfDay& high = m_settings.maximum;
    if (time.Seconds() < low.Seconds())
        SetTime(low.hour, low.minute, low.second, 0);
    else if (time.Seconds() > high.Seconds())
        SetTime(high.hour, high.minute, high.second, 0);
}

// The complete class sets up the behaviour base with itself as the served edit, in place of the
// nullptr named by CCtrlEditTimeBehavior. Paste is routed to the behaviour here, unlike in the
// numeric edit.
CCtrlEditTime::CCtrlEditTime()
    : CCtrlEditBehavior(this)
{
    m_behavior = this;
    m_routes = ROUTE_CHAR | ROUTE_KEYDOWN | ROUTE_KILLFOCUS | ROUTE_PASTE;
}

LRESULT CCtrlEditTime::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CHAR) {
        if (IsReadOnly())
            return 0;
        // Enter is caught before the character routing, so BehaviorChar does not see it. The owner
        // hears 0 from the focus loss and then 13, by which time any correction of the text is
        // done. A read-only edit returned above and sends nothing on Enter.
        if (wParam == VK_RETURN) {
            // Moving the focus runs the focus loss (notification 0) first.
            if (CWnd* parent = GetParent())
                parent->SetFocus();
            NotifyOwner(VK_RETURN);
            return 0;
        }
    }
    return CCtrlEdit::WindowProc(message, wParam, lParam);
}
