// Counted objects, pixel stores, surfaces, textures, the Direct3D object,
// the presenter registry and the test hooks.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Hooks.h"
#include "platform/d3d8/D3D8Private.h"
#include "platform/d3d8/D3D8Testing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

using namespace d3d8_detail;

// ---- Counting ------------------------------------------------------------

ULONG D3DUnknown::AddRef()
{
    return ++m_refs;
}

ULONG D3DUnknown::Release()
{
    // The count is kept in a local because the object, and m_refs with it, is gone once it deletes
    // itself; the return must not read the member again.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// ---- Pixel stores ---------------------------------------------------------

namespace d3d8_detail {

PixelStore::PixelStore(UINT width, UINT height, D3DFORMAT format, D3DRESOURCETYPE type, DWORD usage,
                       D3DPOOL pool)
    : m_width(width), m_height(height), m_format(format), m_type(type), m_usage(usage), m_pool(pool),
      m_spare(std::make_shared<SpareBox>()),
      m_pixels(Publishable(std::make_unique<Pixels>(static_cast<std::size_t>(width) * height, 0u)))
{
}

// Runs when the last holder of a pixel buffer lets go. The buffer goes into the store's box if the
// store still exists, wants a spare and has none; in every other case owned frees it. As owned is
// declared before the guard, that freeing happens after the box's mutex is released.
void PixelStore::ReturnToBox::operator()(Pixels* pixels) const
{
    std::unique_ptr<Pixels> owned(pixels);
    if (const std::shared_ptr<SpareBox> spare = box.lock()) {
        std::lock_guard<std::mutex> guard(spare->mutex);
        if (spare->wanted && !spare->pixels)
            spare->pixels = std::move(owned);
    }
}

void PixelStore::Describe(D3DSURFACE_DESC* desc) const
{
    desc->Format = m_format;
    desc->Type = m_type;
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    // Each pixel is one 32-bit word whatever the format, so a 640 x 480 store reports 1228800
    // bytes.
    desc->Size = m_width * m_height * 4;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = m_width;
    desc->Height = m_height;
}

// Records a fill without writing a pixel. Whatever an earlier fill still owed is dropped here, so
// the caller must first finish it or know that the new area covers it.
void PendingFill::Start(const PixelRect& area, std::uint32_t colour)
{
    m_active = true;
    m_area = area;
    m_colour = colour;
    // One half-open column range for each row, indexed by y - area.y0; it holds the columns of
    // that row still to be filled.
    m_rows.assign(static_cast<std::size_t>(area.y1 - area.y0), Columns{area.x0, area.x1});
}

// Takes columns lo to hi (both included) of row y out of the fill, so whoever takes them has to
// write them. Only one range is kept per row, so a span can be cut from either end but not from
// the middle. With 0 to 99 waiting, taking 0 to 39 leaves 40 to 99, and taking 80 to 99 then
// leaves 40 to 79. Taking 50 to 59 now returns false and changes nothing: the row has to be filled
// before it is drawn on.
bool PendingFill::Take(long long y, long long lo, long long hi)
{
    if (y < m_area.y0 || y >= m_area.y1)
        return true;
    Columns& c = m_rows[static_cast<std::size_t>(y - m_area.y0)];
    const long long end = hi + 1;
    if (end <= c.first || lo >= c.last)
        return true;  // nothing left to fill there
    if (lo <= c.first) {
        // The minimum stops first from passing last when the span reaches beyond the range; the
        // row is then simply empty.
        c.first = std::min(c.last, end);
        return true;
    }
    if (end >= c.last) {
        c.last = lo;
        return true;
    }
    return false;
}

// Fills what is still owed in rows y0 up to but not including y1, clipped to the fill's area. The
// fill stays active even when no row has anything left; Finish is what ends it.
void PendingFill::FillRows(std::uint32_t* pixels, long long width, long long y0, long long y1)
{
    for (long long y = std::max(y0, m_area.y0); y < std::min(y1, m_area.y1); ++y) {
        Columns& c = m_rows[static_cast<std::size_t>(y - m_area.y0)];
        if (c.first < c.last)
            std::fill(pixels + y * width + c.first, pixels + y * width + c.last, m_colour);
        // Marks the row as done, so a later call over the same rows cannot paint over what has
        // been drawn there since.
        c.first = c.last;
    }
}

void PendingFill::Finish(std::uint32_t* pixels, long long width)
{
    if (!m_active)
        return;
    FillRows(pixels, width, m_area.y0, m_area.y1);
    m_active = false;
}

// Writes straight into the published pixels. The callers here hold m_mutex and call Unshare first,
// so that a snapshot someone still holds does not change under its reader.
void PixelStore::FinishFill()
{
    m_fill.Finish(m_pixels->data(), m_width);
}

// Makes a fill cost almost nothing until the pixels are needed: Snapshot and Lock carry out what
// is left of it. Two fills in a row where the second covers the first never write the first one's
// pixels.
void PixelStore::FillLater(const PixelRect& area, std::uint32_t colour)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fill.Active()) {
        const PixelRect& waiting = m_fill.Area();
        // A fill that covers the waiting one makes it moot.
        if (!(area.x0 <= waiting.x0 && area.y0 <= waiting.y0 && area.x1 >= waiting.x1 && area.y1 >= waiting.y1)) {
            // Start would forget the waiting fill, so the part outside the new area has to be
            // written now. With rows 0 to 99 waiting and a new fill of rows 0 to 49, rows 50 to 99
            // would otherwise keep their old pixels.
            Unshare();
            FinishFill();
        }
    }
    m_fill.Start(area, colour);
}

