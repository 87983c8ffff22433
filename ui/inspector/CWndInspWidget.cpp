/*
 * Lets the user choose a menu item's widget from a list and shows the result composed over a
 * backdrop picture. SetItem binds the item, and Refresh rebuilds the list, the selection, the
 * preview and the shape note from it. A choice changes the item first, then reports to the owner,
 * then runs Refresh, so the controls follow the item and not the click. The page's own widget
 * remembers the last file between choices, which lets the user return to it after choosing none.
 * The preview is built from pictures brought to one common size, four bytes to a pixel.
 */
#include "ui/inspector/CWndInspWidget.h"

#include "assets/core/CAssetManager.h"
#include "assets/filters/CFilterResizeStretch.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdColor.h"
#include "model/menus/CMenuItemVisualHost.h"
#include "model/menus/CVisualSource.h"
#include "platform/gdi/CGdiObject.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/imaging/PLTextException.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/WinResources.h"
#include "ui/inspector/CWndInspVisual.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"
#include "ui/shell/FileCommands.h"
#include "ui/shell/MessageHelpers.h"

#include <memory>

using namespace insplayout;

namespace {

constexpr UINT kPreviewText = 588;
constexpr UINT kShapeNoteText = 579;
constexpr UINT kNoneText = 173;
constexpr UINT kBrowseText = 138;
// A COLORREF holds red in its low byte, so this value is red and not blue.
constexpr COLORREF kRed = 0x0000FF;
constexpr int kFailed = 104;

const ExtLayoutEntry* WidgetTable()
{
    using P = CWndInspWidget;
    // The table is static because the constructor hands the returned pointer to the base class, so
    // the entries must outlive this call.
    static const ExtLayoutEntry table[] = {
        V(kRest, 4, 4),
        Px(P::ID_WIDGET, 20),
        Gap(16),
        Px(P::ID_ASPECT, 100),
        Gap(16),
        Rest(P::ID_SHAPE_NOTE),
        End(),
        Stop(),
    };
    return table;
}

/// A bitmap of the language module stretched to width x height; 104 when it
/// is missing or cannot be scaled.
int LoadStretched(UINT id, int width, int height, PLBmp& out)
{
    HBITMAP loaded = ::LoadBitmap(nullptr, MAKEINTRESOURCE(id));
    if (!loaded)
        return kFailed;
    CBitmap bitmap;
    bitmap.Attach(loaded);
    const int rows = bitmap.GetHeight();
    if (bitmap.GetWidth() < 1 || rows < 1)
        return kFailed;
    PLWinBmp source;
    // The distance from row 0 to row 1 is negative when the rows are stored bottom up. A single
    // row has no second one to measure by, so its width times 4 bytes is used.
    const std::ptrdiff_t stride = rows > 1 ? bitmap.GetLine(1) - bitmap.GetLine(0) : bitmap.GetWidth() * 4;
    source.CreateFromPixels(bitmap.GetWidth(), rows, bitmap.GetLine(0), stride, false, true);
    out.CreateFilteredCopy(source, CFilterResizeStretch(width, height));
    return 0;
}

/// Whether a highlight pixel (blue, green, red, alpha bytes) takes a
/// highlight value in the subpicture: laid over the background's key colour
/// (white), it is nearer another of the default key colours than that one
/// (ties stay background), as the menu's four-colour reduction decides.
bool HighlightSetAt(const PLBYTE* pixel, const CDvdColor& keys)
{
    const int alpha = pixel[3];
    const COLORREF background = keys.GetRGB(0);
    const int over[3] = {GetRValue(background), GetGValue(background), GetBValue(background)};
    int laid[3];
    // Pixels are stored blue first but the sums here run red first, hence 2 - c. Adding 127 before
    // the division rounds to the nearest value: a black channel with alpha 128 over 255 gives (0 +
    // 255 * 127 + 127) / 255 = 127.
    for (int c = 0; c < 3; ++c)
        laid[c] = (pixel[2 - c] * alpha + over[c] * (255 - alpha) + 127) / 255;
    // Squared distances are enough, since only their order is compared.
    const auto distance = [&laid](COLORREF key) {
        const int d[3] = {GetRValue(key) - laid[0], GetGValue(key) - laid[1], GetBValue(key) - laid[2]};
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    };
    // A clear pixel (alpha 0) lands exactly on the background, at distance 0. No key can be nearer
    // than that, so it is never set.
    const int toBackground = distance(background);
    for (int k = 1; k < CDvdColor::kSlots; ++k)
        if (distance(keys.GetRGB(k)) < toBackground)
            return true;
    return false;
}

/// The pattern's alpha: opaque where the highlight is set, clear elsewhere.
void SetPatternWhereHighlighted(const PLBmp& highlight, PLBmp& pattern)
{
    const CDvdColor keys;
    PLBYTE* const* from = highlight.GetLineArray();
    PLBYTE** to = pattern.GetLineArray();
    // The loops run over the pattern's size and use the same indices in the highlight, so both
    // must be equally large; ComposePreview checks this before the call.
    for (int y = 0; y < pattern.GetHeight(); ++y)
        for (int x = 0; x < pattern.GetWidth(); ++x)
            to[y][4 * x + 3] = HighlightSetAt(from[y] + 4 * x, keys) ? 255 : 0;
}

/// Lays the mask over the base as the renderer cuts a visual with it: its
/// blue byte is its coverage (an opaque black and white mask shows its white
/// part only).
void LayMask(const PLBmp& mask, PLBmp& base)
{
    PLBYTE* const* from = mask.GetLineArray();
    PLBYTE** to = base.GetLineArray();
    for (int y = 0; y < base.GetHeight(); ++y)
        for (int x = 0; x < base.GetWidth(); ++x) {
            const PLBYTE* m = from[y] + 4 * x;
            PLBYTE* b = to[y] + 4 * x;
            const int cover = m[0];
            // Coverage 0 keeps the base and 255 replaces it. In between they mix: a mask grey of
            // 128 over a base of 200 gives (128 * 128 + 200 * 127 + 127) / 255 = 164. The base's
            // alpha byte is left alone.
            for (int c = 0; c < 3; ++c)
                b[c] = static_cast<PLBYTE>((m[c] * cover + b[c] * (255 - cover) + 127) / 255);
        }
}

}  // namespace

