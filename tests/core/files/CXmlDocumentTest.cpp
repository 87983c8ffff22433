/*
 * Drives an XML document class that keeps one text, a table of element records and a cursor in
 * step. The tests load a text with SetDocument or grow one with AddElement and AddChildElement,
 * move with the Find, Enter and Leave calls, then compare data, error text or the whole document.
 * Record 0 stands for the document itself, so a link of 0 means no element. SetDocument puts the
 * cursor back at the top, and an element has to be made current before attributes can be read or
 * set. Two editing tests also parse their finished text again and compare both tables through
 * DescribeTree.
 */
#include "core/files/CXmlDocument.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Readable failure output for CString values.
inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << CStringToAnsi(s) << '"';
}

namespace {

// The element tree in document order with every record's positions, so two
// tables that describe the same text compare equal whatever their numbering.
std::string DescribeTree(const CXmlDocument& doc, int element = 0, int depth = 0)
{
    std::string out;
    // Link 0 ends the sibling chain, because record 0 is the document and nobody's child. An
    // element without children yields an empty string, which ends the recursion.
    for (int i = doc.GetElementRecord(element).firstChild; i != 0; i = doc.GetElementRecord(i).nextSibling) {
        const XmlElement& e = doc.GetElementRecord(i);
        // The line carries name and positions but no record number, since an edited table may
        // number its elements in another order than a fresh parse. The leading blanks tell a child
        // from a sibling.
        out += std::string(std::size_t(depth), ' ') + CStringToAnsi(doc.GetTagName(i)) + " " +
               std::to_string(e.startTagStart) + "," + std::to_string(e.startTagEnd) + "," +
               std::to_string(e.endTagStart) + "," + std::to_string(e.endTagEnd) + "\n";
        // The walk follows firstChild and nextSibling, so a wrong parent link would go unnoticed
        // without this extra line in the result.
        if (e.parent != element)
            out += "bad parent\n";
        out += DescribeTree(doc, i, depth + 1);
    }
    return out;
}

TEST(XmlDocumentTest, NavigatesElementsAndAttributes)
{
    CXmlDocument doc;
    // The unquoted y=2 does not make the parse fail, and blanks around the = of z are accepted.
    ASSERT_TRUE(doc.SetDocument(u"<a x='1' y=2 z = \"&lt;q&quot;\"><b>2</b><b/></a>"));
    EXPECT_EQ(doc.GetElementCount(), 4); // the document record and three elements

    // A null name matches any element, so the first call after SetDocument lands on the root.
    ASSERT_TRUE(doc.FindElement(nullptr));
    const int a = doc.GetCurrentElement();
    EXPECT_EQ(doc.GetTagName(a), CString(u"a"));
    EXPECT_EQ(doc.GetAttribute(a, u"x"), CString(u"1"));
    EXPECT_EQ(doc.GetAttribute(a, u"y"), CString()); // unquoted values are not found
    EXPECT_EQ(doc.GetAttribute(a, u"z"), CString(u"<q\""));
    EXPECT_EQ(doc.GetAttribute(a, u"w"), CString());
    // Record 0 has no start tag, so an attribute lookup there gives an empty string.
    EXPECT_EQ(doc.GetAttribute(0, u"x"), CString());

    // Repeated calls go on from the current child: first the b holding 2, then the empty b, then
    // failure.
    ASSERT_TRUE(doc.FindChildElement(u"b"));
    EXPECT_EQ(doc.GetChildData(), CString(u"2"));
    ASSERT_TRUE(doc.FindChildElement(u"b"));
    EXPECT_EQ(doc.GetChildData(), CString()); // an empty element has no text
    EXPECT_FALSE(doc.FindChildElement(u"b"));
    EXPECT_EQ(doc.GetElementData(a), CString()); // an element with children has none

    // The failed third search did not clear the child cursor, so there is still a b to enter, and
    // a becomes the parent.
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetParentElement(), a);
    EXPECT_EQ(doc.GetTagName(doc.GetCurrentElement()), CString(u"b"));
    EXPECT_FALSE(doc.FindElement(u"c"));
    ASSERT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetCurrentElement(), a);
    EXPECT_FALSE(doc.LeaveElement()); // already at the document level
    // This also shows that the refused LeaveElement left a current: from a cursor reset to the
    // top, the search would find a again.
    EXPECT_FALSE(doc.FindElement(nullptr)); // a has no later sibling

    // With no current element the attribute operations refuse.
    ASSERT_TRUE(doc.SetDocument(u"<a x='1'/>"));
    // Record 1 does exist after this parse. The refusal comes from the cursor, which no Find call
    // has moved off the top yet.
    EXPECT_EQ(doc.GetAttribute(1, u"x"), CString());
    EXPECT_FALSE(doc.SetAttribute(1, u"x", u"2"));
    EXPECT_FALSE(doc.EnterElement());
}

