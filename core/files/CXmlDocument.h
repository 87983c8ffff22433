#pragma once
// CXmlDocument: an XML text held in one UTF-16 string, with its elements
// described by positions into that string. Parsing fills a table of element
// records; navigation moves three cursors (parent, current, child) over the
// table; reads cut text out of the string; edits change the string in place
// and move the recorded positions. No tree of node objects is built.

#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

// One element. Positions are UTF-16 unit indexes into the document text.
struct XmlElement {
    int startTagStart = 0; // the "<" of the start tag
    int startTagEnd = 0;   // the ">" of the start tag
    int endTagStart = 0;   // the "<" of "</"; for an empty element the "/" before ">"
    int endTagEnd = 0;     // the ">" of the end tag; for an empty element startTagEnd
    int parent = 0;
    int firstChild = 0;    // 0: none
    int nextSibling = 0;   // 0: none

    bool operator==(const XmlElement&) const = default;
};

/// Reads a decimal integer at pos as "%d" does (leading blanks, an optional sign,
/// digits), saturating at the 32-bit limits; pos moves past it. False, with pos on the
/// first non-blank, when no digit follows.
bool XmlScanInt(std::u16string_view text, std::size_t& pos, LONG& value);

class CXmlDocument {
public:
    // Elements may nest this deep; deeper text is a parse error.
    static constexpr int kMaxDepth = 256;

    CXmlDocument();
    virtual ~CXmlDocument();
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // True for a document being written (CXmlFile in write mode): readers of the
    // document's elements then add them instead.
    virtual bool IsWriteMode() const { return false; }

    // Replaces the text and parses it; true when a root element was parsed.
    // The cursors go back to the document level either way; on failure the
    // table is empty and GetError() says why.
    bool SetDocument(LPCTSTR text);
    CString GetDocument() const { return CString(m_document); }
    // The message of the last parse failure; later successes keep it.
    CString GetError() const { return m_error; }

    // Next element among the parent's children after the current one (from
    // the first when there is none), of any name when name is null or empty.
    // It becomes current and the child cursor is cleared.
    virtual bool FindElement(LPCTSTR name = nullptr);
    // Next child of the current element after the current child (finding a
    // current element first when there is none). It becomes the current child.
    virtual bool FindChildElement(LPCTSTR name = nullptr);
    // Down: current becomes parent, the current child becomes current.
    bool EnterElement();
    // Up: current becomes the current child, the parent becomes current.
    bool LeaveElement();

    int GetParentElement() const { return m_parent; }
    int GetCurrentElement() const { return m_current; }
    int GetChildElement() const { return m_child; }

    CString GetTagName(int element) const;
    // The value (entities replaced) of a quoted attribute; empty when the
    // element is 0, there is no current element, or the attribute is missing.
    CString GetAttribute(int element, LPCTSTR name) const;
    // The element's text: a leading CDATA section as it stands, else the
    // text between the tags with entities replaced. Empty for elements with
    // children and for empty elements.
    CString GetElementData(int element) const;
    CString GetChildData() const { return GetElementData(m_child); }
    bool FindChildData(LPCTSTR name, CString& data);
    // The current child's text read as "left,top,right,bottom"; missing
    // values are 0.
    RECT GetChildRect() const;
    bool FindChildRect(LPCTSTR name, RECT& rect);

    bool SetAttribute(int element, LPCTSTR name, LPCTSTR value);
    // Adds an element after the current one (or as the parent's last child);
    // at the document level only while there is no root. It becomes current.
    virtual bool AddElement(LPCTSTR name, LPCTSTR text);
    // Adds a child of the current element after the current child (or as the
    // last child). It becomes the current child.
    virtual bool AddChildElement(LPCTSTR name, LPCTSTR text);

    // The element table: record 0 is the document, whose first child is the root.
    int GetElementCount() const { return static_cast<int>(m_elements.size()); }
    const XmlElement& GetElementRecord(int element) const { return m_elements[std::size_t(element)]; }

protected:
    // SetDocument on a text that may hold NUL characters.
    bool SetDocumentText(std::u16string_view text);

private:
    struct Token {
        int start = 0;  // text of the token (without quotes)
        int end = 0;
        int next = 0;   // where scanning goes on
        bool quoted = false;
        bool valid = false;
    };
    enum class ParseResult { Parsed, EndTag, Failed };

    Token NextToken(int pos) const;
    std::u16string_view TokenText(const Token& t) const;
    bool IsText(const Token& t, char16_t c) const;
    static bool TokenMatches(std::u16string_view token, std::u16string_view name);
    int SkipMarkup(const Token& bang) const;
    ParseResult ParseElement(int parent, int& scan, int depth, int& parsed);
    ParseResult ParseFailed(const char16_t* format, std::u16string_view tagName = {});

    bool IsValid(int element) const { return element > 0 && element < GetElementCount(); }
    bool IsEmptyElement(int element) const;
    bool TagMatches(int element, LPCTSTR name) const;
    int FindSibling(int element, LPCTSTR name) const;
    bool FindAttributeValue(int element, std::u16string_view name, int& start, int& end) const;
    int InsertElement(int parent, int reference, LPCTSTR name, LPCTSTR text);
    void Splice(int at, int removed, std::u16string_view text);

    std::u16string m_document;
    CString m_error;
    std::vector<XmlElement> m_elements; // record 0 is the document
    int m_parent = 0;
    int m_current = 0;
    int m_child = 0;
};
