#include "model/import/CTextImporter.h"
#include "model/import/CTimeCodeImporter.h"
#include "tests/model/import/ImportTestSupport.h"

#include "core/regexp/CRegExp.h"

#include <climits>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<double, CString>>;

// Every entry the importer list reads from the file, or none when no
// importer takes it.
bool ReadAll(const CString& path, Entries& entries)
{
    CTextImporter* importer = GetTextImporterList().FindImporter(path);
    if (importer == nullptr)
        return false;
    double seconds = 0.0;
    CString text;
    while (importer->ReadNext(seconds, text))
        entries.emplace_back(seconds, text);
    importer->Close();
    return true;
}

class CTextImporterTest : public ImportTest {};

TEST_F(CTextImporterTest, TimeLines)
{
    struct Row {
        const char* name;
        const char* line;
        double seconds;
        const char16_t* text;
    };
    const Row rows[] = {
        {"fraction and text", "00:01:30.5 Intro", 90.5, u"Intro"},
        {"single digits, no text", "1:2:3", 3723.0, u""},
        {"tab before the text", "01:02:03.25\tEnd", 3723.25, u"End"},
        {"words before the time dropped", "Chapter at 00:10:00", 600.0, u""},
        {"dot without digits is text", "00:00:05.", 5.0, u"."},
        {"minutes above 59", "00:90:00", 5400.0, u""},
        {"hours above 99", "100:00:00", 360000.0, u""},
        {"hours saturate, never wrap", "99999999999:00:00", static_cast<double>(INT_MAX) * 3600.0, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Entries entries;
        ASSERT_TRUE(ReadAll(Write("list.txt", std::string(row.line) + "\n"), entries));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_DOUBLE_EQ(entries[0].first, row.seconds);
        EXPECT_EQ(entries[0].second, CString(row.text));
    }
}

TEST_F(CTextImporterTest, LinesWithoutTimeAreSkipped)
{
    Entries entries;
    ASSERT_TRUE(ReadAll(Write("list.txt", "\n   \n00:00:01 One\n\t\ngarbage here\n00:00:02 Two\nlast words"),
                        entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], std::make_pair(1.0, CString(u"One")));
    EXPECT_EQ(entries[1], std::make_pair(2.0, CString(u"Two")));

    Entries none;
    EXPECT_FALSE(ReadAll(Write("notimes.txt", "no time\nat all\n"), none));
    EXPECT_FALSE(ReadAll(Write("missing/x.txt", ""), none));
}

TEST_F(CTextImporterTest, LineTooComplexToMatchCountsAsWithoutTime)
{
    // Two long runs of digits around one colon: every start in the first run
    // backtracks over the second, and the engine gives up on the line.
    const std::string hard = std::string(20000, '1') + ":" + std::string(20000, '1');
    {
        CRegExp probe(u"(\\d+):(\\d+):(\\d+)(\\.\\d+)?\\b*(.*)");
        bool threw = false;
        try {
            probe.Match(CString::FromUtf8(hard));
        } catch (const CRegExpException& e) {
            threw = e.GetCode() == -10;
        }
        if (!threw)
            GTEST_SKIP() << "the engine matched the line; nothing to show";
    }
    Entries entries;
    ASSERT_TRUE(ReadAll(Write("hard.txt", hard + "\n00:00:07 Seven\n"), entries));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), std::make_pair(7.0, CString(u"Seven")));
}

// An importer that claims "lst" files it does not even look at.
class CClaimEverything : public CTextImporter {
public:
    CString GetExtension() const override { return u"abc"; }
    CString GetDescription() const override { return u"any"; }
    bool Open(LPCTSTR) override { return true; }
    bool ReadNext(double&, CString&) override { return false; }
    void Close() override {}
};

TEST_F(CTextImporterTest, ExtensionFirstThenContent)
{
    CTimeCodeImporter timeCode;
    CClaimEverything any;
    CTextImporterList list;
    list.Add(&any);
    list.Add(&timeCode);
    list.Add(&timeCode); // once only
    ASSERT_EQ(list.GetImporters().size(), 2u);
    // The matching extension wins the first pass although "any" comes first.
    EXPECT_EQ(list.FindImporter(Write("list.TXT", "00:00:01 a\n")), &timeCode);
    // No extension matches: the first importer that accepts the file.
    EXPECT_EQ(list.FindImporter(Write("chapters.lst", "00:00:01 a\n")), &any);

    // The program's list finds the time-code importer in the second pass.
    Entries entries;
    ASSERT_TRUE(ReadAll(Write("chapters.lst", "00:00:04 Four\n"), entries));
    EXPECT_EQ(entries, (Entries{{4.0, CString(u"Four")}}));
    EXPECT_EQ(GetTextImporterFilter(), CString(u"txt"));
    EXPECT_EQ(GetTextImporterList().GetImporters().front()->GetDescription(), CString(u"Chapter lists"));
}

} // namespace
