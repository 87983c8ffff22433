/*
 * Shows a list box as a popup menu: icon band on the left, text beside it, colours from the paint
 * manager. The entries live in m_items, and the control's own rows serve for count, selection and
 * position; row i and m_items[i] belong together, so rows have to be added and cleared through
 * AddItem and ResetContent. Sizes come from MeasureItem. OnPaint buffers PaintTo, which calls
 * DrawItem for the visible rows, and that draws the entry through PaintEntry before its text.
 */
#include "ui/controls/CCtrlMenuListBox.h"

#include "platform/win/WinDC.h"
#include "platform/kit/CExtMemoryDC.h"
#include "platform/kit/CExtPaintManager.h"

#include <QImage>

#include <algorithm>

namespace {

// One empty, enabled popup-menu entry with the icon centred in its band.
void PaintEntry(CDC* dc, const RECT& rect, int band, const CBitmap* icon, bool selected)
{
    PaintManager().PaintMenuItem(*dc, rect, CString(), selected, true, band);
    if (!icon || !icon->m_hObject)
        return;
    // Icons keep their transparency: what is under a see-through pixel
    // (the band, or the highlight of the selected entry) shows through.
    const QImage picture = icon->ToImage().convertToFormat(QImage::Format_ARGB32);
    // With a band of 26 and an icon 16 wide, the icon starts 5 pixels in.
    const int left = rect.left + (band - picture.width()) / 2;
    const int top = rect.top + (rect.bottom - rect.top - picture.height()) / 2;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0)
                continue;
            int r = qRed(line[x]);
            int g = qGreen(line[x]);
            int b = qBlue(line[x]);
            if (alpha < 255) {
                // The pixel below is read from the context, so the entry has to be painted first.
                // With alpha 51, red 200 over 100 gives (200 * 51 + 100 * 204) / 255 = 120.
                const COLORREF under = dc->GetPixel(left + x, top + y);
                r = (r * alpha + GetRValue(under) * (255 - alpha)) / 255;
                g = (g * alpha + GetGValue(under) * (255 - alpha)) / 255;
                b = (b * alpha + GetBValue(under) * (255 - alpha)) / 255;
            }
            dc->SetPixelV(left + x, top + y, RGB(BYTE(r), BYTE(g), BYTE(b)));
        }
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CCtrlMenuListBox, CListBox)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_MEASUREITEM_REFLECT()
ON_WM_DRAWITEM_REFLECT()
ON_CONTROL_REFLECT(LBN_SELCANCEL, Repaint)
ON_CONTROL_REFLECT(LBN_SETFOCUS, Repaint)
ON_CONTROL_REFLECT(LBN_KILLFOCUS, Repaint)
END_MESSAGE_MAP()

CCtrlMenuListBox::CCtrlMenuListBox() = default;

CCtrlMenuListBox::~CCtrlMenuListBox() { ResetContent(); }

int CCtrlMenuListBox::AddItem(const CBitmap* icon, LPCTSTR text, HWND window)
{
    auto item = std::make_unique<MenuListItem>();
    item->text = text ? CString(text) : CString();
    item->window = window;
    if (icon && icon->m_hObject) {
        item->icon = std::make_unique<CBitmap>();
        item->icon->CreateFromImage(icon->ToImage());
    }
    // The entry is stored before the row is added, because the control may ask MeasureItem for the
    // new row during AddString.
    m_items.push_back(std::move(item));
    return AddString(u"");
}

// Also runs from the destructor, when the window may be gone; then m_items alone is cleared.
void CCtrlMenuListBox::ResetContent()
{
    if (m_hWnd)
        CListBox::ResetContent();
    m_items.clear();
}

const MenuListItem* CCtrlMenuListBox::GetItem(int index) const
{
    if (index < 0 || std::size_t(index) >= m_items.size())
        return nullptr;
    return m_items[std::size_t(index)].get();
}

// One width for all entries keeps their texts in line: the widest icon plus 10, or 10 when no
// entry has an icon.
int CCtrlMenuListBox::BandWidth() const
{
    int widest = 0;
    for (const auto& item : m_items) {
        if (item->icon)
            widest = std::max(widest, item->icon->GetWidth());
    }
    return widest + 10;
}

