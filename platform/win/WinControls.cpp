/*
 * Implements the edit, static, button and combo box window classes on top of Qt widgets. A maker
 * picks the widget and host from the creation style; the host's ControlProc then turns window
 * messages into widget calls, and the widget's signals go back to the parent as notification
 * codes. The MFC-style classes hold no state here: their methods only send messages to the window.
 * Cut, copy and paste from keys, menus and the middle button are all sent as clipboard messages,
 * so a window procedure can see them before the text changes. A scope guard at the end restores
 * the caret of the focused field.
 */
#include "platform/win/WinControls.h"

#include "platform/mfc/CStringQt.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinControlHost.h"
#include "platform/win/WinWidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

using namespace wincontrol;

namespace {

// A field that takes no typing shows the face colour behind its text, as the
// platform's read-only edits do, so that it does not look like a place to
// type; its text can still be selected and copied. A colour the owner gives
// (the control-colour message) still comes first.
void ShowReadOnly(QWidget* control, bool readOnly)
{
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    QPalette palette = control->palette();
    // The former colour is not remembered: a field made writable again takes the Base colour the
    // application palette has for its kind of widget, so a Base set on this one control by other
    // means is lost here.
    palette.setColor(QPalette::Base, readOnly ? QColor(GetRValue(face), GetGValue(face), GetBValue(face))
                                              : QApplication::palette(control).color(QPalette::Base));
    control->setPalette(palette);
}

// An edit's own ways of cutting and pasting (its context menu, a middle
// click) become the clipboard messages of the window that owns its text, so
// a window that filters WM_PASTE sees every paste.
template <class Base>
class ClipboardRouted : public Base {
public:
    using Base::Base;
    /// WM_PASTE is for the mouse selection (a middle click), not the clipboard.
    bool m_pasteSelection = false;

protected:
    // The window that gets the clipboard messages, asked for at the time of the event. It can be
    // null while the widget has no host, so both event handlers test the handle before they send.
    virtual HWND Target() const = 0;
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        std::unique_ptr<QMenu> menu(this->createStandardContextMenu());
        // Qt names the menu's commands only from 6.5 on; before, their
        // (translated) text before the shortcut tells them apart.
        const char* context = std::is_base_of_v<QPlainTextEdit, Base> ? "QWidgetTextControl" : "QLineEdit";
        // Pairs each of Qt's menu commands with its clipboard message. The texts are Qt's own
        // source strings, including the & for the shortcut letter, because translate() finds a
        // translation only by the exact string and context.
        const struct {
            const char* name;
            const char* text;
            UINT message;
        } commands[] = {{"edit-cut", "Cu&t", WM_CUT},
                        {"edit-copy", "&Copy", WM_COPY},
                        {"edit-paste", "&Paste", WM_PASTE},
                        {"edit-delete", "Delete", WM_CLEAR}};
        for (const auto& command : commands) {
            const QString text = QCoreApplication::translate(context, command.text);
            const QList<QAction*> actions = menu->actions();
            const auto found = std::find_if(actions.begin(), actions.end(), [&](const QAction* action) {
                // An action's text carries its shortcut after a tab, so "Cu&t\tCtrl+X" is cut down
                // to "Cu&t" before it is compared. The text counts only when the action has no
                // object name; a named action is matched by name alone.
                return action->objectName() == QLatin1String(command.name)
                       || (action->objectName().isEmpty() && action->text().section(QLatin1Char('\t'), 0, 0) == text);
            });
            if (found == actions.end())
                continue;
            QAction* action = *found;
            // Takes Qt's own slot off the action. Left connected, it would edit the text directly,
            // next to the message, and a window that filters WM_PASTE could not stop it.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            // The handle is captured by value and tested when the command fires, because the
            // window may be destroyed while the menu is open.
            QObject::connect(action, &QAction::triggered, action, [hwnd = Target(), message = command.message] {
                if (::IsWindow(hwnd))
                    ::SendMessage(hwnd, message, 0, 0);
            });
        }
        const CModalLoop loop;
        menu->exec(event->globalPos());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // On platforms without a mouse selection the middle button falls through to Qt. Where
        // there is one, the event ends here even for a read-only field, so Qt's own middle-click
        // paste does not run as well.
        if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
            const HWND hwnd = Target();
            if (hwnd && !this->isReadOnly()) {
                if constexpr (std::is_base_of_v<QPlainTextEdit, Base>)
                    this->setTextCursor(this->cursorForPosition(event->position().toPoint()));
                // SendMessage returns only after the host has handled WM_PASTE, so the flag is up
                // for just this one paste. If it stayed set, the next paste by key would insert
                // the mouse selection instead of the clipboard.
                m_pasteSelection = true;
                ::SendMessage(hwnd, WM_PASTE, 0, 0);
                m_pasteSelection = false;
            }
            return;
        }
        Base::mouseReleaseEvent(event);
    }
};

class EditWidget : public ClipboardRouted<WinWidget<QLineEdit>> {
protected:
    HWND Target() const override { return m_host ? m_host->Hwnd() : nullptr; }
};

class MultiEditWidget : public ClipboardRouted<WinWidget<QPlainTextEdit>> {
protected:
    HWND Target() const override { return m_host ? m_host->Hwnd() : nullptr; }
};

std::atomic<EditTypingHook>& TypingHook()
{
    static std::atomic<EditTypingHook> hook{nullptr};
    return hook;
}

// The user changed the text of the field hwnd.
void NoteUserTyping(HWND hwnd)
{
    // The hook is loaded once into a local, so the pointer tested is the pointer called even if
    // another thread replaces or clears it in between.
    if (const EditTypingHook hook = TypingHook().load(); hook && hwnd)
        hook(hwnd);
}

// The clipboard message a cut, copy or paste key stands for; 0 for other keys.
UINT ClipboardMessageOfKey(const QKeyEvent& key)
{
    // QKeyEvent::matches goes by the platform's key bindings, so a second binding such as
    // Shift+Insert counts as paste wherever the platform defines it.
    if (key.matches(QKeySequence::Paste))
        return WM_PASTE;
    if (key.matches(QKeySequence::Cut))
        return WM_CUT;
    if (key.matches(QKeySequence::Copy))
        return WM_COPY;
    return 0;
}

// A cut, copy or paste key arriving as WM_KEYDOWN or WM_CHAR becomes its
// message, sent once: with WM_CHAR for a key that makes a control character,
// else with WM_KEYDOWN. True when the key was one of them; the widget's own
// handling then runs for neither message.
bool RouteClipboardKey(HWND hwnd, UINT message, const QEvent* pending)
{
    // A WM_KEYDOWN or WM_CHAR that code sends without a key press behind it has no pending key
    // event, and is left to the caller's normal handling.
    if (!pending || pending->type() != QEvent::KeyPress || (message != WM_KEYDOWN && message != WM_CHAR))
        return false;
    const auto& key = *static_cast<const QKeyEvent*>(pending);
    const UINT command = ClipboardMessageOfKey(key);
    if (!command)
        return false;
    // Ctrl+V makes the control character 0x16, so its text is not empty: WM_KEYDOWN sends nothing
    // and the WM_CHAR sends WM_PASTE. Shift+Insert makes no text, so its WM_KEYDOWN sends the
    // message. Both cases return true, which keeps the widget from pasting a second time.
    if ((message == WM_CHAR) == !key.text().isEmpty())
        ::SendMessage(hwnd, command, 0, 0);
    return true;
}

// The edit inside a drop-down combo: its text is the combo's, so its keys,
// menu and middle click send the combo the clipboard messages, as the
// platform's combo passes them to its edit.
class ComboEdit : public ClipboardRouted<QLineEdit> {
public:
    // Filled in by ComboHost right after it makes the edit. The combo's window, not one of the
    // edit's own, is the target, since the inner edit has no window handle.
    HWND m_combo = nullptr;

protected:
    HWND Target() const override { return m_combo; }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (const UINT command = ClipboardMessageOfKey(*event)) {
            if (::IsWindow(m_combo))
                ::SendMessage(m_combo, command, 0, 0);
            // Accepted and not passed on: QLineEdit would otherwise carry out the same cut, copy
            // or paste itself after the combo has had its message.
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// What the clipboard messages do to a line of text: they act on the
// selection, as the platform's edit does; a read-only edit only copies.
void LineClipboardMessage(QLineEdit* edit, UINT message, bool fromSelection)
{
    if (message == WM_COPY) {
        edit->copy();
        return;
    }
    // Copying is dealt with before this test because it leaves the text alone; everything from
    // here on changes it. The Qt calls used on a line edit do not all look at the read-only flag
    // themselves, insert() among them.
    if (edit->isReadOnly())
        return;
    if (message == WM_CUT)
        edit->cut();
    else if (message == WM_CLEAR)
        edit->del();
    else if (fromSelection)
        edit->insert(QGuiApplication::clipboard()->text(QClipboard::Selection));
    else
        edit->paste();
}

// The single-line edit. The text, caret and selection live in the QLineEdit and are read from it
// whenever a message asks, while the window core keeps a copy of the text that WM_SETTEXT brings.
class EditHost : public ControlHost<QLineEdit> {
public:
    EditHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, new EditWidget)
    {
        const DWORD style = DWORD(cs.style);
        m_control->setReadOnly(style & ES_READONLY);
        ShowReadOnly(m_control, style & ES_READONLY);
        if (style & ES_PASSWORD)
            m_control->setEchoMode(QLineEdit::Password);
        m_control->setAlignment((style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
        m_control->setFrame(cs.dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE) || style & WS_BORDER);
        if (cs.lpszName)
            m_control->setText(QString::fromUtf16(cs.lpszName));
        m_ctlColor = (style & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        // Connected only after the initial text is in place, so creating the field sends no
        // EN_CHANGE. Qt emits textChanged for setText as well, but textEdited not, which is why
        // the typing hook hangs on the second signal.
        QObject::connect(m_control, &QLineEdit::textChanged, m_control, [this] { NotifyParent(EN_CHANGE); });
        QObject::connect(m_control, &QLineEdit::textEdited, m_control, [this] { NoteUserTyping(Hwnd()); });
    }

protected:
    void OnWidgetFocus(bool in) override { NotifyParent(in ? EN_SETFOCUS : EN_KILLFOCUS); }
    bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        switch (message) {
        case WM_SETTEXT:
            // The text it already holds leaves the caret and the selection
            // where they are: a field shown again mid-typing stays usable.
            if (const QString text = TextOf(lParam); text != m_control->text())
                m_control->setText(text);
            return false;  // the core keeps its copy too
        case WM_GETTEXT:
            *result = CopyOut(m_control->text(), wParam, lParam);
            return true;
        case WM_GETTEXTLENGTH:
            *result = m_control->text().size();
            return true;
        case EM_GETSEL: {
            // Without a selection QLineEdit has no valid selection start, so both ends are
            // reported as the caret position. The packed result holds 16 bits for each end; the
            // two optional pointers get the full values.
            const int start = m_control->hasSelectedText() ? m_control->selectionStart() : m_control->cursorPosition();
            const int end = m_control->hasSelectedText() ? m_control->selectionEnd() : start;
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = DWORD(start);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = DWORD(end);
            *result = LRESULT(MAKELONG(WORD(start), WORD(end)));
            return true;
        }
        // With a text of 5 units, (0, -1) selects everything and (2, 99) becomes setSelection(2,
        // 3). A negative start only drops the selection and leaves the caret where it is. A start
        // behind the end, such as (4, 1), gives the length -3, which Qt takes as a selection
        // running backwards with the caret at 1.
        case EM_SETSEL: {
            const int length = int(m_control->text().size());
            int start = int(wParam);
            int end = int(lParam);
            if (start < 0) {
                m_control->deselect();
                return true;
            }
            if (end < 0 || end > length)
                end = length;
            // Qt rejects a start beyond the end of the text, so it is pulled back to the length:
            // (99, 99) on 5 units puts the caret at 5.
            start = std::min(start, length);
            m_control->setSelection(start, end - start);
            return true;
        }
        case EM_REPLACESEL:
            m_control->insert(TextOf(lParam));
            return true;
        case EM_SCROLLCARET:
            return true;
        // Four things have to change together: Qt's flag, the face colour, the control-colour
        // message the owner is asked with, and the ES_READONLY style bit that other code may read
        // from the window.
        case EM_SETREADONLY:
            m_control->setReadOnly(wParam != 0);
            ShowReadOnly(m_control, wParam != 0);
            m_ctlColor = wParam ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
            Wnd()->ModifyStyle(wParam ? 0 : ES_READONLY, wParam ? ES_READONLY : 0);
            *result = TRUE;
            return true;
        case EM_LIMITTEXT:
            // Zero stands for the default limit and becomes 32767, which is also QLineEdit's own
            // default. Qt cuts a text that is already longer than the new limit.
            m_control->setMaxLength(wParam ? int(wParam) : 32767);
            return true;
        case EM_CANUNDO:
            *result = m_control->isUndoAvailable();
            return true;
        case EM_UNDO:
            *result = m_control->isUndoAvailable();
            // Comes after the availability is read, since undoing the last step leaves nothing
            // more to undo; the answer tells whether this call had a step to take back.
            m_control->undo();
            return true;
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR:
            LineClipboardMessage(m_control, message, static_cast<EditWidget*>(m_control)->m_pasteSelection);
            return true;
        case WM_KEYDOWN:
        case WM_CHAR:
            if (RouteClipboardKey(Hwnd(), message, PendingEvent()))
                return true;
            // False hands the key to the default handling, which lets the widget move its caret or
            // delete. Only WM_CHAR has the extra backspace case below.
            if (message == WM_KEYDOWN)
                return false;
            // A backspace sent by code deletes as the typed key does; Qt
            // takes only printable text from a key event without a key.
            if (wParam == 8 && !(PendingEvent() && PendingEvent()->type() == QEvent::KeyPress)) {
                if (!m_control->isReadOnly())
                    m_control->backspace();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

// ES_MULTILINE: the same messages on QPlainTextEdit; lines end in "\r\n" in
// the window text, as the platform's edit keeps them.
class MultiEditHost : public ControlHost<QPlainTextEdit> {
public:
    MultiEditHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, new MultiEditWidget)
    {
        const DWORD style = DWORD(cs.style);
        m_control->setReadOnly(style & ES_READONLY);
        ShowReadOnly(m_control, style & ES_READONLY);
        m_control->setFrameShape(cs.dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE) || style & WS_BORDER ? QFrame::StyledPanel
                                                                                                          : QFrame::NoFrame);
        // A line edit that scrolls sideways on its own keeps long lines whole; without
        // ES_AUTOHSCROLL they wrap at the widget's width. Wrapped lines add no line ends to the
        // text.
        m_control->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        if (cs.lpszName)
            m_control->setPlainText(FromWindowText(QString::fromUtf16(cs.lpszName)));
        m_ctlColor = (style & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        QObject::connect(m_control, &QPlainTextEdit::textChanged, m_control, [this] {
            NotifyParent(EN_CHANGE);
            // Only the program sets the text through WM_SETTEXT; every other
            // change is the user's.
            if (!m_settingText)
                NoteUserTyping(Hwnd());
        });
    }

protected:
    // Qt keeps a line end as a single "\n". Text going into the widget passes through here and
    // text read from it through WindowText, so the widget never holds the "\r" of a pair.
    static QString FromWindowText(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
    QString WindowText() const { return m_control->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }
    // Positions count "\r\n" as two units, as the window text does.
    int ToWindowPos(int pos) const
    {
        // Adds one unit for each line end before pos. In "a\nb\nc" the c is at 4 for Qt; two line
        // ends precede it, so the answer is 6, its place in "a\r\nb\r\nc".
        const QString text = m_control->toPlainText().left(pos);
        return pos + int(text.count(QLatin1Char('\n')));
    }
    int FromWindowPos(int pos) const
    {
        // The reverse of ToWindowPos, found by walking the text and counting a line end as two
        // units. In "a\nb\nc" position 6 gives 4 again. Position 2, between the "\r" and the "\n",
        // gives 2, the start of the next line. A position past the end gives the length of the
        // text, and a negative one gives 0.
        const QString text = m_control->toPlainText();
        int units = 0;
        int i = 0;
        for (; i < text.size() && units < pos; ++i)
            units += text[i] == QLatin1Char('\n') ? 2 : 1;
        return i;
    }
    void OnWidgetFocus(bool in) override { NotifyParent(in ? EN_SETFOCUS : EN_KILLFOCUS); }
    bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        switch (message) {
        case WM_SETTEXT:
            // As the single-line edit: the same text keeps the caret.
            if (const QString text = FromWindowText(TextOf(lParam)); text != m_control->toPlainText()) {
                // Raised only around setPlainText, because textChanged fires inside that call. The
                // parent still gets EN_CHANGE, but the typing hook is not called for it.
                m_settingText = true;
                m_control->setPlainText(text);
                m_settingText = false;
            }
            return false;
        case WM_GETTEXT:
            *result = CopyOut(WindowText(), wParam, lParam);
            return true;
        case WM_GETTEXTLENGTH:
            *result = WindowText().size();
            return true;
        case EM_GETSEL: {
            const QTextCursor cursor = m_control->textCursor();
            const int start = ToWindowPos(cursor.selectionStart());
            const int end = ToWindowPos(cursor.selectionEnd());
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = DWORD(start);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = DWORD(end);
            *result = LRESULT(MAKELONG(WORD(start), WORD(end)));
            return true;
        }
        case EM_SETSEL: {
            // textCursor() returns a copy, so nothing shows in the widget until setTextCursor puts
            // it back. The first setPosition moves anchor and caret together to the start; the
            // second, with KeepAnchor, moves only the caret and so makes the selection.
            QTextCursor cursor = m_control->textCursor();
            const int length = int(m_control->toPlainText().size());
            if (int(wParam) < 0) {
                cursor.clearSelection();
            } else {
                const int end = int(lParam) < 0 ? length : std::min(FromWindowPos(int(lParam)), length);
                cursor.setPosition(std::min(FromWindowPos(int(wParam)), length));
                cursor.setPosition(end, QTextCursor::KeepAnchor);
            }
            m_control->setTextCursor(cursor);
            return true;
        }
        case EM_REPLACESEL:
            m_control->insertPlainText(FromWindowText(TextOf(lParam)));
            return true;
        case EM_SCROLLCARET:
            m_control->ensureCursorVisible();
            return true;
        case EM_SETREADONLY:
            m_control->setReadOnly(wParam != 0);
            ShowReadOnly(m_control, wParam != 0);
            m_ctlColor = wParam ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
            Wnd()->ModifyStyle(wParam ? 0 : ES_READONLY, wParam ? ES_READONLY : 0);
            *result = TRUE;
            return true;
        case EM_CANUNDO:
            *result = m_control->document()->isUndoAvailable();
            return true;
        case EM_UNDO:
            *result = m_control->document()->isUndoAvailable();
            m_control->undo();
            return true;
        case EM_LIMITTEXT:
            return true;
        case WM_COPY:
            m_control->copy();
            return true;
        case WM_CUT:
        case WM_PASTE:
        case WM_CLEAR:
            // These three change the text, so a read-only edit swallows them. The message still
            // counts as handled, as WM_COPY above does, which needs no such test.
            if (m_control->isReadOnly())
                return true;
            if (message == WM_CUT)
                m_control->cut();
            else if (message == WM_CLEAR)
                m_control->textCursor().removeSelectedText();
            else if (static_cast<MultiEditWidget*>(m_control)->m_pasteSelection)
                m_control->insertPlainText(QGuiApplication::clipboard()->text(QClipboard::Selection));
            else
                m_control->paste();
            return true;
        case WM_KEYDOWN:
        case WM_CHAR:
            return RouteClipboardKey(Hwnd(), message, PendingEvent());
        default:
            return false;
        }
    }

private:
    bool m_settingText = false;  // inside WM_SETTEXT: the change is the program's
};

// Shows text only. It has no ControlProc of its own: the window keeps the text, and OnTextChanged
// copies it to the label.
class StaticHost : public ControlHost<QLabel> {
public:
    StaticHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, new WinWidget<QLabel>)
    {
        // Has to follow the base constructor, which gives each control it hosts StrongFocus; a
        // label must not stop the Tab key or take the focus on a click.
        m_control->setFocusPolicy(Qt::NoFocus);
        const DWORD align = DWORD(cs.style) & 0x3;
        m_control->setAlignment(align == SS_CENTER ? Qt::AlignHCenter | Qt::AlignTop
                                : align == SS_RIGHT ? Qt::AlignRight | Qt::AlignTop
                                                    : Qt::AlignLeft | Qt::AlignTop);
        m_control->setWordWrap(align != 0xC);
        m_ctlColor = WM_CTLCOLORSTATIC;
        if (cs.lpszName)
            m_control->setText(QString::fromUtf16(cs.lpszName));
    }
    void OnTextChanged(CWnd* wnd) override
    {
        CString text;
        wnd->GetWindowText(text);
        m_control->setText(ToQString(text));
    }
};

// Serves push buttons, check boxes and radio buttons alike. The widget can be one of three Qt
// classes, so it is held as QAbstractButton and cast only where check boxes or push buttons
// differ. What a click does depends on the kind from the style, not on the widget's class.
class ButtonHost : public WinHost {
public:
    ButtonHost(CWnd* wnd, const CREATESTRUCT& cs, QAbstractButton* button)
        : WinHost(wnd, cs, button), m_button(button), m_kind(DWORD(cs.style) & BS_TYPEMASK)
    {
        button->setFocusPolicy(Qt::StrongFocus);
        if (cs.lpszName)
            button->setText(QString::fromUtf16(cs.lpszName).replace(QLatin1Char('&'), QStringLiteral("&")));
        // Windows group radio buttons by WS_GROUP, not by parent: exclusivity is ours.
        button->setAutoExclusive(false);
        const bool automatic = m_kind == BS_AUTOCHECKBOX || m_kind == BS_AUTORADIOBUTTON || m_kind == BS_AUTO3STATE;
        const bool checkable = m_kind != BS_PUSHBUTTON && m_kind != BS_DEFPUSHBUTTON && m_kind != BS_GROUPBOX
                               && m_kind != BS_OWNERDRAW;
        // Covers a check box or radio button drawn as a push button as well: BS_PUSHLIKE lies
        // outside the type bits, so the kind stays that of a check box and the QPushButton becomes
        // checkable.
        button->setCheckable(checkable);
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setDefault(m_kind == BS_DEFPUSHBUTTON);
        QObject::connect(button, &QAbstractButton::clicked, button, [this, automatic, checkable] {
            // Qt has already flipped a checkable button when it emits clicked. For a plain
            // BS_CHECKBOX the flip is taken back: unchecked, flipped to checked, set to unchecked
            // again. The owner then gets BN_CLICKED and decides with BM_SETCHECK.
            if (checkable && !automatic) {
                // Plain check boxes and radio buttons change only when told.
                const QSignalBlocker block(m_button);
                m_button->setChecked(!m_button->isChecked());
            } else if (m_kind == BS_AUTORADIOBUTTON) {
                // With Qt's exclusivity off, a click on a radio button that is already on has just
                // turned it off, so it is set again before the rest of its group is cleared.
                const QSignalBlocker block(m_button);
                m_button->setChecked(true);
                UncheckGroup();
            }
            // Sent last, so an owner that reads BM_GETCHECK from its handler finds the button and
            // its group in their final state.
            NotifyParent(BN_CLICKED);
        });
    }
    void OnTextChanged(CWnd* wnd) override
    {
        CString text;
        wnd->GetWindowText(text);
        m_button->setText(ToQString(text));
    }

protected:
    bool PaintsItself() const override { return true; }
    // Check boxes and radio buttons take the static colours; push buttons keep their look.
    UINT CtlColorMessage() const override { return m_button && m_button->isCheckable() && !qobject_cast<QPushButton*>(m_button.data()) ? WM_CTLCOLORSTATIC : 0; }
    bool ControlProc(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override
    {
        switch (message) {
        // The partial state is tested first because Qt reports isChecked() as true for a partially
        // checked box, which would read as BST_CHECKED.
        case BM_GETCHECK:
            if (auto* box = qobject_cast<QCheckBox*>(m_button.data()); box && box->checkState() == Qt::PartiallyChecked)
                *result = BST_INDETERMINATE;
            else
                *result = m_button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
            return true;
        case BM_SETCHECK: {
            const QSignalBlocker block(m_button);
            if (auto* box = qobject_cast<QCheckBox*>(m_button.data()); box && wParam == BST_INDETERMINATE) {
                box->setTristate(true);
                box->setCheckState(Qt::PartiallyChecked);
            } else {
                // Anything but BST_CHECKED unchecks, including BST_INDETERMINATE sent to a button
                // that is not a QCheckBox, since only that class has a third state.
                m_button->setChecked(wParam == BST_CHECKED);
            }
            return true;
        }
        case BM_CLICK:
            // Runs through Qt's clicked signal, so the check state changes and BN_CLICKED is sent
            // just as for a real click. Qt ignores the call on a disabled button.
            m_button->click();
            return true;
        default:
            return false;
        }
    }

private:
    // Unchecks the other automatic radio buttons of this one's WS_GROUP run.
    void UncheckGroup()
    {
        CWnd* self = Wnd();
        CWnd* parent = self ? self->GetParent() : nullptr;
        if (!parent)
            return;
        std::vector<CWnd*> group;
        bool mine = false;
        // Walks the siblings in window order and collects the current run. With A, B, C, D, E,
        // where A and D have WS_GROUP, a click on B stops at D with A, B, C collected; a click on
        // E clears the list at D and ends with D and E.
        for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            if (child->GetStyle() & WS_GROUP) {
                if (mine)
                    break;
                group.clear();
            }
            group.push_back(child);
            mine = mine || child == self;
        }
        for (CWnd* other : group) {
            // The low style bits mean other things to other window classes, so an edit or static
            // in the same run could look like a radio button; the class name settles it.
            // BM_SETCHECK sends no BN_CLICKED, so clearing the others does not notify the parent.
            if (other != self && (other->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON
                && other->GetClassName().CompareNoCase(u"Button") == 0)
                other->SendMessage(BM_SETCHECK, BST_UNCHECKED);
        }
    }

    // A QPointer becomes null when Qt deletes the widget, and CtlColorMessage tests for that
    // before it asks the button anything.
    QPointer<QAbstractButton> m_button;
    DWORD m_kind;
};

class ComboHost : public ControlHost<QComboBox> {
public:
    ComboHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, new WinWidget<QComboBox>)
    {
        const DWORD style = DWORD(cs.style);
        m_sorted = style & CBS_SORT;
        m_control->setEditable((style & 0x3) != CBS_DROPDOWNLIST);
        m_control->setInsertPolicy(QComboBox::NoInsert);
        if (m_control->isEditable()) {
            // Replaces the edit that setEditable made; the combo box owns the new one. The
            // clipboard messages below cast lineEdit() to ComboEdit without a check, so no other
            // kind of edit may be put here.
            auto* edit = new ComboEdit;
            edit->m_combo = wnd->m_hWnd;
            m_control->setLineEdit(edit);
        }
        // Qt emits activated only for a choice the user makes, even if the same item is chosen
        // again, and not for setCurrentIndex. By then the new index is in place, so the parent can
        // ask for it with CB_GETCURSEL.
        QObject::connect(m_control, &QComboBox::activated, m_control, [this] {
            NotifyParent(CBN_SELCHANGE);
            NotifyParent(CBN_SELENDOK);
        });
        if (m_control->isEditable()) {
            QObject::connect(m_control->lineEdit(), &QLineEdit::textEdited, m_control, [this] {
                NotifyParent(CBN_EDITCHANGE);
                NoteUserTyping(Hwnd());
            });
        }
        // A drop-down combo is one line high; the height it was made with is
        // how far its list drops. The window is not yet its host's here, so
        // the move only sets the rectangle the window answers.
        m_dropDown = (style & 0x3) == CBS_DROPDOWN || (style & 0x3) == CBS_DROPDOWNLIST;
        m_dropHeight = std::max(cs.cy, 0);
        if (m_dropDown) {
            m_control->resize(m_control->width(), BoxHeight());
            wnd->MoveWindow(cs.x, cs.y, cs.cx, BoxHeight());
            FitList();
        }
    }

    void OnMove(CWnd* wnd, const RECT& rect) override
    {
        // A height other than the box's is the list's new drop height; the
        // window itself stays one line high.
        if (m_dropDown && rect.bottom - rect.top != BoxHeight()) {
            // A move to a height of 200 makes the list (200 - 22) / 16 = 11 items long with the
            // default heights. The MoveWindow that follows asks for the box height, so the OnMove
            // it causes takes the path below and does not come back here.
            m_dropHeight = std::max<int>(rect.bottom - rect.top, 0);
            FitList();
            wnd->MoveWindow(RECT{rect.left, rect.top, rect.right, rect.top + BoxHeight()});
            return;
        }
        WinHost::OnMove(wnd, rect);
    }

protected:
    void OnWidgetFocus(bool in) override { NotifyParent(in ? CBN_SETFOCUS : CBN_KILLFOCUS); }
    bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // The combo box emits nothing while a message is handled, so changes made by the program
        // do not look like the user's. The edit inside is an object of its own, and its signals
        // still get through.
        const QSignalBlocker block(m_control);
        const int count = m_control->count();
        const int index = int(wParam);
        switch (message) {
        case CB_ADDSTRING: {
            const QString text = TextOf(lParam);
            int at = count;
            // Finds the place by a linear walk, ignoring case: adding "banana" to "Apple", "Pear"
            // gives 1. Equal items are passed over as well, so a duplicate is kept and lands after
            // the ones already there.
            if (m_sorted) {
                at = 0;
                while (at < count && QString::compare(m_control->itemText(at), text, Qt::CaseInsensitive) <= 0)
                    ++at;
            }
            m_control->insertItem(at, text);
            // Qt selects the first item put into an empty combo box, whereas a Win32 combo stays
            // without a selection until it is told otherwise.
            if (m_control->currentIndex() != -1 && count == 0)
                m_control->setCurrentIndex(-1);
            *result = at;
            return true;
        }
        case CB_INSERTSTRING: {
            // A negative index or one past the end appends. The index is taken as given even in a
            // sorted combo, so this message can break the order that CB_ADDSTRING relies on.
            const int at = index < 0 || index > count ? count : index;
            const int before = m_control->currentIndex();
            m_control->insertItem(at, TextOf(lParam));
            if (before == -1)
                m_control->setCurrentIndex(-1);
            *result = at;
            return true;
        }
        case CB_DELETESTRING:
            if (index < 0 || index >= count) {
                *result = CB_ERR;
                return true;
            }
            m_control->removeItem(index);
            *result = m_control->count();
            return true;
        case CB_RESETCONTENT:
            m_control->clear();
            return true;
        case CB_GETCOUNT:
            *result = count;
            return true;
        case CB_GETCURSEL:
            *result = m_control->currentIndex();
            return true;
        case CB_SETCURSEL:
            // Index -1 is the usual way to clear the selection. It answers CB_ERR although the
            // clearing was done, so that result alone does not mean failure.
            if (index < 0 || index >= count) {
                m_control->setCurrentIndex(-1);
                *result = CB_ERR;
                return true;
            }
            m_control->setCurrentIndex(index);
            *result = index;
            return true;
        case CB_GETITEMDATA:
            *result = index < 0 || index >= count ? CB_ERR : LRESULT(m_control->itemData(index).toULongLong());
            return true;
        case CB_SETITEMDATA:
            if (index < 0 || index >= count) {
                *result = CB_ERR;
                return true;
            }
            // Stored as a 64-bit number, so a pointer passed in lParam comes back whole. An item
            // that was never given data answers 0 to CB_GETITEMDATA.
            m_control->setItemData(index, QVariant::fromValue<qulonglong>(qulonglong(lParam)));
            return true;
        case CB_GETLBTEXT:
            if (index < 0 || index >= count) {
                *result = CB_ERR;
                return true;
            }
            // The caller's buffer holds at least CB_GETLBTEXTLEN + 1 units.
            *result = CopyOut(m_control->itemText(index), std::size_t(m_control->itemText(index).size()) + 1, lParam);
            return true;
        case CB_GETLBTEXTLEN:
            *result = index < 0 || index >= count ? CB_ERR : LRESULT(m_control->itemText(index).size());
            return true;
        case CB_FINDSTRINGEXACT:
        case CB_FINDSTRING: {
            const QString text = TextOf(lParam);
            *result = CB_ERR;
            // The search starts after the given item and wraps round to end with it: index 2 of 4
            // items visits 3, 0, 1, 2. Index -1 starts at 0. In an empty list the loop does not
            // run, and CB_ERR stands.
            for (int i = 0; i < count; ++i) {
                const int at = (std::max(index, -1) + 1 + i) % std::max(count, 1);
                const QString item = m_control->itemText(at);
                const bool hit = message == CB_FINDSTRINGEXACT ? QString::compare(item, text, Qt::CaseInsensitive) == 0
                                                               : item.startsWith(text, Qt::CaseInsensitive);
                if (hit) {
                    *result = at;
                    break;
                }
            }
            return true;
        }
        case CB_SETDROPPEDWIDTH:
            m_droppedWidth = int(wParam);
            m_control->view()->setMinimumWidth(m_droppedWidth);
            *result = m_droppedWidth;
            return true;
        case CB_GETDROPPEDWIDTH:
            *result = std::max(m_droppedWidth, m_control->width());
            return true;
        case CB_SETITEMHEIGHT:
            if (int(lParam) <= 0 || int(lParam) > 255) {
                *result = CB_ERR;
                return true;
            }
            // Index -1 means the selection field. Any other index sets the one height shared by
            // all items of the list, not that of a single item.
            if (index == -1) {
                m_fieldHeight = int(lParam);
                if (m_dropDown) {
                    RECT rect;
                    Wnd()->GetWindowRect(&rect);
                    // Same width, new box: the drop height stays.
                    Wnd()->SetWindowPos(nullptr, 0, 0, rect.right - rect.left, BoxHeight(),
                                        SWP_NOMOVE | SWP_NOZORDER);
                } else {
                    m_control->setMinimumHeight(BoxHeight());
                }
            } else {
                m_itemHeight = int(lParam);
            }
            // Both heights enter the sum, so the list is fitted again in either case. With a drop
            // height of 120, a field height raised from 16 to 24 leaves (120 - 30) / 16 = 5 items
            // instead of 6.
            FitList();
            return true;
        case CB_GETITEMHEIGHT:
            *result = index == -1 ? m_fieldHeight : m_itemHeight;
            return true;
        case CB_GETDROPPEDCONTROLRECT: {
            auto* out = reinterpret_cast<RECT*>(lParam);
            if (!out) {
                *result = CB_ERR;
                return true;
            }
            Wnd()->GetWindowRect(out);
            // The window itself is only one line high, so the bottom is worked out from the
            // remembered drop height. It is never less than the box, for a combo made with no
            // height to speak of.
            if (m_dropDown)
                out->bottom = out->top + std::max(m_dropHeight, BoxHeight());
            *result = TRUE;
            return true;
        }
        case CB_SETEDITSEL:
            if (QLineEdit* edit = m_control->lineEdit()) {
                // The two positions arrive as 16-bit words, so -1 comes in as 0xFFFF and only the
                // cast to SHORT makes it negative again. An end of -1 then means the end of the
                // text, and a start of -1 drops the selection.
                const int start = SHORT(LOWORD(DWORD_PTR(lParam)));
                int end = SHORT(HIWORD(DWORD_PTR(lParam)));
                if (end < 0)
                    end = int(edit->text().size());
                if (start < 0)
                    edit->deselect();
                else
                    edit->setSelection(start, end - start);
                *result = TRUE;
            } else {
                *result = CB_ERR;
            }
            return true;
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR:
            // A drop-down list has no edit, and lineEdit() is null; the message then has no effect
            // but is still reported as handled.
            if (auto* edit = static_cast<ComboEdit*>(m_control->lineEdit())) {
                LineClipboardMessage(edit, message, edit->m_pasteSelection);
            }
            return true;
        case CB_SHOWDROPDOWN:
            if (wParam)
                m_control->showPopup();
            else
                m_control->hidePopup();
            *result = TRUE;
            return true;
        case WM_SETTEXT:
            // Only an editable combo takes the text, and only if it differs, so that the caret
            // stays put. False lets the window core store the text too, as with the edit controls.
            if (const QString text = TextOf(lParam); m_control->isEditable() && text != m_control->currentText())
                m_control->setEditText(text);
            return false;
        case WM_GETTEXT:
            *result = CopyOut(m_control->currentText(), wParam, lParam);
            return true;
        case WM_GETTEXTLENGTH:
            *result = m_control->currentText().size();
            return true;
        default:
            return false;
        }
    }

private:
    // The selection field's line and the frame around it.
    int BoxHeight() const { return m_fieldHeight + 6; }
    // The list shows as many items as the drop height leaves room for.
    void FitList()
    {
        // With the default heights and a combo made 120 high, the box takes 22 and (120 - 22) / 16
        // gives 6 items. A drop height smaller than the box would give zero or less, so at least
        // one item is shown.
        if (m_dropDown)
            m_control->setMaxVisibleItems(std::max(1, (m_dropHeight - BoxHeight()) / std::max(m_itemHeight, 1)));
    }

    bool m_sorted = false;
    bool m_dropDown = false;
    // Zero until CB_SETDROPPEDWIDTH is sent; CB_GETDROPPEDWIDTH then answers the width of the
    // control, and it never answers less than that.
    int m_droppedWidth = 0;
    int m_itemHeight = 16;
    int m_fieldHeight = 16;
    // Measured from the top of the box, so it includes the box's own height, as the height passed
    // at creation does.
    int m_dropHeight = 0;
};

WinHost* MakeEdit(CWnd* wnd, const CREATESTRUCT& cs)
{
    // Decided once, from the style at creation. Setting or clearing ES_MULTILINE later does not
    // exchange the widget.
    if (DWORD(cs.style) & ES_MULTILINE)
        return new MultiEditHost(wnd, cs);
    return new EditHost(wnd, cs);
}

WinHost* MakeStatic(CWnd* wnd, const CREATESTRUCT& cs)
{
    return new StaticHost(wnd, cs);
}

WinHost* MakeButton(CWnd* wnd, const CREATESTRUCT& cs)
{
    const DWORD kind = DWORD(cs.style) & BS_TYPEMASK;
    QAbstractButton* button = nullptr;
    if (DWORD(cs.style) & BS_PUSHLIKE || kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_OWNERDRAW
        || kind == BS_GROUPBOX)
        button = new WinWidget<QPushButton>;
    else if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)
        button = new WinWidget<QRadioButton>;
    else
        button = new WinWidget<QCheckBox>;
    return new ButtonHost(wnd, cs, button);
}

WinHost* MakeCombo(CWnd* wnd, const CREATESTRUCT& cs)
{
    return new ComboHost(wnd, cs);
}

void RegisterControl(LPCTSTR name, WinHostMaker maker, LPCTSTR cursor)
{
    WNDCLASS wc;
    wc.lpszClassName = name;
    wc.hCursor = LoadCursor(nullptr, cursor);
    // The window class takes a system colour as its index plus one in place of a brush handle, so
    // that index 0 does not look like no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_BTNFACE + 1));
    RegisterClassWithMaker(wc, maker);
}

}  // namespace

void SetEditTypingHook(EditTypingHook hook)
{
    // One hook serves the whole process: a new one replaces the last, and null turns it off. It is
    // called from within the change itself, on the thread that handles the widget.
    TypingHook().store(hook);
}

void RegisterStandardControls()
{
    static std::once_flag once;
    // Repeated or simultaneous calls register the classes once; a later caller waits until the
    // first has finished, so the names are ready when it returns.
    std::call_once(once, [] {
        RegisterControl(u"Edit", &MakeEdit, IDC_IBEAM);
        RegisterControl(u"Static", &MakeStatic, IDC_ARROW);
        RegisterControl(u"Button", &MakeButton, IDC_ARROW);
        RegisterControl(u"ComboBox", &MakeCombo, IDC_ARROW);
    });
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, u"Edit", nullptr, style, rect, parent, id);
}

