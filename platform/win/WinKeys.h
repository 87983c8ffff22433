#pragma once
// Virtual-key codes <-> Qt keys, and the key-state flags of messages.

#include "platform/win/WinUser.h"

#include <Qt>

/// The virtual-key code of a Qt key; 0 for keys without one.
UINT VirtualKeyFromQt(int qtKey);
/// The Qt key of a virtual-key code; Qt::Key_unknown for none.
int QtKeyFromVirtualKey(UINT vk);
/// MK_ flags of buttons and modifiers.
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
/// The modifiers of the key event being turned into messages (cleared with
/// NoModifier when done); GetKeyState answers from them while one is set.
void SetTranslatingKeyModifiers(bool active, Qt::KeyboardModifiers modifiers);
/// Whether a virtual key is down now, as Qt last saw it (GetKeyState's sign bit).
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
/// Marks that a key reached a window of the program now (every key event the
/// windows receive is marked).
void NoteKeyInput();
/// When (GetTickCount) a key last reached a window of the program; false
/// before the first key.
bool GetLastKeyInputTime(DWORD& tick);
