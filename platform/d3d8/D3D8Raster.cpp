// The rasteriser: vertex fetch and transform, clipping, triangle and line
// coverage, the texture-stage cascade, sampling and blending. The rules it
// follows are written in D3D8.h.

#include "platform/d3d8/D3D8Private.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <span>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d8_detail {
namespace {

constexpr int kMaxCoordSets = 8;
// The guard band: clip x and y to this many viewport half-sizes around the
// centre, so snapped positions and edge products stay far inside 64 bits.
constexpr double kGuard = 64.0;
constexpr double kMinW = 1e-12;
constexpr int kSubPixel = 256;
// Texel coordinates are held within this range before they are floored.
constexpr double kTexelLimit = 16777216.0;

struct Vertex {
    double pos[4];      // clip coordinates x, y, z, w
    double colour[4];   // b, g, r, a, 0..255
    double uv[kMaxCoordSets][2];
};

// Stage set-ups common enough to skip the general argument machinery; each
// gives exactly what the general path gives.
enum class StageKind { General, SelectTexture, Plain };

struct Stage {
    StageKind kind = StageKind::General;
    DWORD colorOp = D3DTOP_DISABLE;
    DWORD colorArg1 = 0, colorArg2 = 0, alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    std::shared_ptr<const PixelStore::Pixels> pixels;  // null: no texture bound
    int width = 0, height = 0;
    std::uint32_t alphaOr = 0;  // 0xFF000000 for X8R8G8B8 textures
    bool linear = false;
    DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    std::uint32_t border = 0;
    int coordSet = 0;
};

struct Context {
    Stage stages[D3D_MAX_TEXTURE_STAGES];
    int stageCount = 0;  // stages before the first disabled one
    int coordSets = 0;
    int tfactor[4] = {};
    bool blend = false;
    DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
    bool premultiplied = false;  // blending ONE, INVSRCALPHA
    DWORD cull = D3DCULL_NONE;
    // Viewport and target, pixels.
    long long clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    double vpX = 0, vpY = 0, vpW = 0, vpH = 0;
    long long targetWidth = 0;
    std::uint32_t* target = nullptr;
    // A fill of the target still waiting (see PixelStore::ModifyOverFill).
    PendingFill* fill = nullptr;
};

inline void Unpack(std::uint32_t v, int out[4])
{
    out[0] = static_cast<int>(v & 0xFF);
    out[1] = static_cast<int>((v >> 8) & 0xFF);
    out[2] = static_cast<int>((v >> 16) & 0xFF);
    out[3] = static_cast<int>(v >> 24);
}

inline std::uint32_t Pack(const int c[4])
{
    return static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[1]) << 8) |
           (static_cast<std::uint32_t>(c[2]) << 16) | (static_cast<std::uint32_t>(c[3]) << 24);
}

// Four channels in the low bytes of four 16-bit lanes, and back.
constexpr std::uint64_t kLaneLow = 0x00FF00FF00FF00FFull, kLaneOne = 0x0001000100010001ull;

inline std::uint64_t Spread(std::uint32_t c)
{
    std::uint64_t x = c;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & kLaneLow;
}

inline std::uint32_t Gather(std::uint64_t x)
{
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    return static_cast<std::uint32_t>((x | (x >> 16)) & 0xFFFFFFFFull);
}

// v / 255 (truncated) in every lane, for lane values up to 65152: (v + 1 +
// v / 256) / 256 is that quotient there (checked over the whole range).
inline std::uint64_t Div255(std::uint64_t v)
{
    return ((v + kLaneOne + ((v >> 8) & kLaneLow)) >> 8) & kLaneLow;
}

inline int Mul255(int a, int b)
{
    return (a * b + 127) / 255;
}

inline long long FloorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

inline long long CeilDiv(long long a, long long b)
{
    return -FloorDiv(-a, b);
}

// ---- Sampling ------------------------------------------------------------

inline int Address(long long i, int n, DWORD mode)
{
    if (i >= 0 && i < n)
        return static_cast<int>(i);
    switch (mode) {
    case D3DTADDRESS_BORDER: return -1;
    case D3DTADDRESS_CLAMP: return i < 0 ? 0 : n - 1;
    default: {
        long long m = i % n;
        return static_cast<int>(m < 0 ? m + n : m);
    }
    }
}

inline std::uint32_t Texel(const Stage& st, int x, int y)
{
    if (x < 0 || y < 0)
        return st.border;
    return (*st.pixels)[static_cast<std::size_t>(y) * st.width + x] | st.alphaOr;
}

// floor() and round() for values already held within kTexelLimit; the
// library calls cost more than the rest of a texel fetch.
inline long long FloorTexel(double t)
{
    const long long i = static_cast<long long>(t);
    return static_cast<double>(i) > t ? i - 1 : i;
}

inline int Weight(double fraction)
{
    return static_cast<int>(fraction * 256.0 + 0.5);
}

inline double HoldTexel(double t)
{
    if (!(t >= -kTexelLimit))
        return -kTexelLimit;
    if (!(t <= kTexelLimit))
        return kTexelLimit;
    return t;
}

// The first tap and the weight of the second along one axis of a linear
// sample at texel coordinate t (already held).
inline void LinearTap(double t, long long& i0, int& w)
{
    i0 = FloorTexel(t);
    w = Weight(t - static_cast<double>(i0));
    if (w == 256) {
        ++i0;
        w = 0;
    }
}

inline std::uint32_t PointSample(const Stage& st, long long x, long long y)
{
    return Texel(st, Address(x, st.width, st.addressU), Address(y, st.height, st.addressV));
}

// Two channels of a pixel (shift 0: blue and red, 8: green and alpha) in
// the low halves of two 32-bit lanes.
inline std::uint64_t Lanes(std::uint32_t c, int shift)
{
    c >>= shift;
    return (c & 0xFFu) | (static_cast<std::uint64_t>((c >> 16) & 0xFFu) << 32);
}

// The weighted sum (c00 x w00 + ... + 32768) >> 16 of each channel, two
// channels at once: every lane stays below 255 x 65536 + 32768, so none
// carries into the next.
inline std::uint32_t Blend4(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11, int wx,
                            int wy)
{
    const std::uint64_t w00 = static_cast<std::uint64_t>((256 - wx) * (256 - wy));
    const std::uint64_t w10 = static_cast<std::uint64_t>(wx * (256 - wy));
    const std::uint64_t w01 = static_cast<std::uint64_t>((256 - wx) * wy);
    const std::uint64_t w11 = static_cast<std::uint64_t>(wx * wy);
    constexpr std::uint64_t kHalf = 0x0000800000008000ull;
    const std::uint64_t br = Lanes(c00, 0) * w00 + Lanes(c10, 0) * w10 + Lanes(c01, 0) * w01 + Lanes(c11, 0) * w11 + kHalf;
    const std::uint64_t ga = Lanes(c00, 8) * w00 + Lanes(c10, 8) * w10 + Lanes(c01, 8) * w01 + Lanes(c11, 8) * w11 + kHalf;
    // Each lane's result sits 16 bits up in it: blue at bit 16, red at 48.
    const auto both = [](std::uint64_t lanes) {
        return static_cast<std::uint32_t>(((lanes >> 16) & 0xFFu) | ((lanes >> 32) & 0xFF0000u));
    };
    return both(br) | (both(ga) << 8);
}

// Blend4 (c00, c10, 0, 0, w, 0) in four 16-bit lanes: there each channel's
// (c00 x (256 - w) x 256 + c10 x w x 256 + 32768) >> 16 is
// (c00 x (256 - w) + c10 x w + 128) >> 8, below 65409.
inline std::uint32_t Lerp2(std::uint32_t c00, std::uint32_t c10, int w)
{
    const std::uint64_t sum = Spread(c00) * static_cast<std::uint64_t>(256 - w) +
                              Spread(c10) * static_cast<std::uint64_t>(w) + 0x0080008000800080ull;
    return Gather((sum >> 8) & kLaneLow);
}

// The bilinear sample with first taps (x0, y0) and weights wx, wy of the
// second ones, packed.
inline std::uint32_t LinearSample(const Stage& st, long long x0, long long y0, int wx, int wy)
{
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < st.width && y0 + 1 < st.height) {
        // All four texels inside: no addressing.
        const std::uint32_t* row = st.pixels->data() + static_cast<std::size_t>(y0) * st.width + x0;
        return Blend4(row[0] | st.alphaOr, row[1] | st.alphaOr, row[st.width] | st.alphaOr,
                      row[st.width + 1] | st.alphaOr, wx, wy);
    }
    const int ax0 = Address(x0, st.width, st.addressU), ax1 = Address(x0 + 1, st.width, st.addressU);
    const int ay0 = Address(y0, st.height, st.addressV), ay1 = Address(y0 + 1, st.height, st.addressV);
    return Blend4(Texel(st, ax0, ay0), Texel(st, ax1, ay0), Texel(st, ax0, ay1), Texel(st, ax1, ay1), wx, wy);
}

void Sample(const Stage& st, double u, double v, int out[4])
{
    if (!st.linear) {
        Unpack(PointSample(st, FloorTexel(HoldTexel(u * st.width)), FloorTexel(HoldTexel(v * st.height))), out);
        return;
    }
    long long x0, y0;
    int wx, wy;
    LinearTap(HoldTexel(u * st.width - 0.5), x0, wx);
    LinearTap(HoldTexel(v * st.height - 0.5), y0, wy);
    Unpack(LinearSample(st, x0, y0, wx, wy), out);
}

// ---- Stages --------------------------------------------------------------------

