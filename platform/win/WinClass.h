#pragma once
// Window classes: a name with a background brush, a cursor and class styles
// (CS_DBLCLKS...), and the kind of widget a window of the class gets. The
// standard control classes ("Edit", "Button"...) register their own makers;
// every other name gets a plain window.

#include "platform/win/WinUser.h"

class WinHost;

using ATOM = WORD;

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    void* hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCTSTR lpszMenuName = nullptr;
    LPCTSTR lpszClassName = nullptr;
};

/// Makes the host (and its widget) of a window of a class.
using WinHostMaker = WinHost* (*)(CWnd* wnd, const CREATESTRUCT& cs);

/// Registers or replaces a class by name (compared without regard to case);
/// 0 for a missing name. A class registered with a maker gets its widgets
/// from it.
ATOM RegisterClass(const WNDCLASS* wc);
ATOM RegisterClassWithMaker(const WNDCLASS& wc, WinHostMaker maker);
/// FALSE when no class has the name.
BOOL GetClassInfo(void* instance, LPCTSTR name, WNDCLASS* wc);
/// The registered class of a name; the default class (white background,
/// arrow cursor, no class styles) for a null or unknown name.
WNDCLASS LookupWindowClass(LPCTSTR name, WinHostMaker* maker = nullptr);

/// A class name for the given style, cursor and background, made and
/// registered on first use; the same arguments give the same name.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);
/// The default class with CS_DBLCLKS, for a window that answers double-clicks
/// (without it the second press of one arrives as another button down).
LPCTSTR DoubleClickClass();
