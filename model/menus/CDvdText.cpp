/*
 * Holds a text with its style and turns it into a font, a measured rectangle or a drawing.
 * Measuring and drawing share Render, so the margin an outline needs is worked out the same way
 * for both, and FitSize searches for a size by measuring repeatedly through CalcRect. Setters,
 * assignment, a successful fit and reading from an archive end by notifying the owner, while
 * LoadStyle and Reset leave that to the caller. The width percent affects the font alone and stays
 * out of comparison, digest, settings and archive.
 */
#include "model/menus/CDvdText.h"

#include "core/md5/MD5.h"
#include "core/state/CGlobal.h"
#include "model/objects/CProjLoadScope.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CGdiObject.h"
#include "platform/gdi/GdiObject.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>

IMPLEMENT_SERIAL(CDvdText, CObject, 0)

namespace {

constexpr int kStyleFields = 6;
constexpr int kPointsPerInch = 72;

// An unsigned number whose base follows its prefix, as style settings write them.
UINT ParseStyleNumber(const CString& field)
{
    // Base 0 lets strtoul pick the base from the prefix: "0x10" gives 16, "010" gives 8 and "10"
    // gives 10. A field without digits gives 0.
    const std::string text = field.ToUtf8();
    return static_cast<UINT>(std::strtoul(text.c_str(), nullptr, 0));
}

int ScreenPixelsPerInch()
{
    // A memory DC compatible with the screen is enough to ask for the vertical resolution; nothing
    // is drawn on it.
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    return screen.GetDeviceCaps(LOGPIXELSY);
}

} // namespace

CDvdText::CDvdText() : m_strFace(u"Arial")
{
    // The result can be ignored: when the setting is incomplete, LoadStyle touches nothing and the
    // Arial face and the member defaults stand.
    LoadStyle(CGlobal::SETTING_TXTSTYLE);
}

CDvdText::CDvdText(const CDvdText& other) : CObject(), CPart()
{
    m_strText = other.m_strText;
    CopyStyle(other);
    m_nWidthPercent = other.m_nWidthPercent;
}

CDvdText::~CDvdText() = default;

// Leaves out m_nWidthPercent, so Assign and AssignStyle keep the target's own percent; only the
// copy constructor carries it over.
void CDvdText::CopyStyle(const CDvdText& other)
{
    m_strFace = other.m_strFace;
    m_nSize = other.m_nSize;
    m_nStyle = other.m_nStyle;
    m_color = other.m_color;
    m_nOutlineWidth = other.m_nOutlineWidth;
    m_outlineColor = other.m_outlineColor;
}

void CDvdText::Assign(const CDvdText& other)
{
    if (&other == this)
        return;
    m_strText = other.m_strText;
    CopyStyle(other);
    NotifyOwner();
}

void CDvdText::AssignStyle(const CDvdText& other)
{
    if (&other != this)
        CopyStyle(other);
    // Unlike Assign, this notifies even when a text is given its own style.
    NotifyOwner();
}

bool CDvdText::IsEqual(const CDvdText& other) const
{
    return m_strText == other.m_strText && m_strFace == other.m_strFace && m_nSize == other.m_nSize &&
           m_nStyle == other.m_nStyle && m_color == other.m_color && m_nOutlineWidth == other.m_nOutlineWidth &&
           m_outlineColor == other.m_outlineColor;
}

void CDvdText::Reset()
{
    m_strText.Empty();
    // With an incomplete setting the text is still emptied, but the previous style stays.
    LoadStyle(CGlobal::SETTING_TXTSTYLE);
}

void CDvdText::SetText(LPCTSTR text)
{
    m_strText = text;
    NotifyOwner();
}

void CDvdText::SetFaceName(LPCTSTR face)
{
    m_strFace = face;
    NotifyOwner();
}

void CDvdText::SetSize(UINT size)
{
    m_nSize = size;
    NotifyOwner();
}

void CDvdText::SetStyle(UINT style)
{
    m_nStyle = style;
    NotifyOwner();
}

void CDvdText::SetColor(COLORREF color)
{
    m_color = color;
    NotifyOwner();
}

void CDvdText::SetOutlineWidth(int width)
{
    m_nOutlineWidth = width;
    NotifyOwner();
}

