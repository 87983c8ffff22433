#include "platform/ipp/IppImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A small four-channel block with a row step wider than its pixels, so the
// primitives must honour the step.
struct Block {
    int width;
    int height;
    int step;
    std::vector<Ipp8u> bytes;

    Block(int w, int h, Ipp8u fill = 0)
        : width(w), height(h), step(w * 4 + 8), bytes(static_cast<std::size_t>(step * h), fill)
    {
    }
    Ipp8u* At(int x, int y) { return bytes.data() + y * step + 4 * x; }
    std::array<Ipp8u, 4> Px(int x, int y)
    {
        Ipp8u* p = At(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    void Set(int x, int y, std::array<Ipp8u, 4> v) { std::memcpy(At(x, y), v.data(), 4); }
    IppiSize Size() const { return {width, height}; }
    // The padding after each row must never be written.
    bool PaddingIs(Ipp8u v) const
    {
        for (int y = 0; y < height; ++y)
            for (int i = width * 4; i < step; ++i)
                if (bytes[static_cast<std::size_t>(y * step + i)] != v)
                    return false;
        return true;
    }
};

using Px = std::array<Ipp8u, 4>;

TEST(IppImageTest, SetKindsWriteTheirChannelsOnly)
{
    Block b(3, 2, 7);
    const Ipp8u four[4] = {1, 2, 3, 4};
    ASSERT_EQ(ippiSet_8u_C4R(four, b.bytes.data(), b.step, b.Size()), ippStsNoErr);
    EXPECT_EQ(b.Px(2, 1), (Px{1, 2, 3, 4}));
    EXPECT_TRUE(b.PaddingIs(7));

    const Ipp8u three[3] = {9, 8, 7};
    ASSERT_EQ(ippiSet_8u_AC4R(three, b.bytes.data(), b.step, b.Size()), ippStsNoErr);
    EXPECT_EQ(b.Px(0, 0), (Px{9, 8, 7, 4})); // alpha untouched

    ASSERT_EQ(ippiSet_8u_C4CR(255, b.bytes.data() + 3, b.step, b.Size()), ippStsNoErr);
    EXPECT_EQ(b.Px(1, 1), (Px{9, 8, 7, 255}));
    EXPECT_TRUE(b.PaddingIs(7));

    // Masked set: only pixels whose mask byte is not 0.
    const Ipp8u mask[2 * 4] = {0, 1, 0, 0, 255, 0, 0, 0};
    const Ipp8u red[4] = {0, 0, 255, 255};
    ASSERT_EQ(ippiSet_8u_C4MR(red, b.bytes.data(), b.step, b.Size(), mask, 4), ippStsNoErr);
    EXPECT_EQ(b.Px(1, 0), (Px{0, 0, 255, 255}));
    EXPECT_EQ(b.Px(0, 1), (Px{0, 0, 255, 255}));
    EXPECT_EQ(b.Px(0, 0), (Px{9, 8, 7, 255}));
    EXPECT_EQ(b.Px(2, 1), (Px{9, 8, 7, 255}));
}

TEST(IppImageTest, CopyAndChannelCopy)
{
    Block src(2, 2);
    src.Set(0, 0, {1, 2, 3, 4});
    src.Set(1, 1, {5, 6, 7, 8});
    Block dst(2, 2, 9);
    ASSERT_EQ(ippiCopy_8u_C4R(src.bytes.data(), src.step, dst.bytes.data(), dst.step, src.Size()), ippStsNoErr);
    EXPECT_EQ(dst.Px(1, 1), (Px{5, 6, 7, 8}));
    EXPECT_TRUE(dst.PaddingIs(9));

    // Blue of the source into alpha of the destination, nothing else.
    Block other(2, 2, 0);
    ASSERT_EQ(ippiCopy_8u_C4CR(src.bytes.data(), src.step, other.bytes.data() + 3, other.step, src.Size()),
              ippStsNoErr);
    EXPECT_EQ(other.Px(0, 0), (Px{0, 0, 0, 1}));
    EXPECT_EQ(other.Px(1, 1), (Px{0, 0, 0, 5}));
}

TEST(IppImageTest, AlphaCompositionOver)
{
    struct Row {
        const char* name;
        Px a;
        Px b;
        Px expected;
    };
    const Row rows[] = {
        {"opaque source wins", {10, 20, 30, 255}, {200, 200, 200, 255}, {10, 20, 30, 255}},
        {"clear source keeps backdrop", {10, 20, 30, 0}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        {"half over opaque", {255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},
        // Straight inputs give a premultiplied result: colour times alpha.
        {"half over clear", {200, 100, 0, 128}, {50, 50, 50, 0}, {100, 50, 0, 128}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Block a(1, 1), b(1, 1), d(1, 1);
        a.Set(0, 0, row.a);
        b.Set(0, 0, row.b);
        ASSERT_EQ(ippiAlphaComp_8u_AC4R(a.bytes.data(), a.step, b.bytes.data(), b.step, d.bytes.data(), d.step,
                                        d.Size(), ippAlphaOver),
                  ippStsNoErr);
        EXPECT_EQ(d.Px(0, 0), row.expected);
    }
    Block a(1, 1), b(1, 1), d(1, 1);
    a.Set(0, 0, {100, 100, 100, 128});
    b.Set(0, 0, {0, 0, 0, 255});
    ASSERT_EQ(ippiAlphaComp_8u_AC4R(a.bytes.data(), a.step, b.bytes.data(), b.step, d.bytes.data(), d.step,
                                    d.Size(), ippAlphaOverPremul),
              ippStsNoErr);
    EXPECT_EQ(d.Px(0, 0), (Px{100, 100, 100, 255}));
}

TEST(IppImageTest, CompareAndCount)
{
    Block src(3, 1);
    src.Set(0, 0, {1, 2, 3, 4});
    src.Set(1, 0, {1, 2, 3, 5}); // differs in alpha only
    src.Set(2, 0, {1, 2, 3, 4});
    const Ipp8u value[4] = {1, 2, 3, 4};
    Ipp8u mask[3] = {7, 7, 7};
    ASSERT_EQ(ippiCompareC_8u_C4R(src.bytes.data(), src.step, value, mask, 3, src.Size(), ippCmpEq), ippStsNoErr);
    EXPECT_EQ(mask[0], 255);
    EXPECT_EQ(mask[1], 0);
    EXPECT_EQ(mask[2], 255);
    ASSERT_EQ(ippiCompareC_8u_C4R(src.bytes.data(), src.step, value, mask, 3, src.Size(), ippCmpGreater),
              ippStsNoErr);
    EXPECT_EQ(mask[1], 0); // not greater in every channel

    Block c(2, 2);
    c.Set(0, 0, {0, 9, 200, 0});
    c.Set(1, 0, {8, 8, 8, 0});
    c.Set(0, 1, {9, 0, 0, 0});
    c.Set(1, 1, {0, 0, 0, 0});
    const Ipp8u lo[3] = {0, 0, 0};
    const Ipp8u hi[3] = {8, 8, 8};
    int counts[3] = {-1, -1, -1};
    ASSERT_EQ(ippiCountInRange_8u_AC4R(c.bytes.data(), c.step, c.Size(), counts, lo, hi), ippStsNoErr);
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[1], 3);
    EXPECT_EQ(counts[2], 3);
}

TEST(IppImageTest, ResizeLinear)
{
    // 2 x 1 black and white stretched to 4 x 2: edges keep their colours,
    // the middle blends; rows repeat.
    Block src(2, 1);
    src.Set(0, 0, {0, 0, 0, 255});
    src.Set(1, 0, {255, 255, 255, 255});
    Block dst(4, 2, 3);
    ASSERT_EQ(ippiResize_8u_C4R(src.bytes.data(), src.Size(), src.step, IppiRect{0, 0, 2, 1}, dst.bytes.data(),
                                dst.step, dst.Size(), 2.0, 2.0, IPPI_INTER_LINEAR),
              ippStsNoErr);
    EXPECT_EQ(dst.Px(0, 0), (Px{0, 0, 0, 255}));
    EXPECT_EQ(dst.Px(1, 0), (Px{64, 64, 64, 255}));
    EXPECT_EQ(dst.Px(2, 0), (Px{191, 191, 191, 255}));
    EXPECT_EQ(dst.Px(3, 1), (Px{255, 255, 255, 255}));
    EXPECT_TRUE(dst.PaddingIs(3));

    // A destination larger than the scaled picture is written only as far
    // as the picture reaches.
    Block big(6, 1, 3);
    ASSERT_EQ(ippiResize_8u_C4R(src.bytes.data(), src.Size(), src.step, IppiRect{0, 0, 2, 1}, big.bytes.data(),
                                big.step, big.Size(), 2.0, 1.0, IPPI_INTER_LINEAR),
              ippStsNoErr);
    EXPECT_EQ(big.Px(4, 0), (Px{3, 3, 3, 3}));
}

TEST(IppImageTest, BadArgumentsAnswerErrors)
{
    Block b(2, 2);
    const Ipp8u v[4] = {0, 0, 0, 0};
    struct Row {
        const char* name;
        IppStatus got;
        IppStatus expected;
    };
    const Row rows[] = {
        {"zero width", ippiSet_8u_C4R(v, b.bytes.data(), b.step, IppiSize{0, 2}), ippStsSizeErr},
        {"negative height", ippiCopy_8u_C4R(b.bytes.data(), b.step, b.bytes.data(), b.step, IppiSize{2, -1}),
         ippStsSizeErr},
        {"null destination", ippiSet_8u_C4CR(1, nullptr, b.step, b.Size()), ippStsNullPtrErr},
        {"zero step", ippiSet_8u_AC4R(v, b.bytes.data(), 0, b.Size()), ippStsStepErr},
        {"zero factor", ippiResize_8u_C4R(b.bytes.data(), b.Size(), b.step, IppiRect{0, 0, 2, 2}, b.bytes.data(),
                                          b.step, b.Size(), 0.0, 1.0, IPPI_INTER_LINEAR),
         ippStsResizeFactorErr},
        {"cubic", ippiResize_8u_C4R(b.bytes.data(), b.Size(), b.step, IppiRect{0, 0, 2, 2}, b.bytes.data(), b.step,
                                    b.Size(), 1.0, 1.0, 4),
         ippStsInterpolationErr},
        {"rectangle off the source", ippiResize_8u_C4R(b.bytes.data(), b.Size(), b.step, IppiRect{5, 5, 2, 2},
                                                       b.bytes.data(), b.step, b.Size(), 1.0, 1.0, IPPI_INTER_LINEAR),
         ippStsSizeErr},
        {"bad alpha kind", ippiAlphaComp_8u_AC4R(b.bytes.data(), b.step, b.bytes.data(), b.step, b.bytes.data(),
                                                 b.step, b.Size(), static_cast<IppiAlphaType>(12)),
         ippStsAlphaTypeErr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.got, row.expected);
    }
}

TEST(IppImageTest, MallocAlignsRows)
{
    int step = 0;
    Ipp8u* p = ippiMalloc_8u_C1(70, 3, &step);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(step, 70);
    EXPECT_EQ(step % 64, 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    std::memset(p, 1, static_cast<std::size_t>(step) * 3);
    ippiFree(p);
    EXPECT_EQ(ippiMalloc_8u_C1(0, 3, &step), nullptr);
    EXPECT_EQ(ippiMalloc_8u_C1(0x7FFFFFFF, 0x7FFFFFFF, &step), nullptr);
    ippiFree(nullptr);
}

} // namespace
