/*
 * Turns raw window messages into typed member calls. The ON_ macros expand to TQ_MSG_ENTRY items
 * whose lambda unpacks wParam and lParam, calls the handler through TQ_MSG_THIS and leaves the
 * answer in *result. The lambda's own bool is separate from that answer: true means the message
 * was taken, false that this entry declines it. Command and notification entries compare code or
 * id first and decline before the handler runs. Reflected entries listen for WM_REFLECT_BASE plus
 * the message and belong in the control's own map. The lambdas capture nothing, so ids and codes
 * given to the macros must be constants.
 */
#pragma once
// The message-map entries of window classes, beside the core's ON_MESSAGE,
// ON_COMMAND and ON_WM_TIMER/CREATE/DESTROY/CLOSE. Handlers have the
// signatures the system's classes declare, named without the class:
//
//   ON_WM_PAINT()           void OnPaint()
//   ON_WM_ERASEBKGND()      BOOL OnEraseBkgnd(CDC*)
//   ON_WM_SIZE()            void OnSize(UINT type, int cx, int cy)
//   ON_WM_MOVE()            void OnMove(int x, int y)
//   ON_WM_LBUTTONDOWN() ... void OnLButtonDown(UINT flags, CPoint point) (client point)
//   ON_WM_MOUSEWHEEL()      BOOL OnMouseWheel(UINT flags, short delta, CPoint point) (screen point)
//   ON_WM_KEYDOWN/KEYUP/CHAR()  void OnKeyDown(UINT key, UINT repeat, UINT flags)
//   ON_WM_SETFOCUS/KILLFOCUS()  void OnSetFocus(CWnd* other)
//   ON_WM_SETCURSOR()       BOOL OnSetCursor(CWnd*, UINT hitTest, UINT message)
//   ON_WM_NCHITTEST()       LRESULT OnNcHitTest(CPoint screen)
//   ON_WM_H/VSCROLL()       void OnHScroll(UINT code, UINT pos, CScrollBar* bar)
//   ON_WM_CTLCOLOR()        HBRUSH OnCtlColor(CDC*, CWnd*, UINT ctlType)
//   ON_WM_CTLCOLOR_REFLECT() HBRUSH CtlColor(CDC*, UINT ctlType)
//   ON_WM_DRAWITEM()        void OnDrawItem(int id, LPDRAWITEMSTRUCT)
//   ON_WM_MEASUREITEM()     void OnMeasureItem(int id, LPMEASUREITEMSTRUCT)
//   ON_COMMAND_RANGE(first, last, fn)   void fn(UINT id)
//   ON_CONTROL(code, id, fn), ON_BN_CLICKED(id, fn)...   void fn()
//   ON_NOTIFY(code, id, fn) void fn(NMHDR*, LRESULT*)
//   ON_NOTIFY_REFLECT(code, fn)   void fn(NMHDR*, LRESULT*)   (the child's own map)
//   ON_NOTIFY_REFLECT_EX(code, fn) BOOL fn(NMHDR*, LRESULT*)  FALSE lets the parent see it too
//   ON_CONTROL_REFLECT(code, fn)  void fn();  ON_CONTROL_REFLECT_EX: BOOL fn()

#include "platform/gdi/CDC.h"
#include "platform/mfc/CRect.h"
#include "platform/win/WinUser.h"

// The incomplete type is enough here because the scroll entries only form a pointer to it. A class
// whose handler uses the bar needs the full definition.
class CScrollBar;

namespace winmap {
// Unpacks a point with x in the low 16 bits and y in the next 16. It does not convert coordinates:
// whether the point is in client or screen space depends on the message.
inline CPoint PointOf(LPARAM lParam)
{
    // The cast to SHORT restores the sign that LOWORD and HIWORD drop. Without it, points left of
    // or above the origin would become large positive numbers: an lParam of 0x0010FFF0 gives x =
    // -16 and y = 16, where the unsigned reading of x would be 65520.
    return CPoint(SHORT(LOWORD(DWORD_PTR(lParam))), SHORT(HIWORD(DWORD_PTR(lParam))));
}
}  // namespace winmap

// void memberFxn()
#define TQ_ON_VOID(msg, memberFxn)                                                  \
    TQ_MSG_ENTRY(msg, [](CCmdTarget* target, UINT, WPARAM, LPARAM, LRESULT* result) { \
        TQ_MSG_THIS->memberFxn();                                                   \
        *result = 0;                                                                \
        return true;                                                                \
    })

// void memberFxn(UINT flags, CPoint point)
#define TQ_ON_MOUSE(msg, memberFxn)                                                               \
    TQ_MSG_ENTRY(msg, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->memberFxn(UINT(wParam), winmap::PointOf(lParam));                            \
        *result = 0;                                                                              \
        return true;                                                                              \
    })

// void memberFxn(UINT key, UINT repeat, UINT flags)
#define TQ_ON_KEY(msg, memberFxn)                                                                 \
    TQ_MSG_ENTRY(msg, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->memberFxn(UINT(wParam), UINT(LOWORD(DWORD_PTR(lParam))),                     \
                               UINT(HIWORD(DWORD_PTR(lParam))));                                  \
        *result = 0;                                                                              \
        return true;                                                                              \
    })

// The handler name is fixed by the macro, so the class that lists the entry must have a callable
// OnPaint, or the map does not compile. The same holds for the other ON_WM_ macros.
#define ON_WM_PAINT() TQ_ON_VOID(WM_PAINT, OnPaint)
// TQ_ON_VOID drops both parameters and reports the message as taken with an answer of 0. A void
// handler therefore cannot decline; if base class behaviour is wanted too, the handler has to call
// it itself.
#define ON_WM_CANCELMODE() TQ_ON_VOID(WM_CANCELMODE, OnCancelMode)
#define ON_WM_SYSCOLORCHANGE() TQ_ON_VOID(WM_SYSCOLORCHANGE, OnSysColorChange)
// The expansion does not touch target after the handler returns; it writes just *result. Keep that
// order, because in MFC-style code a window object commonly deletes itself while handling this
// message.
#define ON_WM_NCDESTROY() TQ_ON_VOID(WM_NCDESTROY, OnNcDestroy)
// The flags are the MK_ bits from wParam, laid out as MouseKeyFlags builds them: a drag with the
// left button and Shift held gives MK_LBUTTON | MK_SHIFT, which is 0x0005. The point can be
// negative, for instance when a captured mouse is dragged past the left or top edge.
#define ON_WM_MOUSEMOVE() TQ_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() TQ_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() TQ_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
// A double click is a message of its own, so this entry and ON_WM_LBUTTONDOWN do not stand in for
// one another. A class that wants the same action for both needs both entries.
#define ON_WM_LBUTTONDBLCLK() TQ_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() TQ_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() TQ_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() TQ_ON_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() TQ_ON_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() TQ_ON_MOUSE(WM_MBUTTONUP, OnMButtonUp)
// The key is the virtual-key code from wParam, while lParam is split in half: an lParam of
// 0x01480003 gives repeat 3 and flags 0x0148. Bits of the full lParam therefore sit 16 places
// lower in flags: the extended-key bit, bit 24 there, is tested here as 0x0100.
#define ON_WM_KEYDOWN() TQ_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() TQ_ON_KEY(WM_KEYUP, OnKeyUp)
// Same unpacking as a key press, but the first argument is a character code, not a virtual key.
// Pressing the A key gives 0x41 to OnKeyDown and, without Shift, 0x61 to OnChar; read as a virtual
// key, 0x61 would be VK_NUMPAD1.
#define ON_WM_CHAR() TQ_ON_KEY(WM_CHAR, OnChar)
// Keys pressed with Alt held come by this message instead of WM_KEYDOWN. As the entry takes the
// message whatever the key, OnSysKeyDown has to pass on the keys it does not use by calling its
// base class.
#define ON_WM_SYSKEYDOWN() TQ_ON_KEY(WM_SYSKEYDOWN, OnSysKeyDown)

// wParam is read as a CDC pointer, whereas Windows itself puts an HDC there. Whoever sends the
// message to such a map must pass the address of a live CDC, as a raw HDC would be used as an
// object. The handler's BOOL becomes the answer, and FALSE is still an answer: the entry reports
// the message as taken either way.
#define ON_WM_ERASEBKGND()                                                                          \
    TQ_MSG_ENTRY(WM_ERASEBKGND, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result) { \
        *result = TQ_MSG_THIS->OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));                        \
        return true;                                                                                \
    })

// Width and height are taken as unsigned halves, unlike the points from PointOf, because a size is
// not negative. An lParam of 0x02580320 gives cx = 800 and cy = 600. A width of 40000 stays 40000
// here, while PointOf would turn it into -25536.
#define ON_WM_SIZE()                                                                                   \
    TQ_MSG_ENTRY(WM_SIZE, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) {  \
        TQ_MSG_THIS->OnSize(UINT(wParam), int(LOWORD(DWORD_PTR(lParam))), int(HIWORD(DWORD_PTR(lParam)))); \
        *result = 0;                                                                                   \
        return true;                                                                                   \
    })

// A position does need the sign, so it goes through PointOf: a window 8 pixels left of the origin
// has 0xFFF8 in the low half and arrives as x = -8.
#define ON_WM_MOVE()                                                                           \
    TQ_MSG_ENTRY(WM_MOVE, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) { \
        const CPoint p = winmap::PointOf(lParam);                                              \
        TQ_MSG_THIS->OnMove(p.x, p.y);                                                         \
        *result = 0;                                                                           \
        return true;                                                                           \
    })

// wParam holds two values: MK_ flags in the low half and the signed wheel distance in the high
// half. The cast to short keeps the direction, so 0xFF880008 gives MK_CONTROL and a delta of -120,
// one notch towards the user; unsigned, it would be 65416. The handler's BOOL goes into *result,
// but the lambda returns true even for FALSE.
#define ON_WM_MOUSEWHEEL()                                                                               \
    TQ_MSG_ENTRY(WM_MOUSEWHEEL, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        *result = TQ_MSG_THIS->OnMouseWheel(UINT(LOWORD(wParam)), short(HIWORD(wParam)),                 \
                                            winmap::PointOf(lParam));                                    \
        return true;                                                                                     \
    })

// wParam names the window that loses the focus, not the one that receives the message. The handle
// can be null when no window had the focus, and it goes to FromHandle without a check here.
#define ON_WM_SETFOCUS()                                                                          \
    TQ_MSG_ENTRY(WM_SETFOCUS, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result) { \
        TQ_MSG_THIS->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));               \
        *result = 0;                                                                              \
        return true;                                                                              \
    })

// The mirror image of ON_WM_SETFOCUS: here wParam names the window that gains the focus. A handler
// can compare it with its own children to tell focus moving within the window from focus leaving
// it.
#define ON_WM_KILLFOCUS()                                                                          \
    TQ_MSG_ENTRY(WM_KILLFOCUS, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result) { \
        TQ_MSG_THIS->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));                \
        *result = 0;                                                                               \
        return true;                                                                               \
    })

// This message carries its window, the one gaining the capture, in lParam and not in wParam as the
// focus messages do. Keep that in mind when copying one of these entries to make another.
#define ON_WM_CAPTURECHANGED()                                                                          \
    TQ_MSG_ENTRY(WM_CAPTURECHANGED, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));                \
        *result = 0;                                                                                    \
        return true;                                                                                    \
    })

// The hit test is widened through SHORT because some codes are negative. HTERROR, -2, travels as
// 0xFFFE and becomes 0xFFFFFFFE, which equals UINT(HTERROR); without the cast it would be 65534
// and the comparison would fail. The mouse message in the high half has no sign and is widened
// directly. A TRUE answer says that the handler has set the cursor.
#define ON_WM_SETCURSOR()                                                                                 \
    TQ_MSG_ENTRY(WM_SETCURSOR, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        *result = TQ_MSG_THIS->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),              \
                                           UINT(SHORT(LOWORD(DWORD_PTR(lParam)))),                        \
                                           UINT(HIWORD(DWORD_PTR(lParam))));                              \
        return true;                                                                                      \
    })

// The handler's value is the hit-test code itself, so it is stored unchanged and negative codes
// such as HTTRANSPARENT keep their sign in the LRESULT. The point is in screen coordinates and
// must be converted before it is compared with client rectangles.
#define ON_WM_NCHITTEST()                                                                          \
    TQ_MSG_ENTRY(WM_NCHITTEST, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) { \
        *result = TQ_MSG_THIS->OnNcHitTest(winmap::PointOf(lParam));                               \
        return true;                                                                               \
    })

// The first argument tells showing (nonzero) from hiding (0). The second is the reason code from
// lParam, which is 0 when the change comes from a direct ShowWindow call.
#define ON_WM_SHOWWINDOW()                                                                                 \
    TQ_MSG_ENTRY(WM_SHOWWINDOW, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->OnShowWindow(BOOL(wParam), UINT(lParam));                                             \
        *result = 0;                                                                                       \
        return true;                                                                                       \
    })

// wParam is handed on whole. Windows uses its low four bits internally, so handlers should mask
// before comparing: 0xF012 & 0xFFF0 is 0xF010, which is SC_MOVE. lParam is also passed raw, since
// its meaning depends on the command. Commands that the handler does not want have to go on to the
// base class, because the entry takes them all.
#define ON_WM_SYSCOMMAND()                                                                                 \
    TQ_MSG_ENTRY(WM_SYSCOMMAND, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->OnSysCommand(UINT(wParam), lParam);                                                   \
        *result = 0;                                                                                       \
        return true;                                                                                       \
    })

// void OnGetMinMaxInfo(MINMAXINFO*)
#define ON_WM_GETMINMAXINFO()                                                                          \
    TQ_MSG_ENTRY(WM_GETMINMAXINFO, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));                           \
        *result = 0;                                                                                   \
        return true;                                                                                   \
    })

// The scroll code is the low half of wParam and the position the high half, so a position has just
// 16 bits: 70000 would arrive as 4464. Code with longer ranges has to ask the scroll bar for the
// position. The reinterpret_cast is used because CScrollBar is incomplete here, where static_cast
// would not compile; it changes no address, so CScrollBar must keep its CWnd part at offset zero.
#define TQ_ON_SCROLL(msg, memberFxn)                                                              \
    TQ_MSG_ENTRY(msg, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->memberFxn(UINT(LOWORD(wParam)), UINT(HIWORD(wParam)),                        \
                               reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))); \
        *result = 0;                                                                              \
        return true;                                                                              \
    })
// The position means something just for the thumb codes, SB_THUMBPOSITION and SB_THUMBTRACK; with
// line and page codes the handler works out the new position itself. In Windows the bar is null
// when the scroll comes from the window's own built-in bar and not from a control.
#define ON_WM_HSCROLL() TQ_ON_SCROLL(WM_HSCROLL, OnHScroll)
// Uses the same layout as the horizontal message, so one routine can serve both handlers if it is
// told the direction; the arguments alone do not show it.
#define ON_WM_VSCROLL() TQ_ON_SCROLL(WM_VSCROLL, OnVScroll)

// void OnContextMenu(CWnd* wnd, CPoint screenPoint)
#define ON_WM_CONTEXTMENU()                                                                                  \
    TQ_MSG_ENTRY(WM_CONTEXTMENU, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), winmap::PointOf(lParam)); \
        *result = 0;                                                                                         \
        return true;                                                                                         \
    })

// The control colour messages: WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC, ctlType 0..6.
#define TQ_ON_CTLCOLOR_ONE(msg)                                                                    \
    TQ_MSG_ENTRY(msg, [](CCmdTarget* target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        *result = reinterpret_cast<LRESULT>(TQ_MSG_THIS->OnCtlColor(                               \
            reinterpret_cast<CDC*>(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)),      \
            message - WM_CTLCOLORMSGBOX));                                                         \
        return true;                                                                               \
    })
