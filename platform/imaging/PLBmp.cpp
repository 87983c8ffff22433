/*
 * Manages a 32-bit bitmap as one aligned block of pixels plus an array of row pointers into it.
 * Create is the place where the block is allocated, and the copying methods build a temporary
 * bitmap through it and move that in, so a failure leaves the old picture intact. Rows lie
 * bottom-up in memory while the row pointers run from the top down. Size, block and row pointers
 * have to change together, as the pixel methods trust them to match.
 */
#include "platform/imaging/PLBmp.h"

#include "platform/imaging/PLFilter.h"
#include "platform/imaging/PLTextException.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kRowAlign = 64;

} // namespace

void PLBmp::AlignedFree::operator()(PLBYTE* p) const noexcept
{
    // Pairs with std::aligned_alloc in Create; delete[] would be wrong for that block.
    std::free(p);
}

PLBmp::PLBmp() = default;

PLBmp::PLBmp(const PLBmp& other)
{
    CreateCopy(other);
}

PLBmp& PLBmp::operator=(const PLBmp& other)
{
    if (this != &other)
        CreateCopy(other);
    return *this;
}

// The row pointers stay valid because they lead into the heap block, which changes owner but not
// address. The source is reset to an empty bitmap, so no stale size or pointers remain there.
PLBmp::PLBmp(PLBmp&& other) noexcept
    : m_bits(std::move(other.m_bits))
    , m_lines(std::move(other.m_lines))
    , m_width(other.m_width)
    , m_height(other.m_height)
    , m_hasAlpha(other.m_hasAlpha)
    , m_created(other.m_created)
{
    other.m_lines.clear();
    other.m_width = other.m_height = 0;
    other.m_created = false;
}

PLBmp& PLBmp::operator=(PLBmp&& other) noexcept
{
    if (this != &other) {
        m_bits = std::move(other.m_bits);
        m_lines = std::move(other.m_lines);
        m_width = other.m_width;
        m_height = other.m_height;
        m_hasAlpha = other.m_hasAlpha;
        m_created = other.m_created;
        other.m_lines.clear();
        other.m_width = other.m_height = 0;
        other.m_created = false;
    }
    return *this;
}

PLBmp::~PLBmp() = default;

void PLBmp::CheckSize(long long width, long long height, long long maxPixels)
{
    if (width < 0 || height < 0)
        throw PLTextException(PL_ERRFORMAT_UNKNOWN, "Negative picture size");
    // The sides are tested first, so the product is formed only from values within kMaxSide.
    if (width > kMaxSide || height > kMaxSide || width * height > std::min(maxPixels, kMaxPixels)) {
        throw PLTextException(PL_ERRDIB_TOO_LARGE, "Picture too large: " + std::to_string(width) +
                                                       " x " + std::to_string(height) + " pixels");
    }
}

void PLBmp::Create(int width, int height, int bpp, bool hasAlpha)
{
    if (bpp != 0 && bpp != 32)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED,
                              "Bitmaps have 32 bits per pixel, not " + std::to_string(bpp));
    CheckSize(width, height);
    // Allocated into a local first: if memory runs out, the exception leaves this bitmap as it
    // was.
    Pixels bits;
    if (width > 0 && height > 0) {
        const std::size_t bytes = static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height);
        // std::aligned_alloc wants a multiple of the alignment: 10 x 3 pixels take 120 bytes,
        // rounded up to 128.
        const std::size_t rounded = (bytes + kRowAlign - 1) / kRowAlign * kRowAlign;
        bits.reset(static_cast<PLBYTE*>(std::aligned_alloc(kRowAlign, rounded)));
        if (!bits)
            throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for a bitmap");
        std::memset(bits.get(), 0, rounded);
    }
    m_bits = std::move(bits);
    // One side of 0 makes both 0, so an empty bitmap has no rows and no block.
    m_width = (width > 0 && height > 0) ? width : 0;
    m_height = (width > 0 && height > 0) ? height : 0;
    m_hasAlpha = hasAlpha;
    m_created = true;
    BuildLineArray();
}

