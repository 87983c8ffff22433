#include "platform/mpeg/SpillTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using tq::mpeg::SpillTable;

struct Row {
    std::int64_t a = 0;
    std::int32_t b = 0;
    std::uint8_t c = 0;
    bool operator==(const Row&) const = default;
};

Row RowFor(std::size_t i, int salt = 0)
{
    return Row{static_cast<std::int64_t>(i) * 7919 + salt, static_cast<std::int32_t>(i ^ 0x5A5A) - salt,
               static_cast<std::uint8_t>(i * 31 + static_cast<std::size_t>(salt))};
}

constexpr std::size_t kBlock = SpillTable<Row>::kBlockRecords;
constexpr std::size_t kCached = SpillTable<Row>::kCachedBlocks;

void ExpectSame(const SpillTable<Row>& table, const std::vector<Row>& model)
{
    ASSERT_EQ(table.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(table[i], model[i]) << "record " << i;
    EXPECT_FALSE(table.Failed());
}

// Far more blocks than stay in memory: what went to the file comes back, in
// order, backwards and at random, and changes made to evicted blocks survive.
TEST(SpillTable, RecordsSurviveBeingSentToTheFile)
{
    const std::size_t count = kBlock * (kCached * 3) + kBlock / 3;
    SpillTable<Row> table;
    std::vector<Row> model;
    for (std::size_t i = 0; i < count; ++i) {
        table.push_back(RowFor(i));
        model.push_back(RowFor(i));
    }
    ExpectSame(table, model);
    for (std::size_t i = count; i-- > 0;)
        ASSERT_EQ(table[i], model[i]);
    EXPECT_EQ(table.front(), model.front());
    EXPECT_EQ(table.back(), model.back());

    // Writes spread over every block, then reads that jump between more blocks than are kept.
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const std::size_t i = random() % count;
        switch (step % 3) {
        case 0:
            table.Set(i, RowFor(i, step));
            model[i] = RowFor(i, step);
            break;
        case 1:
            table.Edit(i).b += 3;
            model[i].b += 3;
            break;
        default:
            ASSERT_EQ(table[i], model[i]) << "record " << i << " at step " << step;
        }
    }
    ExpectSame(table, model);
}

TEST(SpillTable, ResizeMoveAndClear)
{
    SpillTable<Row> table;
    EXPECT_TRUE(table.empty());
    const std::size_t count = kBlock * (kCached + 2) + 5;
    table.resize(count); // new records are value-initialised, even once spilled
    std::vector<Row> model(count);
    ExpectSame(table, model);
    for (std::size_t i = 0; i < count; i += 3) {
        table.Set(i, RowFor(i));
        model[i] = RowFor(i);
    }
    // Shrinking drops the tail; growing again brings back zeros, not the old records.
    table.resize(kBlock + 10);
    model.resize(kBlock + 10);
    ExpectSame(table, model);
    table.resize(count);
    model.resize(count);
    ExpectSame(table, model);

    SpillTable<Row> moved(std::move(table));
    ExpectSame(moved, model);
    SpillTable<Row> assigned;
    assigned.push_back(RowFor(1));
    assigned = std::move(moved);
    ExpectSame(assigned, model);
    EXPECT_EQ(assigned.ToVector(), model);

    assigned.clear();
    EXPECT_TRUE(assigned.empty());
    assigned.push_back(RowFor(4));
    ExpectSame(assigned, {RowFor(4)});
}

} // namespace
