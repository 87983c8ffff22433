#pragma once
// CString: the system's text type. It holds UTF-16 (char16_t) because the
// project archive, digests, XML positions and token hashes all count 16-bit
// units; lengths and positions here are in those units too.

#include "platform/mfc/WinTypes.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

namespace mfc_detail {

// One Format argument, captured with its type so that a format text that does
// not match its arguments (a translated resource string, say) prints something
// harmless instead of reading the wrong bytes.
struct FormatArg {
    enum Kind : unsigned char { None, Signed, Unsigned, Real, Wide, Narrow, Pointer };
    static constexpr std::size_t kNulTerminated = static_cast<std::size_t>(-1);

    Kind kind = None;
    unsigned char bytes = 0; // size of the original integer type, for %u/%x truncation
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0.0;
    const void* p = nullptr;
    std::size_t len = kNulTerminated; // string length in units, or NUL-terminated
};

template <class T>
inline constexpr bool kAlwaysFalse = false;

template <class E>
std::size_t BoundedLength(const E* s, std::size_t extent)
{
    std::size_t n = 0;
    while (n < extent && s[n] != E(0))
        ++n;
    return n;
}

template <class T>
FormatArg MakeFormatArg(const T& v);

} // namespace mfc_detail

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char16_t* s); // null gives an empty string
    CString(const char16_t* s, int length);
    CString(std::u16string_view s) : m_str(s) {}
    CString(const std::u16string& s) : m_str(s) {}
    CString(std::u16string&& s) noexcept : m_str(std::move(s)) {}
    CString(char16_t ch, int repeat = 1);
    // 8-bit text in this port's ANSI code page (see AnsiToCString).
    explicit CString(const char* ansi);
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char16_t* s);
    CString& operator=(std::u16string_view s);
    CString& operator=(const std::u16string& s);
    CString& operator=(char16_t ch);
    CString& operator=(const char* ansi);

    // Never null: an empty string gives a pointer to a NUL.
    operator LPCTSTR() const { return m_str.c_str(); }
    LPCTSTR GetString() const { return m_str.c_str(); }
    std::u16string_view View() const { return m_str; }
    const std::u16string& Str() const { return m_str; }

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }

    // Out-of-range positions read as 0 and are ignored on write.
    char16_t GetAt(int i) const;
    void SetAt(int i, char16_t c);
    // A template so that any integer index beats the built-in subscript
    // reached through the LPCTSTR conversion.
    template <class I>
        requires std::is_integral_v<I>
    char16_t operator[](I i) const
    {
        return (i >= I(0) && static_cast<std::uint64_t>(i) < m_str.size()) ? m_str[static_cast<std::size_t>(i)]
                                                                          : char16_t(0);
    }

    CString& operator+=(const CString& s);
    CString& operator+=(LPCTSTR s);
    CString& operator+=(std::u16string_view s);
    CString& operator+=(char16_t ch);
    void Append(const CString& s) { m_str += s.m_str; }
    void Append(LPCTSTR s, int length) { m_str += CString(s, length).m_str; }
    void AppendChar(char16_t ch) { m_str += ch; }
    void SetString(LPCTSTR s, int length) { *this = CString(s, length); }
    // Keeps the first length units (no-op when already shorter).
    void Truncate(int length)
    {
        if (length >= 0 && static_cast<std::size_t>(length) < m_str.size())
            m_str.resize(static_cast<std::size_t>(length));
    }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCTSTR b);
    friend CString operator+(LPCTSTR a, const CString& b);
    friend CString operator+(const CString& a, char16_t b);
    friend CString operator+(char16_t a, const CString& b);

    // Ordinal comparisons by 16-bit unit.
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b)
    {
        return a.Compare(b.GetString()) <=> 0;
    }
    friend std::strong_ordering operator<=>(const CString& a, LPCTSTR b) { return a.Compare(b) <=> 0; }

    int Compare(LPCTSTR s) const;
    int CompareNoCase(LPCTSTR s) const;

    // Out-of-range arguments clamp, as callers slicing user text expect.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;

    // -1 when absent.
    int Find(char16_t ch, int start = 0) const;
    int Find(LPCTSTR sub, int start = 0) const;
    int ReverseFind(char16_t ch) const;
    int FindOneOf(LPCTSTR set) const;

    // These return the number of replacements/removals, or the new length.
    int Replace(char16_t from, char16_t to);
    int Replace(LPCTSTR from, LPCTSTR to);
    int Remove(char16_t ch);
    int Insert(int index, char16_t ch);
    int Insert(int index, LPCTSTR s);
    int Delete(int index, int count = 1);

    // Without an argument these trim white space (tab, line feed, vertical
    // tab, form feed, carriage return, space).
    CString& Trim();
    CString& Trim(char16_t ch);
    CString& Trim(LPCTSTR set);
    CString& TrimLeft();
    CString& TrimLeft(char16_t ch);
    CString& TrimLeft(LPCTSTR set);
    CString& TrimRight();
    CString& TrimRight(char16_t ch);
    CString& TrimRight(LPCTSTR set);

    // Simple per-unit case mapping; surrogates are left alone.
    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();

    CString SpanIncluding(LPCTSTR set) const;
    CString SpanExcluding(LPCTSTR set) const;
    // Returns the next token at or after start and moves start past its
    // delimiter; at the end returns an empty string and sets start to -1.
    CString Tokenize(LPCTSTR delimiters, int& start) const;

    // Wide printf conventions: %s takes a wide string (CString, const
    // char16_t*), %S a narrow one (const char*, std::string; 8-bit ANSI text).
    // Arguments are checked at run time: a mismatch or a missing argument
    // formats a converted value, 0 or nothing, and %n writes nothing.
    // Floating-point output always uses '.' whatever the process locale.
    template <class... A>
    void Format(LPCTSTR format, const A&... args)
    {
        const mfc_detail::FormatArg list[sizeof...(A) + 1] = {mfc_detail::MakeFormatArg(args)...};
        m_str = FormatList(format, list, sizeof...(A));
    }
    template <class... A>
    void AppendFormat(LPCTSTR format, const A&... args)
    {
        const mfc_detail::FormatArg list[sizeof...(A) + 1] = {mfc_detail::MakeFormatArg(args)...};
        m_str += FormatList(format, list, sizeof...(A));
    }
    static std::u16string FormatList(LPCTSTR format, const mfc_detail::FormatArg* args, std::size_t count);

    // A writable buffer of at least minLength units (plus a NUL). Contents are
    // kept; ReleaseBuffer(-1) then cuts the string at the first NUL.
    LPTSTR GetBuffer(int minLength = 0);
    LPTSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    // Invalid UTF-8 decodes as U+FFFD; lone surrogates encode as U+FFFD.
    static CString FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;