void PLBmp::BuildLineArray()
{
    m_lines.assign(static_cast<std::size_t>(m_height), nullptr);
    const std::size_t stride = static_cast<std::size_t>(m_width) * 4;
    // For 2 x 3 pixels the stride is 8, so row 0 starts at byte 16, row 1 at 8 and row 2 at 0.
    for (int y = 0; y < m_height; ++y)
        m_lines[static_cast<std::size_t>(y)] = m_bits.get() + stride * static_cast<std::size_t>(m_height - 1 - y);
}

void PLBmp::CreateCopy(const PLBmp& src, int bpp)
{
    if (&src == this)
        return;
    PLBmp copy;
    copy.Create(src.m_width, src.m_height, bpp, src.m_hasAlpha);
    // Create has marked the copy as created; this restores the state of a source that never was,
    // unless 32 bits were asked for outright.
    copy.m_created = src.m_created || bpp == 32;
    if (!src.IsEmpty())
        std::memcpy(copy.m_bits.get(), src.m_bits.get(), static_cast<std::size_t>(src.m_width) * 4 * src.m_height);
    *this = std::move(copy);
}

void PLBmp::CreateFilteredCopy(PLBmp& src, const PLFilter& filter)
{
    filter.Apply(&src, this);
}

void PLBmp::ApplyFilter(const PLFilter& filter)
{
    filter.ApplyInPlace(this);
}

void PLBmp::CreateFromPixels(int width, int height, const PLBYTE* firstRow, std::ptrdiff_t stride,
                             bool bottomUp, bool hasAlpha)
{
    if (firstRow == nullptr && width > 0 && height > 0)
        throw PLTextException(PL_ERRBAD_PARAMETER, "No pixels to copy");
    // The stride may be negative, for sources whose rows run backwards in memory, so only its size
    // is compared.
    if (width > 0 && std::abs(stride) < static_cast<std::ptrdiff_t>(width) * 4)
        throw PLTextException(PL_ERRBAD_PARAMETER, "Row stride shorter than a row");
    PLBmp copy;
    copy.Create(width, height, 32, hasAlpha);
    for (int y = 0; y < copy.m_height; ++y) {
        const int line = bottomUp ? copy.m_height - 1 - y : y;
        std::memcpy(copy.m_lines[static_cast<std::size_t>(line)], firstRow + stride * y,
                    static_cast<std::size_t>(width) * 4);
    }
    *this = std::move(copy);
}

void PLBmp::Free()
{
    m_bits.reset();
    m_lines.clear();
    m_width = m_height = 0;
    m_hasAlpha = false;
    m_created = false;
}

PLBmp::Pixels PLBmp::ReleasePixels()
{
    // The block has to be moved out before Free, which would release it. The caller then owns it,
    // and the bitmap is empty.
    Pixels bits = std::move(m_bits);
    Free();
    return bits;
}

PLPixel32 PLBmp::GetPixel32(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw PLTextException(PL_ERRBAD_PARAMETER, "Pixel outside the bitmap");
    PLPixel32 p;
    std::memcpy(&p, m_lines[static_cast<std::size_t>(y)] + 4 * static_cast<std::size_t>(x), 4);
    return p;
}

void PLBmp::SetPixel32(int x, int y, PLPixel32 pixel)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        throw PLTextException(PL_ERRBAD_PARAMETER, "Pixel outside the bitmap");
    std::memcpy(m_lines[static_cast<std::size_t>(y)] + 4 * static_cast<std::size_t>(x), &pixel, 4);
}

bool PLBmp::AlmostEqual(const PLBmp& other, int epsilon) const
{
    if (m_width != other.m_width || m_height != other.m_height)
        return false;
    // Equal sizes mean equal layout, so the blocks are compared byte by byte, alpha included. Two
    // empty bitmaps are equal, as n is 0 and no byte is touched.
    const std::size_t n = static_cast<std::size_t>(m_width) * 4 * m_height;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(int(m_bits[i]) - int(other.m_bits[i])) > epsilon)
            return false;
    }
    return true;
}
