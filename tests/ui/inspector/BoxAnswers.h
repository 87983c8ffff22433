#pragma once
// The message box a pane shows while it refuses a value, answered in tests.

#include "platform/mfc/CString.h"
#include "platform/win/CDialog.h"
#include "platform/win/CModalResponder.h"

// Runs the action with OK loaded for one message box: the text of the box it
// showed (empty when it showed none, and the answer is dropped).
template <class Action>
CString OneBoxText(Action&& action)
{
    CModalResponder& responder = CModalResponder::Get();
    responder.LoadButton(CModalResponder::Kind::MessageBox, IDOK);
    action();
    if (responder.Clear() != 0)
        return CString();
    return responder.LastSeen(CModalResponder::Kind::MessageBox).text;
}