TEST(XmlDocumentTest, NamesMatchUpToSeparators)
{
    CXmlDocument doc;
    // The order matters: menus stands before menu, so a plain prefix comparison would stop at it
    // and return empty text instead of m.
    ASSERT_TRUE(doc.SetDocument(u"<dvd><menus/><menu>m</menu></dvd>"));
    ASSERT_TRUE(doc.FindElement(u"dvd"));
    // The name ends at /, [ or =, so "menu[2]" looks for "menu" and the index has no effect.
    // FindChildData searches from the first child on every call; if it went on from the current
    // child, the second round would find nothing after menu.
    for (const char16_t* name : {u"menu", u"menu/button", u"menu[2]", u"menu=x"}) {
        SCOPED_TRACE(CStringToAnsi(CString(name)));
        CString data;
        ASSERT_TRUE(doc.FindChildData(name, data));
        EXPECT_EQ(data, CString(u"m"));
    }
    CString data(u"unchanged");
    // A name has to match the whole tag, neither shorter nor longer, and a failed search leaves
    // the output string as it was.
    EXPECT_FALSE(doc.FindChildData(u"men", data));
    EXPECT_FALSE(doc.FindChildData(u"menuX", data));
    EXPECT_EQ(data, CString(u"unchanged"));
}

TEST(XmlDocumentTest, ElementTextDecoding)
{
    struct Row {
        const char* name;
        const char16_t* text;
        const char16_t* data;
    };
    // Entities are decoded in one pass: &amp;#65; becomes &#65; and is not read again as a
    // reference. CDATA content is taken raw, so its &lt; stays, while the blanks before the
    // section and the tail after it are dropped. The > inside the quoted entity value must not end
    // the DOCTYPE.
    const Row rows[] = {
        {"named entities", u"<a>&lt;b&gt; &amp;#65;</a>", u"<b> &#65;"},
        {"numeric reference left as written", u"<a>&#65;&apos;&quot;&unknown;</a>", u"&#65;'\"&unknown;"},
        {"blanks and line breaks kept", u"<a> x\r\n y </a>", u" x\r\n y "},
        {"cdata after blanks", u"<a>  \r\n<![CDATA[a<b &lt;]]>tail</a>", u"a<b &lt;"},
        {"markup around the root", u"<?xml version='1.0'?><!DOCTYPE a [<!ENTITY e 'x>'>]><!-- c --><a>v</a>junk", u"v"},
        {"comment kept in the text", u"<a><!-- <b> --></a>", u"<!-- <b> -->"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CXmlDocument doc;
        ASSERT_TRUE(doc.SetDocument(row.text));
        // The first child of record 0 is the root element, so no cursor call is needed to reach
        // it.
        EXPECT_EQ(doc.GetElementData(doc.GetElementRecord(0).firstChild), CString(row.data));
    }
}

TEST(XmlDocumentTest, ParseErrorsGiveTheirText)
{
    struct Row {
        const char* name;
        // An owning string, because the last row joins its text at run time.
        std::u16string text;
        const char16_t* error;
    };
    // Nests exactly as many elements as the parser allows, which is 256 going by the message in
    // the last row.
    std::u16string deepest;
    for (int i = 0; i < CXmlDocument::kMaxDepth; ++i)
        deepest += u"<d>";
    for (int i = 0; i < CXmlDocument::kMaxDepth; ++i)
        deepest += u"</d>";
    // In the open CDATA row the </a> belongs to the unfinished section. The last row has 257 start
    // tags and 256 end tags; the depth error comes first because the 257th start tag is reached
    // before the missing end tag can be noticed.
    const Row rows[] = {
        {"no element", u"just text", u"Element tag not found"},
        {"missing end tag", u"<a>x", u"Element tag not found"},
        {"end tag first", u"</a>", u"Element tag not found"},
        {"lone bracket", u"<", u"Abrupt end within tag"},
        {"blank after bracket", u"<a>< ", u"Abrupt end within tag"},
        {"quoted name", u"<'a'>", u"Tag starts with quote"},
        {"open comment", u"<!-- x", u"Invalid node"},
        {"open instruction", u"<?xml x", u"Invalid node"},
        {"open cdata", u"<a><![CDATA[x</a>", u"Invalid node"},
        {"open doctype", u"<!DOCTYPE a [ <!ENTITY e 'x'> >", u"Invalid node"},
        {"open start tag", u"<a", u"End of tag not found"},
        {"wrong end tag", u"<a></b>", u"End tag does not correspond to a"},
        {"open end tag", u"<a><b/></a", u"End tag not completed for element a"},
        {"too deep", u"<d>" + deepest, u"Element d nested deeper than 256 levels"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CXmlDocument doc;
        EXPECT_FALSE(doc.SetDocument(row.text.c_str()));
        EXPECT_EQ(doc.GetError(), CString(row.error));
        // The text stays, the table is empty and the cursors are at the top.
        EXPECT_EQ(doc.GetDocument(), CString(row.text));
        EXPECT_EQ(doc.GetElementCount(), 1);
        EXPECT_EQ(doc.GetElementRecord(0), XmlElement{});
        EXPECT_FALSE(doc.FindElement(nullptr));
    }

    CXmlDocument doc;
    // The limit is inclusive: 256 nested elements parse and give 257 records, counting the
    // document's own.
    ASSERT_TRUE(doc.SetDocument(deepest.c_str()));
    EXPECT_EQ(doc.GetElementCount(), CXmlDocument::kMaxDepth + 1);
    EXPECT_EQ(doc.GetError(), CString()); // success does not set the error
    // Empty and null text fail without setting a message, so an empty GetError does not prove that
    // SetDocument succeeded.
    EXPECT_FALSE(doc.SetDocument(u""));
    EXPECT_FALSE(doc.SetDocument(nullptr));
    EXPECT_EQ(doc.GetError(), CString());
}

TEST(XmlDocumentTest, BuildsTheExactText)
{
    CXmlDocument doc;
    // Empty data writes the short form <dvd/>. AddElement makes the new element current, so the
    // child below goes inside it and splits the short form into a start and an end tag on lines of
    // their own.
    ASSERT_TRUE(doc.AddElement(u"dvd", u""));
    ASSERT_TRUE(doc.AddChildElement(u"menus", u""));
    EXPECT_EQ(doc.GetDocument(), CString(u"<dvd>\r\n<menus/>\r\n</dvd>\r\n"));

    // At the document level a second root is refused and nothing changes.
    ASSERT_TRUE(doc.LeaveElement() == false);
    EXPECT_FALSE(doc.AddElement(u"second", u""));
    EXPECT_EQ(doc.GetDocument(), CString(u"<dvd>\r\n<menus/>\r\n</dvd>\r\n"));

    CXmlDocument attributes;
    ASSERT_TRUE(attributes.AddElement(u"dvd", u""));
    EXPECT_EQ(attributes.GetDocument(), CString(u"<dvd/>\r\n"));
    ASSERT_TRUE(attributes.SetAttribute(attributes.GetCurrentElement(), u"type", u"pal"));
    EXPECT_EQ(attributes.GetDocument(), CString(u"<dvd type=\"pal\"/>\r\n"));
    // An attribute that exists gets its value replaced instead of being written twice. The new
    // value is one character longer, so the end of the tag moves.
    ASSERT_TRUE(attributes.SetAttribute(attributes.GetCurrentElement(), u"type", u"ntsc"));
    EXPECT_EQ(attributes.GetDocument(), CString(u"<dvd type=\"ntsc\"/>\r\n"));
}

TEST(XmlDocumentTest, EditsKeepTheTableInStepWithTheText)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.AddElement(u"dvd", u""));
    ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentElement(), u"wide", u"true"));
    ASSERT_TRUE(doc.AddChildElement(u"name", u"A & B <1>"));
    ASSERT_TRUE(doc.AddChildElement(u"tracks", u""));
    // Insert between two children, then fill an empty element.
    CString found;
    // Needed for its effect on the cursor: name becomes the current child, so menus goes in behind
    // it and before tracks.
    ASSERT_TRUE(doc.FindChildData(u"name", found));
    ASSERT_TRUE(doc.AddChildElement(u"menus", u""));
    // AddChildElement made menus the current child, so this enters it and the next two additions
    // land inside.
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddChildElement(u"menu", u"m1"));
    ASSERT_TRUE(doc.SetAttribute(doc.GetChildElement(), u"size", u"720,576"));
    ASSERT_TRUE(doc.AddChildElement(u"menu", u"m2"));
    ASSERT_TRUE(doc.LeaveElement());
    // Changes the outer start tag after its content exists. The inserted text is 33 characters
    // long, so the stored positions of everything behind it have to move by 33.
    ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentElement(), u"type", u"it's \"pal\""));

    const CString text = doc.GetDocument();
    EXPECT_EQ(text, CString(u"<dvd wide=\"true\" type=\"it&apos;s &quot;pal&quot;\">\r\n"
                            u"<name>A &amp; B &lt;1&gt;</name>\r\n"
                            u"<menus>\r\n"
                            u"<menu size=\"720,576\">m1</menu>\r\n"
                            u"<menu>m2</menu>\r\n"
                            u"</menus>\r\n"
                            u"<tracks/>\r\n"
                            u"</dvd>\r\n"));

    CXmlDocument reparsed;
    ASSERT_TRUE(reparsed.SetDocument(text));
    // menus was added after tracks but stands before it, so this comparison must not depend on
    // numbering. It fails if an edit left a position or link different from what a parse of the
    // same text gives.
    EXPECT_EQ(DescribeTree(doc), DescribeTree(reparsed));
    ASSERT_TRUE(reparsed.FindElement(u"dvd"));
    EXPECT_EQ(reparsed.GetAttribute(reparsed.GetCurrentElement(), u"type"), CString(u"it's \"pal\""));
    CString name;
    ASSERT_TRUE(reparsed.FindChildData(u"name", name));
    EXPECT_EQ(name, CString(u"A & B <1>"));
}