// Hands out the current pixels without copying them. Readers see only the words and know nothing
// of m_fill, so a waiting fill has to be written first. An Unlock later puts another buffer in
// place and leaves this one to its holders.
std::shared_ptr<const PixelStore::Pixels> PixelStore::Snapshot()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_fill.Active()) {
        Unshare();
        FinishFill();
    }
    return m_pixels;
}

// Gives the caller a private buffer to write, which stays unseen by snapshots until Unlock
// publishes it, or the published pixels themselves for a read-only lock. One lock at a time is
// allowed, of either kind.
HRESULT PixelStore::Lock(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    // An empty or reversed rectangle is refused too. The sign tests come first, so right and
    // bottom are known to be positive when they are cast to UINT.
    if (rect && (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
                 static_cast<UINT>(rect->right) > m_width || static_cast<UINT>(rect->bottom) > m_height))
        return D3DERR_INVALIDCALL;
    // Asked after the argument checks, so a call with bad arguments does not use up an armed
    // failure.
    if (const HRESULT hr = TakeTestFailure(D3DTestCall::LockRect))
        return hr;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_locked)
        return D3DERR_INVALIDCALL;
    // Both the copy made below and the read-only view are taken from m_pixels, so the waiting fill
    // has to be in there by now.
    if (m_fill.Active()) {
        Unshare();
        FinishFill();
    }
    m_locked = true;
    m_readOnly = (flags & D3DLOCK_READONLY) != 0;
    // Read-only wins when both flags are given: such a lock replaces nothing, so it must not count
    // as a refill in Unlock.
    m_discarding = !m_readOnly && (flags & D3DLOCK_DISCARD) != 0;
    std::uint32_t* bits = nullptr;
    if (m_readOnly) {
        // Drawing meanwhile copies before it writes (Modify), so these stay as they are.
        m_reading = m_pixels;
        bits = m_reading->data();
    } else {
        // A discarding lock skips the copy. The published pixels stay as they
        // are (readers may still take them until the unlock); pixels an
        // earlier unlock replaced and no one held any more are used again,
        // cleared as fresh ones would be (unless the caller writes them all).
        if (!(flags & D3DLOCK_DISCARD)) {
            // The whole store is copied even when rect names a small part, because Unlock replaces
            // all the pixels and those the caller leaves alone must carry over.
            m_staging = std::make_unique<Pixels>(*m_pixels);
        } else if (std::unique_ptr<Pixels> spare = TakeSpare()) {
            m_staging = std::move(spare);
            if (!(flags & D3DLOCK_UNCLEARED))
                std::fill(m_staging->begin(), m_staging->end(), 0u);
        } else {
            m_staging = std::make_unique<Pixels>(m_pixels->size());
        }
        bits = m_staging->data();
    }
    // The offset counts pixels, not bytes: left 8, top 2 in a store 640 wide moves on by 2 * 640 +
    // 8 = 1288 words. The pitch stays that of a full row.
    if (rect)
        bits += static_cast<std::size_t>(rect->top) * m_width + rect->left;
    locked->pBits = bits;
    locked->Pitch = static_cast<INT>(m_width * 4);
    return D3D_OK;
}

