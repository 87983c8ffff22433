#pragma once
// CCtrlEdit: the program's single-line edit on the kit edit. It adds a
// background brush and text colour for the reflected control-colour
// messages, the "CCtrlEdit_EN_EDITENTER" notification to the owner (else the
// parent) with wParam 13 on Enter or 0 when a typed field loses the focus
// or is left with Tab (lParam the control id), and text filters that keep
// the text valid however it changes (WM_SETTEXT, WM_PASTE, WM_CUT, WM_CLEAR).
// Asked to commit the edit in progress (CGlobal::WM_COMMIT_EDIT) it tells its
// owner and parent what a focus loss tells them, keeping the focus.
//
// A typed edit derives from CCtrlEdit and from one behaviour: the behaviour
// decides the valid text, takes the keys routed to it and acts on focus loss.

#include "platform/gdi/CGdiObject.h"
#include "platform/kit/CExtControls.h"

#include <string>

class CCtrlEditBehavior;

class CCtrlEdit : public CExtEdit {
public:
    /// Which messages a typed edit hands to its behaviour.
    enum : UINT { ROUTE_CHAR = 0x1, ROUTE_KEYDOWN = 0x2, ROUTE_KILLFOCUS = 0x4, ROUTE_PASTE = 0x8 };
    /// Colour flags: bit 0 answers the control-colour messages without a brush.
    static constexpr UINT COLOR_ALWAYS = 0x1;

    CCtrlEdit();
    ~CCtrlEdit() override;

    /// The registered "CCtrlEdit_EN_EDITENTER" message, one for the program.
    static UINT EditEnterMessage();

    /// Sets the window text to the valid text when they differ.
    virtual void Redraw();
    /// The text the field should show; the plain edit shows what it has.
    virtual CString GetValidText() const;
    /// Asked before a character goes into the text.
    virtual bool ShouldEnter(char16_t ch);

    void SetText(LPCTSTR text);
    CString GetText() const;
    void SetBackColor(COLORREF color);

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    /// Sends the notification when the receiver has a window.
    void NotifyOwner(WPARAM code);

    // Pieces the behaviours use.
    std::u16string Text() const { return GetText().Str(); }
    bool IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }
    /// The edit's own handling of a character or a key (as if typed).
    void DefaultChar(char16_t ch);
    void DefaultKey(UINT key);
    void ScrollCaret();
    LRESULT PasteFilter();

    CBrush m_backBrush;
    COLORREF m_textColor = 0;
    UINT m_colorFlags = 0;

protected:
    /// WindowProc's work; WindowProc itself notes the user's typing.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    CCtrlEditBehavior* m_behavior = nullptr;
    UINT m_routes = 0;
};

/// The base of every behaviour: the served edit (not owned) and the flags.
/// Bits 0x0001-0x0800 are the focus-loss options; higher ones belong to the
/// concrete behaviour.
class CCtrlEditBehavior {
public:
    // Focus-loss options.
    enum : UINT {
        BEEP_INVALID = 0x0001,
        BEEP_EMPTY = 0x0002,
        RANGE_INVALID = 0x0004,
        RANGE_EMPTY = 0x0008,
        FOCUS_INVALID = 0x0010,
        FOCUS_EMPTY = 0x0020,
        MESSAGE_INVALID = 0x0040,  // with FOCUS_INVALID
        MESSAGE_EMPTY = 0x0080,    // with FOCUS_EMPTY
        PAD_WHOLE = 0x0100,
        PAD_DECIMALS = 0x0200,
        SKIP_EMPTY = 0x0400,
        TRIM_ZEROS = 0x0800,
        FOCUS_OPTIONS = 0x00FF,
    };

    explicit CCtrlEditBehavior(CCtrlEdit* edit) : m_pEdit(edit) {}
    virtual ~CCtrlEditBehavior() = default;
    CCtrlEditBehavior(const CCtrlEditBehavior&) = delete;
    CCtrlEditBehavior& operator=(const CCtrlEditBehavior&) = delete;

    virtual CString BehaviorValidText() const = 0;
    virtual void BehaviorChar(UINT ch, UINT repeat, UINT flags) = 0;
    virtual void BehaviorKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void BehaviorKillFocus(CWnd* newWnd);
    virtual LRESULT BehaviorPaste();
    virtual LRESULT BehaviorDefault();
    virtual void BehaviorRedraw();
    virtual bool BehaviorShouldEnter(char16_t ch);

    /// New flags = add | (flags & ~remove); false (and no redraw) when they
    /// stay the same.
    bool ModifyFlags(UINT add, UINT remove);
    UINT GetFlags() const { return m_uFlags; }

protected:
    CCtrlEdit* m_pEdit;
    UINT m_uFlags = 0;
};

/// Letters and digits up to a maximum count, without the invalid characters.
class CCtrlEditAlphanumeric : public CCtrlEdit, public CCtrlEditBehavior {
public:
    explicit CCtrlEditAlphanumeric(int maxChars = 0, LPCTSTR invalidChars = u"");
    void SetInvalidCharacters(LPCTSTR chars);
    CString GetValidText() const override { return BehaviorValidText(); }
    CString BehaviorValidText() const override;
    void BehaviorChar(UINT ch, UINT repeat, UINT flags) override;

    int m_maxChars;
    CString m_invalidChars;
};
