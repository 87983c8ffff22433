// Parses a fuzzed XML text (8-bit: UTF-8, else Windows-1252), walks every
// element with the cursors and reads names, data, attributes and rectangles;
// then edits a parsed document and checks that the element table still
// describes the text.

#include "core/files/CXmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Walk(CXmlDocument& doc, int depth)
{
    while (doc.FindChildElement(nullptr)) {
        const int child = doc.GetChildElement();
        (void)doc.GetTagName(child);
        (void)doc.GetElementData(child);
        (void)doc.GetAttribute(child, u"type");
        (void)doc.GetChildRect();
        if (depth < CXmlDocument::kMaxDepth + 2 && doc.EnterElement()) {
            Walk(doc, depth + 1);
            if (!doc.LeaveElement())
                __builtin_trap();
        }
    }
}

// The table must stay in step with the text after edits: every record's
// positions hold its brackets, in document order, children inside their parent.
void CheckTable(const CXmlDocument& doc, const std::u16string_view text, int element)
{
    const XmlElement& p = doc.GetElementRecord(element);
    int previousEnd = element == 0 ? -1 : p.startTagEnd;
    for (int i = p.firstChild; i != 0; i = doc.GetElementRecord(i).nextSibling) {
        const XmlElement& e = doc.GetElementRecord(i);
        const bool empty = e.startTagEnd == e.endTagStart + 1;
        if (e.parent != element || e.startTagStart <= previousEnd || e.startTagStart >= e.startTagEnd ||
            e.endTagStart < e.startTagEnd - 1 || e.endTagEnd < e.endTagStart ||
            std::size_t(e.endTagEnd) >= text.size())
            __builtin_trap();
        if (element != 0 && e.endTagEnd >= p.endTagStart)
            __builtin_trap();
        if (text[std::size_t(e.startTagStart)] != u'<' || text[std::size_t(e.startTagEnd)] != u'>' ||
            text[std::size_t(e.endTagEnd)] != u'>' || text[std::size_t(e.endTagStart)] != (empty ? u'/' : u'<'))
            __builtin_trap();
        if (doc.GetTagName(i).IsEmpty())
            __builtin_trap();
        CheckTable(doc, text, i);
        previousEnd = e.endTagEnd;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CString text = AnsiToCString(std::string_view(reinterpret_cast<const char*>(data), size));
    CXmlDocument doc;
    if (!doc.SetDocument(text)) {
        if (doc.GetElementCount() != 1 || doc.FindElement(nullptr))
            __builtin_trap();
        return 0;
    }
    if (!doc.FindElement(nullptr))
        __builtin_trap();
    (void)doc.GetAttribute(doc.GetCurrentElement(), u"wide");
    Walk(doc, 1);

    // Edits at the root and one level down keep the table in step with the text.
    doc.SetDocument(doc.GetDocument());
    doc.FindElement(nullptr);
    doc.SetAttribute(doc.GetCurrentElement(), u"type", u"p'a\"l");
    doc.AddChildElement(u"menus", u"a<b&c");
    doc.FindChildElement(nullptr);
    if (doc.EnterElement()) {
        doc.AddElement(u"menu", u"");
        doc.AddChildElement(u"button", u"");
        doc.LeaveElement();
    }
    const CString edited = doc.GetDocument();
    CheckTable(doc, edited.View(), 0);
    CXmlDocument reparsed;
    reparsed.SetDocument(edited);
    return 0;
}