HRESULT PixelStore::Unlock()
{
    // An armed failure returns before anything changes: the store stays locked with its staged
    // pixels, and a second Unlock can still publish them.
    if (const HRESULT hr = TakeTestFailure(D3DTestCall::UnlockRect))
        return hr;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_locked)
        return D3DERR_INVALIDCALL;
    if (!m_readOnly) {
        // A fill asked for while the lock was held went to the pixels replaced now.
        m_fill = PendingFill{};
        // A store filled once (an image, a still) keeps no spare: only one
        // filled again and again (a video) needs it. The replaced pixels
        // come back as the spare once their last reader lets go of them
        // (at once when no snapshot holds them).
        if (m_discarding && m_written) {
            // The order matters twice. wanted is set before the pixels are replaced, since their
            // release may run the box's deleter at once and it keeps nothing unless wanted is set.
            // The guard ends with this block, because that deleter locks the same mutex and would
            // otherwise wait for its own thread.
            std::lock_guard<std::mutex> spare(m_spare->mutex);
            m_spare->wanted = true;
        }
        // Publishing swaps the pointer and copies no pixels; snapshots taken earlier keep the old
        // buffer.
        m_pixels = Publishable(std::move(m_staging));
        m_written = true;
    }
    m_staging.reset();
    m_reading.reset();
    m_locked = false;
    return D3D_OK;
}

// Counts the published pixels and the spare, but neither a staged buffer nor old ones that readers
// still hold. The store's mutex is taken before the box's, the same order as in Lock and Unlock;
// the reverse could deadlock.
std::size_t PixelStore::HeldTexels() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::lock_guard<std::mutex> spare(m_spare->mutex);
    return m_pixels->size() + (m_spare->pixels ? m_spare->pixels->size() : 0);
}

// Empties the box and returns null when there was nothing in it. wanted stays set, so the next
// buffer let go of can fill the box again.
std::unique_ptr<PixelStore::Pixels> PixelStore::TakeSpare()
{
    std::lock_guard<std::mutex> guard(m_spare->mutex);
    return std::move(m_spare->pixels);
}

namespace {

// Copies the pixels of r into an image of its own, which stays valid after the store changes or
// goes away. r must lie inside the store; nothing is clipped here.
QImage PartImage(PixelStore& store, const std::shared_ptr<const PixelStore::Pixels>& pixels, const PixelRect& r)
{
    const long long stride = store.Width();
    const int w = static_cast<int>(r.x1 - r.x0);
    const int h = static_cast<int>(r.y1 - r.y0);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // The alpha byte of this format carries no meaning, so it is forced to 0xFF below: 0x00123456
    // becomes 0xFF123456. Left at 0 it would make the pixel transparent.
    const bool opaque = store.Format() == D3DFMT_X8R8G8B8;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint32_t* src = pixels->data() + static_cast<std::size_t>((r.y0 + y) * stride + r.x0);
        for (int x = 0; x < w; ++x)
            line[x] = opaque ? (src[x] | 0xFF000000u) : src[x];
    }
    return image;
}

}  // namespace

QImage SurfaceImage(PixelStore& store)
{
    return PartImage(store, store.Snapshot(), PixelRect{0, 0, store.Width(), store.Height()});
}

namespace {

// The pixels of r as they stand in pixels, without a copy.
D3DFramePart PartView(PixelStore& store, const std::shared_ptr<const PixelStore::Pixels>& pixels, const PixelRect& r)
{
    const long long stride = store.Width();
    const bool opaque = store.Format() == D3DFMT_X8R8G8B8;
    const auto* first = reinterpret_cast<const uchar*>(pixels->data() + static_cast<std::size_t>(r.y0 * stride + r.x0));
    // The step from line to line is the store's full row, not the width of r, which is what lets
    // the image show a part in place. It does not own the memory: the caller must hold pixels for
    // as long as the view is used.
    const QImage view(first, static_cast<int>(r.x1 - r.x0), static_cast<int>(r.y1 - r.y0),
                      static_cast<qsizetype>(4 * stride),
                      opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    return D3DFramePart{QPoint(static_cast<int>(r.x0), static_cast<int>(r.y0)), view, opaque};
}

}  // namespace

}  // namespace d3d8_detail

// ---- Surfaces and textures --------------------------------------------------

IDirect3DSurface8::IDirect3DSurface8(std::shared_ptr<PixelStore> store) : m_store(std::move(store)) {}
IDirect3DSurface8::~IDirect3DSurface8() = default;

HRESULT IDirect3DSurface8::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    m_store->Describe(desc);
    return D3D_OK;
}

HRESULT IDirect3DSurface8::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    return m_store->Lock(locked, rect, flags);
}