// Expands to seven entries with nothing between them, so TQ_MSG_ENTRY must bring its own
// separator. All seven call the same OnCtlColor and differ by ctlType, the distance from
// WM_CTLCOLORMSGBOX: WM_CTLCOLORSTATIC is 0x0138, and 0x0138 - 0x0132 gives 6. wParam is again a
// CDC pointer. Unlike the reflected form, a null brush from the handler still counts as taken.
#define ON_WM_CTLCOLOR()                                                                               \
    TQ_ON_CTLCOLOR_ONE(WM_CTLCOLORMSGBOX) TQ_ON_CTLCOLOR_ONE(WM_CTLCOLOREDIT)                          \
    TQ_ON_CTLCOLOR_ONE(WM_CTLCOLORLISTBOX) TQ_ON_CTLCOLOR_ONE(WM_CTLCOLORBTN)                          \
    TQ_ON_CTLCOLOR_ONE(WM_CTLCOLORDLG) TQ_ON_CTLCOLOR_ONE(WM_CTLCOLORSCROLLBAR)                        \
    TQ_ON_CTLCOLOR_ONE(WM_CTLCOLORSTATIC)

// A reflected colour message answers a null brush to let the parent choose.
#define TQ_ON_CTLCOLOR_REFLECT_ONE(msg)                                                                 \
    TQ_MSG_ENTRY(WM_REFLECT_BASE + (msg),                                                               \
                 [](CCmdTarget* target, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {         \
                     const HBRUSH brush = TQ_MSG_THIS->CtlColor(reinterpret_cast<CDC*>(wParam),         \
                                                                message - WM_REFLECT_BASE - WM_CTLCOLORMSGBOX); \
                     *result = reinterpret_cast<LRESULT>(brush);                                        \
                     return brush != nullptr;                                                           \
                 })
// The control colours itself through CtlColor, which gets no window argument because the target is
// the control. Both bases are subtracted to reach the type: for a reflected WM_CTLCOLOREDIT,
// taking off WM_REFLECT_BASE and then WM_CTLCOLORMSGBOX leaves 1. A control that wants its own
// text colour but no special background must still return a brush, or the message counts as
// declined.
#define ON_WM_CTLCOLOR_REFLECT()                                                                          \
    TQ_ON_CTLCOLOR_REFLECT_ONE(WM_CTLCOLORMSGBOX) TQ_ON_CTLCOLOR_REFLECT_ONE(WM_CTLCOLOREDIT)             \
    TQ_ON_CTLCOLOR_REFLECT_ONE(WM_CTLCOLORLISTBOX) TQ_ON_CTLCOLOR_REFLECT_ONE(WM_CTLCOLORBTN)             \
    TQ_ON_CTLCOLOR_REFLECT_ONE(WM_CTLCOLORDLG) TQ_ON_CTLCOLOR_REFLECT_ONE(WM_CTLCOLORSCROLLBAR)           \
    TQ_ON_CTLCOLOR_REFLECT_ONE(WM_CTLCOLORSTATIC)

// For the parent of owner-drawn controls: wParam is the control's id, by which one handler tells
// several controls apart. The structure pointer is passed on unchecked, so the sender must supply
// a valid one.
#define ON_WM_DRAWITEM()                                                                                 \
    TQ_MSG_ENTRY(WM_DRAWITEM, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->OnDrawItem(int(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));                \
        *result = TRUE;                                                                                  \
        return true;                                                                                     \
    })
// The handler is void and gives its answer by writing the item's size into the structure that
// lParam points to; *result only says that this was done. The structure therefore has to stay
// valid and writable until the entry returns.
#define ON_WM_MEASUREITEM()                                                                                 \
    TQ_MSG_ENTRY(WM_MEASUREITEM, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->OnMeasureItem(int(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));             \
        *result = TRUE;                                                                                     \
        return true;                                                                                        \
    })
// void DrawItem(LPDRAWITEMSTRUCT) / void MeasureItem(LPMEASUREITEMSTRUCT) of an owner-drawn control.
#define ON_WM_DRAWITEM_REFLECT()                                                                               \
    TQ_MSG_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));                                     \
        *result = TRUE;                                                                                        \
        return true;                                                                                           \
    })