void CEdit::SetSel(int start, int end, BOOL)
{
    // A -1 survives the conversion to WPARAM and LPARAM, because the host converts both back to
    // int. The third argument is not used.
    SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
}

void CEdit::GetSel(int& start, int& end) const
{
    // The ends are fetched through pointers because the packed result has room for 16 bits each: a
    // position of 70000 would come back as 4464. Both start at 0, which is the answer if the
    // window does not fill them in.
    DWORD s = 0, e = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = int(s);
    end = int(e);
}

void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo)
{
    SendMessage(EM_REPLACESEL, WPARAM(canUndo), reinterpret_cast<LPARAM>(text));
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    return BOOL(SendMessage(EM_SETREADONLY, WPARAM(readOnly)));
}

void CEdit::LimitText(int chars)
{
    SendMessage(EM_LIMITTEXT, WPARAM(chars));
}

BOOL CEdit::Undo()
{
    return BOOL(SendMessage(EM_UNDO));
}

BOOL CEdit::CanUndo() const
{
    return BOOL(::SendMessage(m_hWnd, EM_CANUNDO));
}

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, u"Static", text, style, rect, parent, id);
}

BOOL CButton::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, u"Button", text, style, rect, parent, id);
}

int CButton::GetCheck() const
{
    return int(::SendMessage(m_hWnd, BM_GETCHECK));
}

