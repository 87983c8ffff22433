/*
 * Draws a horizontal time ruler with a play cursor, chapter marks and key frames, and lets the
 * mouse, keys and menu move or edit them. Positions are stored as frames; FramesToPixels turns
 * them into content pixels through the ratio of m_contentLength to m_totalFrames, and subtracting
 * m_offset gives client pixels. Loading a track runs Fit for the scale and RebuildMarkers for the
 * marks, while a press, drag and release run through MoveMarker and end in ReleaseDragged and
 * EndDrag. The marker list is kept sorted by frame, since drawing and insertion depend on it. The
 * owner window learns of changes through message ids handed to Create.
 */
#include "ui/editors/CTimeLineScale.h"

#include "assets/filters/CFilterResizeStretch.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "platform/imaging/PLTextException.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinUser.h"
#include "ui/editors/CWndProjObjPopup.h"
#include "ui/shell/FileCommands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>

IMPLEMENT_DYNAMIC(CTimeLineScale, CCtrlRuler)

const UINT& WM_SCROLL_TIMELINE()
{
    // RegisterWindowMessage gives the same id for the same string throughout a session, so another
    // window can send this message by using that text. Being static, the id has a lasting address
    // that the message map can refer to.
    static const UINT message = RegisterWindowMessage(u"CWndTrackEditor_WM_SCROLL_TIMELINE");
    return message;
}

BEGIN_MESSAGE_MAP(CTimeLineScale, CCtrlRuler)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_CAPTURECHANGED()
    ON_REGISTERED_MESSAGE(WM_SCROLL_TIMELINE(), OnScrollTimeline)
END_MESSAGE_MAP()

namespace {

// Every thumbnail is decoded through one picture of the video's size.
PLDIBSection& SharedDecodeBitmap()
{
    static PLDIBSection bitmap;
    return bitmap;
}

// Mark thumbnails by video file, frame and size, the most recently used
// kMost kept (about 9 KB each at 56 x 42). Used from the interface thread.
class KeptThumbnails {
public:
    // Size and modification time are part of the key, so a file replaced under the same path
    // misses the old pictures instead of showing them.
    struct Key {
        std::u16string path;
        long long size = 0;
        long long time = 0;  // nanoseconds
        int frame = 0;
        int width = 0;
        int height = 0;
        // The map orders its keys by this comparison, member by member from path to height. A
        // field added to the struct joins it without further code.
        auto operator<=>(const Key&) const = default;
    };

    static KeptThumbnails& Instance()
    {
        static KeptThumbnails kept;
        return kept;
    }

    // A hit renews the entry's stamp, which protects it from the next eviction. The shared pointer
    // lets the caller go on using the picture after the entry is dropped.
    std::shared_ptr<PLDIBSection> Find(const Key& key)
    {
        const auto found = m_entries.find(key);
        if (found == m_entries.end())
            return nullptr;
        found->second.used = ++m_clock;
        return found->second.picture;
    }

    void Keep(const Key& key, std::shared_ptr<PLDIBSection> picture)
    {
        // Replacing an existing key needs no room, so eviction runs just for a new key in a full
        // map. At 56 x 42 with 4 bytes a pixel, 512 pictures come to about 4.8 MB.
        if (m_entries.size() >= kMost && !m_entries.contains(key)) {
            // A plain scan for the smallest stamp: with stamps 7, 3 and 9 the entry stamped 3
            // goes. It visits up to 512 entries, little beside the decoding that came before.
            auto oldest = m_entries.begin();
            for (auto at = m_entries.begin(); at != m_entries.end(); ++at)
                oldest = at->second.used < oldest->second.used ? at : oldest;
            m_entries.erase(oldest);
        }
        m_entries[key] = Entry{std::move(picture), ++m_clock};
    }

private:
    static constexpr std::size_t kMost = 512;
    struct Entry {
        std::shared_ptr<PLDIBSection> picture;
        // Value of m_clock at the last use; a larger number means more recent.
        unsigned long long used = 0;
    };
    std::map<Key, Entry> m_entries;
    unsigned long long m_clock = 0;
};

// The file behind a video as a thumbnail key; false when it cannot be told.
bool KeyOf(CMpegVideo& video, int frame, int width, int height, KeptThumbnails::Key& key)
{
    CAsset* asset = video.GetAsset();
    if (!asset)
        return false;
    struct stat st {};
    if (::stat(asset->GetPath().ToUtf8().c_str(), &st) != 0)
        return false;
    key.path = std::u16string(asset->GetPath().View());
    key.size = st.st_size;
    // The seconds are widened before the multiplication; 1,700,000,000 seconds become 1.7e18
    // nanoseconds, which still fits a signed 64-bit number.
    key.time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    key.frame = frame;
    key.width = width;
    key.height = height;
    return true;
}

// The per-channel sum of two colours, each channel modulo 256.
COLORREF AddChannels(COLORREF a, int r, int g, int b)
{
    return RGB((GetRValue(a) + r) & 0xFF, (GetGValue(a) + g) & 0xFF, (GetBValue(a) + b) & 0xFF);
}

// LineTo leaves out its end point, so callers pass one pixel more: from x - 4 to x + 5 colours
// nine pixels.
void Line(CDC* dc, int x0, int y0, int x1, int y1)
{
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y1);
}

} // namespace

// ---- CTimeLineMarker -------------------------------------------------------------------------------------

CTimeLineMarker::CTimeLineMarker(CDvdTrackMark* mark, int frame) : m_mark(mark), m_frame(frame) {}

CTimeLineMarker::~CTimeLineMarker() = default;

// A marker without a mark, such as the cursor, counts as unlocked and can be moved freely.
bool CTimeLineMarker::IsLocked() const
{
    return m_mark && m_mark->IsLocked();
}

CString CTimeLineMarker::GetName() const
{
    if (!m_mark || !m_mark->GetName())
        return CString();
    return CString(m_mark->GetName());
}

// The result counts from the start of the content; callers subtract m_offset to get a client
// position.
int CTimeLineMarker::GetPixel(const CTimeLineScale& scale) const
{
    return scale.FramesToPixels(m_frame);
}

// Does nothing for a locked mark, and says nothing about it. With updateMark FALSE just the marker
// on screen moves and the mark keeps its frame, which is how a drag previews a position before the
// release writes it.
void CTimeLineMarker::SetFrame(int frame, BOOL updateMark)
{
    if (IsLocked())
        return;
    m_frame = frame;
    if (updateMark && m_mark)
        m_mark->SetFrame(frame);
}

void CTimeLineMarker::SetPixel(int pixel, const CTimeLineScale& scale, BOOL updateMark)
{
    SetFrame(scale.PixelsToFrames(pixel), updateMark);
}

// Picks the setting that holds the three colours: the cursor has its own, mark types 1 and 2 have
// theirs, and other types share the chapter colours.
int CTimeLineMarker::GetColorSetting() const
{
    if (!m_mark)
        return CGlobal::SETTING_COLOR3SEEK;
    switch (m_mark->GetType()) {
    case 1:
        return CGlobal::SETTING_COLOR3PROG;
    case 2:
        return CGlobal::SETTING_COLOR3CELL;
    default:
        return CGlobal::SETTING_COLOR3CHAP;
    }
}

// colors[0] is the top of the handle's gradient, colors[1] the shade it runs towards, and
// colors[2] the vertical line.
void CTimeLineMarker::GetColors(COLORREF colors[3]) const
{
    int values[3] = {};
    CGlobal::Instance().GetSettingIntArrayFilled(GetColorSetting(), values, 3);
    for (int i = 0; i < 3; ++i)
        colors[i] = COLORREF(values[i]);
}

void CTimeLineMarker::DrawHandle(CDC* dc, int x, int top, int height, bool selected) const
{
    COLORREF c[3];
    GetColors(c);
    // Change per row for each channel, negative when the handle gets darker. From 200 to 70 it is
    // -10, so the last row (i = 12) has 80: the gradient stops one step short of the end colour.
    const int dr = (int(GetRValue(c[1])) - int(GetRValue(c[0]))) / 13;
    const int dg = (int(GetGValue(c[1])) - int(GetGValue(c[0]))) / 13;
    const int db = (int(GetBValue(c[1])) - int(GetBValue(c[0]))) / 13;
    for (int i = 0; i < 13; ++i) {
        const COLORREF row = AddChannels(c[0], i * dr, i * dg, i * db);
        const int y = top + 1 + i;
        // Ten rows of nine pixels form the body; the last three shrink to 7, 5 and 3 pixels and
        // make the point, staying centred on x.
        if (i < 10)
            dc->FillSolidRect(x - 4, y, 9, 1, row);
        else
            dc->FillSolidRect(x - 3 + (i - 10), y, 7 - 2 * (i - 10), 1, row);
    }
    CPen linePen(PS_SOLID, 1, c[2]);
    CPen* old = dc->SelectObject(&linePen);
    Line(dc, x, top + 14, x, top + height);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    dc->SelectObject(&black);
    Line(dc, x - 4, top, x + 5, top);
    const POINT outline[] = {{x + 5, top + 1}, {x + 5, top + 10}, {x + 1, top + 14}, {x - 1, top + 14},
                             {x - 5, top + 10}, {x - 5, top}};
    dc->Polyline(outline, 6);
    // The selected marker gets a second outline one pixel inside the first, so it looks thicker
    // without growing.
    if (selected) {
        const POINT inner[] = {{x - 4, top + 1}, {x + 4, top + 1}, {x + 4, top + 10}, {x + 1, top + 13},
                               {x - 1, top + 13}, {x - 4, top + 10}, {x - 4, top + 1}};
        dc->Polyline(inner, 7);
    }
    // Both pens are destroyed on return, so neither may still be selected in the device context.
    dc->SelectObject(old);
}

void CTimeLineMarker::DrawLine(CDC* dc, int x, int top, int height) const
{
    COLORREF c[3];
    GetColors(c);
    dc->FillSolidRect(x, top, 1, height, c[2]);
}

// Releases the large shared decoding picture. Finished thumbnails are separate resized pictures
// and stay valid.
void CTimeLineMarker::FreeDecodeBitmap()
{
    SharedDecodeBitmap().Free();
}

// Looks first at the marker's own picture, then at the shared cache, and decodes as a last resort.
// Returns null without a video, with a size below 1, or when decoding or resizing fails. The
// pointer belongs to the marker: a later call for another frame or size may replace the picture,
// so callers should not store it.
PLDIBSection* CTimeLineMarker::GetThumbnail(int width, int height)
{
    // A new size makes the held picture useless; frame -1 keeps it from matching until a new one
    // is made.
    if (width != m_thumbnailWidth || height != m_thumbnailHeight) {
        m_thumbnailFrame = -1;
        m_thumbnail.reset();
        m_thumbnailWidth = width;
        m_thumbnailHeight = height;
    }
    CDvdTrack* track = m_mark ? m_mark->GetTrack() : nullptr;
    CMpegVideo* video = track ? track->GetVideoInfo() : nullptr;
    if (!video || width < 1 || height < 1)
        return nullptr;
    // Checked after the video, so a marker whose track no longer has a video returns null rather
    // than its old picture.
    if (m_thumbnail && m_thumbnailFrame == m_frame)
        return m_thumbnail.get();
    KeptThumbnails::Key key;
    const bool keyed = KeyOf(*video, m_frame, width, height, key);
    if (keyed) {
        if (std::shared_ptr<PLDIBSection> kept = KeptThumbnails::Instance().Find(key)) {
            m_thumbnail = std::move(kept);
            m_thumbnailFrame = m_frame;
            return m_thumbnail.get();
        }
    }
    PLDIBSection& decoded = SharedDecodeBitmap();
    // On failure the marker's earlier picture and its frame number stay as they were, and the next
    // call for this frame tries again.
    if (video->DecodeFrame(m_frame, decoded) != 0)
        return nullptr;
    // A new picture each time: the one shown before may be shared.
    auto thumbnail = std::make_shared<PLDIBSection>();
    thumbnail->Create(width, height, 32);
    try {
        CFilterResizeStretch(width, height).Apply(&decoded, thumbnail.get());
    } catch (const PLTextException&) {
        return nullptr;
    }
    // Without a key the picture cannot be recognised later, so it is held by this marker alone.
    if (keyed)
        KeptThumbnails::Instance().Keep(key, thumbnail);
    m_thumbnail = std::move(thumbnail);
    m_thumbnailFrame = m_frame;
    return m_thumbnail.get();
}

// ---- CTimeLineScale ----------------------------------------------------------------------------------------

CTimeLineScale::CTimeLineScale() : m_cursor(nullptr, 0)
{
    m_tickStep = 10;
}

CTimeLineScale::~CTimeLineScale()
{
    // The window goes first, while this class's handlers and the markers they use still exist.
    if (m_hWnd)
        DestroyWindow();
    ClearMarkers();
}

// Keeps the ids of the messages sent to the owner. cursorMoved carries the moved or chosen marker
// in wParam, with lParam 1 when MoveMarker moved the cursor and 0 otherwise; refitted carries the
// new left pixel; dragState carries 1 at the start of a drag and 0 at its end, with this window in
// lParam; makeVisible carries a pixel and 1 for a move to the right; marksChanged carries nothing.
BOOL CTimeLineScale::Create(DWORD style, CWnd* parent, UINT id, UINT cursorMoved, UINT marksChanged, UINT refitted,
                            UINT dragState, UINT makeVisible)
{
    m_cursorMoved = cursorMoved;
    m_marksChanged = marksChanged;
    m_refitted = refitted;
    m_dragState = dragState;
    m_makeVisible = makeVisible;
    return CCtrlRuler::Create(TRUE, kThickness, style, parent, id, TRUE);
}

int CTimeLineScale::OnCreate(LPCREATESTRUCT cs)
{
    if (CCtrlRuler::OnCreate(cs) == -1)
        return -1;
    // Stands until SetTrack supplies the track's own rate; a rate of 29.97 gives 30.
    m_labelEvery = Round(CDvdTrack::GetDefaultFrameRate());
    return 0;
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Values outside the int range are
// held at its ends, because converting them directly is undefined in C++.
int CTimeLineScale::Round(double value)
{
    const double r = value < 0 ? value - 0.5 : value + 0.5;
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

// Sets the scale directly and, unlike Fit, neither posts a message nor repaints. With 100 ticks of
// 5 frames and a step of 10 the content is 1000 pixels for 500 frames, or 2 pixels a frame.
void CTimeLineScale::SetScale(int ticks, int framesPerTick, int tickStep)
{
    m_tickStep = tickStep;
    m_contentLength = ticks * tickStep;
    m_totalFrames = ticks * framesPerTick;
    m_framesPerTick = framesPerTick;
}

// The product is formed in double, as frame times content length can exceed 32 bits. At 1000
// pixels for 500 frames, frame 7 lies at pixel 14.
int CTimeLineScale::FramesToPixels(int frame) const
{
    if (m_totalFrames <= 0)
        return 0;
    return Round(double(frame) * double(m_contentLength) / double(m_totalFrames));
}

// Inverse of FramesToPixels up to rounding: at 1000 pixels for 500 frames, pixel 15 is 7.5 and
// gives frame 8. When several frames share a pixel, a round trip can return a neighbouring frame.
int CTimeLineScale::PixelsToFrames(int pixel) const
{
    if (m_contentLength <= 0)
        return 0;
    return Round(double(pixel) * double(m_totalFrames) / double(m_contentLength));
}

double CTimeLineScale::GetFrameRate() const
{
    return m_pTrack ? m_pTrack->GetFrameRate() : CDvdTrack::GetDefaultFrameRate();
}

// A content pixel, not reduced by m_offset; 0 when there is no track or no video.
int CTimeLineScale::GetVideoEndPixel() const
{
    CMpegVideo* video = m_pTrack ? m_pTrack->GetVideoInfo() : nullptr;
    if (!video)
        return 0;
    int code = 0;
    return FramesToPixels(video->GetFrameCount(code));
}

void CTimeLineScale::GetTimecode(int frame, int& hours, int& minutes, int& seconds, int& frames) const
{
    FramesToTimeCode(GetFrameRate(), frame, hours, minutes, seconds, frames);
}

// Passing null empties the markers but leaves the previous scale in place. In both cases the
// cursor returns to frame 0.
void CTimeLineScale::SetTrack(CDvdTrack* track)
{
    m_pTrack = track;
    if (track) {
        m_labelEvery = Round(track->GetFrameRate());
        m_duration = track->GetDuration();
        Fit();
    }
    RebuildMarkers();
    int h = 0, m = 0, s = 0, f = 0;
    // The timecode arguments are references that may be rewritten, hence the local variables. This
    // message is posted after the one from Fit, so the owner handles the new scale first.
    SetCursorTimecodeAndNotify(h, m, s, f);
}

// Takes over changes to the track already shown and returns whether the scale was refitted. Unlike
// SetTrack it leaves the cursor where it is, unless the content now ends before it.
bool CTimeLineScale::ReloadTrack()
{
    if (!m_pTrack)
        return false;
    // A refit resets the time display; a length that stayed needs none.
    const double duration = m_pTrack->GetDuration();
    const bool refit = duration != m_duration;
    if (refit) {
        m_duration = duration;
        Fit();
    }
    RebuildMarkers();
    if (m_cursor.GetFrame() > m_totalFrames) {
        m_cursor.SetFrame(m_totalFrames, FALSE);
        if (CWnd* owner = GetOwner())
            owner->PostMessage(m_cursorMoved, reinterpret_cast<WPARAM>(&m_cursor), 0);
    }
    Repaint();
    return refit;
}

void CTimeLineScale::SetFramesPerTick(int framesPerTick)
{
    // Fit divides by this value, so it must be at least 1.
    m_framesPerTick = std::max(framesPerTick, 1);
    Fit();
}

// Recomputes the content for the current duration and zoom: at least 60 seconds plus a tenth as
// spare room, and no narrower than the screen up to a whole tick. Ten minutes at 25 frames a
// second are 15000 frames; with 25 frames a tick and a step of 10 that makes 660 ticks, 6600
// pixels and 16500 frames.
void CTimeLineScale::Fit()
{
    // The frame at the left edge is worked out with the old lengths, before they are overwritten,
    // so that the same frame can be placed there again.
    const int leftFrame =
        m_contentLength > 0 ? Round(double(m_offset) * double(m_totalFrames) / double(m_contentLength)) : 0;
    const double seconds = std::max(m_duration, 60.0);
    const double frames = std::trunc(GetFrameRate() * seconds + 0.5);
    const int step = std::max(m_tickStep, 1);
    // The content must stay within a 32-bit pixel count, whatever length a
    // damaged file claims.
    const double most = double(INT_MAX / step);
    int ticks = int(std::min(std::trunc(frames * 1.1 / m_framesPerTick + 0.5), most));
    // One minute at 25 frames a second and 25 frames a tick needs 66 ticks, or 660 pixels at step
    // 10. On a screen 1920 wide it is raised to 192 ticks, which then cover 4800 frames.
    if (ticks * step < GetSystemMetrics(SM_CXSCREEN))
        ticks = GetSystemMetrics(SM_CXSCREEN) / step;
    m_contentLength = step * ticks;
    m_totalFrames = int(std::min(double(m_framesPerTick) * ticks, double(INT_MAX)));
    const int left = m_totalFrames > 0
        ? Round(double(m_contentLength) * double(leftFrame) / double(m_totalFrames))
        : 0;
    // m_offset is not changed here; the owner receives the pixel that puts the former left frame
    // back at the edge.
    if (CWnd* owner = GetOwner())
        owner->PostMessage(m_refitted, WPARAM(left), 0);
}

// Moves the cursor without telling the owner. A time past the end of the content is refused, and
// the four arguments are overwritten with the cursor's present time so the caller can show that
// instead.
BOOL CTimeLineScale::SetCursorTimecode(int& hours, int& minutes, int& seconds, int& frames)
{
    // Adding 0.5 before cutting rounds to the nearest frame: one second at 29.97 is frame 30, and
    // at 25 a time of 0:01:00 and 5 frames is frame 1505.
    const double frame =
        std::trunc(GetFrameRate() * (double(hours) * 3600 + double(minutes) * 60 + seconds) + frames + 0.5);
    if (frame > double(m_totalFrames)) {
        GetTimecode(m_cursor.GetFrame(), hours, minutes, seconds, frames);
        return FALSE;
    }
    m_cursor.SetFrame(int(frame), FALSE);
    Repaint();
    return TRUE;
}

BOOL CTimeLineScale::SetCursorTimecodeAndNotify(int& hours, int& minutes, int& seconds, int& frames)
{
    if (!SetCursorTimecode(hours, minutes, seconds, frames))
        return FALSE;
    // Posted rather than sent, which is possible because the cursor lives as long as this object.
    if (CWnd* owner = GetOwner())
        owner->PostMessage(m_cursorMoved, reinterpret_cast<WPARAM>(&m_cursor), 0);
    return TRUE;
}

// Can be called before the window exists. FALSE skips erasing the background.
void CTimeLineScale::Repaint()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

// Sends and waits, so a marker passed in wParam still exists while the owner handles it. A posted
// message could arrive after the marker was deleted.
void CTimeLineScale::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd* owner = GetOwner())
        owner->SendMessage(message, wParam, lParam);
}

// Cuts the fraction where PixelsToFrames rounds, so a label does not run ahead of its position: at
// 1000 pixels for 500 frames, value 15 is labelled as frame 7, not 8.
void CTimeLineScale::FormatLabel(CString& text, int value)
{
    const int frame = m_contentLength > 0
        ? int(std::trunc(double(value) * double(m_totalFrames) / double(m_contentLength)))
        : 0;
    int h = 0, m = 0, s = 0, f = 0;
    GetTimecode(frame, h, m, s, f);
    text.Format(u"%02d:%02d:%02d:%02d", h, m, s, f);
}

// Takes the gap between the first two key frames as a measure for the whole list. With key frames
// 12 apart they show at 1 pixel a frame (12 pixels) but not at half a pixel (6). MoveMarker uses
// the same test, so a free drag is not drawn to key frames that are hidden.
bool CTimeLineScale::IFramesShowing() const
{
    return m_iFrames.size() >= 2 && FramesToPixels(m_iFrames[1]) - FramesToPixels(m_iFrames[0]) >= 10;
}

// Paints from back to front: ticks, middle line, marks, key frames and last the cursor, which
// therefore lies on top where they overlap.
void CTimeLineScale::DrawTicks(CDC* dc, const RECT& rect)
{
    RECT ticks = rect;
    ticks.top += 20;
    CCtrlRuler::DrawTicks(dc, ticks);
    const int middle = (rect.top + rect.bottom) / 2;
    dc->FillSolidRect(rect.left, middle, rect.right - rect.left, 1, RGB(0, 0, 0));
    DrawMarkers(dc, rect);
    DrawIFrames(dc, rect, middle);
    const int x = FramesToPixels(m_cursor.GetFrame()) - m_offset;
    // The handle reaches five pixels to either side of x, so it is still drawn when its centre is
    // just outside the area.
    if (x + 5 >= rect.left && x - 5 < rect.right)
        m_cursor.DrawHandle(dc, x, rect.top + 21, (rect.bottom - rect.top) - 21, m_selected == &m_cursor);
}

void CTimeLineScale::DrawIFrames(CDC* dc, const RECT& rect, int middle)
{
    if (!IFramesShowing())
        return;
    int values[3] = {};
    CGlobal::Instance().GetSettingIntArrayFilled(CGlobal::SETTING_COLOR3CHAP, values, 3);
    const COLORREF fill = COLORREF(values[0]);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen inside(PS_SOLID, 1, fill);
    CPen* old = dc->SelectObject(&black);
    const int width = rect.right - rect.left;
    // The list is sorted: start at the first key frame that can show.
    const auto first = std::lower_bound(m_iFrames.begin(), m_iFrames.end(), PixelsToFrames(m_offset) - 1);
    // The search starts one frame early to allow for rounding in PixelsToFrames; a key frame that
    // then falls left of the edge is skipped below.
    for (auto at = first; at != m_iFrames.end(); ++at) {
        const int frame = *at;
        const int x = FramesToPixels(frame) - m_offset;
        if (x < 0)
            continue;
        // The frames ascend, so the remaining ones lie further right still.
        if (x > width)
            break;
        const int y = middle - 1;
        dc->FillSolidRect(x - 4, y - 3, 9, 3, fill);
        dc->SelectObject(&black);
        Line(dc, x - 4, y, x + 5, y);
        // A crown two pixels above the block: outer points and two dips.
        const POINT crown[] = {{x - 4, y}, {x - 4, y - 5}, {x - 2, y - 3}, {x, y - 5},
                               {x + 2, y - 3}, {x + 4, y - 5}, {x + 4, y}};
        dc->Polyline(crown, 7);
        dc->SelectObject(&inside);
        Line(dc, x - 2, y - 2, x - 2, y);
        Line(dc, x + 2, y - 2, x + 2, y);
    }
    dc->SelectObject(old);
}

void CTimeLineScale::DrawMarkers(CDC* dc, const RECT& rect)
{
    const int height = rect.bottom - rect.top;
    const CString caption = CResString(kMarkLabelText);
    // Marks without a name are numbered by their place in the list, starting at 1, so adding or
    // deleting one renumbers those after it.
    const auto labelOf = [&](std::size_t i) {
        CString label = m_markers[i]->GetName();
        if (label.IsEmpty())
            label.Format(u"%s %d", LPCTSTR(caption), int(i) + 1);
        return label;
    };
    CFont* bold = CGlobal::Instance().GetFont(2, 9, true, false);
    if (m_markers.size() == 1) {
        // The hint shares the upper half with the start mark's label: it is
        // centred in what the label leaves on its right (on a narrow scale
        // the two were drawn over each other), cut with an ellipsis.
        RECT upper{rect.left, rect.top - 2, rect.right, rect.top + height / 2 - 2};
        const int x = m_markers[0]->GetPixel(*this) - m_offset;
        if (x >= rect.left - 150 && x <= rect.right) {
            // The width has to be measured in the bold font, because the label is drawn with it
            // further down.
            CFont* old = dc->SelectObject(bold);
            // Eight pixels lie before the label and eight after it: a mark at 20 with a label 60
            // wide lets the hint start at 96.
            upper.left = std::max(upper.left, x + 8 + int(dc->GetTextExtent(labelOf(0)).cx) + 8);
            dc->SelectObject(old);
        }
        if (upper.right > upper.left) {
            CFont* old = dc->SelectObject(CGlobal::Instance().GetFont(2, 9, false, false));
            dc->SetTextColor(CGlobal::Instance().GetColor(3));
            dc->SetBkMode(TRANSPARENT);
            dc->DrawText(CString(CResString(kOnlyStartMarkText)), &upper,
                         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            dc->SelectObject(old);
        }
    }
    CFont* old = dc->SelectObject(bold);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        CTimeLineMarker* marker = m_markers[i];
        const int x = marker->GetPixel(*this) - m_offset;
        // A mark slightly left of the area is still processed, as its label runs to the right and
        // can reach into view.
        if (x < rect.left - 150)
            continue;
        if (x > rect.right)
            break;
        marker->DrawHandle(dc, x, 0, height, marker == m_selected);
        const int next = i + 1 < m_markers.size() ? m_markers[i + 1]->GetPixel(*this) - m_offset : INT_MIN;
        // The label ends 18 pixels before the next mark, clear of its handle. Marks at 100 and 200
        // leave 74 pixels, from 108 to 182; marks 26 pixels or less apart leave none and the label
        // is dropped. The last mark has no neighbour to limit it.
        const int room = next == INT_MIN ? 999999 : next - x - 26;
        if (room > 0) {
            RECT text{x + 8, rect.top, x + 8 + room, rect.top + height / 2};
            dc->DrawText(labelOf(i), &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
    }
    dc->SelectObject(old);
}

// ---- Chapter marks ------------------------------------------------------------------------------------------

void CTimeLineScale::ClearMarkers()
{
    for (CTimeLineMarker* marker : m_markers)
        delete marker;
    m_markers.clear();
    if (m_selected != &m_cursor)
        m_selected = nullptr;
    if (m_dragged != &m_cursor)
        m_dragged = nullptr;
}

// Uses a binary search, so the list must be in order before the call. A marker whose frame has
// changed must be taken out first.
void CTimeLineScale::InsertMarker(CTimeLineMarker* marker)
{
    // After every marker of the same frame.
    auto at = std::upper_bound(m_markers.begin(), m_markers.end(), marker->GetFrame(),
                               [](int frame, const CTimeLineMarker* m) { return frame < m->GetFrame(); });
    m_markers.insert(at, marker);
}

// Takes the marker out without deleting it. It searches by address, so it works even when a
// changed frame has upset the order.
void CTimeLineScale::RemoveMarker(CTimeLineMarker* marker)
{
    m_markers.erase(std::remove(m_markers.begin(), m_markers.end(), marker), m_markers.end());
}

CTimeLineMarker* CTimeLineScale::MarkerOf(const CDvdTrackMark* mark) const
{
    for (CTimeLineMarker* marker : m_markers) {
        if (marker->GetMark() == mark)
            return marker;
    }
    return nullptr;
}

int CTimeLineScale::NearestIFrame(int frame) const
{
    return NearestKeyFrame(m_iFrames, frame);
}

int CTimeLineScale::ClampToVideo(int frame) const
{
    // A mark past the video's last picture would start a chapter with no
    // picture in it.
    CMpegVideo* video = m_pTrack ? m_pTrack->GetVideoInfo() : nullptr;
    int code = 0;
    const int count = video ? video->GetFrameCount(code) : 0;
    // With 100 pictures the last frame is 99, so 120 becomes 99. If the count is unknown or zero,
    // just the lower limit of 0 applies.
    if (count > 0 && frame > count - 1)
        return count - 1;
    return std::max(frame, 0);
}

namespace {

// Copies the pointers into a vector in the track's order; the marks still belong to the track.
std::vector<CDvdTrackMark*> MarksOf(const CDvdTrack& track)
{
    std::vector<CDvdTrackMark*> marks;
    for (POSITION pos = track.GetFirstMarkPosition(); pos;)
        marks.push_back(track.GetNextMark(pos));
    return marks;
}

} // namespace

// Showing a track changes nothing in it: its marks are shown where they lie.
// Marks come to key frames when they are made or moved (the chapter
// commands, the wizard, a drag, the marker page), not when they are looked
// at; a mark an older project keeps between key frames stays there until the
// user moves it.
void CTimeLineScale::RebuildMarkers()
{
    ClearMarkers();
    m_iFrames = TrackKeyFrames(m_pTrack);
    if (!m_pTrack) {
        Repaint();
        return;
    }
    for (CDvdTrackMark* mark : MarksOf(*m_pTrack))
        m_markers.push_back(new CTimeLineMarker(mark, mark->GetFrame()));
    // The stable sort keeps marks on the same frame in the track's order, which matches the way
    // InsertMarker treats equal frames.
    std::stable_sort(m_markers.begin(), m_markers.end(),
                     [](const CTimeLineMarker* a, const CTimeLineMarker* b) { return a->GetFrame() < b->GetFrame(); });
    LockStartMark();
    Repaint();
}

// Locks the track's first mark if it lies on frame 0, after which SetFrame and DeleteMarker refuse
// to touch it. A first mark elsewhere is left as it is.
void CTimeLineScale::LockStartMark()
{
    POSITION first = m_pTrack ? m_pTrack->GetFirstMarkPosition() : nullptr;
    CDvdTrackMark* head = first ? m_pTrack->GetMarkAt(first) : nullptr;
    if (head && head->GetFrame() == 0)
        head->SetLocked(TRUE);
}

// Matches the markers to the track's marks after an outside change. Unlike RebuildMarkers it keeps
// the marker objects of surviving marks, along with their thumbnails, and selects the marker of
// the track's current mark. The key frame list is not reloaded.
void CTimeLineScale::ReloadMarkers(BOOL notify)
{
    if (!m_pTrack) {
        ClearMarkers();
        Repaint();
        return;
    }
    // Some markers may be deleted below, so no pointer to one may survive; the selection is found
    // again from the current mark.
    if (m_selected != &m_cursor)
        m_selected = nullptr;
    if (m_dragged != &m_cursor)
        m_dragged = nullptr;
    CDvdTrackMark* current = m_pTrack->GetCurrentMark();
    std::vector<CTimeLineMarker*> kept;
    for (CTimeLineMarker* marker : m_markers) {
        CDvdTrackMark* mark = marker->GetMark();
        // The track is asked whether it still has the mark before anything is read from it.
        if (!m_pTrack->FindMark(mark)) {
            delete marker;
            continue;
        }
        if (marker->GetFrame() != mark->GetFrame())
            marker->SetFrame(mark->GetFrame(), FALSE);
        if (mark == current)
            m_selected = marker;
        kept.push_back(marker);
    }
    m_markers.clear();
    // Frames may have changed, so the list is built again one by one to restore the order.
    for (CTimeLineMarker* marker : kept)
        InsertMarker(marker);
    for (CDvdTrackMark* mark : MarksOf(*m_pTrack)) {
        if (MarkerOf(mark))
            continue;
        auto* marker = new CTimeLineMarker(mark, mark->GetFrame());
        InsertMarker(marker);
        if (mark == current)
            m_selected = marker;
    }
    LockStartMark();
    Repaint();
    if (notify)
        Notify(m_marksChanged, 0, 0);
}

// Takes a client position and returns null without a track or video, or when the track refuses the
// mark. The mark starts at the frame under the pointer; the move to a key frame happens in
// ReleaseDragged.
CTimeLineMarker* CTimeLineScale::AddMarkAt(int x)
{
    if (!m_pTrack || m_pTrack->GetVideo().IsEmpty())
        return nullptr;
    const int frame = ClampToVideo(PixelsToFrames(x + m_offset));
    CDvdTrackMark* mark = m_pTrack->AddMark(0, frame, nullptr);
    if (!mark)
        return nullptr;
    auto* marker = new CTimeLineMarker(mark, frame);
    InsertMarker(marker);
    Repaint();
    Notify(m_cursorMoved, reinterpret_cast<WPARAM>(marker), 0);
    m_dragged = marker;
    m_selected = marker;
    mark->SetCurrent(TRUE);
    return marker;
}

// Refuses locked markers and any that are not in the list, the cursor included. It sends no
// marksChanged, which is left to the caller, so one action that deletes and moves can report once.
BOOL CTimeLineScale::DeleteMarker(CTimeLineMarker* marker)
{
    if (!m_pTrack || !marker || marker->IsLocked()
        || std::find(m_markers.begin(), m_markers.end(), marker) == m_markers.end())
        return FALSE;
    // The track decides first; if it refuses, the marker stays and the two lists still agree.
    if (!m_pTrack->DeleteMark(marker->GetMark(), FALSE))
        return FALSE;
    if (m_dragged == marker)
        m_dragged = nullptr;
    if (m_selected == marker)
        m_selected = nullptr;
    RemoveMarker(marker);
    delete marker;
    Repaint();
    return TRUE;
}

// Marks react in the upper half, the lower half belongs to the cursor. The first match in frame
// order wins: with marks at 100 and 106, a click at 103 finds the one at 100.
CTimeLineMarker* CTimeLineScale::HitMarker(int x, int y) const
{
    CRect client;
    GetClientRect(&client);
    if (y >= client.Height() / 2)
        return nullptr;
    for (CTimeLineMarker* marker : m_markers) {
        if (std::abs(marker->GetPixel(*this) - m_offset - x) <= 5)
            return marker;
    }
    return nullptr;
}

// Takes a client position. The cursor goes to the nearest tick and ignores snap and updateMark. A
// mark goes to its key frame whatever the distance when snap is set; otherwise it does so within
// 15 pixels and while key frames are showing, and follows the pointer elsewhere.
void CTimeLineScale::MoveMarker(CTimeLineMarker* marker, int x, BOOL snap, BOOL updateMark)
{
    if (!marker)
        return;
    int p = x + m_offset;
    if (marker == &m_cursor) {
        const int step = std::max(m_tickStep, 1);
        const int r = p % step;
        // With a step of 10, 44 goes to 40 and 47 to 50; exactly half, as in 45, goes up.
        if (double(r) < step / 2.0)
            p -= r;
        else
            p += step - r;
        m_cursor.SetFrame(PixelsToFrames(p), FALSE);
        Repaint();
        Notify(m_cursorMoved, reinterpret_cast<WPARAM>(&m_cursor), 1);
        return;
    }
    const int n = NearestIFrame(PixelsToFrames(p));
    int frame = PixelsToFrames(p);
    if (snap) {
        // A negative n means there is no key frame to use, and the pointer's own frame stands.
        if (n >= 0)
            frame = n;
    } else if (IFramesShowing() && n >= 0 && std::abs(p - FramesToPixels(n)) < 15) {
        frame = n;
    }
    marker->SetFrame(ClampToVideo(frame), updateMark);
    // Taken out and put back because the new frame may have carried the marker past a neighbour.
    RemoveMarker(marker);
    InsertMarker(marker);
    if (m_pTrack && marker->GetMark())
        m_pTrack->InsertMark(marker->GetMark(), TRUE);
    Repaint();
    Notify(m_cursorMoved, reinterpret_cast<WPARAM>(marker), 0);
}

// The cursor has no mark, so choosing it leaves the current object as it was.
void CTimeLineScale::MakeCurrentObject(CTimeLineMarker* marker)
{
    if (marker && marker->GetMark())
        CGlobal::Instance().SetCurrentObject(marker->GetMark()->GetKindTag());
}

// ---- Mouse and keys ------------------------------------------------------------------------------------------

void CTimeLineScale::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    CRect client;
    GetClientRect(&client);
    m_lastMouse = point;
    m_addedOnPress = false;
    if (point.y >= client.Height() / 2) {
        m_dragged = &m_cursor;
        m_selected = &m_cursor;
        if (m_pTrack)
            m_pTrack->SetCurrentMark(nullptr);
        MoveMarker(&m_cursor, point.x, TRUE, FALSE);
    } else if (CTimeLineMarker* hit = HitMarker(point.x, point.y)) {
        m_dragged = hit;
        m_selected = hit;
        // Remembered so that ReleaseDragged can tell a real move from one that ended where it
        // began.
        m_frameOnPress = hit->GetMark()->GetFrame();
        hit->GetMark()->SetCurrent(TRUE);
        // A press only chooses the mark, whose picture the editor shows; the
        // mark moves once the pointer drags it.
        m_pressPoint = point;
        m_moving = false;
        Notify(m_cursorMoved, reinterpret_cast<WPARAM>(hit), 0);
    } else if (CTimeLineMarker* added = AddMarkAt(point.x)) {
        m_addedOnPress = true;
        m_frameOnPress = added->GetFrame();
    } else {
        Repaint();
        return;
    }
    MakeCurrentObject(m_dragged);
    // With the mouse captured, moves and the release arrive even when the pointer leaves the
    // window.
    SetCapture();
    Notify(m_dragState, 1, reinterpret_cast<LPARAM>(this));
}

void CTimeLineScale::OnMouseMove(UINT, CPoint point)
{
    m_lastMouse = point;
    if (!m_dragged)
        return;
    // The threshold applies to existing marks; the cursor and a new mark follow at once. Once
    // passed it is not tested again, so the mark can be dragged back to its starting point.
    if (m_dragged != &m_cursor && !m_addedOnPress && !m_moving) {
        // The hand's tremble during a click is no drag.
        if (std::abs(point.x - m_pressPoint.x) <= GetSystemMetrics(SM_CXDRAG) &&
            std::abs(point.y - m_pressPoint.y) <= GetSystemMetrics(SM_CYDRAG))
            return;
        m_moving = true;
    }
    CRect client;
    GetClientRect(&client);
    // A pointer outside the window counts as being at its edge. The inner max keeps the upper
    // limit from falling below the lower one in an empty window, which std::clamp does not allow.
    const int x = std::clamp(int(point.x), int(client.left), std::max(int(client.right) - 1, int(client.left)));
    MoveMarker(m_dragged, x, m_dragged == &m_cursor, FALSE);
}

// Ends a mark's drag: moves it to a key frame, writes the frame into the mark, and settles the
// case of two marks on one frame. A locked mark wins over the dragged one; otherwise the dragged
// mark replaces the other.
void CTimeLineScale::ReleaseDragged(int x)
{
    CTimeLineMarker* dragged = m_dragged;
    // A mark only chosen stays where it is, between key frames too.
    if (!m_addedOnPress && !m_moving)
        return;
    MoveMarker(dragged, x, TRUE, TRUE);
    // Evaluated before the clean-up below, which may delete the dragged marker.
    bool changed = m_addedOnPress || dragged->GetMark()->GetFrame() != m_frameOnPress;
    CTimeLineMarker* other = nullptr;
    for (CTimeLineMarker* marker : m_markers) {
        if (marker != dragged && marker->GetFrame() == dragged->GetFrame()) {
            other = marker;
            break;
        }
    }
    if (other) {
        if (other->IsLocked()) {
            if (DeleteMarker(dragged)) {
                // The dragged marker no longer exists here, so the selection passes to the mark
                // that stayed.
                m_selected = other;
                other->GetMark()->SetCurrent(TRUE);
                MakeCurrentObject(other);
                changed = true;
            }
        } else if (DeleteMarker(other)) {
            changed = true;
        }
    }
    // A click that leaves every mark where it was is no edit.
    if (changed)
        Notify(m_marksChanged, 0, 0);
}

void CTimeLineScale::OnLButtonUp(UINT, CPoint point)
{
    // A release without a drag, for instance after a press that started none, is ignored.
    if (!m_dragged)
        return;
    CRect client;
    GetClientRect(&client);
    const int x = std::clamp(int(point.x), int(client.left), std::max(int(client.right) - 1, int(client.left)));
    if (m_dragged != &m_cursor)
        ReleaseDragged(x);
    EndDrag();
}

void CTimeLineScale::EndDrag()
{
    // Cleared before ReleaseCapture, which calls OnCaptureChanged straight away; with m_dragged
    // still set, that handler would report the end of the drag a second time.
    m_dragged = nullptr;
    m_addedOnPress = false;
    if (GetCapture() == this)
        ReleaseCapture();
    Notify(m_dragState, 0, reinterpret_cast<LPARAM>(this));
}

void CTimeLineScale::OnCaptureChanged(CWnd*)
{
    // Capture taken away mid-drag (a dialog, another window): the drag is over.
    if (m_dragged && GetCapture() != this) {
        m_dragged = nullptr;
        m_addedOnPress = false;
        Notify(m_dragState, 0, reinterpret_cast<LPARAM>(this));
    }
}

// When the content scrolls under a still pointer, the same client position means another frame.
// Replaying the last move takes the dragged marker along: at x = 100, an offset going from 0 to 50
// moves it from pixel 100 to 150.
LRESULT CTimeLineScale::OnScrollTimeline(WPARAM, LPARAM)
{
    if (m_dragged)
        OnMouseMove(0, m_lastMouse);
    return 0;
}

// Delete removes the chosen mark; the arrow keys move the cursor by one tick, provided the cursor
// is selected.
void CTimeLineScale::OnKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_DELETE) {
        if (m_selected && m_selected != &m_cursor && DeleteMarker(m_selected))
            Notify(m_marksChanged, 0, 0);
        return;
    }
    if (m_selected != &m_cursor)
        return;
    int direction = 0;
    if (key == VK_LEFT || key == VK_UP)
        direction = -1;
    else if (key == VK_RIGHT || key == VK_DOWN)
        direction = 1;
    if (!direction)
        return;
    const int from = m_cursor.GetPixel(*this);
    // Held within the content; at either end nothing changes and the owner gets no message.
    const int p = std::clamp(from + direction * m_tickStep, 0, m_contentLength);
    if (p == from)
        return;
    // MoveMarker adds m_offset again, so it is taken off here. It also settles on a tick: with a
    // step of 10, Right from 47 aims at 57 and lands on 60.
    MoveMarker(&m_cursor, p - m_offset, TRUE, FALSE);
    Notify(m_makeVisible, WPARAM(p), direction > 0 ? 1 : 0);
}

// A mark under the pointer is selected before the menu opens, because the enabled states and the
// commands work on m_selected. A click elsewhere keeps the earlier selection.
void CTimeLineScale::OnRButtonUp(UINT, CPoint point)
{
    CTimeLineMarker* hit = HitMarker(point.x, point.y);
    if (hit) {
        m_selected = hit;
        hit->GetMark()->SetCurrent(TRUE);
        Repaint();
    }
    CExtPopupMenuWnd popup;
    if (!popup.LoadMenu(m_hWnd, hit ? kMarkerMenu : kScaleMenu))
        return;
    for (int i = 0; i < popup.ItemGetCount(); ++i) {
        const UINT id = popup.ItemGetCmdID(i);
        // Entries without a command id are left alone.
        if (id)
            popup.ItemSetEnabled(i, IsCommandEnabled(id) != FALSE);
    }
    POINT screen{point.x, point.y};
    ClientToScreen(&screen);
    popup.TrackPopupMenu(CWndProjObjPopup::kTrackAlign, screen.x, screen.y);
}

// ---- Commands ------------------------------------------------------------------------------------------------

BOOL CTimeLineScale::IsCommandEnabled(UINT id) const
{
    const bool video = m_pTrack && !m_pTrack->GetVideo().IsEmpty();
    const bool chapter = m_selected && m_selected != &m_cursor;
    switch (id) {
    case ID_CHAPTER_MENUS:
    case ID_EXPORT_STILL:
        return TRUE;
    case ID_REMOVE_ALL_MARKS:
        // A single mark is not enough to offer this command.
        return m_markers.size() > 1;
    case ID_IMPORT_MARKS:
    case ID_CREATE_MARKS:
    case ID_EXPORT_MARKS:
        return video;
    case ID_DELETE_MARK:
        return chapter && !m_selected->IsLocked();
    case ID_CURSOR_TO_MARK:
        return chapter;
    default:
        return FALSE;
    }
}

