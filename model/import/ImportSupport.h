#pragma once
// What the list importers and subtitle readers share: number conversions of
// file text, the line test that survives a pathological line, and the
// two-pass choice of a reader for a file. Folder-private.

#include "core/files/CPathString.h"
#include "core/regexp/CRegExp.h"
#include "platform/mfc/CString.h"

#include <vector>

class CSubtitleEntry;

namespace importsupport {

/// Text-to-integer: leading white space, an optional sign, then decimal
/// digits up to the first other character; 0 without digits. Values beyond
/// the int range saturate instead of wrapping.
int TextToInt(const CString& text);
/// The same with the base taken from the prefix: "0x"/"0X" hexadecimal, a
/// leading 0 octal, else decimal; saturates at the long long range.
long long TextToIntAutoBase(const CString& text);
/// Text-to-double in the "C" conventions: leading white space, then the
/// longest number at the start; 0.0 without one, and for a value out of the
/// double range.
double TextToDouble(const CString& text);
/// The decimal fraction that digits stand for after a separator: "5" is 0.5,
/// "050" 0.05 (the value of "0." followed by the digits).
double DigitsFraction(const CString& digits);
/// Hours, minutes, seconds as text, summed as seconds in double so huge
/// values neither wrap nor overflow.
double SecondsOf(const CString& hours, const CString& minutes, const CString& seconds);
/// Hours, minutes, seconds and the digits of a fraction from four groups of
/// the last match, starting at firstGroup, as seconds.
double MatchedTime(const CRegExp& expression, int firstGroup);

/// Gives entry a style whose emphasis (bold, italic, underline) and whose
/// alignment flags (CDvdText's) apply where they are not 0; the other parts
/// of the default style stay beside them. Nothing when both are 0.
void SetStyleFlags(CSubtitleEntry& entry, UINT emphasis, UINT alignment);

/// expression.Match(line), except that a line the engine gives up on ("match
/// too complex", -10) counts as a line without a match. Other engine codes
/// pass as CRegExpException.
bool MatchLine(CRegExp& expression, const CString& line);

/// The reader of a file among readers (registration order): first one whose
/// extension, lower-cased, equals the file's lower-cased extension and whose
/// Open accepts the file; then the first whose Open accepts it whatever its
/// extension (asking again those refused in the first pass). Null when none.
/// The reader returned is open.
template <class Reader>
Reader* FindByExtensionThenContent(const std::vector<Reader*>& readers, LPCTSTR path)
{
    CString extension = CPathString(path).GetExtension();
    extension.MakeLower();
    for (Reader* reader : readers) {
        CString own = reader->GetExtension();
        own.MakeLower();
        if (own == extension && reader->Open(path))
            return reader;
    }
    for (Reader* reader : readers) {
        if (reader->Open(path))
            return reader;
    }
    return nullptr;
}

} // namespace importsupport