inline void Argument(DWORD arg, const int current[4], const int diffuse[4], const int texel[4], const int tfactor[4],
                     int out[4])
{
    const int* src = diffuse;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_CURRENT: src = current; break;
    case D3DTA_TEXTURE: src = texel; break;
    case D3DTA_TFACTOR: src = tfactor; break;
    default: break;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = (arg & D3DTA_COMPLEMENT) ? 255 - src[i] : src[i];
    if (arg & D3DTA_ALPHAREPLICATE)
        out[0] = out[1] = out[2] = out[3];
}

inline int Operate(DWORD op, int a1, int a2, int textureAlpha)
{
    switch (op) {
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return Mul255(a1, a2);
    case D3DTOP_BLENDTEXTUREALPHA: return (a1 * textureAlpha + a2 * (255 - textureAlpha) + 127) / 255;
    case D3DTOP_ADDSMOOTH: return std::min(255, a1 + Mul255(a2, 255 - a1));
    default: return a1;  // SELECTARG1
    }
}

inline bool KnownOp(DWORD op)
{
    return op >= D3DTOP_SELECTARG1 && op <= D3DTOP_ADDSMOOTH;
}

// The usual stage: the texel over the current colour by the texel's alpha.
inline void PlainStage(const int texel[4], int current[4])
{
    const int t = texel[3];
    for (int i = 0; i < 3; ++i)
        current[i] = (texel[i] * t + current[i] * (255 - t) + 127) / 255;
    current[3] = std::min(255, t + Mul255(current[3], 255 - t));
}

// The stage cascade; with stage0 given (the 1:1 path) that is stage 0's
// texel instead of a sample.
std::uint32_t Shade(const Context& ctx, const int diffuse[4], const double (*uv)[2], const int* stage0 = nullptr)
{
    int current[4] = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
    for (int s = 0; s < ctx.stageCount; ++s) {
        const Stage& st = ctx.stages[s];
        int texel[4] = {255, 255, 255, 255};
        if (s == 0 && stage0)
            std::memcpy(texel, stage0, sizeof texel);
        else if (st.pixels)
            Sample(st, uv[st.coordSet][0], uv[st.coordSet][1], texel);
        if (st.kind == StageKind::SelectTexture) {
            std::memcpy(current, texel, sizeof current);
            continue;
        }
        if (st.kind == StageKind::Plain) {
            PlainStage(texel, current);
            continue;
        }
        int a1[4], a2[4], result[4];
        Argument(st.colorArg1, current, diffuse, texel, ctx.tfactor, a1);
        Argument(st.colorArg2, current, diffuse, texel, ctx.tfactor, a2);
        for (int i = 0; i < 3; ++i)
            result[i] = Operate(st.colorOp, a1[i], a2[i], texel[3]);
        if (KnownOp(st.alphaOp)) {
            Argument(st.alphaArg1, current, diffuse, texel, ctx.tfactor, a1);
            Argument(st.alphaArg2, current, diffuse, texel, ctx.tfactor, a2);
            result[3] = Operate(st.alphaOp, a1[3], a2[3], texel[3]);
        } else {
            result[3] = current[3];
        }
        std::memcpy(current, result, sizeof current);
    }
    return Pack(current);
}

// PlainStage in four lanes: (texel x t + current x (255 - t) + 127) / 255
// stays below 65153 in each; the alpha lane is worked out apart.
inline std::uint32_t PlainOver(std::uint32_t t, std::uint32_t current)
{
    const std::uint32_t a = t >> 24;
    const std::uint64_t mixed = Div255(Spread(t) * a + Spread(current) * (255 - a) + 127 * kLaneOne);
    const std::uint32_t alpha = a + ((current >> 24) * (255 - a) + 127) / 255;
    return (Gather(mixed) & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
}

// A single stage over a flat diffuse colour with its texel given: what Shade
// gives, without the cascade's set-up for the two usual stages. A plain
// stage over an opaque texel gives the texel, over a transparent one the
// diffuse colour, exactly.
inline std::uint32_t ShadeTexel(const Context& ctx, const int diffuse[4], std::uint32_t t)
{
    const Stage& st = ctx.stages[0];
    if (st.kind == StageKind::SelectTexture)
        return t;
    if (st.kind == StageKind::Plain && (t >> 24) == 0xFFu)
        return t;
    if (st.kind == StageKind::Plain && (t >> 24) == 0)
        return Pack(diffuse);
    if (st.kind == StageKind::Plain)
        return PlainOver(t, Pack(diffuse));
    int texel[4];
    Unpack(t, texel);
    return Shade(ctx, diffuse, nullptr, texel);
}

inline int Factor(DWORD blend, int srcAlpha, int fallback)
{
    switch (blend) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCALPHA: return srcAlpha;
    case D3DBLEND_INVSRCALPHA: return 255 - srcAlpha;
    default: return fallback;
    }
}

// The engine's premultiplied blend: round((s x 255 + d x k) / 255) is s +
// round(d x k / 255) exactly, held at 255; here in all four channels at once
// (no lane passes 16 bits; one past 255 sets bit 8).
inline void BlendPremultiplied(std::uint32_t& dst, std::uint32_t colour)
{
    const std::uint64_t k = 255u - (colour >> 24);
    const std::uint64_t sum = Spread(colour) + Div255(Spread(dst) * k + 127 * kLaneOne);
    const std::uint64_t over = (sum >> 8) & kLaneOne;
    dst = Gather((sum | (over * 0xFF)) & kLaneLow);
}

// The blending arithmetic of Write for a colour that is neither skipped nor
// stored as it is.
void Blend(const Context& ctx, std::uint32_t& dst, std::uint32_t colour)
{
    if (ctx.premultiplied) {
        BlendPremultiplied(dst, colour);
        return;
    }
    int s[4], d[4], out[4];
    Unpack(colour, s);
    Unpack(dst, d);
    const int fs = Factor(ctx.srcBlend, s[3], 255);
    const int fd = Factor(ctx.destBlend, s[3], 0);
    for (int i = 0; i < 4; ++i)
        out[i] = std::min(255, (s[i] * fs + d[i] * fd + 127) / 255);
    dst = Pack(out);
}

inline void Write(const Context& ctx, long long x, long long y, std::uint32_t colour)
{
    std::uint32_t& dst = ctx.target[y * ctx.targetWidth + x];
    if (!ctx.blend) {
        dst = colour;
        return;
    }
    if (ctx.premultiplied) {
        // Opaque: s + round(d x 0 / 255) is s; nothing: 0 + round(d x 255 / 255) is d.
        if ((colour >> 24) == 0xFFu) {
            dst = colour;
            return;
        }
        if (colour == 0)
            return;
    }
    Blend(ctx, dst, colour);
}

inline void RoundColour(const double c[4], int out[4])
{
    for (int i = 0; i < 4; ++i) {
        const double v = c[i];
        out[i] = v <= 0.0 ? 0 : v >= 255.0 ? 255 : static_cast<int>(v + 0.5);
    }
}

// ---- Clipping --------------------------------------------------------------------

constexpr int kPlanes = 7;

inline double PlaneDistance(const Vertex& v, int plane)
{
    const double x = v.pos[0], y = v.pos[1], z = v.pos[2], w = v.pos[3];
    switch (plane) {
    case 0: return z;
    case 1: return w - z;
    case 2: return w - kMinW;
    case 3: return x + kGuard * w;
    case 4: return kGuard * w - x;
    case 5: return y + kGuard * w;
    default: return kGuard * w - y;
    }
}

Vertex Lerp(const Vertex& a, const Vertex& b, double t, int coordSets)
{
    Vertex r;
    for (int i = 0; i < 4; ++i) {
        r.pos[i] = a.pos[i] + (b.pos[i] - a.pos[i]) * t;
        r.colour[i] = a.colour[i] + (b.colour[i] - a.colour[i]) * t;
    }
    for (int s = 0; s < coordSets; ++s)
        for (int i = 0; i < 2; ++i)
            r.uv[s][i] = a.uv[s][i] + (b.uv[s][i] - a.uv[s][i]) * t;
    return r;
}

bool Finite(const Vertex& v)
{
    return std::isfinite(v.pos[0]) && std::isfinite(v.pos[1]) && std::isfinite(v.pos[2]) && std::isfinite(v.pos[3]);
}

// Sutherland-Hodgman against every plane; points on a plane stay inside.
int ClipPolygon(Vertex* poly, int n, int coordSets)
{
    Vertex buffer[3 + kPlanes + 2];
    for (int plane = 0; plane < kPlanes && n > 0; ++plane) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Vertex& a = poly[i];
            const Vertex& b = poly[(i + 1) % n];
            const double da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
            if (da >= 0)
                buffer[m++] = a;
            // Interpolate from the inside end, which keeps its precision.
            if (da >= 0 && db < 0)
                buffer[m++] = Lerp(a, b, da / (da - db), coordSets);
            else if (da < 0 && db >= 0)
                buffer[m++] = Lerp(b, a, db / (db - da), coordSets);
        }
        std::copy(buffer, buffer + m, poly);
        n = m;
    }
    return n;
}

// ---- Screen positions ----------------------------------------------------------------

struct ScreenVertex {
    long long x, y;  // 1/256 pixel
    const Vertex* v;
};

// False when the division leaves no number (clipping of vast coordinates
// can lose w's precision); positions are held inside the guard band.
bool ToScreen(const Context& ctx, const Vertex& v, ScreenVertex& out)
{
    double nx = v.pos[0] / v.pos[3];
    double ny = v.pos[1] / v.pos[3];
    if (!std::isfinite(nx) || !std::isfinite(ny))
        return false;
    nx = std::clamp(nx, -kGuard, kGuard);
    ny = std::clamp(ny, -kGuard, kGuard);
    const double sx = ctx.vpX + (nx + 1.0) * ctx.vpW / 2.0;
    const double sy = ctx.vpY + (1.0 - ny) * ctx.vpH / 2.0;
    out = ScreenVertex{std::llround(sx * kSubPixel), std::llround(sy * kSubPixel), &v};
    return true;
}