void CCtrlMenuListBox::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    CRect client;
    GetClientRect(&client);
    measure->itemWidth = UINT(client.Width());
    const MenuListItem* item = GetItem(int(measure->itemID));
    int iconHeight = item && item->icon ? item->icon->GetHeight() : 0;
    int textHeight = 0;
    if (item && !item->text.IsEmpty()) {
        // A memory context measures: the box may be asked while it paints.
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CFont* old = dc.SelectObject(&PaintManager().m_FontNormal);
        CRect box(0, 0, client.Width(), 0);
        textHeight = dc.DrawText(item->text, &box, DT_CALCRECT);
        dc.SelectObject(old);
    }
    // An icon 16 high beside text 13 high gives a row of 24; an unknown index gives 8.
    measure->itemHeight = UINT(std::max(iconHeight, textHeight) + 8);
}

void CCtrlMenuListBox::DrawItem(LPDRAWITEMSTRUCT draw)
{
    // An empty owner-drawn list box can ask for item -1 to show its focus.
    if (int(draw->itemID) < 0 || !draw->hDC)
        return;
    CExtPaintManager& paint = PaintManager();
    const MenuListItem* item = GetItem(int(draw->itemID));
    const CRect rect(draw->rcItem);
    const BOOL selected = (draw->itemState & ODS_SELECTED) != 0;
    const int band = BandWidth();
    CExtMemoryDC dc(draw->hDC, &draw->rcItem);
    PaintEntry(&dc, rect, band, item ? item->icon.get() : nullptr, selected);
    if (item && !item->text.IsEmpty()) {
        // Declared outside the branch so that it outlives its selection into dc; the old font goes
        // back before heavy is destroyed.
        CFont heavy;
        CFont* font = &paint.m_FontNormal;
        if (selected) {
            LOGFONT log;
            font->GetLogFont(&log);
            log.lfWeight = FW_HEAVY;
            heavy.CreateFontIndirect(&log);
            font = &heavy;
        }
        CFont* old = dc.SelectObject(font);
        CRect measure(0, 0, rect.Width(), 0);
        const int height = dc.DrawText(item->text, &measure, DT_CALCRECT | DT_SINGLELINE);
        // The offset centres the text: a row 24 high with text 14 high starts it 5 pixels down.
        CRect text(rect.left + band + 4, rect.top + (rect.Height() - height) / 2, rect.right,
                   rect.bottom + (rect.Height() - height) / 2);
        dc.SetTextColor(paint.GetColor(selected ? CExtPaintManager::CLR_TEXT_SELECTED
                                                : CExtPaintManager::CLR_TEXT_NORMAL));
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(item->text, &text, 0);
        dc.SelectObject(old);
    }
}

void CCtrlMenuListBox::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CExtMemoryDC dc(&paint, &client);
    PaintTo(&dc);
}

void CCtrlMenuListBox::PaintTo(CDC* target)
{
    CDC& dc = *target;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, dc.GetBkColor());
    // An empty entry over the whole client area carries the band down past the last row.
    PaintEntry(&dc, client, BandWidth(), nullptr, false);
    // The list box's own painting: every visible entry through DrawItem.
    const int count = GetCount();
    for (int i = std::max(0, GetTopIndex()); i < count; ++i) {
        CRect rect;
        if (GetItemRect(i, &rect) == LB_ERR)
            continue;
        if (rect.top >= client.bottom)
            break;
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_LISTBOX;
        draw.CtlID = UINT(GetDlgCtrlID());
        draw.itemID = UINT(i);
        draw.itemAction = ODA_DRAWENTIRE;
        // GetSel gives a negative value on failure, so the test for more than 0 reads that as not
        // selected.
        draw.itemState = GetSel(i) > 0 ? ODS_SELECTED : 0;
        draw.hwndItem = m_hWnd;
        draw.hDC = &dc;
        draw.rcItem = rect;
        DrawItem(&draw);
    }
}

void CCtrlMenuListBox::Repaint() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }
