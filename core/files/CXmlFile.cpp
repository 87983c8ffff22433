/*
 * Binds an XML document to a path: Load fills the document, and Close turns it into bytes and
 * writes them in write mode. m_changed links the two, as Close does nothing unless Load left it
 * set. Writing therefore means Load first, then adding elements, then Close. The four name
 * operations only put the prefix on and pass the call to the base class.
 */
#include "core/files/CXmlFile.h"

#include "core/files/CTextFile.h"

#include <exception>
#include <fstream>

CXmlFile::CXmlFile(DWORD mode) : m_mode(mode) {}

CXmlFile::~CXmlFile()
{
    // The result is dropped here, so a caller who must know whether the write worked calls Close
    // itself first.
    Close();
}

bool CXmlFile::Load(LPCTSTR path)
{
    m_path = path;
    if (m_mode & ModeWrite) {
        SetDocument(nullptr);
        // Set before any element exists, so Close writes the file even if none is added.
        m_changed = true;
        return true;
    }
    m_changed = false;
    try {
        CTextFile file(m_path);
        if (!file.IsOpen())
            return false;
        std::u16string text;
        CString line;
        while (file.ReadLine(line)) {
            text += line.View();
            text += u"\r\n";
        }
        m_changed = SetDocumentText(text);
    } catch (const std::exception&) {
        // A file too large to hold reads as no document.
        m_changed = false;
    }
    return m_changed;
}

std::string CXmlFile::ToLatin1(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c <= 0xFF) {
            bytes += static_cast<char>(c);
            continue;
        }
        // No byte holds it: write a character reference to the code point,
        // so the file stays whole and other readers restore the character.
        char32_t code = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
            // written as "&#128512;".
            code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            code = 0xFFFD; // a lone surrogate is no character
        }
        bytes += "&#";
        bytes += std::to_string(static_cast<unsigned long>(code));
        bytes += ';';
    }
    return bytes;
}

bool CXmlFile::Close()
{
    if (!m_changed)
        return false;
    // Cleared before the write, so the destructor does not write again after an explicit Close,
    // even a failed one.
    m_changed = false;
    if (!(m_mode & ModeWrite) || m_path.IsEmpty())
        return true;

    CString declaration;
    declaration.Format(u"<?xml version=\"1.0\" encoding=\"%s\" ?>\r\n", m_encoding);
    // m_encoding changes only the declaration; the bytes come from ToLatin1 whatever it names.
    const std::string bytes = ToLatin1(declaration.View()) + ToLatin1(GetDocument().View());
    std::ofstream out(CStringToAnsi(m_path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a late write error shows only in the check after it.
    out.close();
    return !out.fail();
}

CString CXmlFile::Prefixed(LPCTSTR name) const
{
    // "Any name" stays any name; only a given name gets the prefix.
    if (m_prefix.IsEmpty() || name == nullptr || name[0] == 0)
        return CString(name);
    return m_prefix + name;
}

bool CXmlFile::AddElement(LPCTSTR name, LPCTSTR text)
{
    return CXmlDocument::AddElement(Prefixed(name), text);
}

bool CXmlFile::AddChildElement(LPCTSTR name, LPCTSTR text)
{
    return CXmlDocument::AddChildElement(Prefixed(name), text);
}

bool CXmlFile::FindElement(LPCTSTR name)
{
    return CXmlDocument::FindElement(Prefixed(name));
}

bool CXmlFile::FindChildElement(LPCTSTR name)
{
    return CXmlDocument::FindChildElement(Prefixed(name));
}