// ---- Triangles ---------------------------------------------------------------------------

// Edge i of a triangle lies opposite vertex i; its function, at a pixel
// centre, weighs that vertex. A pixel is covered while every e - bias >= 0.
struct Edge {
    long long dx, dy, ox, oy, bias;

    long long At(long long x, long long y) const
    {
        const long long cx = x * kSubPixel + kSubPixel / 2, cy = y * kSubPixel + kSubPixel / 2;
        return dx * (cy - oy) - dy * (cx - ox);
    }
};

// The covered pixels of a row within [x0, x1], from the same edge tests
// solved for x: edge i holds at x0 + k while e - bias - k x step >= 0, e
// given at x0. An empty row gives hi < lo.
inline void CoveredSpan(const Edge edges[3], const long long e[3], long long x0, long long x1, long long& lo,
                        long long& hi)
{
    lo = x0;
    hi = x1;
    for (int i = 0; i < 3; ++i) {
        const long long step = edges[i].dy * kSubPixel;
        const long long have = e[i] - edges[i].bias;
        if (step > 0)
            hi = have < 0 ? lo - 1 : std::min(hi, x0 + have / step);
        else if (step < 0 && have < 0)
            lo = std::max(lo, x0 + CeilDiv(-have, -step));
        else if (step == 0 && have < 0)
            hi = lo - 1;
    }
}

// A triangle whose only stage maps texels 1:1 onto pixels (one texel per
// pixel, axis-aligned, pixel centres on texel centres, every texel of the
// bounding box inside the texture): the texel of each pixel is read
// directly. The sample the general path takes there has weights of 0 on
// every other tap, so it is that texel exactly.
struct DirectMap {
    bool on = false;
    long long tx0 = 0, ty0 = 0;  // texel of the box's first pixel
    int sx = 1, sy = 1;          // texel step per pixel right and down
};

// The geometry the fast paths read: edges, vertices (in the general path's
// order) and the reciprocal of the doubled area, as the general path has them.
struct Tri {
    const Edge* edges;
    const Vertex* const* verts;
    long long area;
    double inv;

    // The general path's barycentric weight of vertex i at a pixel whose
    // edge function is e, and its coordinate (set, axis) there.
    double Weight(long long e) const { return static_cast<double>(e) * inv; }
    double Coord(const long long e[3], int set, int axis) const
    {
        return verts[0]->uv[set][axis] * Weight(e[0]) + verts[1]->uv[set][axis] * Weight(e[1]) +
               verts[2]->uv[set][axis] * Weight(e[2]);
    }
};

DirectMap FindDirectMap(const Context& ctx, const Tri& tri, long long minX, long long maxX, long long minY,
                        long long maxY)
{
    DirectMap map;
    if (ctx.stageCount != 1 || !ctx.stages[0].pixels)
        return map;
    const Stage& st = ctx.stages[0];
    const int set = st.coordSet;
    if (set >= ctx.coordSets)
        return map;
    // Texel positions as the general path computes them, at three pixel centres.
    auto texel = [&](long long x, long long y, int axis) {
        const long long e[3] = {tri.edges[0].At(x, y), tri.edges[1].At(x, y), tri.edges[2].At(x, y)};
        // Linear sampling centres taps at t - 0.5; point sampling floors t,
        // which is the same texel when t - 0.5 is whole.
        return tri.Coord(e, set, axis) * (axis == 0 ? st.width : st.height) - 0.5;
    };
    const double t00x = texel(minX, minY, 0), t00y = texel(minX, minY, 1);
    const double dxx = texel(minX + 1, minY, 0) - t00x, dxy = texel(minX + 1, minY, 1) - t00y;
    const double dyx = texel(minX, minY + 1, 0) - t00x, dyy = texel(minX, minY + 1, 1) - t00y;
    constexpr double kSlope = 1e-9, kOffset = 1e-6;
    // Coordinates that are no numbers (NaN, infinite) count as too far.
    const auto beyond = [](double v, double limit) { return !(std::fabs(v) <= limit); };
    if (beyond(dxy, kSlope) || beyond(dyx, kSlope) || beyond(std::fabs(dxx) - 1.0, kSlope) ||
        beyond(std::fabs(dyy) - 1.0, kSlope))
        return map;
    const double rx = std::nearbyint(t00x), ry = std::nearbyint(t00y);
    if (beyond(t00x - rx, kOffset) || beyond(t00y - ry, kOffset) || beyond(rx, kTexelLimit) ||
        beyond(ry, kTexelLimit))
        return map;
    map.sx = dxx > 0 ? 1 : -1;
    map.sy = dyy > 0 ? 1 : -1;
    map.tx0 = static_cast<long long>(rx);
    map.ty0 = static_cast<long long>(ry);
    const long long x1 = map.tx0 + (maxX - minX) * map.sx, y1 = map.ty0 + (maxY - minY) * map.sy;
    if (std::min(map.tx0, x1) < 0 || std::max(map.tx0, x1) >= st.width || std::min(map.ty0, y1) < 0 ||
        std::max(map.ty0, y1) >= st.height)
        return map;
    map.on = true;
    return map;
}

// ---- Scaled quads --------------------------------------------------------------------------
//
// Across an axis-aligned quad a texture coordinate changes along one screen
// axis alone, so the tap and weight the general path takes are the same on
// every row of a column (for u) or every column of a row (for v); the fast
// path finds them once per column and row. It takes one only where that is
// certain: the coordinate's exact value (in long double, from the same
// integer edge functions) must lie farther from every point where the
// general path's floor or weight would change than the general path's
// rounding error plus the coordinate's change across the other axis. Where
// it does not, that column or row is computed per pixel as the general path
// does.

struct Tap {
    long long i0 = 0;
    int w = 0;
    bool known = false;
};

// The general path's tap and weight for the value c of a coordinate at a pixel.
inline void TapOf(const Stage& st, int axis, double c, long long& i0, int& w)
{
    const int size = axis == 0 ? st.width : st.height;
    if (!st.linear) {
        i0 = FloorTexel(HoldTexel(c * size));
        w = 0;
        return;
    }
    LinearTap(HoldTexel(c * size - 0.5), i0, w);
}

// The taps of coordinate axis (0 u, 1 v) for every column (axis 0) or row
// (axis 1) of the box, known where certain as above.
void AxisTaps(const Stage& st, int axis, const Tri& tri, long long x0, long long x1, long long y0, long long y1,
              std::vector<Tap>& taps)
{
    using Real = long double;
    static_assert(std::numeric_limits<Real>::digits >= 64, "the exact coordinates need 64-bit mantissas");
    const int set = st.coordSet;
    const Real size = axis == 0 ? st.width : st.height;
    const Real shift = st.linear ? 0.5L : 0.0L;
    const Real area = static_cast<Real>(tri.area);
    Real maxV = 0, across = 0, acrossAbs = 0;
    for (int i = 0; i < 3; ++i) {
        const Real v = tri.verts[i]->uv[set][axis];
        maxV = std::max(maxV, std::fabs(v));
        // The edge function's step along the other screen axis.
        const Real d = axis == 0 ? static_cast<Real>(tri.edges[i].dx) : -static_cast<Real>(tri.edges[i].dy);
        across += v * d;
        acrossAbs += std::fabs(v * d);
    }
    const long long from = axis == 0 ? x0 : y0, to = axis == 0 ? x1 : y1;
    const long long otherSpan = axis == 0 ? y1 - y0 : x1 - x0;
    // The coordinate's largest change over the box along the other axis, in texels.
    const Real drift = (std::fabs(across) + acrossAbs * 0x1p-60L) * kSubPixel * static_cast<Real>(otherSpan) / area * size;
    const Real perArea = size / area;
    // floor() for values held far inside 64 bits, without the library call.
    const auto floorOf = [](Real v) {
        const long long i = static_cast<long long>(v);
        return static_cast<Real>(i) > v ? i - 1 : i;
    };
    taps.assign(static_cast<std::size_t>(to - from + 1), Tap{});
    for (long long k = from; k <= to; ++k) {
        const long long x = axis == 0 ? k : x0, y = axis == 0 ? y0 : k;
        Real sum = 0, sumAbs = 0;
        for (int i = 0; i < 3; ++i) {
            const Real term = static_cast<Real>(tri.verts[i]->uv[set][axis]) * static_cast<Real>(tri.edges[i].At(x, y));
            sum += term;
            sumAbs += std::fabs(term);
        }
        const Real t = sum * perArea - shift;
        // The general path's error bound (a few units in the last place of
        // doubles, taken 512 times over), this value's own and the drift.
        const Real error = 0x1p-44L * (maxV * size + std::fabs(t) + 1) + 0x1p-56L * (sumAbs * perArea) + drift;
        if (!(std::fabs(t) + error < 0x1p22L))
            continue;
        // A point sample changes at whole texels. A linear one changes only
        // where the weight's rounding does, at odd multiples of 1/512: across
        // a whole texel it stays (i, 0), as a weight of 256 moves to the next tap.
        // Everything follows from R = floor(t x 512), as floor(x / n) is
        // floor(floor(x) / n): the texel floor(t) is R >> 9, the weight
        // floor(frac x 256 + 0.5) is ((R + 1) >> 1) - 256 x (R >> 9), the odd
        // number nearest r is 2 x (R >> 1) + 1, the nearest multiple of 512
        // 512 x ((R + 256) >> 9).
        const Real r = t * 512;
        const long long R = floorOf(r);
        const Real distance = st.linear ? std::fabs(r - static_cast<Real>(2 * (R >> 1) + 1))
                                        : std::fabs(r - static_cast<Real>(512 * ((R + 256) >> 9)));
        if (!(distance / 512 > error))
            continue;
        Tap& tap = taps[static_cast<std::size_t>(k - from)];
        tap.i0 = R >> 9;
        tap.w = st.linear ? static_cast<int>(((R + 1) >> 1) - 256 * tap.i0) : 0;
        if (tap.w == 256) {
            ++tap.i0;
            tap.w = 0;
        }
        tap.known = true;
    }
}

