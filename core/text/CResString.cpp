/*
 * Loads a text by id and decorates it in place from the inside out, so the order of the steps
 * matters: flags 0x0D turn "Name" into " (Name) :", the colon after the padding.
 */
#include "core/text/CResString.h"

#include "platform/lang/CLangModule.h"

CResString::CResString(UINT id, UINT flags) : CString(CLangModule::Get().LoadString(id))
{
    CString& text = *this;
    if (flags & RESSTR_PARENS) {
        text = u"(" + text + u")";
    } else if (flags & RESSTR_BRACKETS) {
        text = u"[" + text + u"]";
    }
    if (flags & RESSTR_PAD) {
        text = u" " + text + u" ";
    }
    if (flags & RESSTR_COLON) {
        text += u":";
    }
    if (flags & RESSTR_ELLIPSIS) {
        text += u"...";
    }
    if (flags & RESSTR_PERIOD) {
        text += u".";
    }
}