// Placed in the control's map, not the parent's. The id in wParam is dropped because the object
// being called is the control in question, and the method is MeasureItem without the On prefix. As
// the entry always reports the message as taken, a control that lists it answers for its own item
// size.
#define ON_WM_MEASUREITEM_REFLECT()                                                                               \
    TQ_MSG_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) { \
        TQ_MSG_THIS->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));                                  \
        *result = TRUE;                                                                                           \
        return true;                                                                                              \
    })

// Commands.
#define ON_COMMAND_RANGE(firstId, lastId, memberFxn)                                              \
    TQ_MSG_ENTRY(WM_COMMAND, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result) { \
        const UINT id = LOWORD(wParam);                                                           \
        if (id < UINT(firstId) || id > UINT(lastId) || HIWORD(wParam) != 0)                       \
            return false;                                                                         \
        if (CCmdTarget::IsQueryingHandler())                                                      \
            return true;                                                                          \
        TQ_MSG_THIS->memberFxn(id);                                                               \
        *result = 0;                                                                              \
        return true;                                                                              \
    })

// void memberFxn(); a notification code from the control with the id.
#define ON_CONTROL(code, id, memberFxn)                                                          \
    TQ_MSG_ENTRY(WM_COMMAND, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result) { \
        if (LOWORD(wParam) != WORD(id) || HIWORD(wParam) != WORD(code))                          \
            return false;                                                                        \
        TQ_MSG_THIS->memberFxn();                                                                \
        *result = 0;                                                                             \
        return true;                                                                             \
    })

// void memberFxn(UINT id)
#define ON_CONTROL_RANGE(code, firstId, lastId, memberFxn)                                        \
    TQ_MSG_ENTRY(WM_COMMAND, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result) { \
        const UINT id = LOWORD(wParam);                                                           \
        if (id < UINT(firstId) || id > UINT(lastId) || HIWORD(wParam) != WORD(code))              \
            return false;                                                                         \
        TQ_MSG_THIS->memberFxn(id);                                                               \
        *result = 0;                                                                              \
        return true;                                                                              \
    })

// Reflected notification codes, in the control's own map.
#define ON_CONTROL_REFLECT(code, memberFxn)                                                                    \
    TQ_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result) { \
        if (HIWORD(wParam) != WORD(code))                                                                      \
            return false;                                                                                      \
        TQ_MSG_THIS->memberFxn();                                                                              \
        *result = 0;                                                                                           \
        return true;                                                                                           \
    })
// Differs from ON_CONTROL_REFLECT in letting the handler choose: TRUE keeps the notification in
// the control, FALSE declines it after the handler has already run. Both the control and its
// parent may then act on the same event. *result is set before the call, so it is 0 in either
// case.
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                                                 \
    TQ_MSG_ENTRY(WM_REFLECT_BASE + WM_COMMAND, [](CCmdTarget* target, UINT, WPARAM wParam, LPARAM, LRESULT* result) { \
        if (HIWORD(wParam) != WORD(code))                                                                      \
            return false;                                                                                      \
        *result = 0;                                                                                           \
        return TQ_MSG_THIS->memberFxn() != FALSE;                                                              \
    })

// void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY(notifyCode, id, memberFxn)                                                                  \
    TQ_MSG_ENTRY(WM_NOTIFY, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) {      \
        auto* header = reinterpret_cast<NMHDR*>(lParam);                                                \
        if (!header || header->code != UINT(notifyCode) || header->idFrom != UINT_PTR(id))                    \
            return false;                                                                               \
        *result = 0;                                                                                    \
        TQ_MSG_THIS->memberFxn(header, result);                                                         \
        return true;                                                                                    \
    })
// void memberFxn(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(notifyCode, firstId, lastId, memberFxn)                                               \
    TQ_MSG_ENTRY(WM_NOTIFY, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) {      \
        auto* header = reinterpret_cast<NMHDR*>(lParam);                                                \
        if (!header || header->code != UINT(notifyCode) || header->idFrom < UINT_PTR(firstId)                 \
            || header->idFrom > UINT_PTR(lastId))                                                       \
            return false;                                                                               \
        *result = 0;                                                                                    \
        TQ_MSG_THIS->memberFxn(UINT(header->idFrom), header, result);                                   \
        return true;                                                                                    \
    })
