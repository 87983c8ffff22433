/*
 * Drives the registry's text form with a small tree built in memory. SampleFile turns that tree
 * into text, and the first test parses it, writes it back and then repeats this on damaged copies.
 * The second test checks the path splitter alone.
 */
#include "platform/registry/RegTree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string SampleFile()
{
    regtree::RegKey root;
    regtree::RegKey* settings = root.FindOrCreate(u"Software", nullptr)
                                    ->FindOrCreate(u"Mirolan", nullptr)
                                    ->FindOrCreate(u"Thornquaile", nullptr)
                                    ->FindOrCreate(u"Settings", nullptr);
    // The quote in the name is there to test escaping. The data is little-endian UTF-16: a slash,
    // a percent sign, U+00E9 and the terminator.
    settings->values.push_back({u"Base\"Dir", 1, {'/', 0, '%', 0, 0xE9, 0, 0, 0}});
    settings->values.push_back({u"Layout", 3, {0, 1, 2, 0xFF}});
    settings->values.push_back({u"Count", 4, {7, 0, 0, 0}});
    // Three bytes do not make whole UTF-16 units, so this string value must survive the round trip
    // as raw bytes.
    settings->values.push_back({u"Odd", 1, {'a', 0, 'b'}});
    root.FindOrCreate(u"Environment", nullptr)->values.push_back({u"", 2, {'x', 0, 0, 0}});
    return regtree::WriteText(root);
}

}  // namespace

// Every truncation and every single damaged byte of a store file reads without
// failing, and whatever was read writes back to a text that reads the same.
TEST(RegTreeTest, DamagedTextNeverBreaksTheReader)
{
    const std::string good = SampleFile();
    regtree::RegKey clean;
    // Starting from -1 shows that the parser sets the count itself, even when no line is bad.
    int bad = -1;
    regtree::ParseText(good, clean, &bad);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(regtree::WriteText(clean), good) << "a round trip is exact";

    auto check = [](const std::string& text) {
        regtree::RegKey root;
        int badLines = 0;
        regtree::ParseText(text, root, &badLines);
        const std::string again = regtree::WriteText(root);
        regtree::RegKey reread;
        regtree::ParseText(again, reread, &badLines);
        // The first parse may have counted bad lines. Zero here means the second one set the count
        // afresh and accepted all that the writer produced.
        EXPECT_EQ(badLines, 0);
        EXPECT_EQ(regtree::WriteText(reread), again);
    };
    for (std::size_t length = 0; length < good.size(); ++length)
        check(good.substr(0, length));
    for (std::size_t at = 0; at < good.size(); ++at) {
        // These are line ends, characters of the text syntax, bytes that break UTF-8 and a plain
        // letter.
        for (char c : {'\0', '\n', '"', '%', '[', ']', '\\', '\xFF', '\xC3', 'z'}) {
            std::string damaged = good;
            damaged[at] = c;
            check(damaged);
        }
    }
}

TEST(RegTreeTest, PathsAreBounded)
{
    std::vector<std::u16string> parts;
    // One trailing backslash adds no component, but a leading or doubled one fails because it
    // leaves an empty component.
    EXPECT_TRUE(regtree::SplitPath(u"Software\\Mirolan\\", &parts));
    EXPECT_EQ(parts.size(), 2u);
    EXPECT_FALSE(regtree::SplitPath(u"\\Software", &parts));
    EXPECT_FALSE(regtree::SplitPath(u"a\\\\b", &parts));
    EXPECT_TRUE(regtree::SplitPath(std::u16string(255, u'k'), &parts));
    EXPECT_FALSE(regtree::SplitPath(std::u16string(256, u'k'), &parts));
    std::u16string deep;
    for (int i = 0; i < 513; ++i)
        deep += u"k\\";
    // The path has 513 one-letter components, 1026 characters in all. Each is short enough, so it
    // is the path as a whole that is refused.
    EXPECT_FALSE(regtree::SplitPath(deep, &parts));
}
