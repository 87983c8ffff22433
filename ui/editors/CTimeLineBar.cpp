/*
 * Draws and edits the rows of a timeline: item bars, their heads, and the container that stacks,
 * scrolls and connects them. The container builds rows through a factory and makes its own parent
 * the owner of each row, so row-to-row messages go to the container and track changes go to the
 * owner. A bar keeps its items in a linked chain in frame order; mouse gestures snapshot that
 * chain and reapply the whole movement from the snapshot. Painting searches an index of the chain
 * for the first visible item. A dragged head carries its row number and asks the container to move
 * the stream.
 */
#include "ui/editors/CTimeLineBar.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/mfc/CArchive.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinKeys.h"
#include "platform/win/WinUser.h"
#include "ui/controls/TargetMenus.h"
#include "ui/editors/CTimeLineScale.h"
#include "ui/editors/CWndProjObjPopup.h"
#include "ui/shell/FileCommands.h"
#include "ui/shell/MessageHelpers.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr COLORREF kBarBackground = 0xAAAAAA;
// Past this many items in view a bar fills its background at once.
constexpr std::size_t kManyItems = 64;

// Scales each channel to 70 percent and truncates, so 255 becomes 178. DrawBase uses it for the
// part of an item that lies past the video's end.
COLORREF Darker(COLORREF c)
{
    return RGB(int(GetRValue(c) * 0.7), int(GetGValue(c) * 0.7), int(GetBValue(c) * 0.7));
}

// The pixel the drawing layer stores for a colour (B, G, R, A in memory).
std::uint32_t PixelOf(COLORREF c)
{
    // A COLORREF keeps red in its lowest byte, while these pixels need blue there, so red and blue
    // change places and alpha is set to opaque. RGB(0x12, 0x34, 0x56) is the COLORREF 0x563412 and
    // comes out as 0xFF123456.
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// Rows of one vertical gradient, as wide as any item drawn with it so far,
// with a context on them to copy from.
struct GradientStrip {
    COLORREF top = 0;
    COLORREF bottom = 0;
    int height = 0;
    int width = 0;
    std::vector<std::uint32_t> pixels;
    std::unique_ptr<CDC> source;
};

// A vertical gradient from top to bottom over rect, only where the context
// can show it (an item may be millions of pixels wide): the rows are made
// once per colour pair and height and copied over as a block.
void Gradient(CDC* dc, const RECT& rect, COLORREF top, COLORREF bottom)
{
    const int height = rect.bottom - rect.top;
    int left = rect.left;
    int right = rect.right;
    RECT box;
    // Clipping is horizontal: rows depend on y, so a strip that starts at any column looks the
    // same, while the full height is kept to leave the vertical blend in place. If the clip box
    // cannot be read, the whole rectangle is used.
    if (dc->GetClipBox(&box) != RGN_ERROR) {
        left = std::max(left, int(box.left));
        right = std::min(right, int(box.right));
    }
    if (height <= 0 || right <= left)
        return;
    const int width = right - left;
    // The strips live across calls. When this vector grows, its strips are moved, and a moved
    // pixel vector keeps its buffer, so the contexts that point into those buffers stay valid. The
    // iterator does not survive growth and is taken again after push_back.
    static std::vector<GradientStrip> strips;
    auto strip = std::find_if(strips.begin(), strips.end(), [&](const GradientStrip& s) {
        return s.top == top && s.bottom == bottom && s.height == height;
    });
    if (strip == strips.end()) {
        strips.push_back({top, bottom, height, 0, {}, nullptr});
        strip = strips.end() - 1;
    }
    if (strip->width < width) {
        // The context points into the pixel buffer, which assign may reallocate, so it is dropped
        // first and made again below for the new width.
        strip->source.reset();
        strip->width = width;
        strip->pixels.assign(std::size_t(width) * std::size_t(height), 0);
        for (int y = 0; y < height; ++y) {
            // Blends linearly so that the first row is exactly the top colour and the last exactly
            // the bottom one. From 200 to 100 over 5 rows the values are 200, 175, 150, 125 and
            // 100. The lower bound of 1 on the divisor covers a height of one row, which takes the
            // top colour.
            const auto mix = [&](int a, int b) { return a + (b - a) * y / std::max(height - 1, 1); };
            const std::uint32_t c = PixelOf(RGB(mix(GetRValue(top), GetRValue(bottom)),
                                                mix(GetGValue(top), GetGValue(bottom)),
                                                mix(GetBValue(top), GetBValue(bottom))));
            std::fill_n(strip->pixels.begin() + std::ptrdiff_t(y) * width, width, c);
        }
    }
    // Tested apart from the width: if making the context failed earlier, the pixels are already
    // there and just the context is tried again.
    if (!strip->source) {
        auto source = std::make_unique<CDC>();
        if (!source->CreateOnBits(reinterpret_cast<BYTE*>(strip->pixels.data()), strip->width, height,
                                  std::ptrdiff_t(strip->width) * 4))
            return;
        strip->source = std::move(source);
    }
    dc->BitBlt(left, rect.top, width, height, strip->source.get(), 0, 0, SRCCOPY);
}

CDvdProject* ProjectOf()
{
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

// How far right of its left edge a label's pixels can reach: its width in
// the font plus the row height for overhanging glyphs. Widths are kept per
// font and text (at most a few thousand).
int LabelReach(CDC* dc, CFont* font, const CString& text, int height)
{
    struct Key {
        CFont* font;
        std::u16string text;
        bool operator==(const Key& other) const { return font == other.font && text == other.text; }
    };
    struct Hash {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<std::u16string>()(key.text) ^ std::hash<const void*>()(key.font);
        }
    };
    static std::unordered_map<Key, int, Hash> widths;
    // The text is copied into the key, so an entry does not depend on the caller's string staying
    // alive. The font counts by its pointer, not by its properties.
    Key key{font, std::u16string(LPCTSTR(text), std::size_t(text.GetLength()))};
    auto found = widths.find(key);
    if (found == widths.end()) {
        if (widths.size() >= 4096)
            widths.clear();
        CFont* old = dc->SelectObject(font);
        const int width = dc->GetTextExtent(text).cx;
        dc->SelectObject(old);
        found = widths.emplace(std::move(key), width).first;
    }
    // The height is added after the lookup and is not part of the key, so one measured width
    // serves rows of different heights. A text 70 wide in a row 20 high reaches 90.
    return found->second + std::max(height, 0);
}

// Switches both picture stores, the labels' and the narrow items'. When it is off, DrawBase draws
// everything directly.
bool g_keepLabelPictures = true;

// Shared by the kept label picture and the direct drawing in DrawBase, so that both place and
// shorten a label alike. DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps
// an ampersand in a label as an ordinary character.
constexpr UINT kLabelFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX;

// Folds the values in one after another, so their order matters: from 0, the values 2, 3 give
// 2000005 while 3, 2 give 3000011. Keys whose width and height are swapped therefore hash apart.
std::size_t MixHash(std::size_t h, std::initializer_list<std::size_t> values)
{
    for (const std::size_t v : values)
        h = h * 1000003u ^ v;
    return h;
}

// A picture made once with a context to copy from.
struct KeptPicture {
    QImage image;
    CDC dc;
};

// The picture kept in `pictures` under `key`, made width x height and drawn
// by `draw` when missing; the store is emptied once it holds `limit`.
template <class Pictures, class Key, class Draw>
CDC* KeptPictureOf(Pictures& pictures, std::size_t limit, Key&& key, int width, int height, Draw&& draw)
{
    auto found = pictures.find(key);
    if (found != pictures.end())
        return &found->second->dc;
    if (pictures.size() >= limit)
        pictures.clear();
    auto picture = std::make_unique<KeptPicture>();
    picture->image = QImage(width, height, QImage::Format_RGB32);
    if (picture->image.isNull() || !picture->dc.CreateOnImage(&picture->image))
        return nullptr;
    draw(picture->dc);
    return &pictures.emplace(std::forward<Key>(key), std::move(picture)).first->second->dc;
}

// A label as an item shows it: the first `width` columns of its area
// (areaWidth wide, the item's full height) over the frame rows and the
// gradient. Kept per font, text, area width (while the text does not fit in
// it), height, frame and colours; at most a few hundred.
CDC* LabelPicture(CFont* font, const CString& text, int areaWidth, int width, int height, int inset, COLORREF top,
                  COLORREF bottom)
{
    if (width < 1 || height < 1)
        return nullptr;
    struct Key {
        CFont* font;
        std::u16string text;
        int areaWidth, height, inset;
        COLORREF top, bottom;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& key) const
        {
            return MixHash(std::hash<std::u16string>()(key.text) ^ std::hash<const void*>()(key.font),
                           {std::size_t(key.areaWidth), std::size_t(key.height), std::size_t(key.inset),
                            std::size_t(key.top), std::size_t(key.bottom)});
        }
    };
    static std::unordered_map<Key, std::unique_ptr<KeptPicture>, Hash> pictures;
    // Past the text's reach a wider area changes nothing.
    Key key{font, std::u16string(LPCTSTR(text), std::size_t(text.GetLength())), areaWidth > width ? -1 : areaWidth,
            height, inset, top, bottom};
    return KeptPictureOf(pictures, 256, std::move(key), width, height, [&](CDC& dc) {
        dc.FillSolidRect(0, 0, width, height, RGB(0, 0, 0));
        // The rows left black above and below the gradient are the item's frame. No left or right
        // edge is drawn, because the label's columns start inside the item.
        Gradient(&dc, RECT{0, inset, width, height - inset}, top, bottom);
        CFont* old = dc.SelectObject(font);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkMode(TRANSPARENT);
        // The text is laid out in the full area even though the picture may be narrower, so that
        // the ellipsis falls where it would when drawn directly.
        RECT area{0, 0, areaWidth, height};
        dc.DrawText(text, &area, kLabelFormat);
        dc.SelectObject(old);
    });
}

// A narrow item as it shows before the video's end without a label: the
// black frame and the gradient inside it, kept per width, height, frame and
// colours. Zoomed out, a view holds hundreds of such items: one copy each
// instead of four edges and a gradient.
constexpr int kNarrowItem = 32;

// Unlike a label picture this one holds the whole item, left and right edges included, so the
// width belongs to the key. With a width of 2 and a frame of 1 no columns are left for the
// gradient and the picture is plain black. A null result, also for widths above the limit, sends
// the caller to the ordinary drawing.
CDC* NarrowItemPicture(int width, int height, int inset, COLORREF top, COLORREF bottom)
{
    if (width < 1 || width > kNarrowItem || height < 1)
        return nullptr;
    struct Key {
        int width, height, inset;
        COLORREF top, bottom;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& key) const
        {
            return MixHash(0, {std::size_t(key.width), std::size_t(key.height), std::size_t(key.inset),
                               std::size_t(key.top), std::size_t(key.bottom)});
        }
    };
    static std::unordered_map<Key, std::unique_ptr<KeptPicture>, Hash> pictures;
    return KeptPictureOf(pictures, 1024, Key{width, height, inset, top, bottom}, width, height, [&](CDC& dc) {
        dc.FillSolidRect(0, 0, width, height, RGB(0, 0, 0));
        Gradient(&dc, RECT{inset, inset, width - inset, height - inset}, top, bottom);
    });
}

} // namespace

// ---- CTimeLineItem ------------------------------------------------------------------------------------------

CTimeLineItem::CTimeLineItem(CTimeLineBar* bar, int start, int end, LPCTSTR label)
    : m_bar(bar), m_label(label ? label : u""), m_start(start), m_end(end)
{
}

// The bar's index holds raw pointers to items, so the bar is told about each item that goes away.
// This also means that the bar must still be alive when its items are deleted.
CTimeLineItem::~CTimeLineItem()
{
    if (m_bar)
        m_bar->ItemsChanged();
}

// Orders items by frames, taking the end frame as not belonging to the item: 0 to 10 comes before
// 10 to 20 and gives -1. A result of 0 means that the two overlap, not that they are equal.
int CTimeLineItem::CompareItem(const CTimeLineItem& other) const
{
    if (m_end <= other.m_start)
        return -1;
    if (m_start >= other.m_end)
        return 1;
    return 0;
}

// The rectangle is in content pixels, with the scroll offset not taken off. DrawBase subtracts the
// offset from it, while HitItem and HitEdge add the offset to the mouse position instead. The bar
// must have a scale.
RECT CTimeLineItem::ContentRect() const
{
    CTimeLineScale* scale = m_bar->GetScale();
    const CRect client = m_bar->ClientArea();
    return RECT{scale->FramesToPixels(m_start) + client.left, client.top, scale->FramesToPixels(m_end) + client.left,
                client.bottom};
}

void CTimeLineItem::Draw(CDC* dc, const std::vector<CTimeLineMarker*>&)
{
    DrawBase(dc, m_label);
}

// Draws the frame, the gradient and then the label, taking the cheapest route that gives the same
// pixels: one copy for a narrow item, one copy for the label's columns, and direct drawing
// otherwise. `labelEnd` is a window coordinate; the label stops 4 pixels before it.
void CTimeLineItem::DrawBase(CDC* dc, const CString& label, int labelEnd)
{
    const CRect client = m_bar->ClientArea();
    RECT r = ContentRect();
    const int offset = m_bar->GetOffset();
    r.left -= offset;
    r.right -= offset;
    if (r.right < client.left || r.left > client.right)
        return;
    const int inset = IsSelected() ? 2 : 1;
    RECT inner{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    const int videoEnd = m_bar->VideoEndPixel();
    // Brings the video's end from content pixels to window pixels. Without a known end the limit
    // lies at INT_MAX and nothing is darkened. With the end at 500, an offset of 200 and the
    // client starting at 0, the darker part begins at 300.
    const int endX = videoEnd > 0 ? videoEnd + int(client.left) - offset : INT_MAX;
    const int narrow = m_inset + 1 + (IsSelected() ? 1 : 0);
    const bool noLabel = label.IsEmpty() || r.right - r.left <= 2 * narrow;
    // Kept pictures have just the normal colours, so an item that reaches past the video's end
    // cannot use one.
    if (g_keepLabelPictures && noLabel && endX >= inner.right) {
        if (CDC* picture = NarrowItemPicture(int(r.right - r.left), int(r.bottom - r.top), inset, m_top, m_bottom)) {
            dc->BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, picture, 0, 0, SRCCOPY);
            return;
        }
    }
    // The black frame; the gradient below covers everything inside it.
    if (inner.right <= inner.left || inner.bottom <= inner.top) {
        dc->FillSolidRect(&r, RGB(0, 0, 0));
    } else {
        const RECT edges[] = {{r.left, r.top, r.right, inner.top},
                              {r.left, inner.bottom, r.right, r.bottom},
                              {r.left, inner.top, inner.left, inner.bottom},
                              {inner.right, inner.top, r.right, inner.bottom}};
        for (const RECT& edge : edges)
            dc->FillSolidRect(&edge, RGB(0, 0, 0));
    }
    RECT normal = inner;
    // Splits the inside at the video's end, held between its two edges. An unselected item from
    // 250 to 350 with the end at 300 gets the normal gradient over 251 to 300 and the darker one
    // over 300 to 349. If the end lies left of the item, the normal part is empty and the whole
    // inside is dark.
    normal.right = std::min(inner.right, std::max(inner.left, endX));
    Gradient(dc, normal, m_top, m_bottom);
    if (normal.right < inner.right) {
        RECT past = inner;
        past.left = normal.right;
        Gradient(dc, past, Darker(m_top), Darker(m_bottom));
    }
    if (noLabel)
        return;
    RECT area{r.left + narrow, r.top, std::min(r.right - narrow, LONG(labelEnd) - 4), r.bottom};
    if (area.right <= area.left)
        return;
    CString text = label;
    // The label is drawn on a single line, so line breaks are shown as a visible separator.
    text.Replace(u"\n", u" | ");
    CFont* font = CGlobal::Instance().GetFont(2, 9, true, false);
    // Shaping a label costs more than the rest of the item: one that starts
    // past the visible part or ends before it is left out.
    const int height = r.bottom - r.top;
    const int reach = LabelReach(dc, font, text, height);
    RECT box;
    // If the clip box cannot be read the label is drawn, since nothing then shows that it is out
    // of view.
    if (dc->GetClipBox(&box) != RGN_ERROR && (area.left >= box.right || area.left + reach <= box.left))
        return;
    // The label's columns (frame rows, gradient, text) come from a picture
    // made once, unless the darker part past the video's end lies under them.
    const int width = std::min(int(area.right - area.left), reach);
    if (g_keepLabelPictures && area.left + width <= normal.right) {
        if (CDC* picture = LabelPicture(font, text, int(area.right - area.left), width, height, inset, m_top, m_bottom)) {
            dc->BitBlt(area.left, r.top, width, height, picture, 0, 0, SRCCOPY);
            return;
        }
    }
    CFont* old = dc->SelectObject(font);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &area, kLabelFormat);
    dc->SelectObject(old);
}

// The setting is shared by all bars. Switching it off leaves the stored pictures in place, and
// switching it on again reuses them.
void CTimeLineItem::KeepLabelPictures(bool keep)
{
    g_keepLabelPictures = keep;
}

// ---- Factory ----------------------------------------------------------------------------------------------------

const CTimeLineBarFactory& CTimeLineBarFactory::Base()
{
    static const CTimeLineBarFactory factory{
        [] { return new CTimeLineBar; },
        [] { return new CTimeLineBarHead; },
        [](CTimeLineBar* bar, int start, int end, LPCTSTR label) { return new CTimeLineItem(bar, start, end, label); },
    };
    return factory;
}

// ---- CTimeLineBar ------------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTimeLineBar, CWndDropWithMenu)

BEGIN_MESSAGE_MAP(CTimeLineBar, CWndDropWithMenu)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETCURSOR()
    ON_WM_KEYDOWN()
    ON_WM_KILLFOCUS()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONUP()
    ON_REGISTERED_MESSAGE(WM_SCROLL_TIMELINE(), OnScrollTimeline)
END_MESSAGE_MAP()

CTimeLineBar::CTimeLineBar() = default;

// The window goes first, so that messages sent while it is destroyed, such as the loss of focus,
// still find a whole chain. The items go while the bar's members are alive, because an item's
// destructor calls back into the bar.
CTimeLineBar::~CTimeLineBar()
{
    if (m_hWnd)
        DestroyWindow();
    DeleteItems();
}

BOOL CTimeLineBar::Create(CTimeLineScale* scale, CWnd* parent, const RECT& rect, int stream,
                          const CTimeLineRowMessages& messages, UINT reloadRows, UINT refreshHead, DWORD style)
{
    // The members are set before CreateEx, because the window can receive messages while it is
    // still being created.
    m_scale = scale;
    m_stream = stream;
    m_messages = messages;
    m_reloadRows = reloadRows;
    m_refreshHead = refreshHead;
    // CS_DBLCLKS is needed for the window to receive double clicks at all; without it the second
    // press arrives as an ordinary button press.
    return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), u"CTimeLineBar", style, rect, parent, UINT(-1));
}

// Goes to the owner, which the row container sets to its own parent. A message number of 0 means
// that the owner did not ask for this notification. SendMessage returns after the owner has
// handled it, so the owner may call back into this bar meanwhile.
void CTimeLineBar::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!message)
        return;
    if (CWnd* owner = GetOwner())
        owner->SendMessage(message, wParam, lParam);
}

// Goes to the window the bar lies in, the row container, and so stays among the rows. The owner
// does not see it.
void CTimeLineBar::NotifyContainer(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(message, wParam, lParam);
}

int CTimeLineBar::TrackIndex() const
{
    CDvdProject* project = ProjectOf();
    return project && m_pTrack ? project->GetTrackIndex(m_pTrack) : -1;
}

void CTimeLineBar::Repaint()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

// The focus pointer would dangle once the chain is gone, and the snapshot is matched to items by
// position, so both are dropped together with the chain.
void CTimeLineBar::DeleteItems()
{
    ItemsChanged();
    if (m_first)
        m_first->DeleteChain();
    m_first = nullptr;
    m_focus = nullptr;
    m_copy.clear();
}

// The old items are removed before the track changes, so nothing from the former track is left
// when Reload fills the row.
void CTimeLineBar::SetTrack(CDvdTrack* track)
{
    DeleteItems();
    m_length = 0;
    m_pTrack = track;
    Reload(TRUE);
}

void CTimeLineBar::SetOffset(int offset)
{
    m_offset = offset;
    Repaint();
}

// With `clearStream` false just the row's display is emptied and the track keeps its data. A null
// item given to ClearStream stands for the whole stream, where DeleteSelected passes one item at a
// time.
void CTimeLineBar::Clear(BOOL clearStream, BOOL notify)
{
    DeleteItems();
    m_length = 0;
    if (clearStream && m_pTrack) {
        ClearStream(nullptr);
        // The owner reloads every row but the sender's: the head's clear
        // button must learn here that the slot is empty now.
        NotifyContainer(m_refreshHead, WPARAM(m_stream), 0);
    }
    if (notify)
        Notify(m_messages.trackChanged, WPARAM(TrackIndex()), reinterpret_cast<LPARAM>(this));
    Repaint();
}

// Puts the item before the first one it lies wholly in front of, or at the end. Overlapping items
// compare as 0 and are passed over, so the caller should settle overlaps first, as AddItem does by
// trimming.
void CTimeLineBar::InsertItem(CTimeLineItem* item)
{
    ItemsChanged();
    if (!m_first) {
        m_first = item;
        return;
    }
    for (CTimeLineItem* at = m_first; at; at = at->Next()) {
        if (item->CompareItem(*at) < 0) {
            at->Insert(item, false);
            if (at == m_first)
                m_first = item;
            return;
        }
        if (!at->Next()) {
            at->Insert(item, true);
            return;
        }
    }
}

// Trims the wanted range against the items it runs into, then creates and links the item. With
// items at 10 to 20 and 30 to 40, a request for 15 to 35 becomes 20 to 30. If less than one frame
// is left, before or after trimming, nothing is created and the result is null.
CTimeLineItem* CTimeLineBar::AddItem(int start, int end, LPCTSTR label)
{
    if (end - start < 1)
        return nullptr;
    for (CTimeLineItem* at = m_first; at; at = at->Next()) {
        // The chain is in frame order, so nothing after this item can touch the range.
        if (at->m_start > end)
            break;
        // An item that ends inside the range pushes the start past it. This holds for an item
        // lying wholly inside too: with an item at 10 to 20, a request for 0 to 50 keeps 20 to 50,
        // the part after it.
        if (start < at->m_end && at->m_end <= end)
            start = at->m_end;
        if (start <= at->m_start && at->m_start < end)
            end = at->m_start;
    }
    if (end - start < 1)
        return nullptr;
    CTimeLineItem* item = GetFactory().createItem(this, start, end, label);
    InsertItem(item);
    return item;
}

// The bar's own pointers are moved off the item first, while its link to the next item can still
// be read. A null item is accepted and ignored.
void CTimeLineBar::RemoveItem(CTimeLineItem* item)
{
    if (!item)
        return;
    ItemsChanged();
    if (m_focus == item)
        m_focus = nullptr;
    if (m_first == item)
        m_first = item->Next();
    item->Remove();
}

// The right edge does not count as part of an item, so where two items touch, the shared pixel
// belongs to the later one. An x in the window becomes a content pixel by adding the offset.
CTimeLineItem* CTimeLineBar::HitItem(int x, int y) const
{
    const int cx = x + m_offset;
    for (CTimeLineItem* item = m_first; item; item = item->Next()) {
        const RECT r = item->ContentRect();
        if (cx >= r.left && cx < r.right && y >= r.top && y < r.bottom)
            return item;
    }
    return nullptr;
}

// Returns 1 for the left edge, 2 for the right and 0 for neither. Both zones reach 4 pixels to
// either side of the edge pixel; the right one looks uneven because r.right is one past the last
// pixel. The left edge is tested first and wins on a tiny item: for pixels 100 to 106, an x of 103
// lies in both zones and gives 1.
int CTimeLineBar::HitEdge(const CTimeLineItem& item, int x) const
{
    const int cx = x + m_offset;
    const RECT r = item.ContentRect();
    if (cx >= r.left - 4 && cx <= r.left + 4)
        return 1;
    if (cx >= r.right - 5 && cx <= r.right + 3)
        return 2;
    return 0;
}

// Asks the owner at the time of use, so no copy has to be kept up to date. Without an owner or a
// query message the answer is 0.
int CTimeLineBar::AskView()
{
    CWnd* owner = GetOwner();
    return owner && m_messages.viewQuery ? int(owner->SendMessage(m_messages.viewQuery, 0, 0)) : 0;
}

// A bar without a track adds one to the project when something is dropped on it. `created` tells
// the caller about it, so that a drop which then fails can take the new track away again through
// DeleteCreatedTrack.
BOOL CTimeLineBar::EnsureTrack(int& created)
{
    created = 0;
    if (m_pTrack)
        return TRUE;
    CDvdProject* project = ProjectOf();
    CDvdTrack* track = project ? project->AddTrack(-1, nullptr) : nullptr;
    if (!track)
        return FALSE;
    m_pTrack = track;
    created = 1;
    return TRUE;
}

// The row is reloaded before the owner hears of the change, so the owner finds the new items if it
// looks at the bar. A track just made is announced by its own message instead of the one for a
// change.
void CTimeLineBar::NotifyTrackChanged(int created)
{
    if (!m_pTrack)
        return;
    Reload(FALSE);
    Notify(created ? m_messages.trackCreated : m_messages.trackChanged, WPARAM(TrackIndex()),
           reinterpret_cast<LPARAM>(this));
    Repaint();
}

// ---- Painting --------------------------------------------------------------------------------------------------

void CTimeLineBar::OnPaint()
{
    // Drawn straight into the window's picture, which is shown only once
    // the paint is over: no off-screen copy is needed.
    CPaintDC paint(this);
    Paint(&paint);
    CTimeLineMarker::FreeDecodeBitmap();
}

// During a paint this gives the rectangle read at its start, so the items drawn do not ask the
// window again one by one.
CRect CTimeLineBar::ClientArea() const
{
    if (m_painting)
        return m_paintClient;
    CRect client;
    GetClientRect(&client);
    return client;
}

int CTimeLineBar::VideoEndPixel() const
{
    if (m_painting)
        return m_paintVideoEnd;
    return m_scale ? m_scale->GetVideoEndPixel() : 0;
}

// Works from left to right in one pass: background up to the next item, then the item, and at the
// end marks and cursor over everything. `filledTo` is the first column not yet painted. Without a
// scale, frames have no place on the screen, so items draw themselves unchecked and no marks are
// drawn.
void CTimeLineBar::Paint(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    m_paintClient = client;
    // The video's length is asked of its asset, under a lock: once a paint.
    m_paintVideoEnd = m_scale ? m_scale->GetVideoEndPixel() : 0;
    m_painting = true;
    // Ends the use of the kept rectangle and video end on every way out, including the early
    // return when there is no scale. Left set, mouse handling after a resize would work with old
    // sizes.
    struct Done {
        bool& painting;
        ~Done() { painting = false; }
    } done{m_painting};
    // Every item covers its columns from top to bottom: the background and
    // its black top line are filled only in the columns between items
    // (with many items in view, at once below).
    int filledTo = client.left;
    const auto fillBackground = [&](int to) {
        to = std::min(to, int(client.right));
        // Columns left of filledTo may already hold an item, so the background moves rightwards
        // only. Once the whole bar has been filled in advance, the later calls end here.
        if (to <= filledTo)
            return;
        dc->FillSolidRect(filledTo, client.top, to - filledTo, client.Height(), kBarBackground);
        dc->FillSolidRect(filledTo, client.top, to - filledTo, 1, RGB(0, 0, 0));
        filledTo = to;
    };
    static const std::vector<CTimeLineMarker*> none;
    const std::vector<CTimeLineMarker*>& markers = m_scale ? m_scale->GetMarkers() : none;
    // Items lie in frame order: those before the view are passed over
    // without drawing, and none after its right edge is looked at. Zoomed
    // out, hundreds of items in view are a pixel or two wide and show only
    // their black frame: touching ones are filled as one run.
    int runLeft = 0;
    // INT_MIN stands for no open run.
    int runRight = INT_MIN;
    const auto fillRun = [&] {
        if (runRight == INT_MIN)
            return;
        fillBackground(runLeft);
        if (runRight > runLeft)
            dc->FillSolidRect(runLeft, client.top, runRight - runLeft, client.Height(), RGB(0, 0, 0));
        filledTo = std::max(filledTo, runRight);
        runRight = INT_MIN;
    };
    if (!m_scale)
        fillBackground(client.right);
    // The search starts one pixel left of the view, which agrees with the test in the loop that
    // skips items ending more than one pixel outside.
    CTimeLineItem* first = m_scale ? FirstReaching(m_offset - 1) : m_first;
    // With many items in view, two fills of the whole bar cost less than
    // two for each gap between them.
    if (m_scale && IndexReaching(m_offset + client.Width()) - IndexReaching(m_offset - 1) > kManyItems)
        fillBackground(client.right);
    for (CTimeLineItem* item = first; item; item = item->Next()) {
        if (!m_scale) {
            item->Draw(dc, markers);
            continue;
        }
        const int left = m_scale->FramesToPixels(item->m_start) + client.left - m_offset;
        if (left > client.right)
            break;
        const int right = m_scale->FramesToPixels(item->m_end) + client.left - m_offset;
        if (right < client.left - 1)
            continue;
        const int width = right - left;
        // A negative width is possible when the scale maps frames backwards; such an item is left
        // to Draw. Items at 10 to 11, 11 to 12 and 12 to 13 become a single fill from 10 to 13.
        if (width >= 0 && width <= item->PlainWidth()) {
            if (runRight != INT_MIN && left <= runRight) {
                runRight = std::max(runRight, right);
            } else {
                fillRun();
                runLeft = left;
                runRight = right;
            }
            continue;
        }
        // The open run is painted before this item, as it lies to the left. The gap up to the item
        // follows, and filledTo then moves past it so that no background covers it.
        fillRun();
        fillBackground(left);
        item->Draw(dc, markers);
        filledTo = std::max(filledTo, right);
    }
    fillRun();
    fillBackground(client.right);
    if (!m_first && !m_hint.IsEmpty()) {
        CFont* oldFont = dc->SelectObject(CGlobal::Instance().GetFont(2, 9, false, false));
        dc->SetTextColor(CGlobal::Instance().GetColor(1));
        dc->SetBkMode(TRANSPARENT);
        RECT area = client;
        dc->DrawText(m_hint, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        dc->SelectObject(oldFont);
    }
    if (!m_scale)
        return;
    // Every mark of a kind shares its line colour: each kind's setting is
    // read once a paint.
    std::vector<std::pair<int, COLORREF>> lineColors;
    const auto lineColor = [&](const CTimeLineMarker& marker) {
        // A few kinds of mark are expected, so a plain list searched in order is enough. The third
        // colour is the one used for lines.
        const int setting = marker.GetColorSetting();
        for (const auto& [known, color] : lineColors)
            if (known == setting)
                return color;
        COLORREF colors[3];
        marker.GetColors(colors);
        lineColors.emplace_back(setting, colors[2]);
        return colors[2];
    };
    // Marks lie in frame order: a search finds the first that can show.
    const auto firstMark = m_scale->GetContentLength() < 0
        ? markers.begin()
        : std::partition_point(markers.begin(), markers.end(), [&](const CTimeLineMarker* marker) {
              return m_scale->FramesToPixels(marker->GetFrame()) - m_offset < -1;
          });
    for (auto at = firstMark; at != markers.end(); ++at) {
        const int x = m_scale->FramesToPixels((*at)->GetFrame()) + client.left - m_offset;
        if (x > client.right)
            break;
        dc->FillSolidRect(x, client.top, 1, client.Height(), lineColor(**at));
    }
    // The cursor is drawn last, so its line stays visible where it meets a mark.
    CTimeLineMarker* cursor = m_scale->GetCursor();
    dc->FillSolidRect(m_scale->FramesToPixels(cursor->GetFrame()) + client.left - m_offset, client.top, 1,
                      client.Height(), lineColor(*cursor));
}

// Returns null when the whole chain ends before the pixel, which leaves the painting loop with
// nothing to do.
CTimeLineItem* CTimeLineBar::FirstReaching(int pixel)
{
    const std::size_t at = IndexReaching(pixel);
    return at < m_reach.size() ? m_reach[at].second : nullptr;
}

// Finds by binary search the position of the first item that can reach a content pixel, rebuilding
// the index if the chain has changed. The answer equals the number of items when none reaches that
// far. The scale must be set; both uses in Paint check it first.
std::size_t CTimeLineBar::IndexReaching(int pixel)
{
    if (m_reachStale) {
        m_reach.clear();
        int furthest = INT_MIN;
        for (CTimeLineItem* item = m_first; item; item = item->Next()) {
            // Each entry holds the furthest frame reached so far, not the item's own end, so the
            // list never falls even when a long item covers later ones. Items 0 to 50, 10 to 20
            // and 60 to 70 give 50, 50 and 70. At one pixel per frame a search for 55 finds the
            // third, and a search for 15 the first.
            furthest = std::max({furthest, item->m_start, item->m_end});
            m_reach.emplace_back(furthest, item);
        }
        m_reachStale = false;
    }
    // Pixels follow frames in order only on a mapping that runs forwards.
    if (m_scale->GetContentLength() < 0)
        return 0;
    const auto found = std::partition_point(m_reach.begin(), m_reach.end(), [&](const auto& entry) {
        return m_scale->FramesToPixels(entry.first) < pixel;
    });
    return std::size_t(found - m_reach.begin());
}

// ---- Selection and dragging ----------------------------------------------------------------------------------

void CTimeLineBar::CopyChain()
{
    m_copy.clear();
    for (CTimeLineItem* item = m_first; item; item = item->Next())
        m_copy.emplace_back(item->m_start, item->m_end);
}

// Puts the frames back as they were at the press. Each drag step begins with this and then applies
// the full distance, so rounding between pixels and frames does not add up over many small moves.
void CTimeLineBar::RestoreChain()
{
    ItemsChanged();
    std::size_t i = 0;
    for (CTimeLineItem* item = m_first; item && i < m_copy.size(); item = item->Next(), ++i) {
        item->m_start = m_copy[i].first;
        item->m_end = m_copy[i].second;
    }
}

// Works out how far, in pixels, the selection may move as one block. For each selected item the
// nearest unselected neighbours and the two ends of the content set limits, and the tightest of
// them win. At one pixel per frame, an item from 100 to 150 with neighbours ending at 80 and
// starting at 180 may move from -20 to 30.
void CTimeLineBar::ComputeMoveLimits()
{
    m_minDelta = INT_MIN;
    m_maxDelta = INT_MAX;
    const int content = m_scale->GetContentLength();
    for (CTimeLineItem* item = m_first; item; item = item->Next()) {
        if (!item->IsSelected())
            continue;
        CTimeLineItem* prev = item->Prev();
        // Selected neighbours move along and so are no obstacle; the next unselected one is.
        while (prev && prev->IsSelected())
            prev = prev->Prev();
        CTimeLineItem* next = item->Next();
        while (next && next->IsSelected())
            next = next->Next();
        m_minDelta = std::max(m_minDelta, -m_scale->FramesToPixels(item->m_start));
        if (prev)
            m_minDelta = std::max(m_minDelta, m_scale->FramesToPixels(prev->m_end - item->m_start));
        m_maxDelta = std::min(m_maxDelta, content - m_scale->FramesToPixels(item->m_end));
        if (next)
            m_maxDelta = std::min(m_maxDelta, m_scale->FramesToPixels(next->m_start - item->m_end));
    }
}

// With the capture the bar keeps getting mouse moves after the pointer has left it. The owner is
// told that a drag runs, and EndCapture tells it when the drag is over.
void CTimeLineBar::BeginCapture()
{
    SetCapture();
    Notify(m_messages.dragState, 1, reinterpret_cast<LPARAM>(this));
}

void CTimeLineBar::EndCapture()
{
    if (GetCapture() == this)
        ReleaseCapture();
    Notify(m_messages.dragState, 0, reinterpret_cast<LPARAM>(this));
}

// Changes the selection first and then prepares a drag. Ctrl toggles the item, Shift selects from
// the focused item to this one, and a plain press selects it alone. A plain press on an item
// already selected keeps the group, so that it can be dragged together; OnLButtonUp reduces it to
// one item if no movement followed.
void CTimeLineBar::OnLButtonDown(UINT flags, CPoint point)
{
    SetFocus();
    if (m_pTrack)
        CGlobal::Instance().SetCurrentObject(m_pTrack->GetKindTag());
    CTimeLineItem* hit = HitItem(point.x, point.y);
    bool ranged = false;
    if (!hit) {
        for (CTimeLineItem* item = m_first; item; item = item->Next())
            item->SetSelected(FALSE);
        m_focus = nullptr;
    } else if (flags & MK_CONTROL) {
        hit->SetSelected(!hit->IsSelected());
    } else if ((flags & MK_SHIFT) && m_focus) {
        const int a = m_focus->GetIndex();
        const int b = hit->GetIndex();
        const int low = std::min(a, b);
        const int high = std::max(a, b);
        int i = 0;
        for (CTimeLineItem* item = m_first; item; item = item->Next(), ++i)
            item->SetSelected(i >= low && i <= high);
        // The focused item stays the fixed end of the range, so another Shift click measures from
        // the same place. With the focus at index 4, a click on index 1 selects 1 to 4, and a
        // click on index 6 after that selects 4 to 6.
        ranged = true;
    } else if (flags & MK_SHIFT) {
        hit->SetSelected(TRUE);
    } else if (!hit->IsSelected()) {
        for (CTimeLineItem* item = m_first; item; item = item->Next())
            item->SetSelected(item == hit);
        m_focus = hit;
    }
    Repaint();
    if (!hit)
        return;
    const int edge = HitEdge(*hit, point.x);
    if (edge && (m_flags & FLAG_RESIZE))
        m_dragMode = DRAG_RESIZE | (edge == 2 ? DRAG_RIGHT : 0);
    else if (m_flags & FLAG_MOVE)
        m_dragMode = DRAG_MOVE;
    else
        m_dragMode = DRAG_NONE;
    m_dragStart = point.x;
    m_lastX = point.x;
    if (!ranged) {
        if (hit->IsSelected()) {
            m_focus = hit;
        } else {
            // A Ctrl click has just deselected the item, so the focus passes to the first item
            // still selected, or to none.
            m_focus = nullptr;
            for (CTimeLineItem* item = m_first; item && !m_focus; item = item->Next())
                m_focus = item->IsSelected() ? item : nullptr;
        }
    }
    if (m_dragMode == DRAG_NONE)
        return;
    // Snapshot and limits must be in place before the capture starts, because DragTo and Resize
    // rely on them from the first move.
    CopyChain();
    ComputeMoveLimits();
    BeginCapture();
}

// Moves one edge of the focused item by `delta` pixels counted from the press. Growing stops at
// the neighbour or at the end of the content, while shrinking leaves at least one frame: the start
// of an item from 10 to 20 moved by 15 frames stops at 19.
void CTimeLineBar::Resize(int delta)
{
    if (!m_focus)
        return;
    RestoreChain();
    CTimeLineItem* item = m_focus;
    const bool right = (m_dragMode & DRAG_RIGHT) != 0;
    if (right && delta > 0) {
        int room = m_scale->GetContentLength() - m_scale->FramesToPixels(item->m_end);
        if (CTimeLineItem* next = item->Next())
            room = std::min(room, m_scale->FramesToPixels(next->m_start - item->m_end));
        // Room below zero is taken as none, so an item already past its limit cannot grow but is
        // not pushed back either.
        delta = std::min(delta, std::max(room, 0));
    } else if (!right && delta < 0) {
        int room = m_scale->FramesToPixels(item->m_start);
        if (CTimeLineItem* prev = item->Prev())
            room = std::min(room, m_scale->FramesToPixels(item->m_start - prev->m_end));
        delta = std::max(delta, -std::max(room, 0));
    }
    const int frames = m_scale->PixelsToFrames(delta);
    ItemsChanged();
    if (right)
        item->m_end = std::max(item->m_end + frames, item->m_start + 1);
    else
        item->m_start = std::min(item->m_start + frames, item->m_end - 1);
}

// Applies the current pointer position to the drag in progress, both for mouse moves and for
// scrolling under a still pointer. Once the pointer has left the starting column the drag counts
// as moved, even if it comes back, and then the release does not change the selection.
void CTimeLineBar::DragTo(int x)
{
    if (x != m_dragStart)
        m_dragMode |= DRAG_MOVED;
    if (m_dragMode & DRAG_MOVE) {
        // std::clamp needs a lower bound that is not above the upper one. When the limits cross,
        // the upper is raised to the lower and the move is pinned there.
        const int delta = std::clamp(x - m_dragStart, m_minDelta, std::max(m_minDelta, m_maxDelta));
        RestoreChain();
        if (delta != 0) {
            const int frames = m_scale->PixelsToFrames(delta);
            ItemsChanged();
            for (CTimeLineItem* item = m_first; item; item = item->Next()) {
                // Turning pixels into frames can round past the limit, so an item that would start
                // before frame 0 stays where the snapshot put it.
                if (!item->IsSelected() || item->m_start + frames < 0)
                    continue;
                item->m_start += frames;
                item->m_end += frames;
            }
        }
        Repaint();
        SetStatusText();
    } else if (m_dragMode & (DRAG_RESIZE | DRAG_CREATE)) {
        Resize(x - m_dragStart);
        Repaint();
        SetStatusText();
    }
}

void CTimeLineBar::OnMouseMove(UINT, CPoint point)
{
    // Remembered for OnScrollTimeline, which has no pointer position of its own.
    m_lastX = point.x;
    // The moved and right-edge bits only describe a drag and do not make one. With no other bit
    // set, the move just picks the cursor: 0 arrow, 1 hand, 2 sizing.
    if ((m_dragMode & ~(DRAG_MOVED | DRAG_RIGHT)) == DRAG_NONE) {
        CTimeLineItem* hit = HitItem(point.x, point.y);
        if (hit && HitEdge(*hit, point.x))
            m_cursorKind = 2;
        else
            m_cursorKind = hit && m_flags ? 1 : 0;
        return;
    }
    DragTo(point.x);
}

// A press and release without movement or modifier keys selects just the item under the pointer,
// which completes the plain click on a group that OnLButtonDown left alone.
void CTimeLineBar::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_dragMode == DRAG_NONE)
        return;
    if (!(m_dragMode & DRAG_MOVED) && !(flags & (MK_CONTROL | MK_SHIFT))) {
        if (CTimeLineItem* hit = HitItem(point.x, point.y)) {
            for (CTimeLineItem* item = m_first; item; item = item->Next())
                item->SetSelected(item == hit);
            m_focus = hit;
            Repaint();
        }
    }
    // Cleared before EndCapture, whose message reaches the owner at once, so anything the owner
    // does in response finds no drag going on.
    m_dragMode = DRAG_NONE;
    EndCapture();
    SetStatusText();
}

BOOL CTimeLineBar::OnSetCursor(CWnd*, UINT, UINT)
{
    static const LPCTSTR kinds[] = {IDC_ARROW, IDC_HAND, IDC_SIZEWE};
    ::SetCursor(LoadCursor(nullptr, kinds[std::clamp(m_cursorKind, 0, 2)]));
    // TRUE says that the cursor has been set, so default handling does not replace it.
    return TRUE;
}

// Keeps a drag going while the view scrolls under the pointer. The starting point moves back by
// the scrolled distance: after 20 pixels a start at 100 becomes 80, and a pointer still at 150 has
// now dragged 70 instead of 50. The cast through INT_PTR keeps the sign, so scrolling back works
// too.
LRESULT CTimeLineBar::OnScrollTimeline(WPARAM wParam, LPARAM)
{
    if (m_dragMode == DRAG_NONE)
        return 0;
    m_dragStart -= int(static_cast<INT_PTR>(wParam));
    DragTo(m_lastX);
    return 0;
}

// Deselects the items unless the bar is set to keep its selection. The focus pointer is left
// alone.
void CTimeLineBar::OnKillFocus(CWnd*)
{
    if (m_flags & FLAG_KEEP_SELECTION)
        return;
    for (CTimeLineItem* item = m_first; item; item = item->Next())
        item->SetSelected(FALSE);
    Repaint();
}

