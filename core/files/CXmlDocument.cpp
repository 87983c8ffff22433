#include "core/files/CXmlDocument.h"

#include <climits>

namespace {

constexpr std::u16string_view kCrLf = u"\r\n";

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Characters that end an unquoted token (and stand alone as one).
bool IsDelimiter(char16_t c)
{
    switch (c) {
    case u' ': case u'\t': case u'\n': case u'\r': case u'<': case u'>':
    case u'=': case u'\\': case u'/': case u'?': case u'!':
        return true;
    default:
        return false;
    }
}

std::u16string_view ViewOf(LPCTSTR s)
{
    return s ? std::u16string_view(s) : std::u16string_view();
}

// Element text escapes <, & and >; attribute values also both quotes.
std::u16string Escape(std::u16string_view text, bool attribute)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'<': out += u"&lt;"; break;
        case u'&': out += u"&amp;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\'':
            if (attribute)
                out += u"&apos;";
            else
                out += c;
            break;
        case u'"':
            if (attribute)
                out += u"&quot;";
            else
                out += c;
            break;
        default: out += c; break;
        }
    }
    return out;
}

// Replaces the five named entities; any other "&" (numeric references
// included) stays as written.
std::u16string DecodeEntities(std::u16string_view text)
{
    struct Entity {
        std::u16string_view name;
        char16_t c;
    };
    constexpr Entity kEntities[] = {
        {u"&lt;", u'<'}, {u"&amp;", u'&'}, {u"&gt;", u'>'}, {u"&apos;", u'\''}, {u"&quot;", u'"'},
    };
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == u'&') {
            for (const Entity& e : kEntities) {
                if (text.substr(i, e.name.size()) == e.name) {
                    out += e.c;
                    i += e.name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

} // namespace

bool XmlScanInt(std::u16string_view text, std::size_t& pos, LONG& value)
{
    while (pos < text.size() && (IsBlank(text[pos]) || text[pos] == u'\v' || text[pos] == u'\f'))
        ++pos;
    bool negative = false;
    std::size_t p = pos;
    if (p < text.size() && (text[p] == u'+' || text[p] == u'-'))
        negative = text[p++] == u'-';
    long long n = 0;
    const std::size_t digits = p;
    for (; p < text.size() && text[p] >= u'0' && text[p] <= u'9'; ++p) {
        if (n <= INT_MAX)
            n = n * 10 + (text[p] - u'0');
    }
    if (p == digits)
        return false;
    if (negative)
        n = -n;
    value = static_cast<LONG>(n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : n);
    pos = p;
    return true;
}

CXmlDocument::CXmlDocument()
{
    SetDocument(nullptr);
}

CXmlDocument::~CXmlDocument() = default;

bool CXmlDocument::SetDocument(LPCTSTR text)
{
    return SetDocumentText(ViewOf(text));
}

bool CXmlDocument::SetDocumentText(std::u16string_view text)
{
    m_document.assign(text);
    m_elements.clear();
    m_elements.reserve(m_document.size() / 64 + 8);
    m_elements.push_back(XmlElement{});
    m_parent = m_current = m_child = 0;

    // Positions are 32-bit; a longer text cannot be described.
    if (m_document.empty() || m_document.size() >= std::size_t(INT_MAX) / 2)
        return false;

    int scan = 0;
    int root = 0;
    switch (ParseElement(0, scan, 1, root)) {
    case ParseResult::Parsed:
        m_elements[0].firstChild = root;
        return true;
    case ParseResult::EndTag:
        ParseFailed(u"Element tag not found");
        break;
    case ParseResult::Failed:
        break;
    }
    m_elements.resize(1);
    m_elements[0] = XmlElement{};
    return false;
}

CXmlDocument::ParseResult CXmlDocument::ParseFailed(const char16_t* format, std::u16string_view tagName)
{
    m_error.Format(format, CString(tagName));
    return ParseResult::Failed;
}

CXmlDocument::Token CXmlDocument::NextToken(int pos) const
{
    Token t;
    const int length = static_cast<int>(m_document.size());
    if (pos < 0)
        return t;
    while (pos < length && IsBlank(m_document[std::size_t(pos)]))
        ++pos;
    if (pos >= length)
        return t;
    t.valid = true;
    const char16_t c = m_document[std::size_t(pos)];
    if (c == u'"' || c == u'\'') {
        t.quoted = true;
        t.start = pos + 1;
        const std::size_t close = m_document.find(c, std::size_t(pos) + 1);
        t.end = close == std::u16string::npos ? length : static_cast<int>(close);
        t.next = close == std::u16string::npos ? length : t.end + 1;
        return t;
    }
    t.start = pos;
    t.end = pos + 1;
    if (!IsDelimiter(c)) {
        while (t.end < length && !IsDelimiter(m_document[std::size_t(t.end)]))
            ++t.end;
    }
    t.next = t.end;
    return t;
}

std::u16string_view CXmlDocument::TokenText(const Token& t) const
{
    return std::u16string_view(m_document).substr(std::size_t(t.start), std::size_t(t.end - t.start));
}

bool CXmlDocument::IsText(const Token& t, char16_t c) const
{
    return t.valid && !t.quoted && t.end == t.start + 1 && m_document[std::size_t(t.start)] == c;
}

// A token names `name` when the name begins with it and goes on with its end,
// a blank, "=", "/" or "[" (so "menu/x" finds an element named menu).
bool CXmlDocument::TokenMatches(std::u16string_view token, std::u16string_view name)
{
    if (name.size() < token.size() || name.substr(0, token.size()) != token)
        return false;
    if (name.size() == token.size())
        return true;
    const char16_t after = name[token.size()];
    return IsBlank(after) || after == u'=' || after == u'/' || after == u'[';
}

// Skips a processing instruction, CDATA section, comment or document type
// declaration whose "!" or "?" token is given. Returns the position after it,
// or -1 when it is not terminated.
int CXmlDocument::SkipMarkup(const Token& bang) const
{
    const std::size_t from = std::size_t(bang.end);
    auto after = [this, from](std::u16string_view close) {
        const std::size_t at = m_document.find(close, from);
        return at == std::u16string::npos ? -1 : static_cast<int>(at + close.size());
    };
    if (m_document[std::size_t(bang.start)] == u'?')
        return after(u"?>");
    if (from < m_document.size() && m_document[from] == u'[')
        return after(u"]]>");
    if (from < m_document.size() && m_document[from] == u'-')
        return after(u"-->");
    // Document type: brackets nest internal declarations and their ">"s.
    int nesting = 0;
    for (Token t = NextToken(bang.end); t.valid; t = NextToken(t.next)) {
        if (t.quoted)
            continue;
        if (nesting == 0 && IsText(t, u'>'))
            return t.end;
        for (char16_t c : TokenText(t))
            nesting += c == u'[' ? 1 : c == u']' ? -1 : 0;
    }
    return -1;
}

CXmlDocument::ParseResult CXmlDocument::ParseElement(int parent, int& scan, int depth, int& parsed)
{
    const int index = GetElementCount();
    m_elements.push_back(XmlElement{});
    m_elements.back().parent = parent;

    std::size_t lt;
    Token name;
    for (;;) {
        lt = m_document.find(u'<', std::size_t(scan));
        if (lt == std::u16string::npos)
            return ParseFailed(u"Element tag not found");
        name = NextToken(static_cast<int>(lt) + 1);
        if (!name.valid)
            return ParseFailed(u"Abrupt end within tag");
        if (name.quoted)
            return ParseFailed(u"Tag starts with quote");
        if (!IsText(name, u'!') && !IsText(name, u'?'))
            break;
        const int end = SkipMarkup(name);
        if (end < 0)
            return ParseFailed(u"Invalid node");
        scan = end;
    }
    if (IsText(name, u'/')) {
        // An end tag: the parent's children are complete.
        m_elements.pop_back();
        scan = static_cast<int>(lt);
        return ParseResult::EndTag;
    }

    const std::u16string_view tagName = TokenText(name);
    if (depth > kMaxDepth)
        return ParseFailed(u"Element %s nested deeper than 256 levels", tagName);
    const std::size_t gt = m_document.find(u'>', std::size_t(name.end));
    if (gt == std::u16string::npos)
        return ParseFailed(u"End of tag not found");
    m_elements[std::size_t(index)].startTagStart = static_cast<int>(lt);
    m_elements[std::size_t(index)].startTagEnd = static_cast<int>(gt);

    if (m_document[gt - 1] == u'/') {
        m_elements[std::size_t(index)].endTagStart = static_cast<int>(gt) - 1;
        m_elements[std::size_t(index)].endTagEnd = static_cast<int>(gt);
        scan = static_cast<int>(gt) + 1;
        parsed = index;
        return ParseResult::Parsed;
    }

    int childScan = static_cast<int>(gt) + 1;
    int previous = 0;
    for (;;) {
        int child = 0;
        const ParseResult r = ParseElement(index, childScan, depth + 1, child);
        if (r == ParseResult::Failed)
            return r;
        if (r == ParseResult::Parsed) {
            if (previous == 0)
                m_elements[std::size_t(index)].firstChild = child;
            else
                m_elements[std::size_t(previous)].nextSibling = child;
            previous = child;
            childScan = m_elements[std::size_t(child)].endTagEnd + 1;
            continue;
        }

        // The children ended at an end tag, which must be this element's.
        const std::size_t endLt = m_document.find(u'<', std::size_t(childScan));
        if (endLt == std::u16string::npos)
            return ParseFailed(u"End tag of %s element not found", tagName);
        const Token slash = NextToken(static_cast<int>(endLt) + 1);
        if (!IsText(slash, u'/'))
            return ParseFailed(u"Expecting end tag of element %s", tagName);
        const Token endName = NextToken(slash.next);
        if (!endName.valid || endName.quoted || !TokenMatches(TokenText(endName), tagName))
            return ParseFailed(u"End tag does not correspond to %s", tagName);
        Token close = NextToken(endName.next);
        while (close.valid && !IsText(close, u'>'))
            close = NextToken(close.next);
        if (!close.valid)
            return ParseFailed(u"End tag not completed for element %s", tagName);
        m_elements[std::size_t(index)].endTagStart = static_cast<int>(endLt);
        m_elements[std::size_t(index)].endTagEnd = close.start;
        scan = close.start + 1;
        parsed = index;
        return ParseResult::Parsed;
    }
}

bool CXmlDocument::IsEmptyElement(int element) const
{
    const XmlElement& e = m_elements[std::size_t(element)];
    return e.startTagEnd == e.endTagStart + 1;
}

bool CXmlDocument::TagMatches(int element, LPCTSTR name) const
{
    const std::u16string_view wanted = ViewOf(name);
    if (wanted.empty())
        return true;
    const Token t = NextToken(m_elements[std::size_t(element)].startTagStart + 1);
    return t.valid && TokenMatches(TokenText(t), wanted);
}

// The first of `element` and its later siblings whose tag matches name, or 0.
int CXmlDocument::FindSibling(int element, LPCTSTR name) const
{
    for (; element != 0; element = m_elements[std::size_t(element)].nextSibling) {
        if (TagMatches(element, name))
            return element;
    }
    return 0;
}

bool CXmlDocument::FindElement(LPCTSTR name)
{
    const int found = FindSibling(m_current != 0 ? m_elements[std::size_t(m_current)].nextSibling
                                                 : m_elements[std::size_t(m_parent)].firstChild,
                                  name);
    if (found == 0)
        return false;
    m_current = found;
    m_child = 0;
    return true;
}

bool CXmlDocument::FindChildElement(LPCTSTR name)
{
    if (m_current == 0 && !CXmlDocument::FindElement(nullptr))
        return false;
    const int found = FindSibling(m_child != 0 ? m_elements[std::size_t(m_child)].nextSibling
                                               : m_elements[std::size_t(m_current)].firstChild,
                                  name);
    if (found == 0)
        return false;
    m_child = found;
    return true;
}

bool CXmlDocument::EnterElement()
{
    if (m_current == 0)
        return false;
    m_parent = m_current;
    m_current = m_child;
    m_child = 0;
    return true;
}

bool CXmlDocument::LeaveElement()
{
    if (m_parent == 0)
        return false;
    m_child = m_current;
    m_current = m_parent;
    m_parent = m_elements[std::size_t(m_parent)].parent;
    return true;
}

CString CXmlDocument::GetTagName(int element) const
{
    if (!IsValid(element))
        return CString();
    const Token t = NextToken(m_elements[std::size_t(element)].startTagStart + 1);
    return t.valid ? CString(TokenText(t)) : CString();
}

// Finds the quoted value of attribute `name` in the element's start tag.
bool CXmlDocument::FindAttributeValue(int element, std::u16string_view name, int& start, int& end) const
{
    const XmlElement& e = m_elements[std::size_t(element)];
    const Token tag = NextToken(e.startTagStart + 1);
    for (Token t = NextToken(tag.next); t.valid && t.start < e.startTagEnd; t = NextToken(t.next)) {
        if (IsText(t, u'/') || IsText(t, u'>') || IsText(t, u'?'))
            return false;
        if (t.quoted || !TokenMatches(TokenText(t), name))
            continue;
        const Token equals = NextToken(t.next);
        const Token value = equals.valid ? NextToken(equals.next) : Token{};
        // A value must be quoted and lie inside the start tag.
        if (value.valid && value.quoted && value.next <= e.startTagEnd) {
            start = value.start;
            end = value.end;
            return true;
        }
    }
    return false;
}

CString CXmlDocument::GetAttribute(int element, LPCTSTR name) const
{
    if (!IsValid(element) || m_current == 0 || ViewOf(name).empty())
        return CString();
    int start = 0;
    int end = 0;
    if (!FindAttributeValue(element, ViewOf(name), start, end))
        return CString();
    return CString(DecodeEntities(std::u16string_view(m_document).substr(std::size_t(start), std::size_t(end - start))));
}

CString CXmlDocument::GetElementData(int element) const
{
    if (!IsValid(element) || m_elements[std::size_t(element)].firstChild != 0)
        return CString();
    const XmlElement& e = m_elements[std::size_t(element)];
    const int first = e.startTagEnd + 1;
    const int last = e.endTagStart;
    if (last <= first)
        return CString();
    const std::u16string_view text = std::u16string_view(m_document).substr(std::size_t(first), std::size_t(last - first));

    constexpr std::u16string_view kCdataOpen = u"<![CDATA[";
    std::size_t s = 0;
    while (s < text.size() && IsBlank(text[s]))
        ++s;
    if (text.substr(s, kCdataOpen.size()) == kCdataOpen) {
        const std::size_t close = text.find(u"]]>", s + kCdataOpen.size());
        if (close != std::u16string_view::npos)
            return CString(text.substr(s + kCdataOpen.size(), close - s - kCdataOpen.size()));
    }
    return CString(DecodeEntities(text));
}

bool CXmlDocument::FindChildData(LPCTSTR name, CString& data)
{
    m_child = 0;
    if (!FindChildElement(name))
        return false;
    data = GetChildData();
    return true;
}

RECT CXmlDocument::GetChildRect() const
{
    RECT rect;
    const CString data = GetChildData();
    const std::u16string_view text = data.View();
    LONG* fields[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != u',')
                break;
            ++pos;
        }
        if (!XmlScanInt(text, pos, *fields[i]))
            break;
    }
    return rect;
}

