#pragma once
// A memory device context on a fresh bitmap, with pixel access for asserts.

#include "platform/gdi/CDC.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

struct GdiTestCanvas {
    GdiTestCanvas(int width, int height, COLORREF background = RGB(255, 255, 255))
    {
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(nullptr, width, height));
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_NE(dc.SelectObject(&bitmap), nullptr);
        dc.FillSolidRect(0, 0, width, height, background);
        dc.SetBkColor(RGB(255, 255, 255));
    }
    ~GdiTestCanvas() { dc.DeleteDC(); }

    /// The raw B, G, R, A pixel at x, y (y from the top).
    std::uint32_t Raw(int x, int y) const
    {
        std::uint32_t p = 0;
        std::memcpy(&p, bitmap.GetLine(y) + 4 * x, 4);
        return p;
    }
    /// The colour at device pixel x, y.
    COLORREF At(int x, int y) const
    {
        const std::uint32_t p = Raw(x, y);
        return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
    }
    /// Bounding box of pixels that have the colour; empty rect when none.
    RECT BoxOf(COLORREF color) const
    {
        RECT box{bitmap.GetWidth(), bitmap.GetHeight(), -1, -1};
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                if (At(x, y) == color) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.right < 0 ? RECT{} : box;
    }
    int Count(COLORREF color) const
    {
        int n = 0;
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                n += At(x, y) == color;
        return n;
    }

    CBitmap bitmap;
    CDC dc;
};
