/*
 * Each picture row is converted from left to right by a chain of kernels that hand on the index of
 * the first unwritten pixel: 32 at a time, then 16, then singly. All three repeat the same integer
 * steps, so where one stops and the next begins leaves no trace in the pixels. The fastest kernel
 * is found once and kept; a caller may name one instead. Streamed output bypasses the caches on
 * x86 and ends with a fence, and the plain row copy at the end follows the same scheme.
 */
#include "platform/mpeg/input/YuvToBgra.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TQ_YUV_X86 1
#endif

namespace tq::mpeg {
namespace {

// FFmpeg's fixed point for limited-range BT.601: every value is taken times 8
// (luma less 16 x 8, chroma less 128 x 8) and multiplied by a coefficient
// times 8192 (255/219 for luma; 1.596, 2.017, -0.392, -0.813 for chroma), the
// high 16 bits of each product kept (rounded down); the sums are held to
// 0..255.
constexpr int kYOffset = 16 * 8;
constexpr int kUvOffset = 128 * 8;
// The factors 8 and 8192 multiply to 65536, so keeping the high 16 bits brings a product back to
// pixel scale. Luma 235 gives 1880 - 128 = 1752, and 1752 x 9539 >> 16 = 255. Every coefficient
// must fit a signed 16-bit lane, as the vector kernels load them into such lanes.
constexpr int kYCoeff = 9539;
constexpr int kVrCoeff = 13075;
constexpr int kUbCoeff = 16525;
constexpr int kUgCoeff = -3209;
constexpr int kVgCoeff = -6660;

// The shift rounds towards minus infinity, as the vector high multiply does: 8 x -3209 = -25672
// becomes -1, not 0. A division here would make scalar pixels differ from vector ones.
inline int High(int a, int b)
{
    return (a * b) >> 16;
}

// Gives the same result as the unsigned saturating packs in the vector rows. Sums do leave the
// range: luma 255 with blue chroma 255 gives 278 + 256 = 534, held to 255.
inline uint8_t Clamp(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Pixels [from, width) of a row, one at a time.
void ScalarRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int from, int width)
{
    for (int x = from; x < width; ++x) {
        const int luma = High(y[x] * 8 - kYOffset, kYCoeff);
        // Two neighbouring pixels share one chroma sample: x = 6 and x = 7 both read index 3.
        const int cb = u[x / 2] * 8 - kUvOffset, cr = v[x / 2] * 8 - kUvOffset;
        uint8_t* p = out + 4 * static_cast<std::ptrdiff_t>(x);
        p[0] = Clamp(luma + High(cb, kUbCoeff));
        // The two green products are rounded down separately before they are added; joining them
        // into one shift could change the result by one.
        p[1] = Clamp(luma + (High(cb, kUgCoeff) + High(cr, kVgCoeff)));
        p[2] = Clamp(luma + High(cr, kVrCoeff));
        p[3] = 255;
    }
}

#ifdef TQ_YUV_X86

// A streamed store faults unless p is 16-byte aligned, so the caller settles that for the row
// before passing stream as true.
inline void Put(uint8_t* p, __m128i v, bool stream)
{
    if (stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Pixels [from, ...) of a row 16 at a time; the first pixel not written.
int Sse2Row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int from, int width, bool stream)
{
    const __m128i zero = _mm_setzero_si128(), lowBytes = _mm_set1_epi16(0x00FF), alpha = _mm_set1_epi8(-1);
    const __m128i yOffset = _mm_set1_epi16(kYOffset), uvOffset = _mm_set1_epi16(kUvOffset);
    const __m128i yCoeff = _mm_set1_epi16(kYCoeff), vrCoeff = _mm_set1_epi16(kVrCoeff);
    const __m128i ubCoeff = _mm_set1_epi16(kUbCoeff), ugCoeff = _mm_set1_epi16(kUgCoeff);
    const __m128i vgCoeff = _mm_set1_epi16(kVgCoeff);
    int x = from;
    // Stops before a block that would pass width, so up to 15 pixels are left to the scalar row.
    // The starting x must be even, or the pixel pairs would not line up with their chroma.
    for (; x + 16 <= width; x += 16) {
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const auto chroma = [&](const uint8_t* plane) {
            // Loads just 8 chroma bytes, enough for 16 pixels.
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + x / 2));
            return _mm_sub_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(bytes, zero), 3), uvOffset);
        };
        const __m128i cb = chroma(u), cr = chroma(v);
        // The luma of the even and of the odd pixels, beside their chroma.
        const __m128i even =
            _mm_mulhi_epi16(_mm_sub_epi16(_mm_slli_epi16(_mm_and_si128(luma, lowBytes), 3), yOffset), yCoeff);
        // Each 16-bit lane holds one pixel pair, the even pixel in its low byte and the odd one in
        // its high byte. Lane i of both halves therefore meets chroma lane i, and no chroma has to
        // be duplicated.
        const __m128i odd =
            _mm_mulhi_epi16(_mm_sub_epi16(_mm_slli_epi16(_mm_srli_epi16(luma, 8), 3), yOffset), yCoeff);
        const __m128i blue = _mm_mulhi_epi16(cb, ubCoeff), red = _mm_mulhi_epi16(cr, vrCoeff);
        const __m128i green = _mm_adds_epi16(_mm_mulhi_epi16(cb, ugCoeff), _mm_mulhi_epi16(cr, vgCoeff));
        // Held to bytes, even pixels then odd ones, and put back in order.
        const __m128i brEven = _mm_packus_epi16(_mm_adds_epi16(even, blue), _mm_adds_epi16(even, red));
        const __m128i brOdd = _mm_packus_epi16(_mm_adds_epi16(odd, blue), _mm_adds_epi16(odd, red));
        const __m128i gEven = _mm_packus_epi16(_mm_adds_epi16(even, green), zero);
        const __m128i gOdd = _mm_packus_epi16(_mm_adds_epi16(odd, green), zero);
        // The low halves of the packed registers hold blue and the high halves red, so one low and
        // one high interleave restore pixel order 0 to 15 for both.
        const __m128i b = _mm_unpacklo_epi8(brEven, brOdd), r = _mm_unpackhi_epi8(brEven, brOdd);
        const __m128i g = _mm_unpacklo_epi8(gEven, gOdd);
        const __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
        const __m128i raLow = _mm_unpacklo_epi8(r, alpha), raHigh = _mm_unpackhi_epi8(r, alpha);
        uint8_t* p = out + 4 * static_cast<std::ptrdiff_t>(x);
        // Interleaving the blue-green pairs with the red-alpha pairs as 16-bit units gives four
        // whole B, G, R, A pixels per store.
        Put(p, _mm_unpacklo_epi16(bgLow, raLow), stream);
        Put(p + 16, _mm_unpackhi_epi16(bgLow, raLow), stream);
        Put(p + 32, _mm_unpacklo_epi16(bgHigh, raHigh), stream);
        Put(p + 48, _mm_unpackhi_epi16(bgHigh, raHigh), stream);
    }
    return x;
}

