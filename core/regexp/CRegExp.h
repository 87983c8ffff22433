#pragma once
// CRegExp: one compiled pattern of the engine in RegExpEngine.h, the text it
// last matched and that match's groups. Every failure is thrown as
// CRegExpException with the engine's negative code.

#include "core/regexp/RegExpEngine.h"
#include "platform/mfc/CString.h"

#include <memory>
#include <vector>

// Thrown by value; m_code is one of re::RegError.
class CRegExpException {
public:
    explicit CRegExpException(int code) : m_code(code) {}
    int GetCode() const { return m_code; }

    int m_code;
};

class CRegExp {
public:
    // Compiles pattern; throws CRegExpException on a compile error.
    explicit CRegExp(LPCTSTR pattern);
    ~CRegExp();
    CRegExp(const CRegExp&) = delete;
    CRegExp& operator=(const CRegExp&) = delete;
    CRegExp(CRegExp&&) noexcept;
    CRegExp& operator=(CRegExp&&) noexcept;

    // Matches text (up to its first NUL) anywhere; true when found. Groups of
    // the first, leftmost match are kept. Throws CRegExpException when the
    // engine fails (for instance a match too complex to finish).
    bool Match(LPCTSTR text);

    // The text of slot index of the last match (0 the whole match, 1.. the
    // groups); empty when the index is out of range or the slot is not set.
    CString GetMatch(int index) const;
    // The end offset of slot index, -1 when not set or index is out of range.
    int GetMatchEnd(int index) const;

private:
    std::unique_ptr<re::regexp> m_program;
    CString m_subject;
    std::vector<re::RegMatch> m_subMatches;
};