// ---- Kept samples ----------------------------------------------------------------------
//
// A menu draws the same scaled pictures (buttons, captions) over every frame
// of its moving background. The texels a scaled triangle samples depend only
// on the texture's texels and addressing, the triangle and its box, so they
// are kept and drawn again (only the blending is done anew) when the same
// triangle comes back over the same texels. Published texels never change (a
// lock publishes new ones), so their identity, held alive by the entry,
// stands for their content. A triangle is kept when it is seen the second
// time: pictures that change every frame (videos) never fill the store.

/// The samples of a triangle's box, row by row, and where a plain stage
/// over nothing writes them: per row the runs of texels that are not
/// transparent, each either all opaque (copied) or to blend.
struct KeptSamples {
    struct Run {
        std::int32_t first = 0, last = 0;  // box columns [first, last)
        bool opaque = false;
    };
    std::vector<std::uint32_t> texels;
    // Per texel, the colour a plain stage over nothing gives it (PlainOver(t,
    // 0), the texel itself where opaque): what the premultiplied blend adds.
    std::vector<std::uint32_t> over;
    std::vector<Run> runs;
    std::vector<std::uint32_t> rowRuns;  // row r's runs are [rowRuns[r], rowRuns[r + 1])

    KeptSamples(std::size_t width, std::size_t height) : texels(width * height), m_width(width), m_height(height) {}
    /// Finds the runs and the colours over nothing once every texel is sampled.
    void FindRuns();
    std::size_t Bytes() const
    {
        return (texels.size() + over.size()) * sizeof(std::uint32_t) + runs.size() * sizeof(Run) +
               rowRuns.size() * sizeof(std::uint32_t);
    }

private:
    std::size_t m_width, m_height;
};

void KeptSamples::FindRuns()
{
    // Opaque stretches shorter than this are blended with what lies beside
    // them (blending an opaque texel writes it): a copy each costs more.
    constexpr std::size_t kShortest = 8;
    over.resize(texels.size());
    std::transform(texels.begin(), texels.end(), over.begin(), [](std::uint32_t t) { return PlainOver(t, 0); });
    rowRuns.assign(m_height + 1, 0);
    for (std::size_t r = 0; r < m_height; ++r) {
        rowRuns[r] = static_cast<std::uint32_t>(runs.size());
        const std::uint32_t* row = texels.data() + r * m_width;
        const auto opaqueFrom = [&](std::size_t x) {
            std::size_t end = x;
            while (end < m_width && (row[end] >> 24) == 0xFFu)
                ++end;
            return end - x;
        };
        std::size_t x = 0;
        while (x < m_width) {
            if ((row[x] >> 24) == 0) {
                ++x;
                continue;
            }
            std::size_t end = x + opaqueFrom(x);
            const bool opaque = end - x >= kShortest;
            if (!opaque) {
                // Up to the next transparent texel or long opaque stretch.
                end = x;
                while (end < m_width && (row[end] >> 24) != 0) {
                    const std::size_t solid = opaqueFrom(end);
                    if (solid >= kShortest)
                        break;
                    end += std::max<std::size_t>(solid, 1);
                }
            }
            runs.push_back(Run{static_cast<std::int32_t>(x), static_cast<std::int32_t>(end), opaque});
            x = end;
        }
    }
    rowRuns[m_height] = static_cast<std::uint32_t>(runs.size());
}

class SampleStore {
public:
    using Key = std::array<std::uint64_t, 36>;
    using Samples = KeptSamples;

    static SampleStore& Instance()
    {
        // Never destroyed: draws may run on other threads while the program ends.
        static SampleStore* const store = new SampleStore;
        return *store;
    }

    /// The samples kept for key over texels, or null; keep tells whether
    /// the caller should keep what it samples now (the second sighting).
    std::shared_ptr<const Samples> Find(const Key& key, const std::shared_ptr<const PixelStore::Pixels>& texels,
                                        bool& keep)
    {
        keep = false;
        std::lock_guard<std::mutex> guard(m_lock);
        for (Entry& entry : m_entries)
            if (entry.key == key) {
                // The entry holds its texels: the same address is the same texels.
                entry.used = ++m_clock;
                return entry.samples;
            }
        for (Sighting& seen : m_sightings)
            if (seen.key == key && seen.texels.lock() == texels) {
                seen = Sighting{};
                keep = true;
                return nullptr;
            }
        m_sightings[m_nextSighting] = Sighting{key, texels};
        m_nextSighting = (m_nextSighting + 1) % m_sightings.size();
        if (++m_misses % kMissesBetweenSweeps == 0)
            DropUnreachable();
        return nullptr;
    }

    std::size_t Bytes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_bytes;
    }

    void Keep(const Key& key, std::shared_ptr<const PixelStore::Pixels> texels, std::shared_ptr<const Samples> samples)
    {
        // The texels count as well: an entry keeps them alive.
        const std::size_t bytes = samples->Bytes() + texels->size() * sizeof(std::uint32_t);
        std::lock_guard<std::mutex> guard(m_lock);
        for (const Entry& entry : m_entries)
            if (entry.key == key)
                return;  // another thread kept them meanwhile
        DropUnreachable();
        while (!m_entries.empty() && (m_bytes + bytes > kMaxBytes || m_entries.size() >= kMaxEntries)) {
            auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                           [](const Entry& a, const Entry& b) { return a.used < b.used; });
            m_bytes -= oldest->samples->Bytes() + oldest->texels->size() * sizeof(std::uint32_t);
            *oldest = std::move(m_entries.back());
            m_entries.pop_back();
        }
        if (bytes > kMaxBytes)
            return;
        m_bytes += bytes;
        m_entries.push_back(Entry{key, std::move(texels), std::move(samples), ++m_clock});
    }

    // A box of more pixels than this is sampled anew each time.
    static constexpr long long kMaxPixels = 1 << 20;

private:
    static constexpr std::size_t kMaxBytes = 64u << 20;
    static constexpr std::size_t kMaxEntries = 128;
    // A look for unreachable entries on every so many draws that found none kept.
    static constexpr unsigned kMissesBetweenSweeps = 16;

    // Drops the entries whose texels only the store still holds (the
    // triangles of one picture share them): their texture was released or
    // filled anew, so no draw can name them again (a key holds the texels'
    // address, which stays taken while they live). Under m_lock.
    void DropUnreachable()
    {
        for (std::size_t i = 0; i < m_entries.size();) {
            const PixelStore::Pixels* texels = m_entries[i].texels.get();
            const auto holders = std::count_if(m_entries.begin(), m_entries.end(),
                                               [&](const Entry& e) { return e.texels.get() == texels; });
            if (m_entries[i].texels.use_count() > holders) {
                ++i;
                continue;
            }
            for (std::size_t j = m_entries.size(); j-- > 0;)
                if (m_entries[j].texels.get() == texels) {
                    m_bytes -= m_entries[j].samples->Bytes() + m_entries[j].texels->size() * sizeof(std::uint32_t);
                    m_entries[j] = std::move(m_entries.back());
                    m_entries.pop_back();
                }
            // Entries of the same texels lay at i or after it; i now holds another.
        }
    }

    struct Entry {
        Key key;
        std::shared_ptr<const PixelStore::Pixels> texels;
        std::shared_ptr<const Samples> samples;
        std::uint64_t used = 0;
    };
    struct Sighting {
        Key key{};
        std::weak_ptr<const PixelStore::Pixels> texels;
    };

    std::mutex m_lock;  // guards everything below
    std::vector<Entry> m_entries;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
    std::array<Sighting, 64> m_sightings;
    std::size_t m_nextSighting = 0;
    unsigned m_misses = 0;
};

// Everything the samples of a scaled triangle's box depend on.
SampleStore::Key SampleKey(const Stage& st, const Tri& tri, long long x0, long long x1, long long y0, long long y1)
{
    SampleStore::Key key{};
    std::size_t n = 0;
    const auto put = [&](auto v) {
        if constexpr (std::is_same_v<decltype(v), double>)
            key[n++] = std::bit_cast<std::uint64_t>(v);
        else
            key[n++] = static_cast<std::uint64_t>(v);
    };
    put(reinterpret_cast<std::uintptr_t>(st.pixels.get()));
    put(st.width);
    put(st.height);
    put(st.alphaOr);
    put(st.border);
    put(st.linear);
    put(st.addressU);
    put(st.addressV);
    put(st.coordSet);
    for (int i = 0; i < 3; ++i) {
        const Edge& e = tri.edges[i];
        put(e.dx);
        put(e.dy);
        put(e.ox);
        put(e.oy);
        put(e.bias);
        put(tri.verts[i]->uv[st.coordSet][0]);
        put(tri.verts[i]->uv[st.coordSet][1]);
    }
    put(tri.area);
    put(x0);
    put(x1);
    put(y0);
    put(y1);
    return key;
}