// TRUE means the id was recognised, even if nothing could be done; FALSE lets OnCommand pass it to
// the base class.
BOOL CTimeLineScale::RunCommand(UINT id)
{
    // Without a track these commands end here. The cases below use m_pTrack unchecked, so the ids
    // of commands that need a track must lie within this range.
    if (id >= ID_CHAPTER_MENUS && id <= ID_EXPORT_MARKS && !m_pTrack)
        return TRUE;
    switch (id) {
    case ID_CHAPTER_MENUS:
        CreateChapterMenus(m_pTrack);
        return TRUE;
    case ID_REMOVE_ALL_MARKS:
        m_pTrack->RemoveAllMarks(TRUE);
        // Drops the markers whose marks are gone, keeps those of any marks that remain, and tells
        // the owner.
        ReloadMarkers(TRUE);
        return TRUE;
    case ID_IMPORT_MARKS:
        if (ImportChapterMarks(m_pTrack, this))
            ReloadMarkers(TRUE);
        return TRUE;
    case ID_CREATE_MARKS:
        if (CreateChapterMarksDlg(m_pTrack))
            ReloadMarkers(TRUE);
        return TRUE;
    case ID_EXPORT_MARKS:
        ExportChapterMarks(m_pTrack, this);
        return TRUE;
    case ID_DELETE_MARK:
        // Checked again here, as a command can arrive by a route other than the menu with its
        // disabled entries.
        if (IsCommandEnabled(id) && DeleteMarker(m_selected)) {
            m_selected = nullptr;
            Notify(m_marksChanged, 0, 0);
        }
        return TRUE;
    case ID_CURSOR_TO_MARK:
        // The cursor settles on the tick nearest the mark, which need not be the mark's exact
        // frame.
        if (IsCommandEnabled(id))
            MoveMarker(&m_cursor, m_selected->GetPixel(*this) - m_offset, TRUE, FALSE);
        return TRUE;
    case ID_EXPORT_STILL:
        if (m_selected && m_selected != &m_cursor)
            ExportStillImage(m_selected->GetMark(), this);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CTimeLineScale::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word of wParam holds the command id.
    if (RunCommand(LOWORD(wParam)))
        return TRUE;
    return CCtrlRuler::OnCommand(wParam, lParam);
}