void CButton::SetCheck(int check)
{
    SendMessage(BM_SETCHECK, WPARAM(check));
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, u"ComboBox", nullptr, style, rect, parent, id);
}

int CComboBox::AddString(LPCTSTR text)
{
    return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CComboBox::InsertString(int index, LPCTSTR text)
{
    return int(SendMessage(CB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::DeleteString(UINT index)
{
    return int(SendMessage(CB_DELETESTRING, index));
}

void CComboBox::ResetContent()
{
    SendMessage(CB_RESETCONTENT);
}

int CComboBox::GetCount() const
{
    return int(::SendMessage(m_hWnd, CB_GETCOUNT));
}

int CComboBox::GetCurSel() const
{
    return int(::SendMessage(m_hWnd, CB_GETCURSEL));
}

int CComboBox::SetCurSel(int index)
{
    return int(SendMessage(CB_SETCURSEL, WPARAM(index)));
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    // The data is returned as an unsigned value, so CB_ERR for a bad index looks the same as an
    // item whose data is -1. Check the index first where that matters.
    return DWORD_PTR(::SendMessage(m_hWnd, CB_GETITEMDATA, WPARAM(index)));
}

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    return int(SendMessage(CB_SETITEMDATA, WPARAM(index), LPARAM(data)));
}

int CComboBox::GetLBTextLen(int index) const
{
    return int(::SendMessage(m_hWnd, CB_GETLBTEXTLEN, WPARAM(index)));
}

int CComboBox::GetLBText(int index, CString& text) const
{
    const int length = GetLBTextLen(index);
    if (length < 0) {
        text.Empty();
        return CB_ERR;
    }
    // The host copies the text and a closing zero, so length + 1 units are written;
    // GetBufferSetLength has to leave room for the zero beyond the length asked for. A bad index
    // has already returned above with an empty text.
    LPTSTR buffer = text.GetBufferSetLength(length);
    const int copied = int(::SendMessage(m_hWnd, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
    text.ReleaseBuffer();
    return copied;
}

int CComboBox::FindStringExact(int start, LPCTSTR text) const
{
    return int(::SendMessage(m_hWnd, CB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::SetDroppedWidth(UINT width)
{
    return int(SendMessage(CB_SETDROPPEDWIDTH, width));
}

int CComboBox::SetItemHeight(int index, UINT height)
{
    return int(SendMessage(CB_SETITEMHEIGHT, WPARAM(index), LPARAM(height)));
}

BOOL CComboBox::SetEditSel(int start, int end)
{
    // Packs both ends into one LPARAM as 16-bit words. The host reads them as signed, so -1 keeps
    // its special meaning and positions work up to 32767.
    return BOOL(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(WORD(start), WORD(end))));
}

namespace {

// The line of the field a window shows (an edit box, a combo box's edit
// field); null for a multi-line edit or another window.
QLineEdit* LineOf(QWidget* widget)
{
    // A drop-down list combo has no edit, so the answer is null for it as well. A null widget
    // fails both casts and also gives null, which spares the callers a test of their own.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(widget);
}

QWidget* FieldWidget(HWND window)
{
    // The destructor below looks up a handle kept from earlier, whose window may have been
    // destroyed since, so the handle is tested before its host is asked for.
    WinHost* host = window && ::IsWindow(window) ? WinHost::FromHwnd(window) : nullptr;
    return host ? host->Widget() : nullptr;
}

}  // namespace

// Records the focused field's caret, the other end of its selection, and its text, for the
// destructor to put back at the end of the scope. If the focus is not on an edit field, m_window
// is left unset and the destructor does nothing.
CKeepFocusedEditPlace::CKeepFocusedEditPlace()
{
    const HWND focus = ::GetFocus();
    QWidget* widget = FieldWidget(focus);
    if (QLineEdit* line = LineOf(widget)) {
        // The caret is at one end of a selection; the anchor is the other.
        m_caret = line->cursorPosition();
        m_anchor = m_caret;
        // QLineEdit tells where a selection starts and ends but not which way it was made. With 1
        // to 4 selected and the caret at 1, the anchor is 4; with the caret at 4 it is 1.
        if (line->hasSelectedText())
            m_anchor = line->selectionStart() == m_caret ? line->selectionEnd() : line->selectionStart();
        m_text = line->text().toStdU16String();
        m_window = focus;
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget)) {
        const QTextCursor cursor = multi->textCursor();
        m_anchor = cursor.anchor();
        m_caret = cursor.position();
        m_text = multi->toPlainText().toStdU16String();
        m_window = focus;
    }
}

CKeepFocusedEditPlace::~CKeepFocusedEditPlace()
{
    // If the focus has moved to another window meanwhile, the old field's caret is left alone.
    if (!m_window || ::GetFocus() != m_window)
        return;
    QWidget* widget = FieldWidget(m_window);
    if (QLineEdit* line = LineOf(widget)) {
        // The positions are valid only for the text they were taken from. If the text has changed,
        // the field keeps the caret that the change gave it.
        if (line->text().toStdU16String() != m_text)
            return;
        if (m_anchor == m_caret)
            line->setCursorPosition(m_caret);
        else
            line->setSelection(m_anchor, m_caret - m_anchor);
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget)) {
        if (multi->toPlainText().toStdU16String() != m_text)
            return;
        QTextCursor cursor = multi->textCursor();
        // The anchor has to be set first: a plain setPosition moves both ends, and the second call
        // with KeepAnchor then moves only the caret. A selection made backwards so keeps its
        // direction, and with equal positions just the caret is placed.
        cursor.setPosition(m_anchor);
        cursor.setPosition(m_caret, QTextCursor::KeepAnchor);
        multi->setTextCursor(cursor);
    }
}
