#pragma once
// Internals shared by the software device's files.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Testing.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace d3d8_detail {

/// The largest side of a texture or surface.
constexpr UINT kMaxSide = 8192;

/// A pixel rectangle, right and bottom excluded.
struct PixelRect {
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    bool Intersects(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    PixelRect Intersected(const PixelRect& o) const
    {
        return PixelRect{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    PixelRect United(const PixelRect& o) const
    {
        return PixelRect{std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    long long Area() const { return Empty() ? 0 : (x1 - x0) * (y1 - y0); }
    bool operator==(const PixelRect&) const = default;
};

/// A fill of one colour that waits for the first reader or drawer of its
/// pixels. A draw over it may take rows' ends with opaque pixels it copies
/// (those need no fill); the rest is filled before anything else is drawn
/// there, and when the draw ends.
class PendingFill {
public:
    bool Active() const { return m_active; }
    const PixelRect& Area() const { return m_area; }
    void Start(const PixelRect& area, std::uint32_t colour);
    /// True while some of row y is still to fill.
    bool Pending(long long y) const
    {
        if (y < m_area.y0 || y >= m_area.y1)
            return false;
        const Columns& c = m_rows[static_cast<std::size_t>(y - m_area.y0)];
        return c.first < c.last;
    }
    /// Opaque pixels are about to replace row y from lo to hi (inclusive):
    /// true when what is left to fill stays one run (the pixels take one of
    /// its ends, all of it or none of it), which they then no longer need;
    /// false (nothing changed) when they fall inside it.
    bool Take(long long y, long long lo, long long hi);
    /// True when row y from lo to hi (inclusive) is still all to fill: what
    /// is drawn there may be written first and the fill put back after.
    bool Holds(long long y, long long lo, long long hi) const
    {
        if (y < m_area.y0 || y >= m_area.y1)
            return false;
        const Columns& c = m_rows[static_cast<std::size_t>(y - m_area.y0)];
        return c.first <= lo && hi < c.last;
    }
    /// Fills what is left of rows [y0, y1) into pixels, width wide.
    void FillRows(std::uint32_t* pixels, long long width, long long y0, long long y1);
    /// Fills everything left and ends.
    void Finish(std::uint32_t* pixels, long long width);

private:
    struct Columns {
        long long first = 0, last = 0;  // [first, last) still to fill
    };
    bool m_active = false;
    PixelRect m_area;
    std::uint32_t m_colour = 0;
    std::vector<Columns> m_rows;  // per row of the area
};

/// The pixels of a texture or surface, 0xAARRGGBB, row 0 first. Readers take
/// a snapshot of the published pixels; a lock works on a private copy that
/// the unlock publishes at once, so a reader never sees half a fill. A fill
/// may wait (FillLater): every snapshot, lock and draw does it first, except
/// a draw that writes over it (ModifyOverFill).
class PixelStore {
public:
    using Pixels = std::vector<std::uint32_t>;

    PixelStore(UINT width, UINT height, D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool);

    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    D3DFORMAT Format() const { return m_format; }
    void Describe(D3DSURFACE_DESC* desc) const;

    std::shared_ptr<const Pixels> Snapshot();
    HRESULT Lock(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT Unlock();
    /// The texels the store holds: the published ones and a spare.
    std::size_t HeldTexels() const;

    /// Fills area (inside the store) with colour before the pixels are next
    /// read or drawn into; a fill still waiting is done first unless area
    /// holds it.
    void FillLater(const PixelRect& area, std::uint32_t colour);

    /// Runs f on the published pixels for the device's own drawing; the
    /// store's lock is held meanwhile (take every snapshot before).
    template <class F>
    void Modify(F f)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Unshare();
        FinishFill();
        f(*m_pixels);
    }
    /// Modify for a draw that may write over a waiting fill: f(pixels, fill)
    /// gets the fill (null when none waits) and must fill each row it draws
    /// into first unless it takes the row's pixels (PendingFill::Take); the
    /// rest is filled when f returns.
    template <class F>
    void ModifyOverFill(F f)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Unshare();
        f(*m_pixels, m_fill.Active() ? &m_fill : nullptr);
        FinishFill();
    }

private:
    // Published pixels that are replaced come back here from whoever lets go
    // of them last, through their deleter: the last release of a shared
    // pointer comes after every other holder's (acquire and release), so its
    // reads are over before the pixels are written again. A use count seen
    // as 1 orders nothing and cannot say that.
    struct SpareBox {
        std::mutex mutex;              // guards the fields below
        bool wanted = false;           // the store is filled again and again: keep one spare
        std::unique_ptr<Pixels> pixels;
    };
    struct ReturnToBox {
        std::weak_ptr<SpareBox> box;   // gone with the store
        void operator()(Pixels* pixels) const;
    };
    std::shared_ptr<Pixels> Publishable(std::unique_ptr<Pixels> pixels) const
    {
        return std::shared_ptr<Pixels>(pixels.release(), ReturnToBox{m_spare});
    }

    std::unique_ptr<Pixels> TakeSpare();

    // With the lock held: pixels no reader holds, and the waiting fill done.
    void Unshare()
    {
        if (m_pixels.use_count() > 1)
            m_pixels = Publishable(std::make_unique<Pixels>(*m_pixels));
    }
    void FinishFill();

    const UINT m_width;
    const UINT m_height;
    const D3DFORMAT m_format;
    const D3DRESOURCETYPE m_type;
    const DWORD m_usage;
    const D3DPOOL m_pool;
    const std::shared_ptr<SpareBox> m_spare; // pixels no one reads any more, for the next discarding lock
    mutable std::mutex m_mutex;       // guards the fields below
    std::shared_ptr<Pixels> m_pixels;  // what readers see
    std::unique_ptr<Pixels> m_staging; // the copy a lock writes into
    std::shared_ptr<Pixels> m_reading; // the pixels a read-only lock hands out
    bool m_discarding = false;         // the lock discards: a store filled that way is filled so again
    bool m_written = false;            // a lock has published pixels: the store is filled more than once
    bool m_locked = false;
    bool m_readOnly = false;
    PendingFill m_fill;                // a fill not done yet
};

/// A draw call with everything its pixels depend on taken (transformed
/// vertices, stage set-up with snapshots of the bound textures, blending,
/// viewport); it can be drawn later, clipped to any rectangle, with the
/// same pixels as at once.
struct PreparedDraw;

/// Text ready to composite: glyph coverage (white on black) whose top-left
/// pixel lands on (x, y) of the target, in colour, within bounds.
struct TextDraw {
    std::shared_ptr<const QImage> coverage;
    long long x = 0, y = 0;
    D3DCOLOR colour = 0;
    PixelRect bounds;
};

/// One step of a kept frame.
struct FrameCommand {
    enum class Kind { Clear, Draw, Text } kind = Kind::Clear;
    PixelRect bounds;  // every pixel the step may write
    D3DCOLOR colour = 0;                        // Clear
    std::shared_ptr<const PreparedDraw> draw;   // Draw
    TextDraw text;                              // Text
};

/// The frames of a device that keeps them: the steps drawn since the last
/// presentation (not yet in the back buffer) and those of the frame the back
/// buffer holds. Presenting draws only where the two differ.
struct FrameRecord {
    std::vector<FrameCommand> pending;
    std::vector<FrameCommand> shown;
    bool shownValid = false;          // the back buffer holds exactly shown
    std::vector<PixelRect> lastDrawn; // what the last flush drew
    bool lastWhole = true;
};

struct DeviceState {
    HWND window = nullptr;
    D3DPRESENT_PARAMETERS params;
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* target = nullptr;
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DVIEWPORT8 viewport;
    DWORD renderStates[D3DRS_COUNT_] = {};
    DWORD stageStates[D3D_MAX_TEXTURE_STAGES][D3DTSS_COUNT_] = {};
    IDirect3DTexture8* textures[D3D_MAX_TEXTURE_STAGES] = {};
    DWORD fvf = 0;
    bool inScene = false;
    // 0 working; 1 lost, TestCooperativeLevel not asked yet; 2 lost, may reset.
    std::atomic<int> lost{0};
    // Set while the device keeps its frames (D3DKeepFrames).
    std::unique_ptr<FrameRecord> frames;

    /// Every state to its default, the viewport over the render target.
    void SetDefaults();
    void ReleaseAll();
};

/// Runs f over row bands that together make area, at once on the calling
/// thread and the device's workers when the work (the pixels f writes at
/// most) is large, else once over the whole area; returns when every band is
/// drawn.
void ForEachBand(const PixelRect& area, long long work, const std::function<void(const PixelRect&)>& f);
/// Bands of this many rows for every area (0: the device's own choice).
void SetTestBandRows(int rows);

/// 0, or the failure a test armed for call (which it disarms).
HRESULT TakeTestFailure(D3DTestCall call);
bool TestRoundsToPow2();
void CountTextureCreated();
bool TestGeneralPathOnly();
void CountFastTriangle();
void CountFastLine();
void CountReusedSamples();

/// Draws count primitives of the device's current state into its target
/// (or records them while the device keeps frames of that target).
HRESULT Rasterise(DeviceState& state, D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices,
                  UINT stride);
/// The draw's state taken now; out stays null on a refusal (returned).
HRESULT PrepareDraw(DeviceState& state, D3DPRIMITIVETYPE type, UINT count, const std::uint8_t* vertices, UINT stride,
                    std::shared_ptr<const PreparedDraw>& out);
/// Draws a prepared draw into pixels (the target it was prepared for) within
/// clip; a fill waiting there is filled before it is drawn over, except where
/// opaque texels are copied over it (see PixelStore::ModifyOverFill).
void ExecuteDraw(const PreparedDraw& draw, PixelStore::Pixels& pixels, const PixelRect& clip,
                 PendingFill* fill = nullptr);
/// Every pixel the draw may write.
PixelRect DrawBounds(const PreparedDraw& draw);
/// The same pixels in pieces that together hold them: each line of a line
/// list or strip on its own (lines across a frame leave most of it alone);
/// the bounds for triangles.
const std::vector<PixelRect>& DrawParts(const PreparedDraw& draw);
/// True when both draws write the same pixels with the same values.
bool SameDraw(const PreparedDraw& a, const PreparedDraw& b);

/// Composites text into pixels (width wide) within clip.
void ExecuteText(const TextDraw& text, PixelStore::Pixels& pixels, long long width, const PixelRect& clip);

/// True while state's draws go into its kept frame rather than the target.
bool RecordingFrame(const DeviceState& state);
void RecordFrameCommand(DeviceState& state, FrameCommand command);
/// Draws the kept frame's pending steps into the back buffer where they
/// differ from the frame it holds (everything when it holds none); the
/// rectangles drawn are in lastDrawn, lastWhole when that was everything.
void FlushFrame(DeviceState& state);
/// The back buffer no longer holds the kept frame (reset, or drawn into
/// outside the record): the next flush draws everything.
void ForgetShownFrame(DeviceState& state);

/// The back buffer as an image for presenting.
QImage SurfaceImage(PixelStore& store);
/// Hands a frame to the registered (or headless) presenter.
void PresentToHook(HWND window, const QImage& frame);
/// Hands only the given parts of the back buffer to the presenter; false
/// when it cannot patch what it shows (the whole frame must go).
bool PresentPartsToHook(HWND window, PixelStore& store, const std::vector<PixelRect>& parts);

}  // namespace d3d8_detail