IMPLEMENT_DYNAMIC(CWndInspWidget, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndInspWidget, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_CBN_SELENDOK(4096, OnWidgetChosen)
END_MESSAGE_MAP()

CWndInspWidget::CWndInspWidget()
    : CExtLayoutWnd(WidgetTable()), m_scroller(0, 0, CGlobal::Instance().GetColor(0))
{
}

BOOL CWndInspWidget::Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id)
{
    m_reportMessage = reportMessage;
    return CreateEx(0, nullptr, u"CWndInspWidget", style | WS_CLIPCHILDREN, rect, parent, id);
}

int CWndInspWidget::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    // The aspect window must exist before the preview, which is created as its child. The shape
    // note is created without WS_VISIBLE and stays hidden until Refresh finds a shape.
    if (!m_combo.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_WIDGET) ||
        !m_aspect.Create(WS_CHILD | WS_VISIBLE, this, ID_ASPECT) ||
        !m_preview.Create(CResString(kPreviewText), &m_aspect, empty, WS_CHILD | WS_VISIBLE | WS_BORDER, UINT(-1), 0) ||
        !m_shapeNote.Create(CResString(kShapeNoteText), WS_CHILD | SS_CENTER, empty, this, ID_SHAPE_NOTE))
        return -1;
    m_aspect.SetChild(&m_preview);
    m_aspect.SetAspect(4, 3);
    m_shapeNote.SetFont(CGlobal::Instance().GetFont(1, 9, true, false));
    // The scroller is created under the page's own parent and then given the page to hold, which
    // is why owners show GetPageWindow and not the page itself.
    if (!m_scroller.Create(WS_CHILD | WS_VISIBLE, GetParent(), UINT(-1), 1034))
        return -1;
    m_scroller.SetChild(this);
    m_scroller.SetContentSize(195, 130, 230, 400);
    // An item bound before the window existed appears now, because Refresh returns at once while
    // there is no window.
    Refresh();
    return 0;
}

void CWndInspWidget::SetItem(CMenuItemVisualHost* item)
{
    // Binding the same item again keeps the own widget, so its file stays in the list even when
    // the item has none.
    if (item != m_item)
        m_own.Load(CAssetToken());
    m_item = item;
    Refresh();
}

void CWndInspWidget::Refresh()
{
    if (!m_hWnd)
        return;
    m_combo.ResetContent();
    m_combo.AddString(CResString(kNoneText, RESSTR_PARENS));
    CWidget* widget = m_item ? m_item->GetWidget() : nullptr;
    const bool hasSource = widget && !widget->IsEmpty();
    // Taking over the item's widget here is what keeps its file on offer after the item is set to
    // none.
    if (hasSource)
        m_own.Assign(*widget);
    int selected = 0;
    // The file is listed even when the item has no widget, but then entry 0 (none) stays selected.
    if (!m_own.IsEmpty()) {
        const int index = m_combo.AddString(AssetFileName(m_own.GetToken()));
        if (hasSource)
            selected = index;
    }
    // Browse has to be added last, because OnWidgetChosen recognises it by its place at the end.
    m_combo.AddString(CResString(kBrowseText, RESSTR_ELLIPSIS));
    m_combo.SetCurSel(selected);
    ShowPreview();
    m_shapeNote.ShowWindow(widget && widget->GetShape() ? SW_SHOW : SW_HIDE);
}