void CTimeLineBar::SetStatusText()
{
    if (!m_focus || !m_scale) {
        CGlobal::Instance().SetStatusText(nullptr);
        return;
    }
    int h0 = 0, m0 = 0, s0 = 0, f0 = 0, h1 = 0, m1 = 0, s1 = 0, f1 = 0;
    m_scale->GetTimecode(m_focus->m_start, h0, m0, s0, f0);
    m_scale->GetTimecode(m_focus->m_end, h1, m1, s1, f1);
    CString text;
    text.Format(u"%s: %02d:%02d:%02d:%02d   %s: %02d:%02d:%02d:%02d", LPCTSTR(CString(CResString(kStartText))), h0,
                m0, s0, f0, LPCTSTR(CString(CResString(kEndText))), h1, m1, s1, f1);
    CGlobal::Instance().SetStatusText(text);
}

// ---- Keys, menus and commands --------------------------------------------------------------------------------

void CTimeLineBar::DeleteSelected()
{
    // A subtitle's text typed and not yet taken is its own undo step first:
    // the delete undone gives the subtitle back as last seen.
    CGlobal::Instance().CommitPendingEdit();
    bool removed = false;
    for (CTimeLineItem* item = m_first; item;) {
        // Read before the item is removed, since its links cannot be used afterwards. ClearStream
        // also comes before RemoveItem, because it is given the item itself.
        CTimeLineItem* next = item->Next();
        if (item->IsSelected()) {
            ClearStream(item);
            RemoveItem(item);
            removed = true;
        }
        item = next;
    }
    m_focus = nullptr;
    Repaint();
    // An emptied row has nothing left to clear, so the head is asked to refresh its clear button.
    if (!m_first)
        NotifyContainer(m_refreshHead, WPARAM(m_stream), 0);
    if (removed)
        Notify(m_messages.trackChanged, WPARAM(TrackIndex()), reinterpret_cast<LPARAM>(this));
}

void CTimeLineBar::OnKeyDown(UINT key, UINT, UINT)
{
    // The high bit of the key state says that Ctrl is held down.
    if (key == 'A' && (GetKeyState(VK_CONTROL) & 0x8000)) {
        for (CTimeLineItem* item = m_first; item; item = item->Next())
            item->SetSelected(TRUE);
        Repaint();
    } else if (key == VK_DELETE) {
        DeleteSelected();
    }
}

// A right click makes the item under it the whole selection, and on empty ground deselects
// everything, so the menu's commands act on what was clicked. The menu is given this window and a
// delete chosen there is handled in OnCommand.
void CTimeLineBar::OnRButtonUp(UINT, CPoint point)
{
    SetFocus();
    CTimeLineItem* hit = HitItem(point.x, point.y);
    for (CTimeLineItem* item = m_first; item; item = item->Next())
        item->SetSelected(item == hit);
    m_focus = hit;
    Repaint();
    CExtPopupMenuWnd popup;
    if (!popup.LoadMenu(m_hWnd, hit ? kItemMenu : kBarMenu))
        return;
    POINT screen{point.x, point.y};
    ClientToScreen(&screen);
    popup.TrackPopupMenu(CWndProjObjPopup::kTrackAlign, screen.x, screen.y);
}

void CTimeLineBar::Browse()
{
    CString path;
    if (!BrowseFileOfType(path, m_fileTypes, m_description))
        return;
    CAssetToken token;
    // A file the program cannot take at all is refused naming it, as the
    // rows refuse the files they cannot use.
    if (const int code = CAssetManager::Instance().MakeToken(path, token); code != 0)
        ShowMediaLoadError(code, path);
    else
        AcceptFile(token);
}

BOOL CTimeLineBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case ID_BROWSE:
        Browse();
        return TRUE;
    case ID_DELETE:
        // ID_DELETE needs a focused item. The Delete key in OnKeyDown calls DeleteSelected without
        // this test.
        if (m_focus)
            DeleteSelected();
        return TRUE;
    default:
        return CWndDropWithMenu::OnCommand(wParam, lParam);
    }
}

// ---- Drops ------------------------------------------------------------------------------------------------------

CMenu* CTimeLineBar::GetDropMenu(CDropHandler* handler, int)
{
    return handler ? handler->GetMenuOnTimeline(GetDropKind(), m_stream, AskView(), m_pTrack) : nullptr;
}

// Makes sure that there is a track, lets the handler put its content there, and then either
// announces the change or removes the track made for this drop. A refused drop therefore leaves no
// empty track behind.
void CTimeLineBar::OnDropCommand(int command, CDropHandler* handler, int)
{
    if (!handler)
        return;
    int created = 0;
    if (!EnsureTrack(created))
        return;
    if (handler->DropOnTimeline(GetDropKind(), m_stream, AskView(), m_pTrack, UINT(command))) {
        handler->m_dropMade = TRUE;
        NotifyTrackChanged(created);
    } else {
        DeleteCreatedTrack(created);
    }
}

// The bar lets go of the track before the project deletes it, so nothing that runs during the
// deletion can reach it through this bar. A track that was there before the drop is not touched.
void CTimeLineBar::DeleteCreatedTrack(int created)
{
    if (!created || !m_pTrack)
        return;
    CDvdTrack* track = m_pTrack;
    m_pTrack = nullptr;
    if (CDvdProject* project = ProjectOf())
        project->DeleteTrack(track);
}

// ---- CTimeLineBarHead ------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTimeLineBarHead, CWndDropWithMenu)

BEGIN_MESSAGE_MAP(CTimeLineBarHead, CWndDropWithMenu)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_BN_CLICKED(CTimeLineBarHead::kClearId, OnClear)
    ON_CBN_SELENDOK(CTimeLineBarHead::kComboId, OnLanguage)
END_MESSAGE_MAP()

CTimeLineBarHead::CTimeLineBarHead() = default;

CTimeLineBarHead::~CTimeLineBarHead()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL CTimeLineBarHead::Create(BOOL hasCombo, CWnd* parent, const RECT& rect, int row, UINT selected, UINT moveStream,
                              UINT clearRow, UINT languageChanged, UINT viewQuery)
{
    // These are set before CreateEx because OnCreate runs inside it and reads m_hasCombo to decide
    // whether to make the language list.
    m_hasCombo = hasCombo;
    m_row = row;
    m_selectedMessage = selected;
    m_moveStream = moveStream;
    m_clearRow = clearRow;
    m_languageChanged = languageChanged;
    m_viewQuery = viewQuery;
    return CreateEx(0, AfxRegisterWndClass(0), u"CTimeLineBarHead", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect,
                    parent, UINT(-1));
}

// A return of -1 makes the window's creation fail, and with it CTimeLineBarHead::Create. The clear
// button starts disabled; Refresh enables it once the stream has content.
int CTimeLineBarHead::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndDropWithMenu::OnCreate(cs) == -1)
        return -1;
    // The kit's clear icon is not part of our layer: the button shows a cross.
    if (!m_clear.Create(u"\u00D7", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{16, 16, 32, 32}, this, kClearId))
        return -1;
    m_clear.EnableWindow(FALSE);
    // For a combo box the height of 200 includes the opened list, not just the closed field.
    if (m_hasCombo && !CreateLanguageCombo(m_combo, RECT{120, 12, 165, 212}, this, kComboId))
        return -1;
    m_tip = CResString(kClearTip);
    EnableToolTips(TRUE);
    return 0;
}

LRESULT CTimeLineBarHead::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        if (info && info->hdr.code == TTN_NEEDTEXTW) {
            // The tool is identified by its window handle here, not by a control number, so it is
            // compared with the button's handle.
            const bool onClear = reinterpret_cast<HWND>(info->hdr.idFrom) == m_clear.m_hWnd;
            // The tip control gets a pointer and not a copy, so the text is held in a member that
            // outlives this call. A disabled button gets no text and so shows no tip.
            info->lpszText = onClear && m_clear.IsWindowEnabled() ? const_cast<LPTSTR>(LPCTSTR(m_tip)) : nullptr;
            return 0;
        }
    }
    return CWndDropWithMenu::WindowProc(message, wParam, lParam);
}

void CTimeLineBarHead::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, CGlobal::Instance().GetColor(m_selected ? 1 : 0));
    CFont* old = dc.SelectObject(CGlobal::Instance().GetFont(2, 9, true, false));
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    RECT text{40, client.top, client.right, client.bottom};
    dc.DrawText(m_caption, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    dc.SelectObject(old);
    dc.FillSolidRect(client.left, client.top, client.Width(), 1, RGB(0, 0, 0));
}

void CTimeLineBarHead::SetTrack(CDvdTrack* track)
{
    m_pTrack = track;
    Refresh();
}

// Any nonzero value is first made TRUE, so the comparison works and an unchanged state causes no
// repaint. Nobody is notified; a click does that separately in OnLButtonDown.
void CTimeLineBarHead::Select(BOOL selected)
{
    if (m_selected == (selected ? TRUE : FALSE))
        return;
    m_selected = selected ? TRUE : FALSE;
    if (m_hWnd)
        Invalidate(FALSE);
}

// Brings the language list and the clear button in line with the track. It can be called before
// the controls exist, since each is touched only if it has a window. Without a track the list
// shows its first entry.
void CTimeLineBarHead::Refresh()
{
    if (m_hasCombo && m_combo.m_hWnd)
        m_combo.SetCurSel(m_pTrack ? GetLanguage() : 0);
    if (m_clear.m_hWnd)
        m_clear.EnableWindow(!IsStreamEmpty());
}

void CTimeLineBarHead::SetCaption(LPCTSTR text)
{
    m_caption = text ? text : u"";
    if (m_hWnd)
        Invalidate(FALSE);
}

// The row is selected and the container told, which deselects the other heads, before a drag is
// tried. The row is thus selected whether or not anything gets dragged.
void CTimeLineBarHead::OnLButtonDown(UINT, CPoint)
{
    Select(TRUE);
    SetFocus();
    if (CWnd* container = Container())
        container->SendMessage(m_selectedMessage, reinterpret_cast<WPARAM>(this), 0);
    DoDragDrop(DROPEFFECT_MOVE);
}

// The head does not clear anything itself: the container finds the bar of the same row, and that
// bar's Clear in turn has the head refreshed.
void CTimeLineBarHead::OnClear()
{
    if (CWnd* container = Container())
        container->SendMessage(m_clearRow, WPARAM(m_row), 0);
}

void CTimeLineBarHead::OnLanguage()
{
    const int selection = m_combo.GetCurSel();
    // A negative selection means that nothing is chosen in the list. Without a track there is
    // nowhere to store a language, so the choice is dropped.
    if (!m_pTrack || selection < 0)
        return;
    SetLanguage(selection);
    if (CWnd* owner = GetOwner())
        owner->SendMessage(m_languageChanged, reinterpret_cast<WPARAM>(this), LPARAM(m_row));
}

int CTimeLineBarHead::AskView()
{
    CWnd* owner = GetOwner();
    return owner && m_viewQuery ? int(owner->SendMessage(m_viewQuery, 0, 0)) : 0;
}

// A head with an empty stream or no track cannot be dragged. The payload names the container's
// window and the message to send it, so a drop can find its way back here. It is created on the
// heap and freed in OnDragObjectsCopied.
BOOL CTimeLineBarHead::GetDragObjects(CObList& objects)
{
    if (!m_pTrack || IsStreamEmpty() || !Container())
        return FALSE;
    objects.AddTail(new CTimeLineBarHeadDragSrc(m_row, GetDropKind(), Container()->m_hWnd, m_moveStream));
    return TRUE;
}

void CTimeLineBarHead::OnDragObjectsCopied(CObList& objects)
{
    while (!objects.IsEmpty())
        delete objects.RemoveHead();
}

CMenu* CTimeLineBarHead::GetDropMenu(CDropHandler* handler, int)
{
    return handler ? handler->GetMenuOnTimeline(GetDropKind(), m_row, AskView(), m_pTrack) : nullptr;
}

void CTimeLineBarHead::OnDropCommand(int command, CDropHandler* handler, int)
{
    if (handler)
        handler->m_dropMade = handler->DropOnTimeline(GetDropKind(), m_row, AskView(), m_pTrack, UINT(command));
}

// ---- CTimeLineBars ------------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTimeLineBars, CWnd)

BEGIN_MESSAGE_MAP(CTimeLineBars, CWnd)
    ON_WM_SIZE()
    ON_WM_VSCROLL()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CTimeLineBars::CTimeLineBars() = default;

// The container's window is destroyed while the row objects still exist, since destroying it takes
// the child windows along and their messages need live objects.
CTimeLineBars::~CTimeLineBars()
{
    if (m_hWnd)
        DestroyWindow();
    m_heads.clear();
    m_bars.clear();
}

// Creates the rows from top to bottom, each with its window inside this one but owned by `parent`.
// Bars start with no width and get their real size from Layout at the end. If a row fails, the
// result is FALSE and the rows already made stay until the container is destroyed.
BOOL CTimeLineBars::Create(const CTimeLineBarFactory& factory, int rows, CTimeLineScale* scale, BOOL withHeads,
                           BOOL headsHaveCombos, CWnd* parent, const RECT& rect, UINT id,
                           const CTimeLineRowMessages& messages, UINT headSelected, DWORD style)
{
    m_scale = scale;
    m_messages = messages;
    m_headSelected = headSelected;
    m_headsHaveCombos = headsHaveCombos;
    if (!CreateEx(0, AfxRegisterWndClass(0), u"CTimeLineBars", style, rect, parent, id))
        return FALSE;
    const int h = CTimeLineBar::kRowHeight;
    for (int i = 0; i < rows; ++i) {
        if (withHeads) {
            // The factory hands over plain pointers. Taking them into unique_ptr at once means
            // that a row whose window cannot be created is deleted on the early return.
            std::unique_ptr<CTimeLineBarHead> head(factory.createHead());
            if (!head->Create(headsHaveCombos, this, RECT{0, h * i, CTimeLineBarHead::kWidth, h * i + h}, i,
                              TimeLineRowsMsg::WM_HEAD_SELECTED, TimeLineRowsMsg::WM_MOVE_STREAM,
                              TimeLineRowsMsg::WM_CLEAR_ROW, messages.languageChanged, messages.viewQuery))
                return FALSE;
            head->SetOwner(parent);
            m_heads.push_back(std::move(head));
        }
        std::unique_ptr<CTimeLineBar> bar(factory.createBar());
        if (!bar->Create(scale, this, RECT{181, h * i, 181, h * i + h}, i, messages, TimeLineRowsMsg::WM_RELOAD_ROWS,
                         TimeLineRowsMsg::WM_REFRESH_HEAD, WS_CHILD | WS_VISIBLE))
            return FALSE;
        bar->SetOwner(parent);
        m_bars.push_back(std::move(bar));
    }
    if (!m_heads.empty())
        m_heads[0]->Select(TRUE);
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    return TRUE;
}

CTimeLineBar* CTimeLineBars::GetBar(int i) const
{
    return i >= 0 && i < int(m_bars.size()) ? m_bars[std::size_t(i)].get() : nullptr;
}

CTimeLineBarHead* CTimeLineBars::GetHead(int i) const
{
    return i >= 0 && i < int(m_heads.size()) ? m_heads[std::size_t(i)].get() : nullptr;
}

// The selection is kept by the heads, so a container built without heads has no selected bar, and
// BrowseSelected and ClearSelected then do nothing.
CTimeLineBar* CTimeLineBars::GetSelectedBar() const
{
    for (std::size_t i = 0; i < m_heads.size(); ++i) {
        if (m_heads[i]->IsSelected())
            return GetBar(int(i));
    }
    return nullptr;
}

// Compares pointers of bars and heads; a control inside a head, such as its language list, does
// not count as held.
BOOL CTimeLineBars::HoldsWindow(const CWnd* wnd) const
{
    for (const auto& bar : m_bars) {
        if (bar.get() == wnd)
            return TRUE;
    }
    for (const auto& head : m_heads) {
        if (head.get() == wnd)
            return TRUE;
    }
    return FALSE;
}

// The sender is left out because setting a track deletes and reloads a bar's items, and the sender
// may be in the middle of working with its own. Heads are all updated, including the one beside
// the sender.
void CTimeLineBars::SetTrack(CDvdTrack* track, CWnd* sender, BOOL resetHeads)
{
    for (const auto& bar : m_bars) {
        if (bar.get() != sender)
            bar->SetTrack(track);
    }
    for (const auto& head : m_heads)
        head->SetTrack(track);
    if (resetHeads && !m_heads.empty()) {
        for (std::size_t i = 0; i < m_heads.size(); ++i)
            m_heads[i]->Select(i == 0);
    }
}

void CTimeLineBars::RefreshHeads()
{
    for (const auto& bar : m_bars)
        bar->RefreshItems();
    for (const auto& head : m_heads)
        head->Refresh();
}

// Shifts each bar by a distance instead of setting a position, so `dx` is relative to the present
// offset.
void CTimeLineBars::ScrollBars(int dx)
{
    for (const auto& bar : m_bars)
        bar->SetOffset(bar->GetOffset() + dx);
}

void CTimeLineBars::InvalidateBars()
{
    for (const auto& bar : m_bars)
        bar->Invalidate(FALSE);
}

void CTimeLineBars::SetCaption(LPCTSTR text)
{
    m_caption = text ? text : u"";
    for (std::size_t i = 0; i < m_heads.size(); ++i) {
        CString caption;
        // Rows count from 0 but are shown from 1, so the head of row 0 gets the caption followed
        // by 1.
        caption.Format(u"%s %d", LPCTSTR(m_caption), int(i) + 1);
        m_heads[i]->SetCaption(caption);
    }
}

void CTimeLineBars::ShowScrollBar(BOOL show, BOOL selectFirst)
{
    // Scrolling back comes before the style is removed: without WS_VSCROLL, Layout no longer
    // corrects m_scrollPos, and rows that do not fit would stay shifted with no bar to bring them
    // back.
    if (!show)
        ScrollTo(0);
    if (show)
        ModifyStyle(0, WS_VSCROLL);
    else
        ModifyStyle(WS_VSCROLL, 0);
    // Read after the style change, because the scroll bar takes its width from the client area.
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    if (selectFirst && !m_heads.empty()) {
        // The message deselects the other heads and informs the parent but does not select the
        // head it names, so Select follows.
        SendMessage(TimeLineRowsMsg::WM_HEAD_SELECTED, reinterpret_cast<WPARAM>(m_heads[0].get()), 0);
        m_heads[0]->Select(TRUE);
    }
}