TEST(XmlDocumentTest, AddsIntoContentlessAndParsedElements)
{
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetDocument(u"<?xml version=\"1.0\"?>\r\n<a>\r\n  <b></b>\r\n  <c/>\r\n</a>\r\n"));
    ASSERT_TRUE(doc.FindElement(u"a"));
    ASSERT_TRUE(doc.FindChildElement(u"b"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddChildElement(u"x", u"1")); // into <b></b>
    ASSERT_TRUE(doc.LeaveElement());
    // LeaveElement made b the current child of a again, which is why y lands directly behind it.
    ASSERT_TRUE(doc.AddChildElement(u"y", u"")); // after b, before c
    ASSERT_TRUE(doc.FindChildElement(u"c"));
    ASSERT_TRUE(doc.AddChildElement(u"z", u"")); // after c, the last child
    // The new y goes in right before <c/>, behind the two blanks that used to indent c, so c ends
    // up at the start of its line.
    EXPECT_EQ(doc.GetDocument(), CString(u"<?xml version=\"1.0\"?>\r\n<a>\r\n  <b>\r\n<x>1</x>\r\n</b>\r\n"
                                         u"  <y/>\r\n<c/>\r\n<z/>\r\n</a>\r\n"));
    CXmlDocument reparsed;
    ASSERT_TRUE(reparsed.SetDocument(doc.GetDocument()));
    EXPECT_EQ(DescribeTree(doc), DescribeTree(reparsed));
}

