#pragma once
// CCtrlEditTime: an edit for a time of day or a time code: two-digit hours
// and minutes, optionally seconds and frames, joined by the locale's time
// separator, in 24-hour form or 12-hour form with the AM/PM text (all read
// with QLocale at construction). Digits are overwritten one by one within
// each position's limits, the arrow keys step the field under the caret and
// focus loss checks the range 00:00:00-23:59:59.

#include "ui/controls/CCtrlEdit.h"
#include "ui/controls/CtrlEditRules.h"

class CCtrlEditTimeBehavior : virtual public CCtrlEditBehavior {
public:
    enum : UINT {
        HOUR24 = editrules::TIME_24HOUR,
        SECONDS = editrules::TIME_SECONDS,
        FRAMES = editrules::TIME_FRAMES,
    };

    CCtrlEditTimeBehavior();

    void Set24HourFormat(bool on = true);
    void ShowSeconds(bool on = true);
    /// 1 or more shows seconds and frames; less hides the frames.
    void SetFrameRate(int framesPerSecond);
    /// Hours in 24-hour form.
    void SetTime(int hour, int minute, int second = 0, int frame = 0);
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetFrame() const;
    CString GetAMPM() const;
    editrules::TimeOfDay GetTime() const;
    void SetHour(int hour);
    void SetMinute(int minute);
    void SetSecond(int second);
    void SetFrame(int frame);
    void SetAMPM(bool am);
    CString FormatTime(int hour, int minute, int second, int frame, LPCTSTR ampm = u"") const;
    void AdjustWithinRange();

    CString BehaviorValidText() const override;
    void BehaviorChar(UINT ch, UINT repeat, UINT flags) override;
    void BehaviorKeyDown(UINT key, UINT repeat, UINT flags) override;
    void BehaviorKillFocus(CWnd* newWnd) override;
    virtual bool IsValid(bool checkRange = true) const;
    virtual bool IsWithinRange(const editrules::TimeOfDay& time) const;
    virtual void ShowErrorMessage() const;

    editrules::TimeSettings Settings() const;

protected:
    enum class Field { Hour, Minute, Second, Frame };
    void SetField(Field field, int value);
    void CompleteAmPm();
    void AmPmLetter(UINT code, int start, int end);
    /// Puts ch at start: overwrites one character, or inserts at the end.
    void Overwrite(int start, const std::u16string& with, char16_t ch);
    bool SeparatorStep(char16_t ch, char16_t highest, bool insertOnSpace, int start);
    void DigitStep(char16_t ch, int start, bool insertOnSpace);

    editrules::TimeSettings m_settings;
};

class CCtrlEditTime : public CCtrlEdit, public CCtrlEditTimeBehavior {
public:
    CCtrlEditTime();
    CString GetValidText() const override { return BehaviorValidText(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
