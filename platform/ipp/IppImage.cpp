/*
 * Implements block operations on 8-bit pixels, mostly of four channels: compositing, filling,
 * copying, scaling, comparing and counting, plus an aligned allocator. Each operation checks its
 * arguments first and answers a status code, so a rejected call leaves the destination untouched.
 * Rows are found through a step in bytes, which lets a block be part of a larger picture. The
 * functions keep no state between calls; ippiCompareC_8u_C4R produces a one-byte-per-pixel mask in
 * the form ippiSet_8u_C4MR reads.
 */
#include "platform/ipp/IppImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Checks shared by every block primitive; the first failure is answered.
IppStatus CheckBlock(const void* p, int step, IppiSize size)
{
    // The order decides which status a caller sees when several arguments are bad: pointer, then
    // size, then step. Later code relies on width and height being at least 1.
    if (p == nullptr)
        return ippStsNullPtrErr;
    if (size.width <= 0 || size.height <= 0)
        return ippStsSizeErr;
    // Negative steps are refused, so a bottom-up picture cannot be addressed by walking backwards.
    // The caller must supply a step that covers the whole row.
    if (step <= 0)
        return ippStsStepErr;
    return ippStsNoErr;
}

// Checks of a primitive that reads one block and writes another.
IppStatus CheckPair(const void* src, int srcStep, const void* dst, int dstStep, IppiSize size)
{
    if (src == nullptr)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckBlock(dst, dstStep, size); st != ippStsNoErr)
        return st;
    return srcStep <= 0 ? ippStsStepErr : ippStsNoErr;
}

template <typename T>
T* RowAt(T* base, int step, int y)
{
    // The step is widened before the multiplication, so the offset of a far row does not overflow
    // int.
    return base + static_cast<std::ptrdiff_t>(step) * y;
}

// Divides by 255 with rounding, exact for every product of two bytes.
inline int Div255(int v)
{
    return (v + 127) / 255;
}

// Source and destination factors of a composition kind, as 0..255 fractions of
// the two alphas.
inline void PorterDuff(IppiAlphaType kind, int a1, int a2, int& fa, int& fb)
{
    // The premultiplied kinds repeat the same operations six values later, so the remainder folds
    // both families onto one set of cases. This depends on the order of the enum.
    switch (kind % 6) {
    // With a1 = 128 the destination keeps 255 - 128 = 127 parts of 255.
    case ippAlphaOver: fa = 255; fb = 255 - a1; break;
    case ippAlphaIn: fa = a2; fb = 0; break;
    case ippAlphaOut: fa = 255 - a2; fb = 0; break;
    case ippAlphaATop: fa = a2; fb = 255 - a1; break;
    case ippAlphaXor: fa = 255 - a2; fb = 255 - a1; break;
    default: fa = 255; fb = 255; break; // plus
    }
}

// Sets the first N bytes of every four-byte pixel; a constant N lets the
// compiler unroll and vectorise the row loop.
template <int N>
IppStatus SetLeading(const Ipp8u* value, Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    if (value == nullptr)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckBlock(pDst, dstStep, roiSize); st != ippStsNoErr)
        return st;
    // A local copy cannot be changed by the writes to the destination, so the loop need not reload
    // it for each pixel.
    Ipp8u v[N];
    for (int c = 0; c < N; ++c)
        v[c] = value[c];
    for (int y = 0; y < roiSize.height; ++y) {
        Ipp8u* d = RowAt(pDst, dstStep, y);
        for (int x = 0; x < roiSize.width; ++x) {
            // With N = 3 the fourth byte of each pixel keeps its old value.
            for (int c = 0; c < N; ++c)
                d[4 * x + c] = v[c];
        }
    }
    return ippStsNoErr;
}

} // namespace

