#include "platform/lang/LangResource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kAllSections = "\xEF\xBB\xBF# comment\r\n"
                                 "[strings]\r\n"
                                 "1 = Plain\n"
                                 "0xE001=Ready\n"
                                 "  2 =   trimmed   \t\n"
                                 "3 = \\sLead and trail\\s\n"
                                 "4 = Line\\nTab\\tSlash\\\\ = kept\n"
                                 "5 =\n"
                                 "6 = Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x8E\xAC\n"
                                 "[docstrings]\n"
                                 "22 = \\nProject\\n\\n.tqp\n"
                                 "[bitmaps]\n"
                                 "300 = bitmaps/tool bar.png\n"
                                 "[icons]\n"
                                 "128 = app.png\n"
                                 "[cursors]\n"
                                 "104 = cursors/link.png 15 0\n"
                                 "[dialogs]\n"
                                 "11 = 320  200\n"
                                 "[menu 22]\n"
                                 "popup &File\n"
                                 "    item 57600 &New\\tCtrl+N\n"
                                 "    separator\n"
                                 "    popup Recent\n"
                                 "        item 57616 1\n"
                                 "    end\n"
                                 "end\n"
                                 "item 0x8000 &Help\n"
                                 "[toolbar 22]\n"
                                 "bitmap toolbar.png\n"
                                 "size 24 22\n"
                                 "buttons 57600 0 57603\n"
                                 "buttons 57604\n"
                                 "[strings]\n"
                                 "7 = strings may be reopened\n";

TEST(LangResourceTest, ParsesEverySection)
{
    LangResource res;
    std::string error;
    ASSERT_TRUE(ParseLangResource(kAllSections, res, error)) << error;

    struct Row {
        UINT id;
        const char16_t* text;
    };
    const Row strings[] = {
        {1, u"Plain"},
        {0xE001, u"Ready"},
        {2, u"trimmed"},
        {3, u" Lead and trail "},
        {4, u"Line\nTab\tSlash\\ = kept"},
        {5, u""},
        {6, u"Gr\u00FC\u00DFe \U0001F3AC"},
        {7, u"strings may be reopened"},
    };
    EXPECT_EQ(res.strings.size(), std::size(strings));
    for (const Row& row : strings) {
        SCOPED_TRACE(row.id);
        ASSERT_EQ(res.strings.count(row.id), 1u);
        EXPECT_EQ(res.strings[row.id], CString(row.text));
    }
    EXPECT_EQ(res.docStrings[22], CString(u"\nProject\n\n.tqp"));
    EXPECT_EQ(res.bitmaps[300], "bitmaps/tool bar.png");
    EXPECT_EQ(res.icons[128], "app.png");
    EXPECT_EQ(res.cursors[104].file, "cursors/link.png");
    EXPECT_EQ(res.cursors[104].hotX, 15);
    EXPECT_EQ(res.cursors[104].hotY, 0);
    EXPECT_EQ(res.dialogs[11].width, 320);
    EXPECT_EQ(res.dialogs[11].height, 200);

    const LangMenu& menu = res.menus[22];
    EXPECT_EQ(menu.id, 22u);
    ASSERT_EQ(menu.items.size(), 2u);
    const LangMenuItem& file = menu.items[0];
    EXPECT_EQ(file.kind, LangMenuItem::Kind::Popup);
    EXPECT_EQ(file.text, CString(u"&File"));
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.items[0].kind, LangMenuItem::Kind::Item);
    EXPECT_EQ(file.items[0].id, 57600u);
    EXPECT_EQ(file.items[0].text, CString(u"&New\tCtrl+N"));
    EXPECT_EQ(file.items[1].kind, LangMenuItem::Kind::Separator);
    ASSERT_EQ(file.items[2].items.size(), 1u);
    EXPECT_EQ(file.items[2].items[0].id, 57616u);
    EXPECT_EQ(menu.items[1].id, 0x8000u);

    const LangToolBar& bar = res.toolBars[22];
    EXPECT_EQ(bar.bitmap, "toolbar.png");
    EXPECT_EQ(bar.buttonWidth, 24);
    EXPECT_EQ(bar.buttonHeight, 22);
    EXPECT_EQ(bar.buttons, (std::vector<UINT>{57600, 0, 57603, 57604}));
}

std::string Nested(int depth)
{
    std::string text = "[menu 1]\n";
    for (int i = 0; i < depth; ++i) {
        text += "popup P\n";
    }
    for (int i = 0; i < depth; ++i) {
        text += "end\n";
    }
    return text;
}

std::string ManyButtons(std::size_t count)
{
    std::string text = "[toolbar 1]\nbuttons";
    for (std::size_t i = 0; i < count; ++i) {
        text += " 1";
    }
    return text + "\n";
}

