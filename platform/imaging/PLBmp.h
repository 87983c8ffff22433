#pragma once
// A 32-bit picture stored bottom-up: the first row in memory is the picture's
// bottom line. The row table lists the rows top-down, so GetLineArray()[0] is
// the top line and GetBits() (the lowest address) is GetLineArray()[height-1].

#include "platform/imaging/PLPixel32.h"

#include <cstddef>
#include <memory>
#include <vector>

class PLFilter;

class PLBmp {
public:
    /// Largest side and largest pixel count a bitmap may have; larger
    /// requests raise PL_ERRDIB_TOO_LARGE before anything is allocated.
    static constexpr int kMaxSide = 32768;
    static constexpr long long kMaxPixels = 16384LL * 16384LL;

    PLBmp();
    PLBmp(const PLBmp& other);
    PLBmp& operator=(const PLBmp& other);
    PLBmp(PLBmp&& other) noexcept;
    PLBmp& operator=(PLBmp&& other) noexcept;
    virtual ~PLBmp();

    /// Makes a bitmap of width x height pixels, all bytes 0. bpp may be 0 or 32:
    /// every bitmap of the kit has 32 bits per pixel; other depths raise
    /// PL_ERRFORMAT_NOT_SUPPORTED. A side of 0 gives an empty bitmap.
    void Create(int width, int height, int bpp = 32, bool hasAlpha = false);
    /// Becomes a copy of src (pixels, size, alpha flag); bpp as for Create.
    void CreateCopy(const PLBmp& src, int bpp = 0);
    /// Becomes src run through filter (the filter's Apply(src, this)).
    void CreateFilteredCopy(PLBmp& src, const PLFilter& filter);
    /// Runs filter with this bitmap as source and as result.
    void ApplyFilter(const PLFilter& filter);
    /// Copies pixels from outside memory; firstRow is the top line unless
    /// bottomUp, stride is the distance in bytes between rows.
    void CreateFromPixels(int width, int height, const PLBYTE* firstRow, std::ptrdiff_t stride,
                          bool bottomUp, bool hasAlpha);
    /// Frees the pixels; the bitmap becomes 0 x 0.
    void Free();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    /// 32, or 0 for a bitmap that was never created.
    int GetBitsPerPixel() const { return m_created ? 32 : 0; }
    int GetBytesPerLine() const { return m_width * 4; }
    bool HasAlpha() const { return m_hasAlpha; }
    void SetHasAlpha(bool hasAlpha) { m_hasAlpha = hasAlpha; }
    bool IsEmpty() const { return m_width == 0 || m_height == 0; }

    /// Row addresses, top line first; null for an empty bitmap.
    PLBYTE** GetLineArray() { return m_lines.empty() ? nullptr : m_lines.data(); }
    PLBYTE* const* GetLineArray() const { return m_lines.empty() ? nullptr : m_lines.data(); }
    PLPixel32** GetLineArray32() { return reinterpret_cast<PLPixel32**>(GetLineArray()); }
    PLPixel32* const* GetLineArray32() const
    {
        return reinterpret_cast<PLPixel32* const*>(GetLineArray());
    }
    /// The pixel block's start: the bottom line. Null for an empty bitmap.
    PLBYTE* GetBits() { return m_bits.get(); }
    const PLBYTE* GetBits() const { return m_bits.get(); }

    /// x from the left, y from the top.
    PLPixel32 GetPixel32(int x, int y) const;
    void SetPixel32(int x, int y, PLPixel32 pixel);

    /// True when both have the same size and no byte differs by more than epsilon.
    bool AlmostEqual(const PLBmp& other, int epsilon) const;

    /// Checks a size against the limits; raises PL_ERRDIB_TOO_LARGE or
    /// PL_ERRFORMAT_UNKNOWN for negative sides.
    static void CheckSize(long long width, long long height, long long maxPixels = kMaxPixels);

protected:
    struct AlignedFree {
        void operator()(PLBYTE* p) const noexcept;
    };
    using Pixels = std::unique_ptr<PLBYTE[], AlignedFree>;

    /// Gives up the pixel block; the bitmap becomes 0 x 0.
    Pixels ReleasePixels();

private:
    void BuildLineArray();

    Pixels m_bits;
    std::vector<PLBYTE*> m_lines;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    bool m_created = false;
};
