/*
 * Checks the coding of pictures as DVD subpicture units, by building small pictures from pixel
 * values, writing them with VarnelSupWriter and comparing the file's bytes. Picture turns rows of
 * values into the BGRA input, Make creates the subpicture and Written returns what reached the
 * file. An untimed unit starts at byte 0, while a timed one follows an eight-byte time, so the
 * offsets in the tests depend on which kind was made. Further cases cover clipping, placement,
 * colour matching, default settings and the writer's errors.
 */
#include "varnel/VarnelSubpicture.h"

#include "varnel/VarnelError.h"

#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Reference colours 0x00BBGGRR: black, white, red, blue.
constexpr std::uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF, RED = 0x0000FF, BLUE = 0xFF0000;
// The index is the pixel value used throughout the tests, and Make passes the colours to Create in
// the same order.
constexpr std::uint32_t REFERENCES[4] = {BLACK, WHITE, RED, BLUE};

// A bottom-up BGRA picture whose rows (given top row first) hold pixel values 0..3.
std::vector<std::uint8_t> Picture(const std::vector<std::vector<int>>& topDown)
{
    // The first row sets the width for all, so the picture needs at least one row, and the rows
    // need equal lengths.
    const std::size_t width = topDown[0].size();
    std::vector<std::uint8_t> pixels;
    for (auto row = topDown.rbegin(); row != topDown.rend(); ++row)
        for (std::size_t j = 0; j < width; ++j) {
            const std::uint32_t c = REFERENCES[(*row)[j]];
            pixels.push_back(static_cast<std::uint8_t>(c >> 16)); // blue
            pixels.push_back(static_cast<std::uint8_t>(c >> 8));
            pixels.push_back(static_cast<std::uint8_t>(c));
            pixels.push_back(255);
        }
    return pixels;
}

std::unique_ptr<VarnelSubpicture> Make(const std::vector<std::vector<int>>& rows, bool pal = true, int x = 10,
                                       int y = 20, double start = -1)
{
    // The default start of -1 makes the subpicture untimed, which also makes it forced.
    const auto pixels = Picture(rows);
    return std::unique_ptr<VarnelSubpicture>(VarnelSubpicture::Create(
        pixels.data(), pal, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), BLACK, WHITE, RED, BLUE,
        x, y, start));
}

