#pragma once
// CCtrlEditNumeric: an edit that only ever holds a number: at most so many
// whole digits and decimal places, optionally a sign, in the locale's signs
// (read with QLocale at construction). Every keystroke keeps the text a
// well-formed number; on focus loss the options can pad, trim, beep, put the
// value back into the range, show a fixed English message and keep the
// focus. CCtrlEditInteger is the same with no decimal places.

#include "ui/controls/CCtrlEdit.h"
#include "ui/controls/CtrlEditRules.h"

class CCtrlEditNumericBehavior : public CCtrlEditBehavior {
public:
    enum : UINT {
        NO_NEGATIVE = editrules::NUM_NO_NEGATIVE,
        AUTO_DECIMAL = editrules::NUM_AUTO_DECIMAL,
        PAD_ALWAYS = editrules::NUM_PAD_ALWAYS,
        PAD_NOT_TYPING = editrules::NUM_PAD_NOT_TYPING,
    };

    /// A negative count of whole digits refuses negative numbers.
    CCtrlEditNumericBehavior(CCtrlEdit* edit, int maxWholeDigits, int decimalPlaces);

    void SetMaxWholeDigits(int count);
    void SetMaxDecimalPlaces(int count);
    void AllowNegative(bool allow = true);
    void SetRange(double minimum, double maximum);
    /// Sets the text to FormatValue (value, trim); the filter reformats it.
    void SetValue(double value, bool trim = true);
    void SetIntValue(int value);
    double GetValue() const;
    int GetIntValue() const;

    CString GetNumericText(const CString& text, bool standardSigns = false) const;
    CString GetSeparatedText(const CString& numeric) const;
    CString FormatValue(double value, bool trim = true) const;
    void AdjustWithinRange();

    CString BehaviorValidText() const override;
    void BehaviorChar(UINT ch, UINT repeat, UINT flags) override;
    void BehaviorKeyDown(UINT key, UINT repeat, UINT flags) override;
    void BehaviorKillFocus(CWnd* newWnd) override;
    virtual bool IsValid() const;
    virtual void ShowErrorMessage() const;

    /// The settings with the current flags, for the window-free rules.
    editrules::NumericSettings Settings() const;

protected:
    void AdjustSeparators(int oldSeparators);
    void InsertDefault(char16_t ch, bool adjust);
    void Overwrite(int start, int end, int span, const std::u16string& with);

    editrules::NumericSettings m_settings;
};

class CCtrlEditNumeric : public CCtrlEdit, public CCtrlEditNumericBehavior {
public:
    explicit CCtrlEditNumeric(int maxWholeDigits = 9, int decimalPlaces = 4);
    CString GetValidText() const override { return BehaviorValidText(); }
};

class CCtrlEditInteger : public CCtrlEditNumeric {
public:
    explicit CCtrlEditInteger(int maxWholeDigits = 9) : CCtrlEditNumeric(maxWholeDigits, 0) {}
};