IppStatus ippiAlphaComp_8u_AC4R(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step,
                                Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAlphaType alphaType)
{
    if (IppStatus st = CheckPair(pSrc1, src1Step, pDst, dstStep, roiSize); st != ippStsNoErr)
        return st;
    if (IppStatus st = CheckPair(pSrc2, src2Step, pDst, dstStep, roiSize); st != ippStsNoErr)
        return st;
    if (alphaType < ippAlphaOver || alphaType > ippAlphaPlusPremul)
        return ippStsAlphaTypeErr;
    // Relies on all premultiplied kinds lying at the end of the enum, from ippAlphaOverPremul on.
    const bool premul = alphaType >= ippAlphaOverPremul;
    for (int y = 0; y < roiSize.height; ++y) {
        const Ipp8u* a = RowAt(pSrc1, src1Step, y);
        const Ipp8u* b = RowAt(pSrc2, src2Step, y);
        Ipp8u* d = RowAt(pDst, dstStep, y);
        for (int x = 0; x < roiSize.width; ++x, a += 4, b += 4, d += 4) {
            // Both alphas are taken before anything is written, and each colour is read before its
            // own byte is stored, so the destination may be exactly one of the sources.
            const int a1 = a[3];
            const int a2 = b[3];
            int fa = 0;
            int fb = 0;
            PorterDuff(alphaType, a1, a2, fa, fb);
            for (int c = 0; c < 3; ++c) {
                // Straight colours are weighted by their own alpha first.
                const int v = premul ? Div255(a[c] * fa + b[c] * fb)
                                     : (a[c] * a1 * fa + b[c] * a2 * fb + 32512) / 65025;
                // Adding both sources in full can reach 510, which would wrap in a byte; the cap
                // saturates it.
                d[c] = static_cast<Ipp8u>(std::min(v, 255));
            }
            d[3] = static_cast<Ipp8u>(std::min(Div255(a1 * fa + a2 * fb), 255));
        }
    }
    return ippStsNoErr;
}

IppStatus ippiSet_8u_C4R(const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    return SetLeading<4>(value, pDst, dstStep, roiSize);
}

// Writes the byte that pDst points at in each pixel and leaves the other three alone. To fill
// another channel, the caller passes a pointer advanced to that channel.
IppStatus ippiSet_8u_C4CR(Ipp8u value, Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    if (IppStatus st = CheckBlock(pDst, dstStep, roiSize); st != ippStsNoErr)
        return st;
    for (int y = 0; y < roiSize.height; ++y) {
        Ipp8u* d = RowAt(pDst, dstStep, y);
        for (int x = 0; x < roiSize.width; ++x)
            d[4 * x] = value;
    }
    return ippStsNoErr;
}

IppStatus ippiSet_8u_C4MR(const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roiSize,
                          const Ipp8u* pMask, int maskStep)
{
    if (value == nullptr || pMask == nullptr)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckBlock(pDst, dstStep, roiSize); st != ippStsNoErr)
        return st;
    if (maskStep <= 0)
        return ippStsStepErr;
    for (int y = 0; y < roiSize.height; ++y) {
        Ipp8u* d = RowAt(pDst, dstStep, y);
        const Ipp8u* m = RowAt(pMask, maskStep, y);
        for (int x = 0; x < roiSize.width; ++x) {
            // Any nonzero mask byte selects the pixel; there is no partial blending by the mask's
            // value.
            if (m[x] != 0) {
                for (int c = 0; c < 4; ++c)
                    d[4 * x + c] = value[c];
            }
        }
    }
    return ippStsNoErr;
}

IppStatus ippiSet_8u_AC4R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    return SetLeading<3>(value, pDst, dstStep, roiSize);
}

IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    if (IppStatus st = CheckPair(pSrc, srcStep, pDst, dstStep, roiSize); st != ippStsNoErr)
        return st;
    // Only the pixels of the block are copied, not the bytes between its end and the step, which
    // may belong to a wider picture. Source and destination must not overlap.
    const std::size_t rowBytes = static_cast<std::size_t>(roiSize.width) * 4;
    for (int y = 0; y < roiSize.height; ++y)
        std::copy_n(RowAt(pSrc, srcStep, y), rowBytes, RowAt(pDst, dstStep, y));
    return ippStsNoErr;
}

// As with ippiSet_8u_C4CR, the pointers choose the channel. The two may be offset differently, so
// one channel can be copied into another.
IppStatus ippiCopy_8u_C4CR(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize)
{
    if (IppStatus st = CheckPair(pSrc, srcStep, pDst, dstStep, roiSize); st != ippStsNoErr)
        return st;
    for (int y = 0; y < roiSize.height; ++y) {
        const Ipp8u* s = RowAt(pSrc, srcStep, y);
        Ipp8u* d = RowAt(pDst, dstStep, y);
        for (int x = 0; x < roiSize.width; ++x)
            d[4 * x] = s[4 * x];
    }
    return ippStsNoErr;
}