bool CXmlDocument::FindChildRect(LPCTSTR name, RECT& rect)
{
    m_child = 0;
    if (!FindChildElement(name))
        return false;
    rect = GetChildRect();
    return true;
}

// Replaces `removed` units at `at` with text and moves every recorded
// position after the replaced range by the change in length.
void CXmlDocument::Splice(int at, int removed, std::u16string_view text)
{
    m_document.replace(std::size_t(at), std::size_t(removed), text);
    const int delta = static_cast<int>(text.size()) - removed;
    const int from = at + removed;
    for (std::size_t i = 1; i < m_elements.size(); ++i) {
        XmlElement& e = m_elements[i];
        for (int* p : {&e.startTagStart, &e.startTagEnd, &e.endTagStart, &e.endTagEnd}) {
            if (*p >= from)
                *p += delta;
        }
    }
}

bool CXmlDocument::SetAttribute(int element, LPCTSTR name, LPCTSTR value)
{
    if (!IsValid(element) || m_current == 0 || ViewOf(name).empty())
        return false;
    const std::u16string escaped = Escape(ViewOf(value), true);
    int start = 0;
    int end = 0;
    if (FindAttributeValue(element, ViewOf(name), start, end)) {
        Splice(start, end - start, escaped);
        return true;
    }
    const XmlElement& e = m_elements[std::size_t(element)];
    const int at = IsEmptyElement(element) ? e.endTagStart : e.startTagEnd;
    std::u16string attribute = u" ";
    attribute += ViewOf(name);
    attribute += u"=\"";
    attribute += escaped;
    attribute += u'"';
    Splice(at, 0, attribute);
    return true;
}

