#pragma once
// Image primitives on 8-bit pixel blocks. A block is a start address, a step in
// bytes from one row to the next and a size in pixels; four-channel pixels are
// stored as blue, green, red, alpha. Every call checks its arguments and
// answers a status instead of touching memory it was not given.

#include <cstdint>

using Ipp8u = std::uint8_t;

/// Status of a primitive: 0 success, negative an error, positive a warning.
enum IppStatus : int {
    ippStsNoErr = 0,
    ippStsBadArgErr = -5,
    ippStsSizeErr = -6,
    ippStsNullPtrErr = -8,
    ippStsMemAllocErr = -9,
    ippStsStepErr = -14,
    ippStsInterpolationErr = -22,
    ippStsResizeFactorErr = -23,
    ippStsAlphaTypeErr = -198,
};

struct IppiSize {
    int width = 0;
    int height = 0;
};

struct IppiRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// Comparison of ippiCompareC: the destination gets 255 where the relation
/// holds for every channel of the pixel, else 0.
enum IppCmpOp : int {
    ippCmpLess = 0,
    ippCmpLessEq = 1,
    ippCmpEq = 2,
    ippCmpGreaterEq = 3,
    ippCmpGreater = 4,
};

/// Porter-Duff composition of ippiAlphaComp. The plain kinds take straight
/// (not premultiplied) colours and produce premultiplied colours; the Premul
/// kinds take and produce premultiplied colours.
enum IppiAlphaType : int {
    ippAlphaOver = 0,
    ippAlphaIn = 1,
    ippAlphaOut = 2,
    ippAlphaATop = 3,
    ippAlphaXor = 4,
    ippAlphaPlus = 5,
    ippAlphaOverPremul = 6,
    ippAlphaInPremul = 7,
    ippAlphaOutPremul = 8,
    ippAlphaATopPremul = 9,
    ippAlphaXorPremul = 10,
    ippAlphaPlusPremul = 11,
};

/// Interpolation kinds of ippiResize; nearest neighbour and linear are built.
enum : int {
    IPPI_INTER_NN = 1,
    IPPI_INTER_LINEAR = 2,
};

/// Composes src1 over (or in, out, ...) src2 into dst, the alpha of each pixel
/// taken from its fourth byte; the result's alpha is written to dst too.
IppStatus ippiAlphaComp_8u_AC4R(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2, int src2Step,
                                Ipp8u* pDst, int dstStep, IppiSize roiSize, IppiAlphaType alphaType);

/// Sets all four bytes of every pixel to value.
IppStatus ippiSet_8u_C4R(const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roiSize);

/// Sets one byte of every pixel: pDst points at that channel of the first pixel.
IppStatus ippiSet_8u_C4CR(Ipp8u value, Ipp8u* pDst, int dstStep, IppiSize roiSize);

/// Sets all four bytes of the pixels whose mask byte is not 0.
IppStatus ippiSet_8u_C4MR(const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roiSize,
                          const Ipp8u* pMask, int maskStep);

/// Sets the first three bytes (blue, green, red) of every pixel; alpha stays.
IppStatus ippiSet_8u_AC4R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize);

/// Copies four-byte pixels.
IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);

/// Copies one channel: pSrc and pDst point at the chosen channel of their first pixel.
IppStatus ippiCopy_8u_C4CR(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);

/// Scales the srcRoi part of the source by xFactor and yFactor into dst,
/// writing at most dstRoiSize pixels. Destination pixel (x, y) samples the
/// source at the point ((x + 0.5) / xFactor - 0.5, (y + 0.5) / yFactor - 0.5)
/// relative to srcRoi, clamped to its edges.
IppStatus ippiResize_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi,
                            Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                            double yFactor, int interpolation);

/// Compares every pixel with value; pDst is a one-byte-per-pixel block.
IppStatus ippiCompareC_8u_C4R(const Ipp8u* pSrc, int srcStep, const Ipp8u value[4], Ipp8u* pDst,
                              int dstStep, IppiSize roiSize, IppCmpOp cmpOp);

/// Counts, per colour channel (blue, green, red), the pixels whose value lies
/// within [lowerBound, upperBound] inclusive.
IppStatus ippiCountInRange_8u_AC4R(const Ipp8u* pSrc, int srcStep, IppiSize roiSize, int counts[3],
                                   const Ipp8u lowerBound[3], const Ipp8u upperBound[3]);

/// Allocates a one-byte-per-pixel block whose rows start on 64-byte
/// boundaries; the step is stored in *pStepBytes. Null on failure.
Ipp8u* ippiMalloc_8u_C1(int widthPixels, int heightPixels, int* pStepBytes);

/// Frees a block from ippiMalloc_8u_C1; null is allowed.
void ippiFree(void* ptr);