void CDvdText::SetOutlineColor(COLORREF color)
{
    m_outlineColor = color;
    NotifyOwner();
}

namespace {

// A text style setting taken apart: face, size, style, colour, outline width
// and outline colour.
struct StyleSetting {
    bool complete = false;
    CString face;
    UINT size = 0;
    UINT style = 0;
    COLORREF color = 0;
    int outlineWidth = 0;
    COLORREF outlineColor = 0;
};

StyleSetting ReadStyleSetting(int settingId)
{
    std::array<CString, kStyleFields> field;
    StyleSetting read;
    read.complete = CGlobal::Instance().GetSettingStringArray(settingId, field.data(), kStyleFields);
    // Numbers are parsed only once all six fields are there, so a partial setting never yields a
    // half-filled style.
    if (!read.complete)
        return read;
    read.face = field[0];
    read.size = ParseStyleNumber(field[1]);
    read.style = ParseStyleNumber(field[2]);
    read.color = ParseStyleNumber(field[3]);
    // Parsing as unsigned and casting back keeps a negative width: SaveStyle writes -1 as "-1",
    // which parses to 0xFFFFFFFF and becomes -1 again.
    read.outlineWidth = static_cast<int>(ParseStyleNumber(field[4]));
    read.outlineColor = ParseStyleNumber(field[5]);
    return read;
}

// While a project is read, every text it makes starts with the default style
// and then takes its own from the file: the setting is read and taken apart
// once a read, not once a text (thousands of subtitles on every undo).
// (own: where the setting is read when no project is being read.)
const StyleSetting& StyleSettingOf(int settingId, StyleSetting& own)
{
    if (CProjLoadScope* scope = CProjLoadScope::Active()) {
        // The address of this static is the key that, together with the setting's number, marks
        // the entry in the scope; its value is not used.
        static const char tag = 0;
        return scope->Once<StyleSetting>(&tag, settingId, [settingId] { return ReadStyleSetting(settingId); });
    }
    own = ReadStyleSetting(settingId);
    return own;
}

} // namespace

bool CDvdText::LoadStyle(int settingId)
{
    // Must live as long as the reference below, which refers to it when no project is being read.
    StyleSetting own;
    const StyleSetting& style = StyleSettingOf(settingId, own);
    if (!style.complete)
        return false;
    m_strFace = style.face;
    m_nSize = style.size;
    m_nStyle = style.style;
    m_color = style.color;
    m_nOutlineWidth = style.outlineWidth;
    m_outlineColor = style.outlineColor;
    return true;
}

void CDvdText::SaveStyle(int settingId) const
{
    CString text;
    // The comma after the last field belongs to the format. The default style comes out as
    // "Arial,12,544,0,0,16777215,".
    text.Format(u"%s,%u,%u,%u,%d,%u,", m_strFace, m_nSize, m_nStyle, static_cast<UINT>(m_color), m_nOutlineWidth,
                static_cast<UINT>(m_outlineColor));
    CGlobal::Instance().SetSetting(settingId, text);
}

UINT CDvdText::GetDrawFormat() const
{
    UINT format = DT_NOPREFIX | DT_NOCLIP;
    // Only the horizontal flags count here. The default style 544 (0x220) masks to 0x20 and is
    // centred, as is a style with no horizontal flag or several.
    switch (m_nStyle & STYLE_HMASK) {
    case STYLE_LEFT: return format | DT_LEFT;
    case STYLE_RIGHT: return format | DT_RIGHT;
    default: return format | DT_CENTER;
    }
}

bool CDvdText::GetLogFont(LOGFONT& log, UINT size, BOOL smooth) const
{
    log = LOGFONT();
    if (m_strFace.IsEmpty())
        return false;
    const int points = static_cast<int>(size ? size : m_nSize);
    // At 96 pixels per inch, 12 points give 12 * 96 / 72 = 16 pixels.
    log.lfHeight = MulDiv(points, ScreenPixelsPerInch(), kPointsPerInch); // positive: cell height
    log.lfWeight = (m_nStyle & STYLE_BOLD) ? FW_BOLD : FW_NORMAL;
    log.lfItalic = (m_nStyle & STYLE_ITALIC) ? 1 : 0;
    log.lfUnderline = (m_nStyle & STYLE_UNDERLINE) ? 1 : 0;
    log.lfQuality = smooth ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY;
    // The designed width is passed as 0, any other percent as it is.
    log.lfStretch = m_nWidthPercent == 100 ? 0 : m_nWidthPercent;
    // A longer face name is cut so that the terminator still fits in the array.
    const int length = std::min(m_strFace.GetLength(), kMaxFaceLength);
    for (int i = 0; i < length; ++i)
        log.lfFaceName[i] = m_strFace[i];
    log.lfFaceName[length] = 0;
    return true;
}