// Writes a sampled texel at (px, py) as the triangle's stage and blending
// would. PlainOverNothing: the renderer's usual state (a plain stage over a
// diffuse colour of 0, blended by premultiplied alpha), whose pixels are
// written here directly.
// PlainOverNothing's pixel: as ShadeTexel and Write would give it, opaque
// texels replace the pixel, transparent ones leave it.
inline void PlainOverNothingAt(std::uint32_t& dst, std::uint32_t texel)
{
    const std::uint32_t a = texel >> 24;
    if (a == 0xFFu)
        dst = texel;
    else if (a != 0)
        BlendPremultiplied(dst, PlainOver(texel, 0));
}

template <bool PlainOverNothing>
inline void WriteSample(const Context& ctx, const int diffuse[4], long long px, long long py, std::uint32_t texel)
{
    if constexpr (PlainOverNothing)
        PlainOverNothingAt(ctx.target[py * ctx.targetWidth + px], texel);
    else
        Write(ctx, px, py, ShadeTexel(ctx, diffuse, texel));
}

// BlendPremultiplied of n colours over n pixels; with SSE2 four at a time,
// the same arithmetic in 16-bit lanes (no lane passes 65407 on the way, and
// packing holds sums past 255 at 255).
void BlendPremultipliedRow(std::uint32_t* __restrict dst, const std::uint32_t* __restrict colours, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), rounding = _mm_set1_epi16(127);
    const __m128i opaque = _mm_set1_epi32(255);
    // Two pixels in eight lanes: colour + (pixel x k + 127) / 255 with Div255's steps.
    const auto twoPixels = [&](__m128i pixels, __m128i k, __m128i colour) {
        const __m128i v = _mm_add_epi16(_mm_mullo_epi16(pixels, k), rounding);
        const __m128i quotient = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
        return _mm_add_epi16(quotient, colour);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + i));
        // 255 less each colour's alpha, in the four lanes of its pixel.
        const __m128i k = _mm_sub_epi32(opaque, _mm_srli_epi32(colour, 24));
        const __m128i pairs = _mm_unpacklo_epi16(_mm_packs_epi32(k, k), _mm_packs_epi32(k, k));
        const __m128i low = twoPixels(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(pairs, pairs),
                                      _mm_unpacklo_epi8(colour, zero));
        const __m128i high = twoPixels(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(pairs, pairs),
                                       _mm_unpackhi_epi8(colour, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n; ++i)
        BlendPremultiplied(dst[i], colours[i]);
}

// PlainOverNothingAt over the pixels of columns [lo, hi] (box columns) of a
// kept row, given as its colours over nothing: its opaque runs copied, the
// rest blended (a transparent texel's colour over nothing is 0, which
// leaves the pixel; an opaque one's is the texel, which replaces it),
// transparent texels between runs left alone.
void PlainOverNothingRuns(std::uint32_t* __restrict dst, const std::uint32_t* __restrict over,
                          const KeptSamples::Run* run, const KeptSamples::Run* end, long long lo, long long hi)
{
    for (; run != end && run->first <= hi; ++run) {
        const long long first = std::max<long long>(run->first, lo), last = std::min<long long>(run->last, hi + 1);
        if (first >= last)
            continue;
        const std::size_t n = static_cast<std::size_t>(last - first);
        if (run->opaque)
            std::memcpy(dst + first, over + first, n * sizeof *over);
        else
            BlendPremultipliedRow(dst + first, over + first, n);
    }
}

// Draws the box's covered pixels of a flat-coloured triangle whose single
// stage is sampled through per-column and per-row taps, or from the samples
// kept from its last draw.
template <bool PlainOverNothing>
void ScaledPixels(const Context& ctx, const Tri& tri, const int diffuse[4], long long x0, long long x1,
                  long long y0, long long y1)
{
    const Stage& st = ctx.stages[0];
    const Edge* edges = tri.edges;
    const long long boxWidth = x1 - x0 + 1;
    const bool small = boxWidth * (y1 - y0 + 1) <= SampleStore::kMaxPixels;
    SampleStore::Key key{};
    bool keep = false;
    std::shared_ptr<const SampleStore::Samples> kept;
    if (small) {
        key = SampleKey(st, tri, x0, x1, y0, y1);
        kept = SampleStore::Instance().Find(key, st.pixels, keep);
    }
    if (kept) {
        CountReusedSamples();
        for (long long py = y0; py <= y1; ++py) {
            const long long start[3] = {edges[0].At(x0, py), edges[1].At(x0, py), edges[2].At(x0, py)};
            long long lo, hi;
            CoveredSpan(edges, start, x0, x1, lo, hi);
            const std::size_t r = static_cast<std::size_t>(py - y0);
            const std::uint32_t* row = kept->texels.data() + r * boxWidth;
            if constexpr (PlainOverNothing) {
                if (lo <= hi)
                    PlainOverNothingRuns(ctx.target + py * ctx.targetWidth + x0, kept->over.data() + r * boxWidth,
                                         kept->runs.data() + kept->rowRuns[r], kept->runs.data() + kept->rowRuns[r + 1],
                                         lo - x0, hi - x0);
            } else {
                for (long long px = lo; px <= hi; ++px)
                    WriteSample<PlainOverNothing>(ctx, diffuse, px, py, row[px - x0]);
            }
        }
        return;
    }
    std::shared_ptr<SampleStore::Samples> samples;
    if (keep)
        samples = std::make_shared<SampleStore::Samples>(static_cast<std::size_t>(boxWidth),
                                                         static_cast<std::size_t>(y1 - y0 + 1));
    std::vector<Tap> columns, rows;
    AxisTaps(st, 0, tri, x0, x1, y0, y1, columns);
    AxisTaps(st, 1, tri, x0, x1, y0, y1, rows);
    // The known taps after addressing (-1: the border colour), as Sample reads them.
    struct Addressed {
        int a0, a1;
    };
    std::vector<Addressed> across(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        across[i] = {Address(columns[i].i0, st.width, st.addressU), Address(columns[i].i0 + 1, st.width, st.addressU)};
    const std::uint32_t* pixels = st.pixels->data();
    auto fetch = [&st](const std::uint32_t* row, int a) { return row && a >= 0 ? row[a] | st.alphaOr : st.border; };
    const int set = st.coordSet;
    for (long long py = y0; py <= y1; ++py) {
        long long start[3] = {edges[0].At(x0, py), edges[1].At(x0, py), edges[2].At(x0, py)};
        long long lo, hi;
        CoveredSpan(edges, start, x0, x1, lo, hi);
        const Tap& row = rows[static_cast<std::size_t>(py - y0)];
        const int ay0 = Address(row.i0, st.height, st.addressV), ay1 = Address(row.i0 + 1, st.height, st.addressV);
        const std::uint32_t* r0 = ay0 >= 0 ? pixels + static_cast<std::size_t>(ay0) * st.width : nullptr;
        const std::uint32_t* r1 = ay1 >= 0 ? pixels + static_cast<std::size_t>(ay1) * st.width : nullptr;
        std::uint32_t* keptRow = samples ? samples->texels.data() + (py - y0) * boxWidth : nullptr;
        for (long long px = lo; px <= hi; ++px) {
            const std::size_t k = static_cast<std::size_t>(px - x0);
            const Tap& column = columns[k];
            std::uint32_t texel;
            if (column.known && row.known) {
                const std::uint32_t c00 = fetch(r0, across[k].a0);
                if (!st.linear)
                    texel = c00;
                else if (row.w == 0) {
                    // The second row weighs 0: its taps add nothing to the sums.
                    // Equal taps weigh up to 65536 times the texel: it again.
                    const std::uint32_t c10 = fetch(r0, across[k].a1);
                    texel = c10 == c00 ? c00 : Lerp2(c00, c10, column.w);
                } else
                    texel = Blend4(c00, fetch(r0, across[k].a1), fetch(r1, across[k].a0), fetch(r1, across[k].a1),
                                   column.w, row.w);
            } else {
                long long e[3];
                for (int i = 0; i < 3; ++i)
                    e[i] = start[i] - static_cast<long long>(k) * edges[i].dy * kSubPixel;
                long long tx = column.i0, ty = row.i0;
                int wx = column.w, wy = row.w;
                if (!column.known)
                    TapOf(st, 0, tri.Coord(e, set, 0), tx, wx);
                if (!row.known)
                    TapOf(st, 1, tri.Coord(e, set, 1), ty, wy);
                texel = st.linear ? LinearSample(st, tx, ty, wx, wy) : PointSample(st, tx, ty);
            }
            if (keptRow)
                keptRow[k] = texel;
            WriteSample<PlainOverNothing>(ctx, diffuse, px, py, texel);
        }
    }
    if (samples) {
        samples->FindRuns();
        SampleStore::Instance().Keep(key, st.pixels, std::move(samples));
    }
}

// Draws a flat-coloured triangle with one textured stage through
// ScaledPixels; false (nothing drawn) when it does not fit.
bool ScaledTriangle(const Context& ctx, const Tri& tri, const int diffuse[4], long long x0, long long x1,
                    long long y0, long long y1)
{
    if (ctx.stageCount != 1 || !ctx.stages[0].pixels || ctx.stages[0].coordSet >= ctx.coordSets)
        return false;
    if (ctx.stages[0].kind == StageKind::Plain && ctx.premultiplied &&
        (diffuse[0] | diffuse[1] | diffuse[2] | diffuse[3]) == 0)
        ScaledPixels<true>(ctx, tri, diffuse, x0, x1, y0, y1);
    else
        ScaledPixels<false>(ctx, tri, diffuse, x0, x1, y0, y1);
    return true;
}

// True when every one of n texels (with alphaOr) is opaque.
bool AllOpaque(const std::uint32_t* src, std::size_t n, std::uint32_t alphaOr)
{
    std::uint32_t missing = 0;
    for (std::size_t i = 0; i < n; ++i)
        missing |= ~(src[i] | alphaOr);
    return (missing >> 24) == 0;
}

// Copies n texels (with alphaOr) when every one is opaque; false, copying
// nothing, otherwise.
bool CopyOpaque(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, std::size_t n,
                std::uint32_t alphaOr)
{
    if (!AllOpaque(src, n, alphaOr))
        return false;
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = src[i] | alphaOr;
    return true;
}

// Copies n texels (with alphaOr) and tells whether every one is opaque. Each
// texel is read once, as it is copied: a look at texels another thread had
// just written, before the copy, cost twice the copy; a look at the copy
// after it waited for the copy's stores.
bool CopyThenCheck(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, std::size_t n,
                   std::uint32_t alphaOr)
{
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t t = src[i] | alphaOr;
        dst[i] = t;
        all &= t;
    }
    return (all >> 24) == 0xFFu;
}

