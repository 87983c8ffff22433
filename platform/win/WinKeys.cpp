/*
 * Maps Qt keys to Windows virtual-key codes and back, packs buttons and modifiers into MK_ flags,
 * and answers key-state queries from Qt's own state. While a thread has SetTranslatingKeyModifiers
 * active, GetKeyState on that thread reads the modifiers stored there instead of asking Qt.
 * NoteKeyInput and GetLastKeyInputTime share two atomics, so they may run on different threads.
 */
#include "platform/win/WinKeys.h"

#include "platform/msg/MsgCore.h"

#include <QGuiApplication>

#include <atomic>
#include <iterator>

namespace {

struct KeyPair {
    int qt;
    UINT vk;
};

// Order matters for codes listed twice: QtKeyFromVirtualKey takes the first match, so VK_TAB gives
// Qt::Key_Tab, not Key_Backtab, and VK_RETURN gives Key_Return, not Key_Enter.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},        {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},         {Qt::Key_Home, VK_HOME},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},   {Qt::Key_Plus, VK_ADD},
    {Qt::Key_Minus, VK_SUBTRACT},  {Qt::Key_BracketLeft, VK_OEM_4}, {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_Menu, VK_APPS},
};

}  // namespace

UINT VirtualKeyFromQt(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return UINT(qtKey);  // the same ASCII codes
    // Both sets of 24 function keys are consecutive, so an offset is enough: Qt::Key_F5 is 4 past
    // Key_F1 and gives VK_F1 + 4, which is VK_F5.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + UINT(qtKey - Qt::Key_F1);
    for (const KeyPair& pair : kKeys) {
        if (pair.qt == qtKey)
            return pair.vk;
    }
    return 0;
}

int QtKeyFromVirtualKey(UINT vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return int(vk);
    if (vk >= VK_F1 && vk < VK_F1 + 24)
        return Qt::Key_F1 + int(vk - VK_F1);
    for (const KeyPair& pair : kKeys) {
        if (pair.vk == vk)
            return pair.qt;
    }
    return Qt::Key_unknown;
}

WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

namespace {
// Kept per thread, so translating an event on one thread does not alter what GetKeyState answers
// on another.
thread_local bool t_translating = false;
thread_local Qt::KeyboardModifiers t_modifiers;
}  // namespace

void SetTranslatingKeyModifiers(bool active, Qt::KeyboardModifiers modifiers)
{
    t_translating = active;
    t_modifiers = modifiers;
}

SHORT GetKeyState(int vk)
{
    const Qt::KeyboardModifiers modifiers =
        t_translating ? t_modifiers : QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    bool down = false;
    switch (UINT(vk)) {
    case VK_SHIFT:
        down = modifiers & Qt::ShiftModifier;
        break;
    case VK_CONTROL:
        down = modifiers & Qt::ControlModifier;
        break;
    case VK_MENU:
        down = modifiers & Qt::AltModifier;
        break;
    case VK_LBUTTON:
        down = buttons & Qt::LeftButton;
        break;
    case VK_RBUTTON:
        down = buttons & Qt::RightButton;
        break;
    default:
        break;
    }
    // SHORT(0x8000) is -32768, so callers may test either the top bit or a value below zero.
    return down ? SHORT(0x8000) : SHORT(0);
}

SHORT GetAsyncKeyState(int vk)
{
    return GetKeyState(vk);
}

namespace {
// GetTickCount of the last key; any thread may ask.
std::atomic<DWORD> g_lastKeyTick{0};
std::atomic<bool> g_anyKey{false};
}  // namespace

void NoteKeyInput()
{
    // The tick is stored before the flag, so a thread that sees g_anyKey set reads a recorded tick
    // and not the initial 0.
    g_lastKeyTick = ::GetTickCount();
    g_anyKey = true;
}

bool GetLastKeyInputTime(DWORD& tick)
{
    if (!g_anyKey)
        return false;
    tick = g_lastKeyTick;
    return true;
}
