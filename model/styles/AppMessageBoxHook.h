#pragma once
// The application's message box as the model asks its questions. The box
// itself belongs to the controls, which stand above the model: they register
// it here at start-up. Until something is registered every question is
// answered No, so nothing is ever removed without the user's consent.

#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <functional>

namespace AppMessageBoxAnswer {
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
} // namespace AppMessageBoxAnswer

/// Shows text with the message-box style flags and help id; answers the
/// button pressed (6 Yes, 7 No and so on).
using AppMessageBoxHook = std::function<int(const CString& text, UINT flags, UINT helpId)>;

/// Registers the box; an empty function goes back to answering No.
void SetAppMessageBoxHook(AppMessageBoxHook hook);
/// Asks through the registered box; No when none is registered.
int AskAppMessageBox(const CString& text, UINT flags, UINT helpId);
