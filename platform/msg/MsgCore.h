#pragma once
// The message calls between windows and threads.
//
// How later code uses them: a background task's worker thread reports to its
// owner window with ::SendMessage(owner, CProgressTask::WM_TASK_*, ...), which blocks
// the worker until the owner's thread has handled the message, so the text
// pointers it passes stay valid for the handler; CGlobal posts the registered
// message "CGlobal::WM_PROJECT_CHANGED" to the main frame with ::PostMessage.
//
// Every thread that owns windows has a message queue. Posted messages run in
// the order they were posted, when the owning thread runs its Qt event loop
// (QCoreApplication::exec, a dialog's exec, a QEventLoop) or one of the pumps
// below. A message sent from another thread runs on the window's thread the
// next time that thread runs its event loop, pumps, waits with
// WaitAndServeSends (platform/msg/CSync.h), or itself waits in a SendMessage:
// a user-interface thread that waits for a worker therefore keeps serving the
// worker's sends and the two cannot deadlock. Sent messages run before posted ones.
//
// Timers need a QCoreApplication (they are Qt timers of the window's thread).

#include "platform/msg/MsgTypes.h"

#include <functional>

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// FALSE when the handle is not a window, its thread has ended, or its queue
// already holds 10000 posted messages.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Posts as PostMessage does, unless a message to the same window with the same
// id and lParam is still queued: that one then carries this wParam, in its
// place. A thread that reports a value faster than the window's thread takes
// it so keeps one message queued, holding the latest value.
BOOL PostOrReplaceMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// From any thread: takes the message to the window with this id and lParam
// out of its queue before it runs and gives its wParam. FALSE when none is
// queued (it has run, or is running now). A thread that posts reports and
// then sends takes its last report out and sends it first, so the window
// hears them in order (sent messages run before posted ones).
BOOL TakePostedMessage(HWND hwnd, UINT message, LPARAM lParam, WPARAM* wParam);
// Posts a message with no window to a thread's queue; the thread's handler
// (SetThreadMessageHandler) receives it. FALSE when the thread has no queue.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void SetThreadMessageHandler(std::function<void(const MSG&)> handler);

// Small numbers naming threads in this process, never reused.
DWORD GetCurrentThreadId();
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();

// The same name (compared without regard to case) gives the same id, from
// 0xC000 up; 0 for an empty name or when the range is used up.
UINT RegisterWindowMessage(LPCTSTR name);

// Only on the window's own thread (0 otherwise). With hwnd null a new id is
// chosen and proc is required. Delays below 10 ms count as 10 ms. Setting an
// existing id again restarts it with the new delay.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

BOOL IsWindow(HWND hwnd);
// Asks the window's host to repaint; from any thread, as a real-time preview
// clock does from its timer thread. From another thread than the window's the
// request is posted and always covers the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
HWND GetParent(HWND hwnd);
// Sends WM_DESTROY, destroys the child windows, sends WM_NCDESTROY, then the
// handle stops being a window: its timers stop, its posted messages are
// dropped and senders still waiting on it get 0. Only on the window's thread.
BOOL DestroyWindow(HWND hwnd);

// The default procedure: keeps the window text (WM_SETTEXT, WM_GETTEXT,
// WM_GETTEXTLENGTH), answers WM_NCCREATE with TRUE, destroys the window on
// WM_CLOSE; 0 for everything else.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// GWLP_WNDPROC replaces the window procedure and returns the previous one, to
// be called through CallWindowProc: a subclassing chain. Also GWLP_ID and GWLP_USERDATA.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// Runs this thread's messages, timers and Qt events until done() answers true
// (TRUE) or the time-out passes (FALSE). Between them the thread sleeps: done()
// is checked after each thing the loop handles (a message sent or posted from
// any thread, a timer, a Qt event) and at the time-out, never on a clock. A
// thread that changes what done() watches without sending or posting to the
// loop's thread must call WakeMessageLoop afterwards.
BOOL PumpMessagesUntil(const std::function<bool()>& done, DWORD timeout_ms = INFINITE);
// From any thread: has the thread's message loop check its condition again,
// at once when it sleeps; handles nothing. FALSE when the thread has no queue.
BOOL WakeMessageLoop(DWORD threadId);
// Runs whatever is waiting for this thread now, without blocking.
void PumpPendingMessages();