std::string ManyCursors(std::size_t count)
{
    std::string text = "[cursors]\n";
    for (std::size_t i = 0; i < count; ++i) {
        text += std::to_string(i + 1) + " = c.png 0 0\n";
    }
    return text;
}

TEST(LangResourceTest, AcceleratorsReadKeysWithModifiers)
{
    LangResource res;
    std::string error;
    ASSERT_TRUE(ParseLangResource("[accelerators 22]\nCtrl+Z = 57643\nCtrl+Shift+S = 0xE104\nF5 = 300\n"
                                  "Alt+Return = 301\nDelete = 302\n",
                                  res, error))
        << error;
    const auto& entries = res.accelerators.at(22).entries;
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].key, unsigned('Z'));
    EXPECT_EQ(entries[0].modifiers, unsigned(LangAccelerator::Control));
    EXPECT_EQ(entries[0].id, 57643u);
    EXPECT_EQ(entries[1].modifiers, unsigned(LangAccelerator::Control | LangAccelerator::Shift));
    EXPECT_EQ(entries[2].key, 0x74u);
    EXPECT_EQ(entries[3].key, 0x0Du);
    EXPECT_EQ(entries[3].modifiers, unsigned(LangAccelerator::Alt));
    EXPECT_EQ(entries[4].key, 0x2Eu);
}

TEST(LangResourceTest, DialogTemplatesListTheirControls)
{
    LangResource res;
    std::string error;
    ASSERT_TRUE(ParseLangResource("[dialog 384]\ncaption New project\ncontrol 389 Button 185 175 50 14 0x50010001 &Next >\n",
                                  res, error))
        << error;
    const LangDialogTemplate& dialog = res.dialogTemplates.at(384);
    EXPECT_EQ(dialog.caption, CString(u"New project"));
    ASSERT_EQ(dialog.controls.size(), 1u);
    EXPECT_EQ(dialog.controls[0].className, "Button");
    EXPECT_EQ(dialog.controls[0].x, 185);
    EXPECT_EQ(dialog.controls[0].style, 0x50010001u);
    EXPECT_EQ(dialog.controls[0].text, CString(u"&Next >"));
}

TEST(LangResourceTest, DeepestMenuAndFullestToolBarAreAccepted)
{
    LangResource res;
    std::string error;
    EXPECT_TRUE(ParseLangResource(Nested(LANG_MAX_MENU_DEPTH), res, error)) << error;
    EXPECT_TRUE(ParseLangResource(ManyButtons(LANG_MAX_TOOLBAR_BUTTONS), res, error)) << error;
}

