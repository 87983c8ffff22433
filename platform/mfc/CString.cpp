/*
 * Edits, compares, searches and slices UTF-16 text held in a single std::u16string, m_str. Pointer
 * arguments mostly pass through ViewOf, which turns null into empty text, and int positions are
 * clamped or refused before they become unsigned. The slicing methods end in Mid, and the trimming
 * overloads end in the versions that take a set of characters. Code that writes through GetBuffer
 * or GetBufferSetLength works on m_str's own storage and then calls ReleaseBuffer to settle the
 * length.
 */
#include "platform/mfc/CString.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>

namespace {

// The trim methods pass data() as a NUL-terminated pointer, so this view must keep covering a
// whole literal.
constexpr std::u16string_view kWhiteSpace = u"\t\n\v\f\r ";

// Building a view from a null pointer is undefined, hence the test. The view ends at the first NUL
// and borrows the caller's text, so it must not outlive it.
std::u16string_view ViewOf(LPCTSTR s)
{
    return s ? std::u16string_view(s) : std::u16string_view();
}

// Case mapping must not follow the process locale (a Turkish user would fold
// 'I' to a dotless i in file keys), so it uses one UTF-8 locale of its own.
locale_t CaseLocale()
{
    // Created once, on first use, and kept for the life of the process. It can still be null if
    // both attempts fail, which is why the callers test it and then leave non-ASCII units
    // unchanged.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
        return l;
    }();
    return loc;
}

bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// ASCII is mapped by arithmetic without touching the locale: 'A' (0x41) plus 32 is 'a' (0x61).
// Half of a surrogate pair is not a character, so it passes through.
char16_t ToLowerUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    if (IsSurrogate(c) || !CaseLocale())
        return c;
    const wint_t r = towlower_l(static_cast<wint_t>(c), CaseLocale());
    // A result that does not fit one unit is dropped in favour of the original, so case mapping
    // never changes the length of a string.
    return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

char16_t ToUpperUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    if (IsSurrogate(c) || !CaseLocale())
        return c;
    const wint_t r = towupper_l(static_cast<wint_t>(c), CaseLocale());
    return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

// The library's compare promises only the sign of its result; this reduces it to -1, 0 or 1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

CString::CString(const char16_t* s)
{
    if (s)
        m_str = s;
}

// The caller must guarantee that length units are readable at s. NULs among them are kept as
// ordinary text, unlike in the constructor that takes only a pointer.
CString::CString(const char16_t* s, int length)
{
    if (s && length > 0)
        m_str.assign(s, static_cast<std::size_t>(length));
}

CString::CString(char16_t ch, int repeat)
{
    if (repeat > 0)
        m_str.assign(static_cast<std::size_t>(repeat), ch);
}

CString::CString(const char* ansi)
{
    if (ansi)
        *this = AnsiToCString(ansi);
}

CString& CString::operator=(const char16_t* s)
{
    if (s)
        m_str = s;
    else
        m_str.clear();
    return *this;
}

CString& CString::operator=(std::u16string_view s)
{
    m_str = s;
    return *this;
}

CString& CString::operator=(const std::u16string& s)
{
    m_str = s;
    return *this;
}