// Draws the box's covered pixels of a flat-coloured triangle that maps texels
// 1:1 (see DirectMap).
void DirectTriangle(const Context& ctx, const Edge edges[3], const DirectMap& direct, const int diffuse[4],
                    long long x0, long long x1, long long y0, long long y1)
{
    const Stage& st = ctx.stages[0];
    // A select stage gives the texel; a plain one an opaque texel. Written
    // without blending, or blended over by its premultiplied alpha, an
    // opaque colour replaces the pixel.
    const bool copiesOpaque = (st.kind == StageKind::SelectTexture || st.kind == StageKind::Plain) &&
                              (!ctx.blend || ctx.premultiplied);
    // The texels of a video frame were written by another thread, often on
    // another core: asked for a few rows ahead, they arrive while this row is
    // copied (waiting for each line as the copy reaches it took two thirds of
    // a motion menu's background).
    constexpr long long kFetchAhead = 2;
    const auto rowOf = [&](long long py) {
        return st.pixels->data() + static_cast<std::size_t>(direct.ty0 + (py - y0) * direct.sy) * st.width;
    };
    for (long long py = y0; py <= y1; ++py) {
        const long long e[3] = {edges[0].At(x0, py), edges[1].At(x0, py), edges[2].At(x0, py)};
        const std::uint32_t* row = rowOf(py);
        long long lo, hi;
        CoveredSpan(edges, e, x0, x1, lo, hi);
        if (lo > hi)
            continue;
        if (py + kFetchAhead <= y1) {
            // The box's rows stay within the texture (FindDirectMap).
            const std::uint32_t* ahead = rowOf(py + kFetchAhead) + direct.tx0 + (lo - x0) * direct.sx;
            const long long first = direct.sx > 0 ? 0 : -(hi - lo);
            for (long long i = first; i <= first + (hi - lo); i += 16)
                __builtin_prefetch(ahead + i);
        }
        if (ctx.fill && ctx.fill->Pending(py)) {
            // Opaque texels copied over a waiting fill spare filling under them.
            const std::uint32_t* src = row + direct.tx0 + (lo - x0);
            std::uint32_t* dst = ctx.target + py * ctx.targetWidth + lo;
            const std::size_t n = static_cast<std::size_t>(hi - lo + 1);
            if (copiesOpaque && direct.sx == 1 && ctx.fill->Holds(py, lo, hi)) {
                // Nothing drawn lies under the span: the texels are copied
                // first and looked at after; translucent ones get the fill
                // back under them and are drawn below.
                if (CopyThenCheck(dst, src, n, st.alphaOr)) {
                    if (!ctx.fill->Take(py, lo, hi)) {
                        ctx.fill->FillRows(ctx.target, ctx.targetWidth, py, py + 1);
                        CopyThenCheck(dst, src, n, st.alphaOr);
                    }
                    continue;
                }
            } else if (copiesOpaque && direct.sx == 1 && AllOpaque(src, n, st.alphaOr)) {
                if (!ctx.fill->Take(py, lo, hi))
                    ctx.fill->FillRows(ctx.target, ctx.targetWidth, py, py + 1);
                for (std::size_t i = 0; i < n; ++i)
                    dst[i] = src[i] | st.alphaOr;
                continue;
            }
            ctx.fill->FillRows(ctx.target, ctx.targetWidth, py, py + 1);
        }
        if (copiesOpaque && direct.sx == 1) {
            // Chunk by chunk while the texels are opaque; the rest pixel by pixel.
            const std::uint32_t* src = row + direct.tx0 + (lo - x0);
            std::uint32_t* dst = ctx.target + py * ctx.targetWidth + lo;
            while (lo <= hi) {
                const std::size_t n = static_cast<std::size_t>(std::min(hi - lo + 1, 256LL));
                if (!CopyOpaque(dst, src, n, st.alphaOr))
                    break;
                lo += static_cast<long long>(n);
                src += n;
                dst += n;
            }
        }
        for (long long px = lo; px <= hi; ++px) {
            const std::uint32_t t = row[direct.tx0 + (px - x0) * direct.sx] | st.alphaOr;
            Write(ctx, px, py, ShadeTexel(ctx, diffuse, t));
        }
    }
}

void Triangle(const Context& ctx, ScreenVertex a, ScreenVertex b, ScreenVertex c, int coordSets)
{
    long long area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (area == 0)
        return;
    // Positive area runs clockwise on screen (y grows downwards).
    if ((ctx.cull == D3DCULL_CW && area > 0) || (ctx.cull == D3DCULL_CCW && area < 0))
        return;
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    const long long minX = std::max(ctx.clipX0, FloorDiv(std::min({a.x, b.x, c.x}), kSubPixel));
    const long long maxX = std::min(ctx.clipX1 - 1, FloorDiv(std::max({a.x, b.x, c.x}), kSubPixel));
    const long long minY = std::max(ctx.clipY0, FloorDiv(std::min({a.y, b.y, c.y}), kSubPixel));
    const long long maxY = std::min(ctx.clipY1 - 1, FloorDiv(std::max({a.y, b.y, c.y}), kSubPixel));
    if (minX > maxX || minY > maxY)
        return;

    auto makeEdge = [](const ScreenVertex& p, const ScreenVertex& q) {
        const long long dx = q.x - p.x, dy = q.y - p.y;
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        return Edge{dx, dy, p.x, p.y, topLeft ? 0 : 1};
    };
    const Edge edges[3] = {makeEdge(b, c), makeEdge(c, a), makeEdge(a, b)};
    const Vertex* verts[3] = {a.v, b.v, c.v};
    const double inv = 1.0 / static_cast<double>(area);
    const Tri tri{edges, verts, area, inv};
    // Quads carry one colour at every corner: round it once.
    bool flat = true;
    for (int i = 0; i < 4; ++i)
        flat = flat && verts[0]->colour[i] == verts[1]->colour[i] && verts[0]->colour[i] == verts[2]->colour[i];
    int flatDiffuse[4];
    RoundColour(verts[0]->colour, flatDiffuse);

    if (flat && !TestGeneralPathOnly()) {
        // Only pixels whose centres lie within the vertices' extent can be
        // covered: the fast paths walk that box alone.
        const long long boxX0 = std::max(minX, CeilDiv(std::min({a.x, b.x, c.x}) - kSubPixel / 2, kSubPixel));
        const long long boxX1 = std::min(maxX, FloorDiv(std::max({a.x, b.x, c.x}) - kSubPixel / 2, kSubPixel));
        const long long boxY0 = std::max(minY, CeilDiv(std::min({a.y, b.y, c.y}) - kSubPixel / 2, kSubPixel));
        const long long boxY1 = std::min(maxY, FloorDiv(std::max({a.y, b.y, c.y}) - kSubPixel / 2, kSubPixel));
        if (boxX0 > boxX1 || boxY0 > boxY1)
            return;
        const DirectMap direct = FindDirectMap(ctx, tri, boxX0, boxX1, boxY0, boxY1);
        if (direct.on) {
            CountFastTriangle();
            DirectTriangle(ctx, edges, direct, flatDiffuse, boxX0, boxX1, boxY0, boxY1);
            return;
        }
        // Every other path blends or writes without looking for a fill.
        if (ctx.fill)
            ctx.fill->FillRows(ctx.target, ctx.targetWidth, boxY0, boxY1 + 1);
        if (ScaledTriangle(ctx, tri, flatDiffuse, boxX0, boxX1, boxY0, boxY1)) {
            CountFastTriangle();
            return;
        }
    }

    if (ctx.fill)
        ctx.fill->FillRows(ctx.target, ctx.targetWidth, minY, maxY + 1);
    for (long long py = minY; py <= maxY; ++py) {
        long long e[3] = {edges[0].At(minX, py), edges[1].At(minX, py), edges[2].At(minX, py)};
        for (long long px = minX; px <= maxX; ++px) {
            if (e[0] - edges[0].bias >= 0 && e[1] - edges[1].bias >= 0 && e[2] - edges[2].bias >= 0) {
                const double l0 = static_cast<double>(e[0]) * inv;
                const double l1 = static_cast<double>(e[1]) * inv;
                const double l2 = static_cast<double>(e[2]) * inv;
                int diffuse[4] = {flatDiffuse[0], flatDiffuse[1], flatDiffuse[2], flatDiffuse[3]};
                if (!flat) {
                    double colour[4];
                    for (int i = 0; i < 4; ++i)
                        colour[i] = verts[0]->colour[i] * l0 + verts[1]->colour[i] * l1 + verts[2]->colour[i] * l2;
                    RoundColour(colour, diffuse);
                }
                double uv[kMaxCoordSets][2];
                for (int s = 0; s < coordSets; ++s)
                    for (int i = 0; i < 2; ++i)
                        uv[s][i] = verts[0]->uv[s][i] * l0 + verts[1]->uv[s][i] * l1 + verts[2]->uv[s][i] * l2;
                for (int s = coordSets; s < kMaxCoordSets; ++s)
                    uv[s][0] = uv[s][1] = 0.0;
                Write(ctx, px, py, Shade(ctx, diffuse, uv));
            }
            for (int i = 0; i < 3; ++i)
                e[i] -= edges[i].dy * kSubPixel;
        }
    }
}

