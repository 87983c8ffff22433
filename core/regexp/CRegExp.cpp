/*
 * Compiles a pattern once and runs it against texts, turning the negative codes of the re
 * functions into exceptions. Match stores the text and the group offsets, which the getters read
 * until the next Match replaces them.
 */
#include "core/regexp/CRegExp.h"

CRegExp::CRegExp(LPCTSTR pattern)
{
    const int code = re::regcomp(pattern, &m_program);
    if (code < 0)
        throw CRegExpException(code);
    m_subMatches.assign(static_cast<std::size_t>(re::re_nsubexp(m_program.get())), re::RegMatch{});
}

CRegExp::~CRegExp() = default;
CRegExp::CRegExp(CRegExp&&) noexcept = default;
CRegExp& CRegExp::operator=(CRegExp&&) noexcept = default;

bool CRegExp::Match(LPCTSTR text)
{
    m_subject = text;
    // Resetting the groups keeps results of an earlier text from showing through.
    for (re::RegMatch& m : m_subMatches)
        m = re::RegMatch{};
    const int result = re::regexec(m_program.get(), m_subject, static_cast<int>(m_subMatches.size()),
                                   m_subMatches.data());
    if (result < 0)
        throw CRegExpException(result);
    return result == 1;
}

CString CRegExp::GetMatch(int index) const
{
    if (index < 0 || std::size_t(index) >= m_subMatches.size())
        return CString();
    const re::RegMatch& m = m_subMatches[std::size_t(index)];
    // A group without a valid range yields an empty text, like an index out of range.
    if (m.start < 0 || m.end < m.start)
        return CString();
    return m_subject.Mid(m.start, m.end - m.start);
}

int CRegExp::GetMatchEnd(int index) const
{
    if (index < 0 || std::size_t(index) >= m_subMatches.size())
        return -1;
    return m_subMatches[std::size_t(index)].end;
}