std::vector<std::uint8_t> Written(const VarnelSubpicture& sub, int* rc = nullptr)
{
    TempDir dir;
    VarnelSupWriter writer;
    EXPECT_EQ(writer.Open((dir / "s.sup").c_str()), VARNEL_OK);
    // The result is handed back and not checked here, so that failing pictures can use this helper
    // too; closing must succeed in either case.
    const int result = writer.WriteSubpicture(&sub);
    if (rc != nullptr)
        *rc = result;
    EXPECT_EQ(writer.Close(), VARNEL_OK);
    std::ifstream in(dir / "s.sup", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The coded bytes of a one-row picture: between the unit's header and its control table.
std::string CodedRow(const std::vector<int>& row)
{
    const auto sub = Make({row});
    const auto unit = Written(*sub);
    // The unit is untimed, so bytes 2 and 3 hold the control table's offset, and everything from
    // byte 4 up to it is pixel data.
    return ToHex(unit.data() + 4, Be(&unit[2], 2) - 4);
}

std::vector<int> Runs(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> row;
    // Each pair is a length and a value: {3, 2} adds three pixels of value 2.
    for (const auto& [length, value] : runs)
        row.insert(row.end(), static_cast<std::size_t>(length), value);
    return row;
}

TEST(VarnelSubpicture, RunLengthRows)
{
    struct Row {
        const char* name;
        std::vector<int> pixels;
        const char* bytes;
    } rows[] = {
        {"720 background: end-of-line code", Runs({{720, 0}}), "00 00"},
        {"300 pattern then 420 background", Runs({{300, 1}, {420, 0}}), "03 FD 0B 50 00 00"},
        {"3 of emphasis 1", Runs({{3, 2}}), "E0"},
        {"1 to 3, 4 to 15, 16 to 63, 64 to 255", Runs({{1, 3}, {4, 1}, {16, 2}, {64, 3}}), "71 10 42 01 03"},
        {"last run of 255 is not an end-of-line code", Runs({{255, 1}}), "03 FD"},
        {"510 then 1: two codes of 255", Runs({{510, 2}, {1, 0}}), "03 FE 03 FE 40"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A code is length * 4 + value in 1 to 4 nibbles, and rows are padded to whole bytes. 4
        // pixels of value 1 give 11, 16 of value 2 give 042, and 64 of value 3 give 0103. The
        // end-of-line code 0000 stands for background up to the edge.
        EXPECT_EQ(CodedRow(row.pixels), row.bytes);
    }
}

TEST(VarnelSubpicture, UntimedUnitByteForByte)
{
    const auto sub = Make({{1, 1, 1, 1}, {0, 0, 0, 0}});
    ASSERT_TRUE(sub->IsForced());
    // The control part holds forced start 00, colours 03, contrast 04, area 05, field offsets 06
    // and the end FF. The area packs 12-bit values: x 00A to 00D is 10 to 13, and y 014 to 015 is
    // 20 to 21.
    EXPECT_EQ(ToHex(Written(*sub).data(), 30),
              "00 1E 00 06 11 10 "                        // size, control offset, top field, bottom field
              "00 00 00 06 "                              // delay 0, next: itself
              "00 03 32 10 04 55 50 05 00 A0 0D 01 40 15 06 00 04 00 05 FF");
}

TEST(VarnelSubpicture, TimedUnitHasItsTimeAndStop)
{
    const auto sub = Make({{1, 1, 1, 1}, {0, 0, 0, 0}}, false, 10, 20, 10.5);
    // The end time counts from the subpicture's own start, not from zero: 3 s is 3 * 90000 / 1024
    // = 263.67, cut to 263 or 0107.
    sub->SetEndTime(3.0);
    EXPECT_FALSE(sub->IsForced());
    const auto bytes = Written(*sub);
    ASSERT_GE(bytes.size(), 8u);
    // The leading time is eight big-endian bytes in units of 1/27000000 s.
    const std::uint64_t ticks = static_cast<std::uint64_t>(Be(&bytes[0], 4)) << 32 | Be(&bytes[4], 4);
    EXPECT_EQ(ticks, 283500000u); // 10.5 s exactly
    const std::uint8_t* unit = &bytes[8];
    EXPECT_EQ(Be(unit, 2), bytes.size() - 8);
    // First sequence: colours, contrast, area, fields, start; then the stop 263 units later.
    EXPECT_EQ(ToHex(unit + 6, 30), "00 00 00 1E 03 32 10 04 55 50 05 00 A0 0D 01 40 15 06 00 04 00 05 01 FF "
                                   "01 07 00 1E 02 FF");

    const auto shorter = Make({{1}}, false, 0, 0, 0.0);
    shorter->SetEndTime(2.9);
    const auto b = Written(*shorter);
    const std::uint8_t* u = &b[8];
    // The first control sequence holds the offset of the next one after its two-byte delay, which
    // leads to the stop sequence.
    const int second = static_cast<int>(Be(u + Be(u + 2, 2) + 2, 2));
    // 2.9 * 90000 / 1024 = 254.88 is cut to 254; whole seconds would have given 175.
    EXPECT_EQ(Be(u + second, 2), 254u); // 2.9 s, not 2 s
}

TEST(VarnelSubpicture, CreateClipsAndPlaces)
{
    std::vector<std::vector<int>> rows(480, std::vector<int>(800, 0));
    auto sub = Make(rows, false, -1, -1);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->GetWidth(), 720);
    EXPECT_EQ(sub->GetX(), 0);
    EXPECT_EQ(sub->GetY(), 2);
    const auto bytes = Written(*sub);
    const std::uint8_t* control = &bytes[Be(&bytes[2], 2)];
    // SET_DAREA follows FSTA_DSP, SET_COLOR, SET_CONTR: y0 2, y1 min(2 + 478 - 1, 479).
    const std::uint8_t* area = control + 4 + 1 + 3 + 3;
    ASSERT_EQ(area[0], 0x05);
    // x runs from 000 to 2CF (719) and y from 002 to 1DF (479), the last line of an NTSC picture.
    EXPECT_EQ(ToHex(area + 1, 6), "00 02 CF 00 21 DF");
    EXPECT_EQ(Make({{0}}, true, 5, -1)->GetY(), 3);

    // Taller than the limit: the top lines stay, within the picture's own rows.
    std::vector<std::vector<int>> tall(600, std::vector<int>(4, 0));
    // A marked top row shows which end survives the clipping, and also that stored pixels run from
    // the top although the input runs from the bottom.
    tall[0] = {3, 3, 3, 3};
    sub = Make(tall, true);
    EXPECT_EQ(sub->GetHeight(), 576);
    EXPECT_EQ(sub->GetPixels()[0], 3);
    EXPECT_EQ(sub->GetPixels()[4], 0);
}

TEST(VarnelSubpicture, ColoursAndSettings)
{
    const auto sub = Make({{0}});
    const std::uint8_t white[3] = {255, 255, 255};
    const std::uint8_t red[3] = {0, 0, 255}; // blue 0, green 0, red 255
    const std::uint8_t darkRed[3] = {10, 10, 120};
    const std::uint8_t nearBlue[3] = {200, 30, 30};
    EXPECT_EQ(sub->NearestColour(white), 1);
    EXPECT_EQ(sub->NearestColour(red), 2);
    // Black is nearer than red by squared distance: 100 + 100 + 14400 = 14600 against 100 + 100 +
    // 18225 = 18425.
    EXPECT_EQ(sub->NearestColour(darkRed), 0);
    EXPECT_EQ(sub->NearestColour(nearBlue), 3);
    const std::uint8_t pixels[4] = {255, 255, 255, 0};
    // With the references in another order, white is value 0 and red is value 1, so the result
    // follows position and not the colour itself.
    std::unique_ptr<VarnelSubpicture> mapped(
        VarnelSubpicture::Create(pixels, true, 1, 1, 0x00FFFFFF, 0x000000FF, 0x00FF0000, 0, 0, 0, -1));
    EXPECT_EQ(mapped->GetPixels()[0], 0);
    const std::uint8_t redPixel[4] = {0, 0, 255, 0};
    EXPECT_EQ(mapped->NearestColour(redPixel), 1);

    int c0, c2, c3, c1;
    // FF means not set. With true the getter puts the default in its place, 2 and 1 here; with
    // false it returns FF as stored. The argument order is 0, 2, 3, 1.
    sub->SetColors(7, 0xFF, 9, 0xFF);
    sub->GetColors(&c0, &c2, &c3, &c1, true);
    EXPECT_EQ((std::vector<int>{c0, c2, c3, c1}), (std::vector<int>{7, 2, 9, 1}));
    sub->GetColors(&c0, &c2, &c3, &c1, false);
    EXPECT_EQ(c2, 0xFF);
    sub->GetContrast(&c0, &c2, &c3, &c1, true);
    EXPECT_EQ((std::vector<int>{c0, c2, c3, c1}), (std::vector<int>{0, 5, 5, 5}));
    EXPECT_EQ(sub->GetEndTime(true), 2.0);
    EXPECT_EQ(sub->GetEndTime(false), -1.0);
    sub->SetForced(false); // untimed: stays forced
    EXPECT_TRUE(sub->IsForced());
}

TEST(VarnelSubpicture, WriterFailures)
{
    const auto sub = Make({{0}});
    std::vector<int> alternating(720);
    // 720 runs of one pixel take a nibble each, so the row codes to 360 bytes.
    for (int j = 0; j < 720; ++j)
        alternating[static_cast<std::size_t>(j)] = j & 1;
    int rc = 0;
    const auto bytes = Written(*Make({alternating}), &rc);
    EXPECT_EQ(rc, VARNEL_SUBPIC_ROW_TOO_BIG);
    EXPECT_TRUE(bytes.empty());

    // Rows of 90 bytes each fill more than a unit holds.
    std::vector<int> busy(720);
    for (int j = 0; j < 720; ++j)
        busy[static_cast<std::size_t>(j)] = (j / 2) & 1;
    // Each row has 360 runs of two pixels at a nibble each. Every row passes the row limit, but
    // 576 of them come to 103680 bytes, more than the unit's 16-bit size can state.
    std::vector<std::vector<int>> many(576, busy);
    Written(*Make(many), &rc);
    EXPECT_EQ(rc, VARNEL_SUBPIC_TOO_BIG);

    // The same row with its value 2 taken as 1 and then 1 as 0 codes in
    // fewer runs: the first still too large, the second within the limit.
    std::vector<int> shaded(720);
    for (int j = 0; j < 720; ++j)
        shaded[static_cast<std::size_t>(j)] = j % 3;
    const auto simpler = Make({shaded});
    Written(*simpler, &rc);
    EXPECT_EQ(rc, VARNEL_SUBPIC_ROW_TOO_BIG);
    // The answer is the number of pixels changed: a third of 720, then the 480 that hold value 1,
    // then none.
    EXPECT_EQ(simpler->ReplaceValue(2, 1), 240);
    Written(*simpler, &rc);
    EXPECT_EQ(rc, VARNEL_SUBPIC_ROW_TOO_BIG);
    EXPECT_EQ(simpler->ReplaceValue(1, 0), 480);
    EXPECT_EQ(simpler->ReplaceValue(1, 0), 0);
    EXPECT_FALSE(Written(*simpler, &rc).empty());
    EXPECT_EQ(rc, VARNEL_OK);

    VarnelSupWriter writer;
    EXPECT_EQ(writer.WriteSubpicture(sub.get()), VARNEL_NULL_PTR);
    EXPECT_EQ(writer.Open("/nonexistent-folder/a.sup"), VARNEL_OPEN_FILE_FAILURE);
    // The device opens normally and refuses data, so this open succeeds, and the null check is
    // reached with a file in place.
    ASSERT_EQ(writer.Open("/dev/full"), VARNEL_OK);
    EXPECT_EQ(writer.WriteSubpicture(nullptr), VARNEL_NULL_PTR);
}

} // namespace