void CTimeLineBars::BrowseSelected()
{
    if (CTimeLineBar* bar = GetSelectedBar())
        bar->Browse();
}

void CTimeLineBars::ClearSelected()
{
    if (CTimeLineBar* bar = GetSelectedBar())
        bar->Clear(TRUE, TRUE);
}

// Sets up the scroll bar when there is one, then places heads and bars. Rows of 300 pixels in a
// height of 120 give a page of 120, a range of 0 to 299 and a furthest position of 180. A position
// that became too large after the window grew is brought back here.
void CTimeLineBars::Layout(int cx, int cy)
{
    const int h = CTimeLineBar::kRowHeight;
    const int total = h * int(m_bars.size());
    const bool fits = total <= cy;
    if (GetStyle() & WS_VSCROLL) {
        const int page = std::min(cy, total);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = std::max(total - 1, 0);
        info.nPage = UINT(std::max(page, 0));
        const int position = std::max(0, std::min(m_scrollPos, total - page));
        info.nPos = position;
        SetScrollInfo(SB_VERT, &info, TRUE);
        m_scrollPos = position;
    }
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        const int y = h * int(i) - (fits ? 0 : m_scrollPos);
        if (i < m_heads.size())
            m_heads[i]->MoveWindow(0, y, CTimeLineBarHead::kWidth, h);
        const int left = m_heads.empty() ? 0 : CTimeLineBarHead::kWidth;
        m_bars[i]->MoveWindow(left, y, std::max(cx - left, 0), h);
    }
    Invalidate(FALSE);
}

// Keeps the position between the top and the last full view, and does no layout when nothing
// changes.
void CTimeLineBars::ScrollTo(int position)
{
    CRect client;
    GetClientRect(&client);
    const int total = CTimeLineBar::kRowHeight * int(m_bars.size());
    position = std::clamp(position, 0, std::max(total - client.Height(), 0));
    if (position == m_scrollPos)
        return;
    m_scrollPos = position;
    Layout(client.Width(), client.Height());
}

void CTimeLineBars::OnSize(UINT, int cx, int cy)
{
    Layout(cx, cy);
}

void CTimeLineBars::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    CRect client;
    GetClientRect(&client);
    const int total = CTimeLineBar::kRowHeight * int(m_bars.size());
    const int page = std::min(int(client.Height()), total);
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        // Line and page steps both move by a full page, cut to what is left. With 300 pixels of
        // rows, a height of 120 and a position of 150, a step down moves 30 to reach 180.
        ScrollTo(m_scrollPos - std::min(page, m_scrollPos));
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        ScrollTo(m_scrollPos + std::max(std::min(page, total - int(client.Height()) - m_scrollPos), 0));
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollTo(int(pos));
        break;
    default:
        break;
    }
}

// Reports the background as done, which avoids a flash before painting; OnPaint fills the area
// that the rows leave free.
BOOL CTimeLineBars::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CTimeLineBars::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The lower edge of the last row, which can be negative when scrolled, so the fill below
    // starts at 0 at the earliest.
    const int below = CTimeLineBar::kRowHeight * int(m_bars.size()) - m_scrollPos;
    if (below < client.bottom)
        dc.FillSolidRect(0, std::max(below, 0), client.Width(), client.bottom - std::max(below, 0), 0xAAAAAA);
}

// Receives the messages of the rows and passes them between heads and bars, so that the two do not
// need to know each other. GetBar and GetHead return null for rows that do not exist, which makes
// a wrong row number do nothing.
LRESULT CTimeLineBars::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TimeLineRowsMsg::WM_HEAD_SELECTED: {
        auto* selected = reinterpret_cast<CTimeLineBarHead*>(wParam);
        int row = -1;
        for (std::size_t i = 0; i < m_heads.size(); ++i) {
            // The pointer from the message is compared and not followed. If it matches no head,
            // all heads are deselected and the parent is not told.
            if (m_heads[i].get() == selected)
                row = int(i);
            else
                m_heads[i]->Select(FALSE);
        }
        if (m_headSelected && row >= 0)
            if (CWnd* parent = GetParent())
                parent->SendMessage(m_headSelected, WPARAM(row), 0);
        return 0;
    }
    case TimeLineRowsMsg::WM_MOVE_STREAM: {
        const int from = int(wParam);
        const int to = int(lParam);
        CTimeLineBar* bar = GetBar(from);
        if (from == to || !bar || !GetBar(to))
            return 0;
        // The selection follows the stream to its new row. The returned 1 tells the drop handler
        // that the move was carried out; 0 means that it was refused.
        bar->MoveStream(to);
        if (CTimeLineBarHead* head = GetHead(from))
            head->Select(FALSE);
        if (CTimeLineBarHead* head = GetHead(to))
            head->Select(TRUE);
        return 1;
    }
    case TimeLineRowsMsg::WM_CLEAR_ROW:
        if (CTimeLineBar* bar = GetBar(int(wParam)))
            bar->Clear(TRUE, TRUE);
        return 0;
    case TimeLineRowsMsg::WM_RELOAD_ROWS:
        // lParam is the last row and is included, so 1 and 3 reload rows 1, 2 and 3.
        for (int row = int(wParam); row <= int(lParam); ++row) {
            if (CTimeLineBar* bar = GetBar(row))
                bar->Reload(TRUE);
            if (CTimeLineBarHead* head = GetHead(row))
                head->Refresh();
        }
        return 0;
    case TimeLineRowsMsg::WM_REFRESH_HEAD:
        if (CTimeLineBarHead* head = GetHead(int(wParam)))
            head->Refresh();
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- The head payload --------------------------------------------------------------------------------------------

IMPLEMENT_SERIAL(CTimeLineBarHeadDragSrc, CDropObjCObject, 1)

CTimeLineBarHeadDragSrc::CTimeLineBarHeadDragSrc(int row, DWORD mask, HWND container, UINT message)
    : m_row(row), m_mask(mask), m_container(container), m_message(message)
{
}

// Fields must be read in the order in which they are written. The window handle travels as a
// 64-bit number, which gives it the same size in the archive whatever the width of a pointer.
void CTimeLineBarHeadDragSrc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_row << static_cast<unsigned int>(m_mask)
           << static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_container)) << m_message;
    } else {
        unsigned int mask = 0;
        unsigned long long container = 0;
        ar >> m_row >> mask >> container >> m_message;
        m_mask = mask;
        m_container = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(container));
    }
}

namespace {

// Moves a stream to the row a head of its kind was dropped on.
class CHeadDropHandler : public CDropHandler {
public:
    // Copies the payload field by field into one of its own, so the handler does not depend on how
    // long the dropped object lives.
    explicit CHeadDropHandler(const CTimeLineBarHeadDragSrc& payload) : m_payload(payload.m_row, payload.m_mask,
                                                                                  payload.m_container,
                                                                                  payload.m_message)
    {
    }
    BOOL Accepts(DWORD kinds) override { return (kinds & m_payload.m_mask) != 0; }
    // Null means that a drop is not possible here: the target is of another kind, or it is the row
    // the drag came from. The menu belongs to the handler, is created on first use and stays
    // empty.
    CMenu* GetMenuOnTimeline(DWORD kinds, int bar, int, CDvdTrack*) override
    {
        if (!(kinds & m_payload.m_mask) || bar == m_payload.m_row)
            return nullptr;
        // No choice to offer: the drop goes straight through.
        if (!m_menu.GetSafeHmenu())
            m_menu.CreatePopupMenu();
        return &m_menu;
    }
    BOOL DropOnTimeline(DWORD kinds, int bar, int, CDvdTrack*, UINT) override
    {
        // Tested again at the drop itself, since it is a separate call from the one that offered
        // the menu.
        if (!(kinds & m_payload.m_mask) || bar == m_payload.m_row)
            return FALSE;
        // The payload names a window and a message; only a live row
        // container of this program is asked, only to move a stream, and
        // only about rows it has.
        auto* container = dynamic_cast<CTimeLineBars*>(CWnd::FromHandle(m_payload.m_container));
        if (!container || !::IsWindow(m_payload.m_container) || m_payload.m_message != TimeLineRowsMsg::WM_MOVE_STREAM
            || !container->GetBar(m_payload.m_row) || !container->GetBar(bar))
            return FALSE;
        // Ends in the container's WM_MOVE_STREAM case, whose nonzero answer means that the stream
        // was moved.
        return container->SendMessage(m_payload.m_message, WPARAM(m_payload.m_row), LPARAM(bar)) != 0;
    }

private:
    CTimeLineBarHeadDragSrc m_payload;
    CMenu m_menu;
};

} // namespace

CDropHandler* CTimeLineBarHeadDragSrc::CreateDropHandler()
{
    return new CHeadDropHandler(*this);
}