IppStatus ippiResize_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                            Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                            double yFactor, int interpolation)
{
    if (pSrc == nullptr)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckBlock(pDst, dstStep, dstRoiSize); st != ippStsNoErr)
        return st;
    if (srcSize.width <= 0 || srcSize.height <= 0)
        return ippStsSizeErr;
    if (srcStep <= 0)
        return ippStsStepErr;
    // Written as a negated comparison so that NaN is refused as well; zero would otherwise divide
    // by zero in the sample positions.
    if (!(xFactor > 0.0) || !(yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
        return ippStsResizeFactorErr;
    if (interpolation != IPPI_INTER_NN && interpolation != IPPI_INTER_LINEAR)
        return ippStsInterpolationErr;

    // Only the part of the rectangle that lies on the source is read.
    const int x0 = std::max(srcRoi.x, 0);
    const int y0 = std::max(srcRoi.y, 0);
    // The sum is formed in 64 bits because x + width may exceed int. A rectangle at x = -10 with
    // width 50 on a source 30 wide becomes 0..30.
    const int x1 = std::min<long long>(static_cast<long long>(srcRoi.x) + srcRoi.width, srcSize.width);
    const int y1 = std::min<long long>(static_cast<long long>(srcRoi.y) + srcRoi.height, srcSize.height);
    if (x1 <= x0 || y1 <= y0)
        return ippStsSizeErr;
    const int sw = x1 - x0;
    const int sh = y1 - y0;

    // The scaled picture may be smaller than the destination rectangle.
    const double scaledW = std::round(sw * xFactor);
    const double scaledH = std::round(sh * yFactor);
    // At least one pixel is produced even for a tiny factor, and the destination rectangle is not
    // exceeded. Destination pixels beyond dw and dh keep their old contents.
    const int dw = static_cast<int>(std::clamp(scaledW, 1.0, static_cast<double>(dstRoiSize.width)));
    const int dh = static_cast<int>(std::clamp(scaledH, 1.0, static_cast<double>(dstRoiSize.height)));

    // Sample positions in 8-bit fixed point, clamped to the rectangle.
    struct Tap {
        int i0;
        int i1;
        int w; // weight of i1, 0..256
    };
    // Computes the two neighbours and their weight once per column and once per row, so the pixel
    // loop needs no floating point. Just these two neighbours count along each axis, also when
    // shrinking.
    auto taps = [interpolation](int count, int limit, double factor) {
        std::vector<Tap> t(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Maps pixel centres rather than corners. At factor 2, i = 1 gives 1.5 / 2 - 0.5 =
            // 0.25, so lo = 0, hi = 1 and w = 64. For i = 0 the result is -0.25, which the clamp
            // moves to 0.
            double p = (i + 0.5) / factor - 0.5;
            p = std::clamp(p, 0.0, static_cast<double>(limit - 1));
            const int lo = static_cast<int>(p);
            // At the last sample both indexes are the same, so nothing outside the rectangle is
            // read.
            const int hi = std::min(lo + 1, limit - 1);
            int w = static_cast<int>(std::lround((p - lo) * 256.0));
            // Nearest neighbour reuses the blending loop by giving one sample the full weight; an
            // exact half goes to the higher index.
            if (interpolation == IPPI_INTER_NN)
                w = w >= 128 ? 256 : 0;
            t[static_cast<std::size_t>(i)] = {lo, hi, w};
        }
        return t;
    };
    std::vector<Tap> tx;
    std::vector<Tap> ty;
    // The tables are the only allocation here and come before the first write, so a failure leaves
    // the destination as it was.
    try {
        tx = taps(dw, sw, xFactor);
        ty = taps(dh, sh, yFactor);
    } catch (const std::bad_alloc&) {
        return ippStsMemAllocErr;
    }

    // Tap indexes count from the clipped rectangle, so the origin is moved to its top left pixel.
    const Ipp8u* origin = RowAt(pSrc, srcStep, y0) + static_cast<std::ptrdiff_t>(x0) * 4;
    for (int y = 0; y < dh; ++y) {
        const Tap& vy = ty[static_cast<std::size_t>(y)];
        const Ipp8u* r0 = RowAt(origin, srcStep, vy.i0);
        const Ipp8u* r1 = RowAt(origin, srcStep, vy.i1);
        Ipp8u* d = RowAt(pDst, dstStep, y);
        for (int x = 0; x < dw; ++x) {
            const Tap& vx = tx[static_cast<std::size_t>(x)];
            const Ipp8u* p00 = r0 + 4 * vx.i0;
            const Ipp8u* p01 = r0 + 4 * vx.i1;
            const Ipp8u* p10 = r1 + 4 * vx.i0;
            const Ipp8u* p11 = r1 + 4 * vx.i1;
            for (int c = 0; c < 4; ++c) {
                const int top = p00[c] * (256 - vx.w) + p01[c] * vx.w;
                const int bottom = p10[c] * (256 - vx.w) + p11[c] * vx.w;
                // Both weights are out of 256, so the product carries 16 fraction bits and 32768
                // rounds it. Samples 100 and 200 with vx.w = 64 give 32000 per row; equal rows
                // then give 8192000 + 32768, shifted to 125. The largest value, 255 * 65536 +
                // 32768, still fits an int and yields 255.
                d[4 * x + c] = static_cast<Ipp8u>((top * (256 - vy.w) + bottom * vy.w + 32768) >> 16);
            }
        }
    }
    return ippStsNoErr;
}

IppStatus ippiCompareC_8u_C4R(const Ipp8u* pSrc, int srcStep, const Ipp8u value[4], Ipp8u* pDst,
                              int dstStep, IppiSize roiSize, IppCmpOp cmpOp)
{
    if (value == nullptr)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckPair(pSrc, srcStep, pDst, dstStep, roiSize); st != ippStsNoErr)
        return st;
    if (cmpOp < ippCmpLess || cmpOp > ippCmpGreater)
        return ippStsBadArgErr;
    auto holds = [cmpOp](int a, int b) {
        switch (cmpOp) {
        case ippCmpLess: return a < b;
        case ippCmpLessEq: return a <= b;
        case ippCmpEq: return a == b;
        case ippCmpGreaterEq: return a >= b;
        // Stands for ippCmpGreater alone, as the range check above has refused values outside the
        // enum.
        default: return a > b;
        }
    };
    for (int y = 0; y < roiSize.height; ++y) {
        const Ipp8u* s = RowAt(pSrc, srcStep, y);
        Ipp8u* d = RowAt(pDst, dstStep, y);
        for (int x = 0; x < roiSize.width; ++x) {
            // All four channels must pass, alpha included. For ippCmpLess against 10, 10, 10, 10
            // the pixel 5, 5, 5, 10 fails.
            const bool all = holds(s[4 * x], value[0]) && holds(s[4 * x + 1], value[1]) &&
                             holds(s[4 * x + 2], value[2]) && holds(s[4 * x + 3], value[3]);
            // The destination has one byte per pixel, so dstStep is the step of a mask and not of
            // a four-channel picture.
            d[x] = all ? 255 : 0;
        }
    }
    return ippStsNoErr;
}