HGDIOBJ CDvdText::SelectFont(CDC& dc, CFont& font, UINT size, BOOL smooth) const
{
    LOGFONT log;
    // The stock font also stands in when the font cannot be created, so dc gets a font to select
    // either way.
    const bool own = GetLogFont(log, size, smooth) && font.CreateFontIndirect(&log);
    return dc.SelectObject(own ? font.GetSafeHandle() : GetStockObject(ANSI_VAR_FONT));
}

// Records the letters as a path without painting them, then compares the stroked path's rectangle
// with the box DrawText measures. An outline reaching from -3 to 104 across a box from 0 to 100
// gives 3 on the left and 4 on the right; a side that stays inside the box gives 0.
RECT CDvdText::GetInkReach(CDC& dc, const CString& text) const
{
    RECT reach{0, 0, 0, 0};
    if (m_nOutlineWidth <= 0 || text.IsEmpty())
        return reach;
    const UINT format = GetDrawFormat();
    RECT box{0, 0, 0, 0};
    dc.DrawText(text, &box, format | DT_CALCRECT);
    // The letters' outlines laid out as drawing lays them out, stroked with
    // the outline's pen: what reaches past the box reaches past the bitmap.
    CPen pen(PS_SOLID, m_nOutlineWidth, m_outlineColor);
    // The pen has to be selected before the path is measured, since its width is part of the ink.
    // The old one goes back before this pen is destroyed.
    CPen* oldPen = dc.SelectObject(&pen);
    RECT layout = box;
    dc.BeginPath();
    dc.DrawText(text, &layout, format);
    dc.EndPath();
    RECT ink{};
    const BOOL measured = dc.GetPathInkRect(&ink);
    // Discards the path, which was needed only for measuring.
    dc.AbortPath();
    dc.SelectObject(oldPen);
    if (measured) {
        reach.left = std::max<LONG>(0, box.left - ink.left);
        reach.top = std::max<LONG>(0, box.top - ink.top);
        reach.right = std::max<LONG>(0, ink.right - box.right);
        reach.bottom = std::max<LONG>(0, ink.bottom - box.bottom);
    }
    return reach;
}

void CDvdText::Render(CDC& dc, RECT& rect, UINT size, BOOL smooth, bool draw) const
{
    CFont font;
    // The font is declared outside the selection, and the old font is selected back at the end,
    // before the destructor of this one runs.
    const HGDIOBJ oldFont = SelectFont(dc, font, size, smooth);
    const COLORREF oldColor = dc.SetTextColor(m_color);
    const int oldMode = dc.SetBkMode(TRANSPARENT);

    // An outlined text is as large as its drawing: the letters' box grown by
    // what the letters and the outline reach past it on each side, and the
    // letters are laid out inside that margin.
    const RECT reach = GetInkReach(dc, m_strText);
    UINT format = GetDrawFormat();
    if (!draw) {
        dc.DrawText(m_strText, &rect, format | DT_CALCRECT);
        // Letters of 100 x 20 with a reach of 2 on each side measure 104 x 24. Drawn into that
        // rectangle, the inner box runs from (2, 2) to (102, 22), which is 100 x 20 again.
        rect.right += reach.left + reach.right;
        rect.bottom += reach.top + reach.bottom;
    } else {
        RECT inner{rect.left + reach.left, rect.top + reach.top, rect.right - reach.right, rect.bottom - reach.bottom};
        if (m_nOutlineWidth > 0) {
            // Outlined letters: the glyphs become a path that is filled with the
            // text colour and stroked with the outline pen in one step.
            const int saved = dc.SaveDC();
            CBrush brush(m_color);
            CPen pen(PS_SOLID, m_nOutlineWidth, m_outlineColor);
            dc.BeginPath();
            dc.DrawText(m_strText, &inner, format);
            dc.EndPath();
            dc.SelectObject(&brush);
            dc.SelectObject(&pen);
            dc.StrokeAndFillPath();
            dc.RestoreDC(saved);
        } else {
            dc.DrawText(m_strText, &inner, format);
        }
    }

    dc.SetTextColor(oldColor);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
}