void ClippedTriangle(const Context& ctx, const Vertex& a, const Vertex& b, const Vertex& c, int coordSets)
{
    if (!Finite(a) || !Finite(b) || !Finite(c))
        return;
    Vertex poly[3 + kPlanes + 2] = {a, b, c};
    const int n = ClipPolygon(poly, 3, coordSets);
    if (n < 3)
        return;
    ScreenVertex screen[3 + kPlanes + 2];
    for (int i = 0; i < n; ++i)
        if (!ToScreen(ctx, poly[i], screen[i]))
            return;
    for (int i = 1; i + 1 < n; ++i)
        Triangle(ctx, screen[0], screen[i], screen[i + 1], coordSets);
}

// ---- Lines ----------------------------------------------------------------------------

// The minor pixel of a line at a major pixel centre: na + (centre - ma) x
// dn / dm, floored to a pixel.
inline long long MinorPixel(long long na, long long ma, long long dm, long long dn, long long centre)
{
    long long num = na * dm + (centre - ma) * dn;
    long long den = dm * kSubPixel;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return FloorDiv(num, den);
}

// True when Shade gives one colour at every pixel of the line a-b: both
// ends have the same colour and no stage samples a texture.
bool SameShadeAlong(const Context& ctx, const Vertex& a, const Vertex& b)
{
    for (int s = 0; s < ctx.stageCount; ++s)
        if (ctx.stages[s].pixels)
            return false;
    return std::equal(a.colour, a.colour + 4, b.colour);
}

void Line(const Context& ctx, const ScreenVertex& a, const ScreenVertex& b, int coordSets)
{
    const long long dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0)
        return;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    // Walk the major axis: ma/mb are the major coordinates, na the minor start.
    const long long ma = xMajor ? a.x : a.y, mb = xMajor ? b.x : b.y;
    const long long na = xMajor ? a.y : a.x;
    const long long dm = mb - ma, dn = xMajor ? dy : dx;
    const long long half = kSubPixel / 2;
    long long first, last;  // inclusive pixel range on the major axis
    if (dm > 0) {
        first = CeilDiv(ma - half, kSubPixel);
        last = CeilDiv(mb - half, kSubPixel) - 1;
    } else {
        first = FloorDiv(mb - half, kSubPixel) + 1;
        last = FloorDiv(ma - half, kSubPixel);
    }
    const long long lo = xMajor ? ctx.clipX0 : ctx.clipY0, hi = xMajor ? ctx.clipX1 - 1 : ctx.clipY1 - 1;
    first = std::max(first, lo);
    last = std::min(last, hi);
    if (first > last)
        return;
    if (!TestGeneralPathOnly() && SameShadeAlong(ctx, *a.v, *b.v)) {
        // Every pixel takes the colour of the first: interpolating equal
        // colours gives them exactly, and no stage reads a coordinate.
        int diffuse[4];
        RoundColour(a.v->colour, diffuse);
        const double noCoords[kMaxCoordSets][2] = {};
        const std::uint32_t colour = Shade(ctx, diffuse, noCoords);
        CountFastLine();
        if (dn == 0) {
            // Axis-aligned: one minor pixel, floor(na / 256), for the whole run.
            const long long j = FloorDiv(na, kSubPixel);
            const long long minorLo = xMajor ? ctx.clipY0 : ctx.clipX0, minorHi = xMajor ? ctx.clipY1 : ctx.clipX1;
            if (j < minorLo || j >= minorHi)
                return;
            for (long long i = first; i <= last; ++i)
                Write(ctx, xMajor ? i : j, xMajor ? j : i, colour);
            return;
        }
        for (long long i = first; i <= last; ++i) {
            const long long j = MinorPixel(na, ma, dm, dn, i * kSubPixel + half);
            const long long px = xMajor ? i : j, py = xMajor ? j : i;
            if (px >= ctx.clipX0 && px < ctx.clipX1 && py >= ctx.clipY0 && py < ctx.clipY1)
                Write(ctx, px, py, colour);
        }
        return;
    }
    for (long long i = first; i <= last; ++i) {
        const long long centre = i * kSubPixel + half;
        const long long j = MinorPixel(na, ma, dm, dn, centre);
        const long long px = xMajor ? i : j, py = xMajor ? j : i;
        if (px < ctx.clipX0 || px >= ctx.clipX1 || py < ctx.clipY0 || py >= ctx.clipY1)
            continue;
        const double t = static_cast<double>(centre - ma) / static_cast<double>(dm);
        const Vertex v = Lerp(*a.v, *b.v, t, coordSets);
        double uv[kMaxCoordSets][2] = {};
        for (int s = 0; s < coordSets; ++s) {
            uv[s][0] = v.uv[s][0];
            uv[s][1] = v.uv[s][1];
        }
        int diffuse[4];
        RoundColour(v.colour, diffuse);
        Write(ctx, px, py, Shade(ctx, diffuse, uv));
    }
}

void ClippedLine(const Context& ctx, const Vertex& a, const Vertex& b, int coordSets)
{
    if (!Finite(a) || !Finite(b))
        return;
    double t0 = 0.0, t1 = 1.0;
    for (int plane = 0; plane < kPlanes; ++plane) {
        const double da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
        if (da < 0 && db < 0)
            return;
        if (da < 0)
            t0 = std::max(t0, da / (da - db));
        else if (db < 0)
            t1 = std::min(t1, da / (da - db));
    }
    if (t0 > t1)
        return;
    const Vertex ca = t0 > 0.0 ? Lerp(a, b, t0, coordSets) : a;
    const Vertex cb = t1 < 1.0 ? Lerp(a, b, t1, coordSets) : b;
    ScreenVertex sa, sb;
    if (ToScreen(ctx, ca, sa) && ToScreen(ctx, cb, sb))
        Line(ctx, sa, sb, coordSets);
}

// ---- Set-up ------------------------------------------------------------------------------

void Multiply(const double a[4][4], const D3DMATRIX& b, double out[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[r][k] * static_cast<double>(b.m[k][c]);
            out[r][c] = sum;
        }
}

void BuildStages(DeviceState& state, Context& ctx)
{
    ctx.stageCount = 0;
    for (DWORD s = 0; s < D3D_MAX_TEXTURE_STAGES; ++s) {
        const DWORD* st = state.stageStates[s];
        if (!KnownOp(st[D3DTSS_COLOROP]))
            break;
        Stage& stage = ctx.stages[s];
        stage.colorOp = st[D3DTSS_COLOROP];
        stage.colorArg1 = st[D3DTSS_COLORARG1];
        stage.colorArg2 = st[D3DTSS_COLORARG2];
        stage.alphaOp = st[D3DTSS_ALPHAOP];
        stage.alphaArg1 = st[D3DTSS_ALPHAARG1];
        stage.alphaArg2 = st[D3DTSS_ALPHAARG2];
        stage.addressU = st[D3DTSS_ADDRESSU];
        stage.addressV = st[D3DTSS_ADDRESSV];
        stage.border = st[D3DTSS_BORDERCOLOR];
        stage.linear = st[D3DTSS_MAGFILTER] == D3DTEXF_LINEAR;
        stage.coordSet = static_cast<int>(st[D3DTSS_TEXCOORDINDEX] & 7);
        if (stage.colorOp == D3DTOP_SELECTARG1 && stage.colorArg1 == D3DTA_TEXTURE &&
            stage.alphaOp == D3DTOP_SELECTARG1 && stage.alphaArg1 == D3DTA_TEXTURE)
            stage.kind = StageKind::SelectTexture;
        else if (stage.colorOp == D3DTOP_BLENDTEXTUREALPHA && stage.colorArg1 == D3DTA_TEXTURE &&
                 stage.colorArg2 == D3DTA_CURRENT && stage.alphaOp == D3DTOP_ADDSMOOTH &&
                 stage.alphaArg1 == D3DTA_TEXTURE && stage.alphaArg2 == D3DTA_CURRENT)
            stage.kind = StageKind::Plain;
        if (IDirect3DTexture8* texture = state.textures[s]) {
            PixelStore& store = texture->Store();
            stage.pixels = store.Snapshot();
            stage.width = static_cast<int>(store.Width());
            stage.height = static_cast<int>(store.Height());
            stage.alphaOr = store.Format() == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
        }
        ctx.stageCount = static_cast<int>(s) + 1;
    }
}

}  // namespace

struct PreparedDraw {
    Context ctx;  // target unset
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLEFAN;
    UINT count = 0;
    int coordSets = 0;
    std::vector<Vertex> vertices;
    PixelRect bounds;
    std::vector<PixelRect> parts;
};