IppStatus ippiCountInRange_8u_AC4R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, int counts[3],
                                   const Ipp8u lowerBound[3], const Ipp8u upperBound[3])
{
    if (counts == nullptr || lowerBound == nullptr || upperBound == nullptr)
        return ippStsNullPtrErr;
    if (IppStatus st = CheckBlock(pSrc, srcStep, roiSize); st != ippStsNoErr)
        return st;
    // An inverted range is reported as an error instead of quietly counting nothing.
    for (int c = 0; c < 3; ++c) {
        if (lowerBound[c] > upperBound[c])
            return ippStsBadArgErr;
    }
    int n[3] = {0, 0, 0};
    for (int y = 0; y < roiSize.height; ++y) {
        const Ipp8u* s = RowAt(pSrc, srcStep, y);
        for (int x = 0; x < roiSize.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Both bounds are inclusive and each colour is counted on its own, so one pixel
                // can add to all three counts. Alpha is ignored.
                const Ipp8u v = s[4 * x + c];
                n[c] += (v >= lowerBound[c] && v <= upperBound[c]) ? 1 : 0;
            }
        }
    }
    // The caller's counts are written only here, so they stay unchanged when a check fails.
    for (int c = 0; c < 3; ++c)
        counts[c] = n[c];
    return ippStsNoErr;
}

Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes)
{
    constexpr std::size_t kAlign = 64;
    if (widthPixels <= 0 || heightPixels <= 0 || pStepBytes == nullptr)
        return nullptr;
    // Rounds the row up to a multiple of 64 so that every row starts aligned: a width of 100 gives
    // 163 / 64 * 64 = 128. The total is then a multiple of the alignment too, as aligned_alloc
    // asks.
    const std::size_t step = (static_cast<std::size_t>(widthPixels) + kAlign - 1) / kAlign * kAlign;
    // The step is answered as an int, so a row may not exceed its range.
    if (step > 0x7FFFFFFF || static_cast<std::size_t>(heightPixels) > SIZE_MAX / step)
        return nullptr;
    void* p = std::aligned_alloc(kAlign, step * static_cast<std::size_t>(heightPixels));
    if (p == nullptr)
        return nullptr;
    *pStepBytes = static_cast<int>(step);
    // The caller owns the block and releases it with ippiFree. The step is reported only on
    // success.
    return static_cast<Ipp8u*>(p);
}

void ippiFree(void* ptr)
{
    // Memory from aligned_alloc is released by plain free, which also accepts null.
    std::free(ptr);
}
