// The cut of a video elementary stream after its first pictures: where it
// falls (before the first header of the next picture; a field pair counts as
// one picture), whatever blocks the stream comes in.

#include "assets/mpeg/CVideoCutSink.h"

#include "tests/assets/audio/AudioSinkSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, std::initializer_list<std::uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

// A picture header, its coding extension (picture_structure 3 frame, 1 top
// field, 2 bottom field) and two slices.
void AppendPicture(Bytes& out, int type, int structure)
{
    Append(out, {0x00, 0x00, 0x01, 0x00, 0x00, static_cast<std::uint8_t>(type << 3), 0xFF, 0xF8});
    Append(out, {0x00, 0x00, 0x01, 0xB5, 0x8F, 0xFF, static_cast<std::uint8_t>(0xF0 | structure), 0x80});
    for (std::uint8_t slice : {0x01, 0x02}) {
        Append(out, {0x00, 0x00, 0x01, slice});
        out.insert(out.end(), 40, static_cast<std::uint8_t>(0x40 + slice));
    }
}

struct Stream {
    Bytes bytes;
    std::vector<std::size_t> units; // where each picture's first header begins
};

// Picture 0: sequence header, its extension, a GOP header and an I frame;
// 1: a P frame; 2: a P picture coded as two fields; 3: a sequence and GOP
// header again and an I frame; then the sequence end code.
Stream MakeStream()
{
    Stream s;
    Bytes& b = s.bytes;
    const auto sequence = [&] {
        Append(b, {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x33, 0xFF, 0xFF, 0xE0, 0x18});
        Append(b, {0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
        Append(b, {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x40});
    };
    s.units.push_back(b.size());
    sequence();
    AppendPicture(b, 1, 3);
    s.units.push_back(b.size());
    AppendPicture(b, 2, 3);
    s.units.push_back(b.size());
    AppendPicture(b, 2, 1);
    AppendPicture(b, 2, 2);
    s.units.push_back(b.size());
    sequence();
    AppendPicture(b, 1, 3);
    Append(b, {0x00, 0x00, 0x01, 0xB7});
    return s;
}

} // namespace

TEST(CVideoCutSinkTest, CutsBeforeTheFirstHeaderOfThePictureAfterTheCount)
{
    const Stream stream = MakeStream();
    const Bytes end = {0x00, 0x00, 0x01, 0xB7};
    const auto cutAt = [&](std::size_t at) {
        Bytes b(stream.bytes.begin(), stream.bytes.begin() + static_cast<long>(at));
        b.insert(b.end(), end.begin(), end.end());
        return b;
    };
    const struct {
        const char* name;
        int pictures;
        Bytes expected;
    } rows[] = {
        {"none", 0, end},
        {"the first, before the P picture", 1, cutAt(stream.units[1])},
        {"two, before the field pair", 2, cutAt(stream.units[2])},
        {"three, the field pair whole, before the sequence header", 3, cutAt(stream.units[3])},
        {"all four: the stream as it is", 4, stream.bytes},
        {"more than there are", 9, stream.bytes},
    };
    for (const auto& row : rows) {
        for (const std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{4096}}) {
            SCOPED_TRACE(std::string(row.name) + ", blocks of " + std::to_string(block));
            audiotest::MemorySink memory;
            CVideoCutSink sink(row.pictures, &memory);
            ASSERT_TRUE(sink.Open());
            for (std::size_t at = 0; at < stream.bytes.size(); at += block) {
                const std::size_t n = std::min(block, stream.bytes.size() - at);
                ASSERT_TRUE(sink.Write(stream.bytes.data() + at, static_cast<int>(n)));
            }
            ASSERT_TRUE(sink.Close());
            EXPECT_TRUE(memory.closed);
            EXPECT_EQ(memory.data, row.expected);
        }
    }
}

TEST(CVideoCutSinkTest, ARefusalOfTheNextSinkFailsTheWrite)
{
    const Stream stream = MakeStream();
    audiotest::MemorySink memory;
    memory.refuseWrite = 1;
    CVideoCutSink sink(1, &memory);
    ASSERT_TRUE(sink.Open());
    EXPECT_FALSE(sink.Write(stream.bytes.data(), static_cast<int>(stream.bytes.size())));
}