namespace {

bool SameStage(const Stage& a, const Stage& b)
{
    return a.kind == b.kind && a.colorOp == b.colorOp && a.colorArg1 == b.colorArg1 && a.colorArg2 == b.colorArg2 &&
           a.alphaOp == b.alphaOp && a.alphaArg1 == b.alphaArg1 && a.alphaArg2 == b.alphaArg2 &&
           a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.alphaOr == b.alphaOr &&
           a.linear == b.linear && a.addressU == b.addressU && a.addressV == b.addressV && a.border == b.border &&
           a.coordSet == b.coordSet;
}

bool SameContext(const Context& a, const Context& b)
{
    if (a.stageCount != b.stageCount || a.coordSets != b.coordSets || a.blend != b.blend ||
        a.srcBlend != b.srcBlend || a.destBlend != b.destBlend || a.premultiplied != b.premultiplied ||
        a.cull != b.cull || a.clipX0 != b.clipX0 || a.clipY0 != b.clipY0 || a.clipX1 != b.clipX1 ||
        a.clipY1 != b.clipY1 || a.vpX != b.vpX || a.vpY != b.vpY || a.vpW != b.vpW || a.vpH != b.vpH ||
        a.targetWidth != b.targetWidth || !std::equal(a.tfactor, a.tfactor + 4, b.tfactor))
        return false;
    for (int s = 0; s < a.stageCount; ++s)
        if (!SameStage(a.stages[s], b.stages[s]))
            return false;
    return true;
}

// Every pixel the vertices may reach: the box of their screen positions
// (held in the guard band as drawing holds them), widened by a pixel, within
// the clip. A vertex at or behind the eye gives the whole clip.
PixelRect ReachOf(const Context& ctx, const Vertex* first, const Vertex* last)
{
    const PixelRect clip{ctx.clipX0, ctx.clipY0, ctx.clipX1, ctx.clipY1};
    if (first == last)
        return PixelRect{};
    long long x0 = std::numeric_limits<long long>::max(), y0 = x0;
    long long x1 = std::numeric_limits<long long>::min(), y1 = x1;
    for (const Vertex& v : std::span(first, last)) {
        ScreenVertex s;
        if (!Finite(v) || !(v.pos[3] > kMinW) || !ToScreen(ctx, v, s))
            return clip;
        x0 = std::min(x0, FloorDiv(s.x, kSubPixel));
        y0 = std::min(y0, FloorDiv(s.y, kSubPixel));
        x1 = std::max(x1, FloorDiv(s.x, kSubPixel));
        y1 = std::max(y1, FloorDiv(s.y, kSubPixel));
    }
    return PixelRect{x0 - 1, y0 - 1, x1 + 2, y1 + 2}.Intersected(clip);
}

}  // namespace

HRESULT PrepareDraw(DeviceState& state, D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* data, UINT stride,
                    std::shared_ptr<const PreparedDraw>& out)
{
    out.reset();
    const DWORD fvf = state.fvf;
    if (!(fvf & D3DFVF_XYZ))
        return D3DERR_INVALIDCALL;
    const bool hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    const int coordSets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    const UINT vertexSize = 12u + (hasDiffuse ? 4u : 0u) + 8u * static_cast<UINT>(coordSets);
    if (stride < vertexSize || count > (1u << 24))
        return D3DERR_INVALIDCALL;
    std::size_t vertexCount = 0;
    switch (type) {
    case D3DPT_TRIANGLEFAN: vertexCount = count + 2u; break;
    case D3DPT_LINELIST: vertexCount = 2u * static_cast<std::size_t>(count); break;
    case D3DPT_LINESTRIP: vertexCount = count + 1u; break;
    default: return D3DERR_INVALIDCALL;
    }

    auto draw = std::make_shared<PreparedDraw>();
    draw->type = type;
    draw->count = count;
    draw->coordSets = coordSets;
    Context& ctx = draw->ctx;
    BuildStages(state, ctx);
    ctx.coordSets = coordSets;
    Unpack(state.renderStates[D3DRS_TEXTUREFACTOR], ctx.tfactor);
    ctx.blend = state.renderStates[D3DRS_ALPHABLENDENABLE] != 0;
    ctx.srcBlend = state.renderStates[D3DRS_SRCBLEND];
    ctx.destBlend = state.renderStates[D3DRS_DESTBLEND];
    ctx.premultiplied = ctx.blend && ctx.srcBlend == D3DBLEND_ONE && ctx.destBlend == D3DBLEND_INVSRCALPHA;
    ctx.cull = state.renderStates[D3DRS_CULLMODE];
    PixelStore& target = state.target->Store();
    const D3DVIEWPORT8& vp = state.viewport;
    ctx.targetWidth = target.Width();
    ctx.clipX0 = std::min<long long>(vp.X, target.Width());
    ctx.clipY0 = std::min<long long>(vp.Y, target.Height());
    ctx.clipX1 = std::min<long long>(static_cast<long long>(vp.X) + vp.Width, target.Width());
    ctx.clipY1 = std::min<long long>(static_cast<long long>(vp.Y) + vp.Height, target.Height());
    ctx.vpX = vp.X;
    ctx.vpY = vp.Y;
    ctx.vpW = vp.Width;
    ctx.vpH = vp.Height;

    double wv[4][4], wvp[4][4], world[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            world[r][c] = state.world.m[r][c];
    Multiply(world, state.view, wv);
    Multiply(wv, state.projection, wvp);

    std::vector<Vertex>& vertices = draw->vertices;
    vertices.resize(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const std::uint8_t* src = data + i * stride;
        float p[3];
        std::memcpy(p, src, sizeof p);
        Vertex& v = vertices[i];
        for (int c = 0; c < 4; ++c)
            v.pos[c] = p[0] * wvp[0][c] + p[1] * wvp[1][c] + p[2] * wvp[2][c] + wvp[3][c];
        std::uint32_t colour = 0xFFFFFFFFu;
        std::size_t offset = 12;
        if (hasDiffuse) {
            std::memcpy(&colour, src + offset, 4);
            offset += 4;
        }
        int c[4];
        Unpack(colour, c);
        for (int k = 0; k < 4; ++k)
            v.colour[k] = c[k];
        for (int s = 0; s < coordSets; ++s) {
            float uv[2];
            std::memcpy(uv, src + offset + 8 * s, sizeof uv);
            v.uv[s][0] = uv[0];
            v.uv[s][1] = uv[1];
        }
    }
    draw->bounds = ReachOf(ctx, vertices.data(), vertices.data() + vertices.size());
    if (type == D3DPT_TRIANGLEFAN) {
        draw->parts.assign(1, draw->bounds);
    } else {
        const std::size_t step = type == D3DPT_LINELIST ? 2 : 1;
        for (std::size_t i = 0; i + 1 < vertices.size(); i += step)
            draw->parts.push_back(ReachOf(ctx, &vertices[i], &vertices[i] + 2));
    }
    out = std::move(draw);
    return D3D_OK;
}

void ExecuteDraw(const PreparedDraw& draw, PixelStore::Pixels& pixels, const PixelRect& clip, PendingFill* fill)
{
    Context ctx = draw.ctx;
    ctx.clipX0 = std::max(ctx.clipX0, clip.x0);
    ctx.clipY0 = std::max(ctx.clipY0, clip.y0);
    ctx.clipX1 = std::min(ctx.clipX1, clip.x1);
    ctx.clipY1 = std::min(ctx.clipY1, clip.y1);
    if (ctx.clipX0 >= ctx.clipX1 || ctx.clipY0 >= ctx.clipY1)
        return;
    ctx.target = pixels.data();
    ctx.fill = fill;
    // Lines look for no fill: the rows they may reach are filled first.
    if (fill && draw.type != D3DPT_TRIANGLEFAN)
        fill->FillRows(ctx.target, ctx.targetWidth, ctx.clipY0, ctx.clipY1);
    const std::vector<Vertex>& vertices = draw.vertices;
    const int coordSets = draw.coordSets;
    switch (draw.type) {
    case D3DPT_TRIANGLEFAN:
        for (UINT i = 0; i < draw.count; ++i)
            ClippedTriangle(ctx, vertices[0], vertices[i + 1], vertices[i + 2], coordSets);
        break;
    case D3DPT_LINELIST:
        for (UINT i = 0; i < draw.count; ++i)
            ClippedLine(ctx, vertices[2 * i], vertices[2 * i + 1], coordSets);
        break;
    default:
        for (UINT i = 0; i < draw.count; ++i)
            ClippedLine(ctx, vertices[i], vertices[i + 1], coordSets);
        break;
    }
}

PixelRect DrawBounds(const PreparedDraw& draw)
{
    return draw.bounds;
}

const std::vector<PixelRect>& DrawParts(const PreparedDraw& draw)
{
    return draw.parts;
}

bool SameDraw(const PreparedDraw& a, const PreparedDraw& b)
{
    return a.type == b.type && a.count == b.count && a.coordSets == b.coordSets && a.bounds == b.bounds &&
           a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)) == 0 &&
           SameContext(a.ctx, b.ctx);
}

HRESULT Rasterise(DeviceState& state, D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* data, UINT stride)
{
    std::shared_ptr<const PreparedDraw> draw;
    if (const HRESULT hr = PrepareDraw(state, type, count, data, stride, draw))
        return hr;
    if (RecordingFrame(state)) {
        FrameCommand command;
        command.kind = FrameCommand::Kind::Draw;
        command.bounds = draw->bounds;
        command.draw = std::move(draw);
        RecordFrameCommand(state, std::move(command));
        return D3D_OK;
    }
    PixelStore& target = state.target->Store();
    const PixelRect whole{0, 0, static_cast<long long>(target.Width()), static_cast<long long>(target.Height())};
    target.ModifyOverFill([&](PixelStore::Pixels& pixels, PendingFill* fill) {
        // The general path alone, the reference the fast paths are held to,
        // draws in one pass. Bands split the whole target, not the draw's
        // reach: clipping vast coordinates can put a line's pixels outside it.
        if (TestGeneralPathOnly())
            ExecuteDraw(*draw, pixels, whole, fill);
        else
            ForEachBand(whole, draw->bounds.Intersected(whole).Area(),
                        [&](const PixelRect& band) { ExecuteDraw(*draw, pixels, band, fill); });
    });
    return D3D_OK;
}

}  // namespace d3d8_detail

std::size_t D3DTestKeptSampleBytes()
{
    return d3d8_detail::SampleStore::Instance().Bytes();
}