// Writes the new element into the text and links its record. Returns its index.
int CXmlDocument::InsertElement(int parent, int reference, LPCTSTR name, LPCTSTR text)
{
    const std::u16string_view tag = ViewOf(name);
    const std::u16string escaped = Escape(ViewOf(text), false);
    std::u16string element = u"<";
    element += tag;
    if (escaped.empty()) {
        element += u"/>";
    } else {
        element += u'>';
        element += escaped;
        element += u"</";
        element += tag;
        element += u'>';
    }
    element += kCrLf;

    int at;
    if (parent != 0 && IsEmptyElement(parent)) {
        // <p/> becomes <p> CR LF, the new element, </p>.
        const int slash = m_elements[std::size_t(parent)].endTagStart;
        std::u16string replacement = u">";
        replacement += kCrLf;
        replacement += element;
        replacement += u"</";
        replacement += GetTagName(parent).View();
        Splice(slash, 1, replacement);
        XmlElement& p = m_elements[std::size_t(parent)];
        p.startTagEnd = slash;
        p.endTagStart = slash + 3 + static_cast<int>(element.size());
        at = slash + 3;
    } else if (parent != 0 && m_elements[std::size_t(parent)].startTagEnd + 1 ==
                                  m_elements[std::size_t(parent)].endTagStart) {
        // <p></p>: the new element goes on a line of its own.
        const int open = m_elements[std::size_t(parent)].startTagEnd + 1;
        Splice(open, 0, std::u16string(kCrLf) + element);
        at = open + 2;
    } else {
        at = reference != 0  ? m_elements[std::size_t(reference)].endTagEnd + 1
             : parent != 0   ? m_elements[std::size_t(parent)].endTagStart
                             : static_cast<int>(m_document.size());
        // Past the line break after the reference, so the new element
        // starts a line of its own.
        std::size_t skip = std::size_t(at);
        while (skip < m_document.size() && IsBlank(m_document[skip]))
            ++skip;
        if (skip == m_document.size() || m_document[skip] == u'<')
            at = static_cast<int>(skip);
        Splice(at, 0, element);
    }

    XmlElement record;
    const int nameLength = static_cast<int>(tag.size());
    record.startTagStart = at;
    if (escaped.empty()) {
        record.startTagEnd = at + nameLength + 2;
        record.endTagStart = at + nameLength + 1;
        record.endTagEnd = record.startTagEnd;
    } else {
        record.startTagEnd = at + nameLength + 1;
        record.endTagStart = record.startTagEnd + 1 + static_cast<int>(escaped.size());
        record.endTagEnd = record.endTagStart + nameLength + 2;
    }
    record.parent = parent;
    const int index = GetElementCount();
    if (reference != 0) {
        record.nextSibling = m_elements[std::size_t(reference)].nextSibling;
        m_elements.push_back(record);
        m_elements[std::size_t(reference)].nextSibling = index;
    } else {
        m_elements.push_back(record);
        int last = m_elements[std::size_t(parent)].firstChild;
        if (last == 0) {
            m_elements[std::size_t(parent)].firstChild = index;
        } else {
            while (m_elements[std::size_t(last)].nextSibling != 0)
                last = m_elements[std::size_t(last)].nextSibling;
            m_elements[std::size_t(last)].nextSibling = index;
        }
    }
    return index;
}

bool CXmlDocument::AddElement(LPCTSTR name, LPCTSTR text)
{
    if (m_parent == 0 && m_elements[0].firstChild != 0)
        return false;
    m_current = InsertElement(m_parent, m_current, name, text);
    m_child = 0;
    return true;
}

bool CXmlDocument::AddChildElement(LPCTSTR name, LPCTSTR text)
{
    if (m_current == 0)
        return false;
    m_child = InsertElement(m_current, m_child, name, text);
    return true;
}
