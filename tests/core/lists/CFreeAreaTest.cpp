/*
 * Drives a class that starts with one free rectangle, its bounds, and cuts used rectangles out of
 * it. The free rest is kept as a list of rectangles that may overlap each other. Tables check the
 * exact strips and their order, while ExpectExactCover compares the free and used lists point by
 * point, so it holds for any sequence of cuts. The last test checks which free rectangle is picked
 * for a given ratio.
 */
#include "core/lists/CFreeArea.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Plain vectors in the order left, top, right, bottom compare by value and print their numbers
// when an expectation fails.
std::vector<std::vector<LONG>> Rects(const CRectList& list)
{
    std::vector<std::vector<LONG>> out;
    for (const RECT& r : list)
        out.push_back({r.left, r.top, r.right, r.bottom});
    return out;
}

// Every point of the bounds is free exactly when no subtracted rectangle covers it.
void ExpectExactCover(const CFreeArea& area)
{
    const RECT& b = area.GetBounds();
    // Right and bottom edges are exclusive here and in both membership tests: bounds of 100 x 100
    // check x and y from 0 to 99.
    for (LONG y = b.top; y < b.bottom; ++y) {
        for (LONG x = b.left; x < b.right; ++x) {
            bool used = false;
            for (const RECT& u : area.GetUsed())
                used = used || (x >= u.left && x < u.right && y >= u.top && y < u.bottom);
            bool free = false;
            for (const RECT& f : area.GetFree())
                free = free || (x >= f.left && x < f.right && y >= f.top && y < f.bottom);
            // Equal flags are wrong either way: both true means a used point is still offered as
            // free, both false means a free point was lost. A failure leaves this helper at the
            // first bad point, but the calling test goes on.
            ASSERT_NE(used, free) << "at " << x << "," << y;
        }
    }
}

} // namespace

TEST(CFreeAreaTest, SubtractCutsStrips)
{
    struct Row {
        const char* name;
        std::vector<RECT> subtract;
        // Compared as a sequence, so the order of the list counts as well: left, right, top,
        // bottom in the first row.
        std::vector<std::vector<LONG>> free;
        // Rectangles that are empty or miss the bounds must not be recorded, so this can be lower
        // than the number of cuts.
        int used;
    };
    const Row rows[] = {
        {"middle leaves four strips",
         {{40, 40, 60, 60}},
         {{0, 0, 40, 100}, {60, 0, 100, 100}, {0, 0, 100, 40}, {0, 60, 100, 100}},
         1},
        {"whole bounds leave nothing", {{0, 0, 100, 100}}, {}, 1},
        {"larger than bounds is clipped", {{-5, -5, 200, 200}}, {}, 1},
        {"outside changes nothing", {{100, 0, 150, 50}}, {{0, 0, 100, 100}}, 0},
        {"empty changes nothing", {{10, 10, 10, 50}}, {{0, 0, 100, 100}}, 0},
        {"corner leaves two strips", {{0, 0, 50, 50}}, {{50, 0, 100, 100}, {0, 50, 100, 100}}, 1},
        {"edge sharing rectangle is kept",
         {{0, 0, 50, 100}, {50, 0, 100, 50}},
         {{50, 50, 100, 100}},
         2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CFreeArea area(100, 100);
        for (const RECT& r : row.subtract)
            area.Subtract(r);
        EXPECT_EQ(Rects(area.GetFree()), row.free);
        EXPECT_EQ(area.GetUsed().GetCount(), row.used);
        ExpectExactCover(area);
    }
}

TEST(CFreeAreaTest, ContainedStripsAreDroppedAndCoverStaysExact)
{
    CFreeArea area(RECT{10, 20, 70, 80});
    // The bounds start at 10,20, so strips measured from zero would show up. The last cut crosses
    // the third one at x 55 to 60, y 65 to 70, which makes used rectangles overlap.
    const RECT cuts[] = {{20, 30, 30, 40}, {40, 50, 50, 60}, {15, 65, 65, 70}, {55, 25, 60, 75}};
    for (const RECT& r : cuts) {
        area.Subtract(r);
        ExpectExactCover(area);
    }
    // No free rectangle lies inside another one.
    const auto free = Rects(area.GetFree());
    for (size_t i = 0; i < free.size(); ++i) {
        for (size_t j = 0; j < free.size(); ++j) {
            // Equal rectangles would count as lying inside each other, so they are left out.
            if (i == j || free[i] == free[j])
                continue;
            const bool inside = free[i][0] >= free[j][0] && free[i][1] >= free[j][1] &&
                                free[i][2] <= free[j][2] && free[i][3] <= free[j][3];
            EXPECT_FALSE(inside) << i << " inside " << j;
        }
    }
}

TEST(CFreeAreaTest, BestFreeScoresByRatio)
{
    // A band across the middle leaves 10 x 4 above and 10 x 6 below. With r = 2 they score
    // 2 * 4 = 8 and 10 / 2 = 5; with r = 0.5 they score 2 and 3.
    CFreeArea area(10, 11);
    area.Subtract(RECT{0, 4, 10, 5});
    ASSERT_EQ(Rects(area.GetFree()), (std::vector<std::vector<LONG>>{{0, 0, 10, 4}, {0, 5, 10, 11}}));
    // The bottom edge tells the two candidates apart: 4 is the upper band, 11 the lower one.
    EXPECT_EQ(area.GetBestFree(2.0).bottom, 4);
    EXPECT_EQ(area.GetBestFree(0.5).bottom, 11);

    // Equal scores keep the earlier rectangle.
    CFreeArea even(10, 9);
    // Both bands are now 10 x 4 and score 0.1 * 4 = 0.4, so a top of 0 proves the first one was
    // kept.
    even.Subtract(RECT{0, 4, 10, 5});
    EXPECT_EQ(even.GetBestFree(0.1).top, 0);

    CFreeArea full(10, 10);
    full.Subtract(RECT{0, 0, 10, 10});
    // With no free rectangle left, the answer is an all-zero rectangle and not an error.
    const RECT none = full.GetBestFree(1.0);
    EXPECT_EQ(std::vector<LONG>({none.left, none.top, none.right, none.bottom}),
              std::vector<LONG>({0, 0, 0, 0}));
    EXPECT_EQ(CFreeArea(10, 10).GetBestFree(0.0).right, 0) << "a score of 0 is never chosen";
}