TEST(XmlDocumentTest, ReadsRectangles)
{
    struct Row {
        const char16_t* text;
        RECT rect;
    };
    // Blanks before a number are skipped, but a blank before a comma ends the reading: in "3 ,4"
    // the 4 is not reached and bottom stays 0. Text without a number still counts as found and
    // gives four zeros.
    const Row rows[] = {
        {u"<p>0,0,72,57</p>", {0, 0, 72, 57}},
        {u"<p> -1, 2,3 ,4</p>", {-1, 2, 3, 0}},
        {u"<p>10,20,30</p>", {10, 20, 30, 0}},
        {u"<p>x</p>", {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CStringToAnsi(CString(row.text)));
        CXmlDocument doc;
        ASSERT_TRUE(doc.SetDocument((CString(u"<b>") + row.text + u"</b>")));
        // Left without values on purpose of the check: FindChildRect has to fill all four fields,
        // also those the text gives no number for.
        RECT rect;
        ASSERT_TRUE(doc.FindChildRect(u"p", rect));
        EXPECT_EQ(rect.left, row.rect.left);
        EXPECT_EQ(rect.top, row.rect.top);
        EXPECT_EQ(rect.right, row.rect.right);
        EXPECT_EQ(rect.bottom, row.rect.bottom);
        // The sevens would reveal a failed lookup that writes to its output.
        RECT kept{7, 7, 7, 7};
        EXPECT_FALSE(doc.FindChildRect(u"q", kept));
        EXPECT_EQ(kept.left, 7);
    }
}

} // namespace
