#pragma once
// A 32-bit pixel as it lies in a bitmap's memory: blue, green, red, alpha.
// Read as a little-endian 32-bit value it is 0xAARRGGBB.

#include <cstdint>

using PLBYTE = std::uint8_t;

struct PLPixel32 {
    PLBYTE b = 0;
    PLBYTE g = 0;
    PLBYTE r = 0;
    PLBYTE a = 0;

    constexpr PLPixel32() = default;
    constexpr PLPixel32(PLBYTE red, PLBYTE green, PLBYTE blue, PLBYTE alpha)
        : b(blue), g(green), r(red), a(alpha)
    {
    }

    constexpr void Set(PLBYTE red, PLBYTE green, PLBYTE blue, PLBYTE alpha)
    {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }
    constexpr PLBYTE GetR() const { return r; }
    constexpr PLBYTE GetG() const { return g; }
    constexpr PLBYTE GetB() const { return b; }
    constexpr PLBYTE GetA() const { return a; }

    /// The pixel as 0xAARRGGBB.
    constexpr std::uint32_t GetValue() const
    {
        return std::uint32_t(b) | (std::uint32_t(g) << 8) | (std::uint32_t(r) << 16) |
               (std::uint32_t(a) << 24);
    }
    static constexpr PLPixel32 FromValue(std::uint32_t v)
    {
        return PLPixel32(PLBYTE(v >> 16), PLBYTE(v >> 8), PLBYTE(v), PLBYTE(v >> 24));
    }

    friend constexpr bool operator==(const PLPixel32&, const PLPixel32&) = default;
};
static_assert(sizeof(PLPixel32) == 4, "a pixel is exactly four bytes in memory");

struct PLPoint {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const PLPoint&, const PLPoint&) = default;
};