int CWndInspWidget::ComposePreview(const CWidget& widget, int width, int height, PLBmp& out)
{
    if (width < 1 || height < 1)
        return kFailed;
    try {
        PLDIBSection base;
        PLDIBSection pattern;
        if (LoadStretched(CCtrlDIB::BACKDROP_BITMAP, width, height, base) != 0 ||
            LoadStretched(PATTERN_BITMAP, width, height, pattern) != 0)
            return kFailed;
        const IppiSize roi{width, height};
        // Starting at byte 3 of each four-byte pixel, these calls write the alpha alone. The
        // backdrop becomes opaque and the pattern fully clear, so without a highlight the pattern
        // adds nothing.
        if (ippiSet_8u_C4CR(255, base.GetBits() + 3, base.GetBytesPerLine(), roi) != ippStsNoErr)
            return kFailed;
        if (ippiSet_8u_C4CR(0, pattern.GetBits() + 3, pattern.GetBytesPerLine(), roi) != ippStsNoErr)
            return kFailed;
        // The pattern shows where the highlight is set: where the picture
        // gives the subpicture a highlight value, whatever reference colour
        // it is drawn in (the shipped shapes draw it in black on clear).
        if (std::unique_ptr<PLBmp> highlight = FitSourcePicture(widget.GetHighlight(), width, height)) {
            // The pixel loops use one size for both pictures, so a picture of another size would
            // be read outside its rows.
            if (highlight->GetWidth() != width || highlight->GetHeight() != height)
                return kFailed;
            SetPatternWhereHighlighted(*highlight, pattern);
        }
        if (ippiAlphaComp_8u_AC4R(pattern.GetBits(), pattern.GetBytesPerLine(), base.GetBits(), base.GetBytesPerLine(),
                                  base.GetBits(), base.GetBytesPerLine(), roi, ippAlphaOver) != ippStsNoErr)
            return kFailed;
        // The mask comes after the pattern so that it covers the highlight as well as the
        // backdrop.
        if (std::unique_ptr<PLBmp> mask = FitSourcePicture(widget.GetMask(), width, height)) {
            if (mask->GetWidth() != width || mask->GetHeight() != height)
                return kFailed;
            LayMask(*mask, base);
        }
        // The result is handed over only here, so the failure returns above leave the caller's
        // picture untouched.
        out.CreateCopy(base);
        return 0;
    } catch (const PLTextException&) {
        return kFailed;
    }
}

void CWndInspWidget::ShowPreview()
{
    // Resetting the code first keeps an earlier failure from showing when nothing is composed this
    // time.
    m_composeCode = 0;
    CWidget* widget = m_item ? m_item->GetWidget() : nullptr;
    CRect client;
    if (m_preview.m_hWnd)
        m_preview.GetClientRect(&client);
    if (!widget || client.Width() < 1 || client.Height() < 1) {
        m_preview.SetImage(nullptr, CGlobal::Instance().GetColor(0));
        return;
    }
    PLDIBSection picture;
    m_composeCode = ComposePreview(*widget, client.Width(), client.Height(), picture);
    m_preview.SetImage(m_composeCode == 0 ? &picture : nullptr, CGlobal::Instance().GetColor(0));
}

void CWndInspWidget::Report()
{
    ReportPageChange(*this, m_reportMessage, 0, 0);
}

void CWndInspWidget::OnWidgetChosen()
{
    const int chosen = m_combo.GetCurSel();
    if (!m_item || chosen < 0)
        return;
    // With a remembered file the list has 3 entries: 0 is none, 1 the file, 2 browse. Without one
    // it has 2, and index 1 is already browse, so the middle case cannot occur.
    const int last = m_combo.GetCount() - 1;
    if (chosen == 0) {
        m_item->SetWidget(nullptr);
    } else if (chosen < last) {
        m_item->SetWidget(&m_own);
    } else {
        CString path;
        if (BrowseShapeFile(path)) {
            CAssetToken token;
            int code = CAssetManager::Instance().MakeToken(path, token);
            if (code == 0)
                code = m_own.Load(token);
            // On failure the item keeps the widget it had. The own widget is emptied, and the
            // Refresh below fills it again from the item if that has one.
            if (code != 0) {
                m_own.Load(CAssetToken());
                ShowMediaLoadError(code);
            } else {
                m_item->SetWidget(&m_own);
            }
        }
    }
    Report();
    // This is needed after a cancelled browse too: it moves the selection from the browse entry
    // back to what the item holds.
    Refresh();
}

HBRUSH CWndInspWidget::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    if (!dc || ctlType != kInspCtlColorStatic)
        return nullptr;
    dc->SetTextColor(kRed);
    dc->SetBkColor(CGlobal::Instance().GetColor(0));
    return CGlobal::Instance().GetBkBrush();
}