RECT CDvdText::CalcRect(RECT* out, BOOL smooth, UINT size) const
{
    RECT rect{0, 0, 0, 0};
    if (!m_strText.IsEmpty()) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        Render(dc, rect, size, smooth, false);
    }
    // Keeps both sides at 1 or more when nothing was measured, which FitSize relies on when it
    // divides by them.
    if (rect.right == rect.left)
        rect.right += 1;
    if (rect.bottom == rect.top)
        rect.bottom += 1;
    if (out)
        *out = rect;
    return rect;
}

void CDvdText::Draw(CDC* dc, const RECT* rect, BOOL smooth) const
{
    if (!dc || !rect || m_strText.IsEmpty())
        return;
    // Render takes its rectangle by reference, so it gets a copy and the caller's stays as it was.
    RECT box = *rect;
    Render(*dc, box, 0, smooth, true);
}

// Scales the size by how far the measured text is from the box, measures again, and stops when a
// size comes up a second time, so a search that swings between sizes ends too. With a box of 200 x
// 60 and a text of 100 x 20 at size 12, the scale is min(2, 3) = 2 and the next size is 24. If
// that measures 200 x 40, the scale is 1, 24 repeats and is taken. m_nSize changes only then, so a
// failed fit leaves it alone.
bool CDvdText::FitSize(UINT width, UINT height)
{
    // An empty text measures 1 x 1 at every size: the search would only grow.
    if (m_strText.IsEmpty())
        return false;
    std::set<UINT> tried;
    UINT candidate = m_nSize;
    for (;;) {
        tried.insert(candidate);
        const RECT r = CalcRect(nullptr, FALSE, candidate);
        const double w = r.right - r.left;
        const double h = r.bottom - r.top;
        double scale;
        // With both bounds 0 the scale is 0, the next size becomes 0 and repeats, and the minimum
        // below refuses it.
        if (width == 0)
            scale = height / h;
        else if (height == 0)
            scale = width / w;
        else
            scale = std::min(width / w, height / h);
        // Adding 0.5 makes the cast below round to the nearest whole size.
        const double next = candidate * scale + 0.5;
        // A size beyond 32 bits fits nothing the model can draw.
        if (!(next < 4294967296.0))
            return false;
        const auto size = static_cast<UINT>(next);
        if (tried.contains(size)) {
            if (size < kMinFitSize)
                return false;
            m_nSize = size;
            NotifyOwner();
            return true;
        }
        candidate = size;
    }
}

// Feeds the fields in the order Serialize writes them. Changing the order or adding a field
// changes the digest of every text.
void CDvdText::AddToDigest(MD5& digest) const
{
    digest.AddString(m_strText);
    digest.AddString(m_strFace);
    digest.AddInt(static_cast<std::int32_t>(m_nSize));
    digest.AddInt(static_cast<std::int32_t>(m_nStyle));
    digest.AddInt(static_cast<std::int32_t>(m_color));
    digest.AddInt(m_nOutlineWidth);
    digest.AddInt(static_cast<std::int32_t>(m_outlineColor));
}

void CDvdText::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_strText;                        // text
        ar << m_strFace;                        // face
        ar << m_nSize;                          // size in points
        ar << m_nStyle;                         // style flags
        ar << static_cast<DWORD>(m_color);      // letter colour
        ar << m_nOutlineWidth;                  // outline width in pixels
        ar << static_cast<DWORD>(m_outlineColor); // outline colour
        return;
    }
    ar >> m_strText >> m_strFace >> m_nSize >> m_nStyle;
    DWORD color = 0;
    DWORD outlineColor = 0;
    ar >> color >> m_nOutlineWidth >> outlineColor;
    m_color = color;
    m_outlineColor = outlineColor;
    // Comes after the last field, so the owner measures the text with its complete new style.
    NotifyOwner();
}