HRESULT IDirect3DSurface8::UnlockRect()
{
    return m_store->Unlock();
}

IDirect3DTexture8::IDirect3DTexture8(std::shared_ptr<PixelStore> store) : m_store(std::move(store)) {}
IDirect3DTexture8::~IDirect3DTexture8() = default;

HRESULT IDirect3DTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    // A texture has a single level here, so level 0 alone is accepted, in this method and in the
    // two that lock and unlock.
    if (level != 0 || !desc)
        return D3DERR_INVALIDCALL;
    m_store->Describe(desc);
    return D3D_OK;
}

HRESULT IDirect3DTexture8::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (level != 0)
        return D3DERR_INVALIDCALL;
    return m_store->Lock(locked, rect, flags);
}

HRESULT IDirect3DTexture8::UnlockRect(UINT level)
{
    if (level != 0)
        return D3DERR_INVALIDCALL;
    return m_store->Unlock();
}

// ---- The Direct3D object ------------------------------------------------------

namespace {

// Both formats take one 32-bit word per pixel, which the sizes and pitches above count on.
// D3DFMT_UNKNOWN is not among them, so CreateDevice lets it through separately.
bool IsPixelFormat(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

}  // namespace

HRESULT IDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    if (adapter != D3DADAPTER_DEFAULT || !mode)
        return D3DERR_INVALIDCALL;
    if (const HRESULT hr = TakeTestFailure(D3DTestCall::DisplayMode))
        return hr;
    mode->Width = 1024;
    mode->Height = 768;
    mode->RefreshRate = 60;
    mode->Format = D3DFMT_X8R8G8B8;
    // The screen can be asked only when the running application is a QGuiApplication. With none,
    // with a plain QCoreApplication, or with no usable screen, the 1024 x 768 set above stands.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize size = screen->size();
            if (size.width() > 0 && size.height() > 0) {
                mode->Width = static_cast<UINT>(size.width());
                mode->Height = static_cast<UINT>(size.height());
            }
        }
    }
    return D3D_OK;
}

HRESULT IDirect3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed)
{
    // Only windowed use of the one adapter is offered; full screen gets the same answer as an
    // unknown format.
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || !windowed || !IsPixelFormat(displayFormat) ||
        !IsPixelFormat(backBufferFormat))
        return D3DERR_NOTAVAILABLE;
    if (const HRESULT hr = TakeTestFailure(D3DTestCall::CheckDeviceType))
        return hr;
    return D3D_OK;
}

HRESULT IDirect3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device)
{
    (void)behaviour;
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // The out pointer has been nulled by now, so every failure from here on leaves the caller with
    // null rather than a stale device.
    if (adapter != D3DADAPTER_DEFAULT || !params)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !params->Windowed || params->EnableAutoDepthStencil ||
        params->BackBufferCount > 1 || params->MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_NOTAVAILABLE;
    if (params->BackBufferWidth < 1 || params->BackBufferHeight < 1 || params->BackBufferWidth > kMaxSide ||
        params->BackBufferHeight > kMaxSide)
        return D3DERR_INVALIDCALL;
    if (params->BackBufferFormat != D3DFMT_UNKNOWN && !IsPixelFormat(params->BackBufferFormat))
        return D3DERR_NOTAVAILABLE;
    if (const HRESULT hr = TakeTestFailure(D3DTestCall::CreateDevice))
        return hr;
    // The parameters are completed for the caller only after every check has passed, so a refused
    // call leaves them as they were. A count of 0 becomes 1, and an unknown format becomes
    // D3DFMT_X8R8G8B8.
    params->BackBufferCount = 1;
    if (params->BackBufferFormat == D3DFMT_UNKNOWN)
        params->BackBufferFormat = D3DFMT_X8R8G8B8;
    *device = new IDirect3DDevice8(params->hDeviceWindow ? params->hDeviceWindow : focusWindow, *params);
    return D3D_OK;
}

IDirect3D8* Direct3DCreate8(UINT sdkVersion)
{
    // A wrong version is refused before the armed failure is looked at, so that failure stays
    // armed for the next call.
    if (sdkVersion != D3D_SDK_VERSION || TakeTestFailure(D3DTestCall::Create) != 0)
        return nullptr;
    return new IDirect3D8();
}

// ---- Presenter registry ----------------------------------------------------------