// Streams as two 16-byte halves because rows are checked for 16-byte alignment, while a 32-byte
// streamed store would need 32. The target attribute lets this compile without AVX2 enabled for
// the whole build, so it must run after the processor check.
__attribute__((target("avx2"))) inline void Put256(uint8_t* p, __m256i v, bool stream)
{
    if (stream) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(v, 1));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
}

// 16 chroma values times 8, less the offset, in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i Chroma16(const uint8_t* plane, __m256i offset)
{
    // The widening step fills both 128-bit halves in order, so chroma 0-7 sits beside pixels 0-15
    // and chroma 8-15 beside pixels 16-31.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane));
    return _mm256_sub_epi16(_mm256_slli_epi16(_mm256_cvtepu8_epi16(bytes), 3), offset);
}

// Sse2Row 32 at a time. AVX2 works in two 128-bit halves: the pixels come out
// of the unpacking as 0-3 beside 16-19 and so on, and are put in order last.
__attribute__((target("avx2"))) int Avx2Row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out,
                                           int from, int width, bool stream)
{
    const __m256i zero = _mm256_setzero_si256(), lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i alpha = _mm256_set1_epi8(-1);
    const __m256i yOffset = _mm256_set1_epi16(kYOffset), uvOffset = _mm256_set1_epi16(kUvOffset);
    const __m256i yCoeff = _mm256_set1_epi16(kYCoeff), vrCoeff = _mm256_set1_epi16(kVrCoeff);
    const __m256i ubCoeff = _mm256_set1_epi16(kUbCoeff), ugCoeff = _mm256_set1_epi16(kUgCoeff);
    const __m256i vgCoeff = _mm256_set1_epi16(kVgCoeff);
    int x = from;
    for (; x + 32 <= width; x += 32) {
        const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
        const __m256i cb = Chroma16(u + x / 2, uvOffset), cr = Chroma16(v + x / 2, uvOffset);
        const __m256i even = _mm256_mulhi_epi16(
            _mm256_sub_epi16(_mm256_slli_epi16(_mm256_and_si256(luma, lowBytes), 3), yOffset), yCoeff);
        const __m256i odd =
            _mm256_mulhi_epi16(_mm256_sub_epi16(_mm256_slli_epi16(_mm256_srli_epi16(luma, 8), 3), yOffset), yCoeff);
        const __m256i blue = _mm256_mulhi_epi16(cb, ubCoeff), red = _mm256_mulhi_epi16(cr, vrCoeff);
        const __m256i green = _mm256_adds_epi16(_mm256_mulhi_epi16(cb, ugCoeff), _mm256_mulhi_epi16(cr, vgCoeff));
        const __m256i brEven = _mm256_packus_epi16(_mm256_adds_epi16(even, blue), _mm256_adds_epi16(even, red));
        const __m256i brOdd = _mm256_packus_epi16(_mm256_adds_epi16(odd, blue), _mm256_adds_epi16(odd, red));
        const __m256i gEven = _mm256_packus_epi16(_mm256_adds_epi16(even, green), zero);
        const __m256i gOdd = _mm256_packus_epi16(_mm256_adds_epi16(odd, green), zero);
        const __m256i b = _mm256_unpacklo_epi8(brEven, brOdd), r = _mm256_unpackhi_epi8(brEven, brOdd);
        const __m256i g = _mm256_unpacklo_epi8(gEven, gOdd);
        const __m256i bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
        const __m256i raLow = _mm256_unpacklo_epi8(r, alpha), raHigh = _mm256_unpackhi_epi8(r, alpha);
        // p0 holds pixels 0-3 and 16-19, p1 4-7 and 20-23, p2 8-11 and 24-27, p3 12-15 and 28-31.
        const __m256i p0 = _mm256_unpacklo_epi16(bgLow, raLow), p1 = _mm256_unpackhi_epi16(bgLow, raLow);
        const __m256i p2 = _mm256_unpacklo_epi16(bgHigh, raHigh), p3 = _mm256_unpackhi_epi16(bgHigh, raHigh);
        uint8_t* p = out + 4 * static_cast<std::ptrdiff_t>(x);
        // Selector 0x20 joins the two low halves, here pixels 0-7, and 0x31 joins the two high
        // halves, giving 16-23 and 24-31 below.
        Put256(p, _mm256_permute2x128_si256(p0, p1, 0x20), stream);
        Put256(p + 32, _mm256_permute2x128_si256(p2, p3, 0x20), stream);
        Put256(p + 64, _mm256_permute2x128_si256(p0, p1, 0x31), stream);
        Put256(p + 96, _mm256_permute2x128_si256(p2, p3, 0x31), stream);
    }
    return x;
}