// BOOL memberFxn(UINT id, NMHDR*, LRESULT*) for a code from any control (tool tips)
#define ON_NOTIFY_EX(notifyCode, id, memberFxn)                                                               \
    TQ_MSG_ENTRY(WM_NOTIFY, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) {      \
        auto* header = reinterpret_cast<NMHDR*>(lParam);                                                \
        if (!header || header->code != UINT(notifyCode))                                                      \
            return false;                                                                               \
        *result = 0;                                                                                    \
        return TQ_MSG_THIS->memberFxn(UINT(id), header, result) != FALSE;                               \
    })
// The id is not compared, since the map belongs to the control that raised the notification. The
// header is checked for null before its code is read. Codes of the common controls are negative
// numbers held as unsigned, hence the UINT cast: -2 becomes 0xFFFFFFFE on both sides. *result is
// cleared before the call so that a handler which leaves it alone answers 0; clearing it
// afterwards would wipe the handler's answer.
#define ON_NOTIFY_REFLECT(notifyCode, memberFxn)                                                                      \
    TQ_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) { \
        auto* header = reinterpret_cast<NMHDR*>(lParam);                                                        \
        if (!header || header->code != UINT(notifyCode))                                                              \
            return false;                                                                                       \
        *result = 0;                                                                                            \
        TQ_MSG_THIS->memberFxn(header, result);                                                                 \
        return true;                                                                                            \
    })
// As ON_NOTIFY_REFLECT, but the handler's BOOL decides whether the notification stops here.
// Anything the handler wrote to *result stays there even when it returns FALSE, so a handler that
// declines should normally leave it untouched.
#define ON_NOTIFY_REFLECT_EX(notifyCode, memberFxn)                                                                   \
    TQ_MSG_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, [](CCmdTarget* target, UINT, WPARAM, LPARAM lParam, LRESULT* result) { \
        auto* header = reinterpret_cast<NMHDR*>(lParam);                                                        \
        if (!header || header->code != UINT(notifyCode))                                                              \
            return false;                                                                                       \
        *result = 0;                                                                                            \
        return TQ_MSG_THIS->memberFxn(header, result) != FALSE;                                                 \
    })

// Notification codes of the standard controls.
constexpr WORD BN_CLICKED = 0;
// Codes are WORD because they travel in the high half of WM_COMMAND's wParam. They are unique only
// within one kind of control: 5 is also CBN_EDITCHANGE and LBN_KILLFOCUS. That is why ON_CONTROL
// needs the id as well as the code.
constexpr WORD BN_DOUBLECLICKED = 5;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
// Edit controls send this after the changed text has been displayed, and EN_UPDATE before it is
// displayed. Code that resizes the control to fit its text belongs with EN_UPDATE.
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
// Combo box codes. The numbers must stay equal to the Windows values, because they are compared
// with whatever the sender packed into the message.
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
// Reports typing in the edit part of a combo box; picking an item from the list is reported by
// CBN_SELCHANGE instead. To follow every change by the user, a window listens for both.
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
// Sent when the user accepts a choice, while CBN_SELENDCANCEL tells that the choice should be
// dropped. CBN_SELCHANGE can come while the user is still moving through the list.
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;
// List box codes share numbers with the combo box ones but not always meanings: 1 and 2 agree,
// whereas 3 is LBN_SELCANCEL here and CBN_SETFOCUS there. Using the wrong prefix compiles and then
// answers a different event.
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// BN_CLICKED is 0, so the entry matches a wParam whose high half is empty. A menu command with the
// same id looks just like that, and so it reaches the same handler.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
// For an edit control with id 1001 (0x03E9) the matching wParam is 0x030003E9: low half the id,
// high half EN_CHANGE. Ids are compared as 16 bits, so an id of -1 matches 0xFFFF.
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
// The handler gets no arguments, so it has to ask the combo box for the new selection itself. Two
// combo boxes that share a handler need one entry each, or ON_CONTROL_RANGE, which passes the id.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
// Runs as the list is about to open, which makes it a place to fill the list on demand.
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
// Windows list boxes send this only if they were created with the LBS_NOTIFY style; without it the
// entry stays silent.
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
