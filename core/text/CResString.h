#pragma once
// A text fetched by id from the language resource module and decorated for
// its place on screen.

#include "platform/mfc/CString.h"

/// Decoration flags of CResString; bits of an unsigned int.
enum : UINT {
    RESSTR_PARENS = 0x01,    ///< wrap as "(text)"
    RESSTR_BRACKETS = 0x02,  ///< wrap as "[text]", only without RESSTR_PARENS
    RESSTR_PAD = 0x04,       ///< one blank on each side, outside any brackets
    RESSTR_COLON = 0x08,     ///< append ":"
    RESSTR_ELLIPSIS = 0x10,  ///< append "..."
    RESSTR_PERIOD = 0x20,    ///< append "."
};

/// A CString built from a text id. A missing text is empty and is decorated
/// all the same: with flags 0x09 it becomes "():".
class CResString : public CString {
public:
    CResString() = default;
    // Only this constructor: inheriting CString's would make CResString(398)
    // ambiguous with CString(char16_t, int).
    explicit CResString(UINT id, UINT flags = 0);
    using CString::operator=;
};