#endif  // TQ_YUV_X86

YuvKernel ChooseFastest()
{
#ifdef TQ_YUV_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? YuvKernel::Avx2 : YuvKernel::Sse2;
#else
    return YuvKernel::Scalar;
#endif
}

YuvKernel Fastest()
{
    // A local static is initialised once, even when several threads make the first call together.
    static const YuvKernel fastest = ChooseFastest();
    return fastest;
}

}  // namespace

bool YuvKernelRuns(YuvKernel kernel)
{
#ifdef TQ_YUV_X86
    return kernel != YuvKernel::Avx2 || Fastest() == YuvKernel::Avx2;
#else
    return kernel == YuvKernel::Scalar;
#endif
}

bool Yuv420ToBgraFits(int width, int height)
{
    return width > 0 && height > 0 && width % 16 == 0 && height % 2 == 0;
}

void Yuv420ToBgra(const Yuv420Picture& picture, uint8_t* dst, std::ptrdiff_t dstStride, bool streamed)
{
    Yuv420ToBgra(Fastest(), picture, dst, dstStride, streamed);
}

void Yuv420ToBgra(YuvKernel kernel, const Yuv420Picture& picture, uint8_t* dst, std::ptrdiff_t dstStride,
                  bool streamed)
{
    // A kernel the processor lacks is replaced by the scalar one, not by the next fastest; the
    // pixels are the same.
    if (!YuvKernelRuns(kernel))
        kernel = YuvKernel::Scalar;
    for (int row = 0; row < picture.height; ++row) {
        const uint8_t* y = picture.planes[0] + static_cast<std::ptrdiff_t>(row) * picture.strides[0];
        // Rows 0 and 1 read chroma row 0, rows 2 and 3 chroma row 1. With an odd height of 5, the
        // last row needs a third chroma row.
        const uint8_t* u = picture.planes[1] + static_cast<std::ptrdiff_t>(row / 2) * picture.strides[1];
        const uint8_t* v = picture.planes[2] + static_cast<std::ptrdiff_t>(row / 2) * picture.strides[2];
        uint8_t* out = dst + static_cast<std::ptrdiff_t>(row) * dstStride;
        int x = 0;
#ifdef TQ_YUV_X86
        // Streamed stores need 16-byte aligned rows; others are written as usual.
        const bool stream = streamed && (reinterpret_cast<std::uintptr_t>(out) & 15) == 0;
        if (kernel == YuvKernel::Avx2)
            x = Avx2Row(y, u, v, out, x, picture.width, stream);
        // Also runs after the AVX2 row to take a remaining block of 16: a width of 720 gives 704
        // pixels there and 16 here.
        if (kernel != YuvKernel::Scalar)
            x = Sse2Row(y, u, v, out, x, picture.width, stream);
#endif
        ScalarRow(y, u, v, out, x, picture.width);
    }
#ifdef TQ_YUV_X86
    // Streamed stores are weakly ordered, so without the fence another thread told that the
    // picture is ready could still read old bytes.
    if (streamed)
        _mm_sfence();
#endif
}

void StreamRows(const uint8_t* src, std::ptrdiff_t srcStride, uint8_t* dst, std::ptrdiff_t dstStride,
                std::size_t rowBytes, int rows)
{
    for (int row = 0; row < rows; ++row) {
        const uint8_t* from = src + static_cast<std::ptrdiff_t>(row) * srcStride;
        uint8_t* out = dst + static_cast<std::ptrdiff_t>(row) * dstStride;
        std::size_t left = rowBytes;
#ifdef TQ_YUV_X86
        // Copies single bytes until out is aligned; a very short row may end here. Alignment is
        // worked out afresh for each row, since dstStride need not be a multiple of 16.
        for (; left > 0 && (reinterpret_cast<std::uintptr_t>(out) & 15) != 0; --left)
            *out++ = *from++;
        for (; left >= 64; left -= 64, out += 64, from += 64) {
            for (int i = 0; i < 64; i += 16)
                _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        }
#endif
        // Copies the last 0 to 63 bytes, or the whole row where there is no x86 path. A 2880-byte
        // row that needed 7 bytes to align streams 44 blocks and leaves 57 here.
        std::memcpy(out, from, left);
    }
#ifdef TQ_YUV_X86
    _mm_sfence();
#endif
}

}  // namespace tq::mpeg