CString& CString::operator=(char16_t ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator=(const char* ansi)
{
    if (ansi)
        *this = AnsiToCString(ansi);
    else
        m_str.clear();
    return *this;
}

char16_t CString::GetAt(int i) const
{
    return (i >= 0 && i < GetLength()) ? m_str[static_cast<std::size_t>(i)] : char16_t(0);
}

void CString::SetAt(int i, char16_t c)
{
    if (i >= 0 && i < GetLength())
        m_str[static_cast<std::size_t>(i)] = c;
}

CString& CString::operator+=(const CString& s)
{
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(LPCTSTR s)
{
    m_str += ViewOf(s);
    return *this;
}

CString& CString::operator+=(std::u16string_view s)
{
    m_str += s;
    return *this;
}

CString& CString::operator+=(char16_t ch)
{
    m_str += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCTSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCTSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char16_t b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(char16_t a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

int CString::Compare(LPCTSTR s) const
{
    // The order follows unit values, so 'Z' (0x5A) sorts before 'a' (0x61).
    return Sign(std::u16string_view(m_str).compare(ViewOf(s)));
}

// Both sides are folded to lower case, which affects order as well as equality: '_' (0x5F) sorts
// before 'A', here seen as 0x61. When one text is a prefix of the other, the shorter comes first.
int CString::CompareNoCase(LPCTSTR s) const
{
    const std::u16string_view other = ViewOf(s);
    const std::size_t n = std::min(m_str.size(), other.size());
    for (std::size_t k = 0; k < n; ++k) {
        const char16_t a = ToLowerUnit(m_str[k]);
        const char16_t b = ToLowerUnit(other[k]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return m_str.size() == other.size() ? 0 : (m_str.size() < other.size() ? -1 : 1);
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    // A negative first moves to 0 without shortening count, so Mid(-2, 3) on "abcdef" gives "abc".
    first = std::max(first, 0);
    count = std::max(count, 0);
    if (first >= GetLength())
        return CString();
    // Comparing against the remaining length avoids computing first + count, which could overflow
    // for a very large count.
    count = std::min(count, GetLength() - first);
    return CString(std::u16string_view(m_str).substr(static_cast<std::size_t>(first),
                                                     static_cast<std::size_t>(count)));
}

CString CString::Left(int count) const
{
    return Mid(0, count);
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

int CString::Find(char16_t ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    const auto pos = m_str.find(ch, static_cast<std::size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCTSTR sub, int start) const
{
    // Unlike the single-character search, start may equal the length, so an empty sub is found at
    // the very end: position 3 in "abc".
    if (start < 0 || start > GetLength())
        return -1;
    const auto pos = m_str.find(ViewOf(sub), static_cast<std::size_t>(start));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char16_t ch) const
{
    const auto pos = m_str.rfind(ch);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(LPCTSTR set) const
{
    const auto pos = m_str.find_first_of(ViewOf(set));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Replace(char16_t from, char16_t to)
{
    int count = 0;
    for (char16_t& c : m_str) {
        if (c == from) {
            c = to;
            ++count;
        }
    }
    return count;
}

// Matches are sought only in the original text, so inserted text is never searched again:
// replacing "aa" with "a" in "aaaa" gives "aa" and returns 2. m_str stays untouched until the
// swap, so from and to may point into this string.
int CString::Replace(LPCTSTR from, LPCTSTR to)
{
    const std::u16string_view f = ViewOf(from);
    const std::u16string_view t = ViewOf(to);
    // An empty pattern matches everywhere without advancing pos, so the loop below would never
    // end.
    if (f.empty())
        return 0;
    std::u16string out;
    int count = 0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = m_str.find(f, pos);
        if (hit == std::u16string::npos)
            break;
        out.append(m_str, pos, hit - pos);
        out += t;
        pos = hit + f.size();
        ++count;
    }
    // Without a hit, out is still empty and must not replace the text. Otherwise the tail after
    // the last match is added first.
    if (count) {
        out.append(m_str, pos, std::u16string::npos);
        m_str.swap(out);
    }
    return count;
}

int CString::Remove(char16_t ch)
{
    const auto before = m_str.size();
    std::erase(m_str, ch);
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, char16_t ch)
{
    // Positions outside the text insert at the nearest end rather than failing.
    index = std::clamp(index, 0, GetLength());
    m_str.insert(static_cast<std::size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, LPCTSTR s)
{
    index = std::clamp(index, 0, GetLength());
    m_str.insert(static_cast<std::size_t>(index), ViewOf(s));
    return GetLength();
}

int CString::Delete(int index, int count)
{
    // As in Mid, a negative index becomes 0 and count stays as given: Delete(-1, 2) on "abcd"
    // leaves "cd".
    index = std::max(index, 0);
    if (count > 0 && index < GetLength()) {
        count = std::min(count, GetLength() - index);
        m_str.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    }
    return GetLength();
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::Trim(char16_t ch)
{
    return TrimRight(ch).TrimLeft(ch);
}

CString& CString::Trim(LPCTSTR set)
{
    return TrimRight(set).TrimLeft(set);
}

CString& CString::TrimLeft()
{
    return TrimLeft(kWhiteSpace.data());
}

CString& CString::TrimLeft(char16_t ch)
{
    // The set overload needs a terminator. A ch of 0 therefore makes an empty set, and nothing is
    // trimmed.
    const char16_t set[2] = {ch, 0};
    return TrimLeft(set);
}

CString& CString::TrimLeft(LPCTSTR set)
{
    const auto pos = m_str.find_first_not_of(ViewOf(set));
    // No position means that every unit is in the set, or the text is empty, so everything goes.
    // For "  ab" the position is 2 and two units are erased.
    m_str.erase(0, pos == std::u16string::npos ? m_str.size() : pos);
    return *this;
}

CString& CString::TrimRight()
{
    return TrimRight(kWhiteSpace.data());
}

CString& CString::TrimRight(char16_t ch)
{
    const char16_t set[2] = {ch, 0};
    return TrimRight(set);
}

CString& CString::TrimRight(LPCTSTR set)
{
    const auto pos = m_str.find_last_not_of(ViewOf(set));
    m_str.erase(pos == std::u16string::npos ? 0 : pos + 1);
    return *this;
}

CString& CString::MakeLower()
{
    for (char16_t& c : m_str)
        c = ToLowerUnit(c);
    return *this;
}

CString& CString::MakeUpper()
{
    for (char16_t& c : m_str)
        c = ToUpperUnit(c);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

// Returns the leading run made only of units in set: "12ab" with "0123456789" gives "12". A null
// or empty set gives an empty string, whereas SpanExcluding then returns the whole text.
CString CString::SpanIncluding(LPCTSTR set) const
{
    const auto pos = m_str.find_first_not_of(ViewOf(set));
    return Left(pos == std::u16string::npos ? GetLength() : static_cast<int>(pos));
}

CString CString::SpanExcluding(LPCTSTR set) const
{
    const auto pos = m_str.find_first_of(ViewOf(set));
    return Left(pos == std::u16string::npos ? GetLength() : static_cast<int>(pos));
}

// Leading delimiters are skipped, so empty fields are not reported. With "a,,b" and ",", start
// goes 0 to 2 for "a", then to 5 for "b", and the next call sets it to -1. Loop on start, which
// the caller must carry unchanged between calls.
CString CString::Tokenize(LPCTSTR delimiters, int& start) const
{
    const std::u16string_view delim = ViewOf(delimiters);
    if (start >= 0 && start < GetLength()) {
        if (delim.empty()) {
            // Without delimiters the rest is one token; moving start past the
            // end keeps a caller's loop from returning it for ever.
            CString rest = Mid(start);
            start = GetLength() + 1;
            return rest;
        }
        const auto first = m_str.find_first_not_of(delim, static_cast<std::size_t>(start));
        if (first != std::u16string::npos) {
            auto end = m_str.find_first_of(delim, first);
            if (end == std::u16string::npos)
                end = m_str.size();
            start = static_cast<int>(end) + 1;
            return Mid(static_cast<int>(first), static_cast<int>(end - first));
        }
    }
    start = -1;
    return CString();
}

// Growing pads with NULs, and GetLength reports the larger size until ReleaseBuffer is called. The
// pointer becomes invalid once a later change makes m_str reallocate.
LPTSTR CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_str.resize(static_cast<std::size_t>(minLength), char16_t(0));
    return m_str.data();
}

LPTSTR CString::GetBufferSetLength(int length)
{
    m_str.resize(static_cast<std::size_t>(std::max(length, 0)), char16_t(0));
    return m_str.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // After GetBuffer(10) and writing "abc", the first NUL is at 3, so the length becomes 3. A
    // text without a NUL is kept whole.
    if (newLength < 0) {
        const auto nul = m_str.find(char16_t(0));
        if (nul != std::u16string::npos)
            m_str.resize(nul);
    } else if (static_cast<std::size_t>(newLength) < m_str.size()) {
        m_str.resize(static_cast<std::size_t>(newLength));
    }
}