namespace {

// Stands in while no presenter is registered, keeping one image per window. A null window is a key
// like any other. The mutex lets a test read a frame while a device on another thread presents.
class HeadlessPresenter : public ID3DPresenter {
public:
    void PresentFrame(HWND window, const QImage& frame) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_frames[window] = frame;
    }
    bool PresentParts(HWND window, QSize frameSize, const std::vector<D3DFramePart>& parts) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_frames.find(window);
        // Parts make sense only on top of a full frame of the same size. After a resize or a Clear
        // this returns false, and nothing has been patched.
        if (it == m_frames.end() || it->second.size() != frameSize)
            return false;
        // Writing to the kept image detaches it from copies that share its data, so a frame handed
        // out by Last earlier does not change.
        QImage& kept = it->second;
        for (const D3DFramePart& part : parts)
            D3DCopyFramePart(kept, QPoint(0, 0), part);
        return true;
    }
    QImage Last(HWND window)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto it = m_frames.find(window);
        return it == m_frames.end() ? QImage() : it->second;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_frames.clear();
    }

private:
    std::mutex m_mutex;  // guards m_frames
    std::map<HWND, QImage> m_frames;
};

struct PresenterRegistry {
    std::mutex mutex;  // guards presenter
    ID3DPresenter* presenter = nullptr;
    HeadlessPresenter headless;
};

// Built on first use, so a registration made during static initialisation already finds it; the
// language makes that first use thread-safe.
PresenterRegistry& Presenters()
{
    static PresenterRegistry registry;
    return registry;
}

}  // namespace

void D3DSetPresenter(ID3DPresenter* presenter)
{
    std::lock_guard<std::mutex> guard(Presenters().mutex);
    Presenters().presenter = presenter;
}

QImage D3DHeadlessLastFrame(HWND window)
{
    return Presenters().headless.Last(window);
}

void D3DHeadlessClearFrames()
{
    Presenters().headless.Clear();
}

void D3DCopyFramePart(QImage& picture, QPoint origin, const D3DFramePart& part)
{
    const QRect area(origin + part.at, part.image.size());
    const QImage::Format format = picture.format();
    // An opaque part needs only one word per pixel in the picture, since its alpha is set while
    // copying. A part with alpha must match the format exactly: premultiplied pixels copied as
    // they are into Format_ARGB32 would be read with the wrong colours.
    const bool words = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                       format == QImage::Format_ARGB32_Premultiplied;
    // Row by row where each pixel is one word in both; otherwise (and
    // clipped at the picture's edges) through a painter.
    const bool direct = picture.rect().contains(area) && (part.opaque ? words : format == part.image.format());
    if (!direct) {
        QPainter painter(&picture);
        // Source mode replaces the pixels; the default mode would blend a translucent part with
        // what is already there.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // An opaque part's alpha bytes are undefined: converting sets them.
        painter.drawImage(area.topLeft(), part.opaque ? part.image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                                      : part.image);
        return;
    }
    const int width = part.image.width();
    for (int y = 0; y < part.image.height(); ++y) {
        auto* into = reinterpret_cast<std::uint32_t*>(picture.scanLine(area.top() + y)) + area.left();
        const auto* from = reinterpret_cast<const std::uint32_t*>(part.image.constScanLine(y));
        if (part.opaque)
            for (int x = 0; x < width; ++x)
                into[x] = from[x] | 0xFF000000u;
        else
            std::memcpy(into, from, 4 * static_cast<std::size_t>(width));
    }
}

void d3d8_detail::PresentToHook(HWND window, const QImage& frame)
{
    // Called without the registry's lock held, so a presenter may repaint
    // (and so present again) before it returns.
    ID3DPresenter* presenter = nullptr;
    {
        std::lock_guard<std::mutex> guard(Presenters().mutex);
        presenter = Presenters().presenter;
    }
    if (presenter)
        presenter->PresentFrame(window, frame);
    else
        Presenters().headless.PresentFrame(window, frame);
}

bool d3d8_detail::PresentPartsToHook(HWND window, PixelStore& store, const std::vector<PixelRect>& rects)
{
    // Held in a local until the presenter returns, because the parts look straight into this
    // buffer. If the store is written meanwhile, the snapshot keeps its own pixels.
    const auto pixels = store.Snapshot();
    std::vector<D3DFramePart> parts;
    parts.reserve(rects.size());
    for (const PixelRect& r : rects)
        parts.push_back(PartView(store, pixels, r));
    const QSize size(static_cast<int>(store.Width()), static_cast<int>(store.Height()));
    ID3DPresenter* presenter = nullptr;
    {
        std::lock_guard<std::mutex> guard(Presenters().mutex);
        presenter = Presenters().presenter;
    }
    // Called with the registry's lock released, as in PresentToHook. False means the window was
    // not patched and the whole frame has to be presented.
    return presenter ? presenter->PresentParts(window, size, parts) : Presenters().headless.PresentParts(window, size, parts);
}

