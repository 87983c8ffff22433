/*
 * Tests the lookup from error codes to names and the scaling of progress through nested
 * sub-ranges. The error tests reuse one caller-owned string for their lookups and walk the error
 * table with a macro. The progress tests put a recorder at the root, send positions in through
 * sub-ranges, and check both what reaches the root and the answer that travels back.
 */
#include "varnel/VarnelError.h"
#include "varnel/VarnelProgress.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(VarnelErrorTest, NamesEveryCodeOfTheTable)
{
    struct Row {
        int code;
        const char* name;
    };
    const Row rows[] = {
        {-100, "OUT_OF_MEMORY"},     {-111, "USER_INTERRUPT"},   {-112, "END_OF_STREAM"},
        {-200, "MENU_ENTRY_DUP"},    {-213, "DVD_ASPRATIO_INCONSIST"}, {-214, "MENULANG_EMPTY"},
        {-222, "SUBPIC_ROW_TOO_BIG"}, {-407, "MPEG_BAD_DIMENSION"}, {-508, "AUDIO_UNKNOWN_TYPE"},
        {-606, "SUBPIC_INVALID_IDX"}, {-700, "MUX_VIDEO_UNSPECIFIED"}, {-701, "ENC_AUDIO_NOINIT"},
    };
    std::string text;
    for (const Row& row : rows)
        EXPECT_EQ(VarnelErrorName(row.code, text), row.name) << row.code;

    // 56 distinct codes, each with a name of its own.
    std::set<std::string> names;
    int count = 0;
// The table expands this once per row; a name used twice would leave the set smaller than the
// count.
#define VARNEL_COUNT(code, name) \
    ++count;                     \
    names.insert(VarnelErrorName(code, text));
    VARNEL_ERROR_TABLE(VARNEL_COUNT)
#undef VARNEL_COUNT
    EXPECT_EQ(count, 56);
    EXPECT_EQ(names.size(), 56u);
}

TEST(VarnelErrorTest, UnknownCodesFormatTheValue)
{
    std::string text;
    for (int code : {-113, -223, -600, -702, 0, 5, 105})
        EXPECT_EQ(VarnelErrorName(code, text), "Unknown Error: " + std::to_string(code));
}

namespace {

struct RecordingProgress : VarnelProgress {
    std::vector<int> positions;
    std::vector<std::string> messages;
    int stopAt = 1000;
    bool SetPos(int pos) override
    {
        positions.push_back(pos);
        if (pos >= 0)
            last = pos;
        return pos < stopAt;
    }
    double GetPos() override { return last; }
    void Message(const std::string& text) override { messages.push_back(text); }
    double last = 0;
};

} // namespace

TEST(VarnelProgressTest, SubRangeMapsOntoItsShareOfTheParent)
{
    RecordingProgress root;
    root.SetPos(50);
    // The start, 50, is fixed at construction and does not follow the root later: 100 * 0.25 + 50
    // + 0.5 = 75.5, cut to 75.
    VarnelSubProgress sub(&root, 0.25);
    EXPECT_TRUE(sub.SetPos(100));
    EXPECT_EQ(root.positions.back(), 75);
    EXPECT_TRUE(sub.SetPos(3)); // 0.75 + 50 + 0.5 truncates to 51
    EXPECT_EQ(root.positions.back(), 51);
    EXPECT_EQ(sub.GetPos(), 3);
    sub.SetPos(-1); // negative positions pass unchanged and are not remembered
    EXPECT_EQ(root.positions.back(), -1);
    EXPECT_EQ(sub.GetPos(), 3);
    sub.Message("hello");
    EXPECT_EQ(root.messages.back(), "hello");

    // A nested range starts where its parent stands.
    VarnelSubProgress nested(&sub, 0.5);
    // The parent still stands at 3, so 100 becomes 100 * 0.5 + 3 + 0.5 = 53.5, cut to 53, and is
    // then scaled again for the root.
    nested.SetPos(100);
    EXPECT_EQ(sub.GetPos(), 53);
    EXPECT_EQ(root.positions.back(), 63); // 53 * 0.25 + 50 + 0.5

    root.stopAt = 60;
    // 80 reaches the root as 70, which is not below stopAt, and the refusal comes back through the
    // sub-range.
    EXPECT_FALSE(sub.SetPos(80));

    VarnelSubProgress orphan(nullptr, 0.5);
    EXPECT_TRUE(orphan.SetPos(40));
    EXPECT_EQ(orphan.GetPos(), 40);
}