TEST(LangResourceTest, RejectsMalformedFiles)
{
    struct Row {
        const char* name;
        std::string text;
        const char* error;  // start of the expected message
    };
    const Row rows[] = {
        {"entry before any section", "1 = a\n", "line 1: entry outside a section"},
        {"unknown section", "[things]\n", "line 1: unknown section [things]"},
        {"header without bracket", "[strings\n", "line 1: section header without ']'"},
        {"plain section with an id", "[strings 4]\n", "line 1: unknown section"},
        {"menu without id", "[menu]\n", "line 1: bad id in [menu ID]"},
        {"missing equals sign", "[strings]\n1 Text\n", "line 2: expected ID = value"},
        {"id beyond 16 bits", "[strings]\n65536 = a\n", "line 2: bad id '65536'"},
        {"negative id", "[strings]\n-1 = a\n", "line 2: bad id"},
        {"word for id", "[strings]\nabc = a\n", "line 2: bad id"},
        {"empty hex id", "[strings]\n0x = a\n", "line 2: bad id"},
        {"duplicate id", "[strings]\n1 = a\n\n1 = b\n", "line 4: id 1 is defined twice"},
        {"duplicate across reopened section", "[strings]\n1 = a\n[strings]\n1 = b\n",
         "line 4: id 1 is defined twice"},
        {"unknown escape", "[strings]\n1 = a\\qb\n", "line 2: unknown escape \\q"},
        {"trailing backslash", "[strings]\n1 = a\\\n", "line 2: backslash at the end"},
        {"overlong UTF-8", "[strings]\n1 = \xC0\xAF\n", "line 2: text is not valid UTF-8"},
        {"stray continuation byte", "[strings]\n1 = \x80\n", "line 2: text is not valid UTF-8"},
        {"truncated sequence", "[strings]\n1 = \xE2\x82\n", "line 2: text is not valid UTF-8"},
        {"encoded surrogate", "[strings]\n1 = \xED\xA0\x80\n", "line 2: text is not valid UTF-8"},
        {"Windows-1252 byte", "[strings]\n1 = caf\xE9\n", "line 2: text is not valid UTF-8"},
        {"bitmap outside the folder", "[bitmaps]\n1 = ../../etc/passwd\n",
         "line 2: file name must be relative"},
        {"bitmap by absolute path", "[icons]\n1 = /etc/passwd\n", "line 2: file name must be relative"},
        {"bitmap with backslash", "[bitmaps]\n1 = a\\b.png\n", "line 2: file name must be relative"},
        {"tool-bar bitmap outside", "[toolbar 1]\nbitmap x/../../y.png\n",
         "line 2: file name must be relative"},
        {"empty bitmap name", "[bitmaps]\n1 =\n", "line 2: file name must be relative"},
        {"cursor outside the folder", "[cursors]\n1 = ../x.png 1 1\n", "line 2: file name must be relative"},
        {"cursor without its hot spot", "[cursors]\n1 = x.png 1\n", "line 2: expected ID = file x y"},
        {"cursor hot spot too far", "[cursors]\n1 = x.png 256 0\n", "line 2: expected ID = file x y"},
        {"cursor with a word too many", "[cursors]\n1 = x.png 1 2 3\n", "line 2: expected ID = file x y"},
        {"accelerator without id", "[accelerators 22]\nCtrl+Z\n", "line 2: expected key = ID"},
        {"accelerator of an unknown key", "[accelerators 22]\nCtrl+Pause = 5\n", "line 2: bad key"},
        {"accelerator of command 0", "[accelerators 22]\nF25 = 5\n", "line 2: bad key"},
        {"dialog control without a style", "[dialog 384]\ncontrol 388 Button 1 2 3 4 Back\n", "line 2: bad control style"},
        {"dialog control of a strange class", "[dialog 384]\ncontrol 388 But/ton 1 2 3 4 0x1 Back\n", "line 2: bad control class"},
        {"dialog control too large", "[dialog 384]\ncontrol 388 Button 1 2 5000 4 0x1 Back\n", "line 2: bad control rectangle"},
        {"accelerators twice", "[accelerators 2]\n[accelerators 2]\n", "line 2: accelerators 2 are defined twice"},
        {"dialog of zero width", "[dialogs]\n1 = 0 10\n", "line 2: expected ID = width height"},
        {"dialog with one number", "[dialogs]\n1 = 10\n", "line 2: expected ID = width height"},
        {"dialog with three numbers", "[dialogs]\n1 = 10 10 10\n", "line 2: expected ID = width height"},
        {"menu defined twice", "[menu 1]\n[menu 1]\n", "line 2: menu 1 is defined twice"},
        {"unclosed popup at end of file", "[menu 1]\npopup A\nitem 1 x\n",
         "line 3: popup opened on line 2 has no end"},
        {"unclosed popup at next section", "[menu 1]\npopup A\n[strings]\n",
         "line 3: popup opened on line 2 has no end"},
        {"end without popup", "[menu 1]\nend\n", "line 2: 'end' without an open popup"},
        {"unknown menu entry", "[menu 1]\nbutton 1 x\n", "line 2: unknown menu entry 'button'"},
        {"item without id", "[menu 1]\nitem New\n", "line 2: expected item ID text"},
        {"menu nested too deep", Nested(LANG_MAX_MENU_DEPTH + 1),
         "line 18: popups nest deeper than 16"},
        {"tool bar defined twice", "[toolbar 1]\n[toolbar 1]\n", "line 2: tool bar 1 is defined twice"},
        {"too many buttons", ManyButtons(LANG_MAX_TOOLBAR_BUTTONS + 1), "line 2: more than 1024 buttons"},
        {"bad button id", "[toolbar 1]\nbuttons 1 two\n", "line 2: bad button id"},
        {"too many cursors", ManyCursors(LANG_MAX_CURSORS + 1), "line 258: too many cursors"},
        {"button size of zero", "[toolbar 1]\nsize 0 15\n", "line 2: expected size width height"},
        {"unknown tool-bar entry", "[toolbar 1]\nicon a.png\n", "line 2: unknown tool-bar entry 'icon'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LangResource res;
        res.strings[99] = u"stale";
        std::string error;
        EXPECT_FALSE(ParseLangResource(row.text, res, error));
        EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
        EXPECT_TRUE(res.strings.empty() && res.menus.empty() && res.toolBars.empty());
    }
}

TEST(LangResourceTest, RejectsOversizedFile)
{
    std::string text = "[strings]\n1 = ";
    text.resize(LANG_MAX_FILE_BYTES + 1, 'x');
    LangResource res;
    std::string error;
    EXPECT_FALSE(ParseLangResource(text, res, error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

} // namespace