// ---- Test hooks ------------------------------------------------------------------

namespace {

struct TestHooks {
    std::mutex mutex;  // guards armed and failure
    bool armed[static_cast<int>(D3DTestCall::Count_)] = {};
    HRESULT failure[static_cast<int>(D3DTestCall::Count_)] = {};
    // Set once any failure is armed and cleared only by D3DTestReset, so that calls in ordinary
    // use skip the mutex.
    std::atomic<bool> anyArmed{false};
    std::atomic<bool> pow2{false};
    std::atomic<long> textures{0};
    std::atomic<bool> generalOnly{false};
    std::atomic<long> fastTriangles{0};
    std::atomic<long> fastLines{0};
    std::atomic<long> reusedSamples{0};
};

TestHooks& Hooks()
{
    static TestHooks hooks;
    return hooks;
}

}  // namespace

// Returns the failure armed for this call and disarms it, so it strikes once; 0 means carry on.
HRESULT d3d8_detail::TakeTestFailure(D3DTestCall call)
{
    TestHooks& hooks = Hooks();
    if (!hooks.anyArmed.load())
        return 0;
    std::lock_guard<std::mutex> guard(hooks.mutex);
    const int i = static_cast<int>(call);
    if (!hooks.armed[i])
        return 0;
    hooks.armed[i] = false;
    // Callers take 0 for no failure, so a failure armed with code 0 is reported as E_FAIL rather
    // than lost.
    return hooks.failure[i] == 0 ? E_FAIL : hooks.failure[i];
}

bool d3d8_detail::TestRoundsToPow2()
{
    return Hooks().pow2.load();
}

void d3d8_detail::CountTextureCreated()
{
    ++Hooks().textures;
}

bool d3d8_detail::TestGeneralPathOnly()
{
    // Relaxed order is enough: the flag stands alone and no other data is read on the strength of
    // it. The counters below are relaxed for the same reason.
    return Hooks().generalOnly.load(std::memory_order_relaxed);
}

void d3d8_detail::CountFastTriangle()
{
    Hooks().fastTriangles.fetch_add(1, std::memory_order_relaxed);
}

void d3d8_detail::CountReusedSamples()
{
    Hooks().reusedSamples.fetch_add(1, std::memory_order_relaxed);
}

void d3d8_detail::CountFastLine()
{
    Hooks().fastLines.fetch_add(1, std::memory_order_relaxed);
}

// Arms one failure for the next use of this call. Arming the same call again before it strikes
// replaces the code; failures do not queue up.
void D3DTestFailNext(D3DTestCall call, HRESULT hr)
{
    TestHooks& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.mutex);
    hooks.armed[static_cast<int>(call)] = true;
    hooks.failure[static_cast<int>(call)] = hr;
    hooks.anyArmed = true;
}

void D3DTestLoseDevice(IDirect3DDevice8* device)
{
    if (device)
        device->State().lost = 1;
}

void D3DTestRoundTexturesToPow2(bool on)
{
    Hooks().pow2 = on;
}

void D3DTestGeneralPathOnly(bool on)
{
    Hooks().generalOnly = on;
}

void D3DTestBandRows(int rows)
{
    SetTestBandRows(rows);
}

long D3DTestFastTriangles()
{
    return Hooks().fastTriangles.load();
}

long D3DTestReusedSamples()
{
    return Hooks().reusedSamples.load();
}

long D3DTestFastLines()
{
    return Hooks().fastLines.load();
}

long D3DTestTexturesCreated()
{
    return Hooks().textures.load();
}

// Puts the switches and counters back to their starting values. The failure codes may stay, as
// they are read only for an armed call. The registered presenter, kept frames and a device marked
// lost are not touched.
void D3DTestReset()
{
    TestHooks& hooks = Hooks();
    std::lock_guard<std::mutex> guard(hooks.mutex);
    for (bool& armed : hooks.armed)
        armed = false;
    hooks.anyArmed = false;
    hooks.pow2 = false;
    hooks.textures = 0;
    hooks.generalOnly = false;
    hooks.fastTriangles = 0;
    hooks.fastLines = 0;
    hooks.reusedSamples = 0;
    // The band rows are not part of TestHooks, so they are put back through their own setter.
    SetTestBandRows(0);
}
