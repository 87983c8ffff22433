#pragma once
// CXmlFile: a CXmlDocument bound to a file. In read mode Load reads and
// parses the file; in write mode the document starts empty and Close writes
// it to the path as 8-bit text after an XML declaration.

#include "core/files/CXmlDocument.h"

class CXmlFile : public CXmlDocument {
public:
    static constexpr DWORD ModeWrite = 0x1;

    explicit CXmlFile(DWORD mode = 0);
    ~CXmlFile() override; // runs Close

    // Read mode: reads the file through CTextFile (byte-order mark, else
    // UTF-8 with Windows-1252 fallback), each line followed by CR LF, and
    // parses it; true when a root element was parsed. Write mode: starts an
    // empty document and returns true.
    bool Load(LPCTSTR path);
    bool IsWriteMode() const override { return (m_mode & ModeWrite) != 0; }
    // False when nothing was loaded or added since the last Close. In write
    // mode writes the declaration and the document: characters up to U+00FF
    // as one byte each, others as decimal character references. False also
    // when that write fails.
    bool Close();

    // The name prefix goes in front of every element name given to the four
    // name operations below.
    bool AddElement(LPCTSTR name, LPCTSTR text) override;
    bool AddChildElement(LPCTSTR name, LPCTSTR text) override;
    bool FindElement(LPCTSTR name = nullptr) override;
    bool FindChildElement(LPCTSTR name = nullptr) override;

    void SetNamePrefix(LPCTSTR prefix) { m_prefix = prefix; }
    CString GetNamePrefix() const { return m_prefix; }
    // The encoding named in the written declaration ("ISO-8859-1").
    void SetEncoding(LPCTSTR encoding) { m_encoding = encoding; }
    CString GetEncoding() const { return m_encoding; }
    CString GetPath() const { return m_path; }
    bool IsChanged() const { return m_changed; }
    // Scratch text for callers that format values before adding them.
    CString& GetWorkString() { return m_work; }

    // The bytes Close writes for text: U+0000..U+00FF as themselves, every
    // other character (a surrogate pair as one) as "&#<decimal>;".
    static std::string ToLatin1(std::u16string_view text);

private:
    CString Prefixed(LPCTSTR name) const;

    DWORD m_mode;
    CString m_encoding = CString(u"ISO-8859-1");
    bool m_changed = false;
    CString m_path;
    CString m_prefix;
    CString m_work;
};