private:
    std::u16string m_str;
};

// The 8-bit code page of this port is UTF-8: valid sequences decode as UTF-8
// and any other byte as Windows-1252, so files written on Windows read sensibly.
CString AnsiToCString(std::string_view bytes);
std::string CStringToAnsi(const CString& s);

template <>
struct std::hash<CString> {
    std::size_t operator()(const CString& s) const noexcept
    {
        return std::hash<std::u16string_view>()(s.View());
    }
};

namespace mfc_detail {

template <class T>
FormatArg MakeFormatArg(const T& v)
{
    using D = std::remove_cv_t<T>;
    FormatArg a;
    if constexpr (std::is_same_v<D, CString> || std::is_same_v<D, std::u16string> ||
                  std::is_same_v<D, std::u16string_view>) {
        std::u16string_view s(v);
        a.kind = FormatArg::Wide;
        a.p = s.data();
        a.len = s.size();
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        std::string_view s(v);
        a.kind = FormatArg::Narrow;
        a.p = s.data();
        a.len = s.size();
    } else if constexpr (std::is_array_v<D>) {
        using E = std::remove_cv_t<std::remove_extent_t<D>>;
        if constexpr (std::is_same_v<E, char16_t>) {
            a.kind = FormatArg::Wide;
            a.p = v;
            a.len = BoundedLength(v, std::extent_v<D>);
        } else if constexpr (std::is_same_v<E, char>) {
            a.kind = FormatArg::Narrow;
            a.p = v;
            a.len = BoundedLength(v, std::extent_v<D>);
        } else {
            a.kind = FormatArg::Pointer;
            a.p = v;
        }
    } else if constexpr (std::is_pointer_v<D>) {
        using E = std::remove_cv_t<std::remove_pointer_t<D>>;
        if constexpr (std::is_same_v<E, char16_t>)
            a.kind = FormatArg::Wide;
        else if constexpr (std::is_same_v<E, char>)
            a.kind = FormatArg::Narrow;
        else
            a.kind = FormatArg::Pointer;
        a.p = static_cast<const void*>(v);
    } else if constexpr (std::is_null_pointer_v<D>) {
        a.kind = FormatArg::Pointer;
    } else if constexpr (std::is_same_v<D, bool>) {
        a.kind = FormatArg::Signed;
        a.bytes = 4;
        a.i = v ? 1 : 0;
    } else if constexpr (std::is_enum_v<D>) {
        return MakeFormatArg(static_cast<std::underlying_type_t<D>>(v));
    } else if constexpr (std::is_integral_v<D>) {
        a.bytes = static_cast<unsigned char>(sizeof(D));
        if constexpr (std::is_signed_v<D>) {
            a.kind = FormatArg::Signed;
            a.i = static_cast<std::int64_t>(v);
        } else {
            a.kind = FormatArg::Unsigned;
            a.u = static_cast<std::uint64_t>(v);
        }
    } else if constexpr (std::is_floating_point_v<D>) {
        a.kind = FormatArg::Real;
        a.d = static_cast<double>(v);
    } else {
        static_assert(kAlwaysFalse<T>, "CString::Format cannot print this type");
    }
    return a;
}

} // namespace mfc_detail
