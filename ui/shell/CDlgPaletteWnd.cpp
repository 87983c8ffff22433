/*
 * Adds a 16-entry palette above the colour pane and a modal dialog around it. Selecting a swatch
 * sends its fill to the pane, and a colour picked or typed in the pane is written back to the
 * selected swatch, so the swatches' m_fillColor values are the palette itself and GetPalette reads
 * it from there. The dialog fills the swatches once its base class has set up the pane, then adds
 * the check box and lays everything out again.
 */
#include "ui/shell/CDlgPaletteWnd.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "platform/win/WinControls.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kSwatchHeight = 24;

#define TQ_SWATCH(n) {4, 4112 + (n), 0}

// The title and the two rows of swatches over the pane's own table.
const ExtLayoutEntry* PaletteTable()
{
    // Built once on first use, and static because the base class is handed a bare pointer into it;
    // the vector is const, so that pointer stays valid.
    static const std::vector<ExtLayoutEntry> table = [] {
        std::vector<ExtLayoutEntry> rows = {
            {0x13, 0, 0},
            {1, 4111, 20},
            {0x24, 0, 0},
            TQ_SWATCH(0), TQ_SWATCH(1), TQ_SWATCH(2), TQ_SWATCH(3), TQ_SWATCH(4), TQ_SWATCH(5), TQ_SWATCH(6),
            TQ_SWATCH(7),
            {0xF0, -1, 0},
            {0x24, 0, 0},
            TQ_SWATCH(8), TQ_SWATCH(9), TQ_SWATCH(10), TQ_SWATCH(11), TQ_SWATCH(12), TQ_SWATCH(13), TQ_SWATCH(14),
            TQ_SWATCH(15),
            {0xF0, -1, 0},
            {1, -1, 12},
        };
        // The pane's rows after its root, up to and including the end row.
        for (const ExtLayoutEntry* row = CDlgColorWnd::DefaultTable() + 1;; ++row) {
            // The row is copied before its kind is tested, so the closing row of kind 0 lands in
            // the combined table and ends it too.
            rows.push_back(*row);
            if (row->kind == 0)
                break;
        }
        return rows;
    }();
    return table.data();
}

#undef TQ_SWATCH

const ExtLayoutEntry* PalettePopupTable()
{
    static const ExtLayoutEntry table[] = {
        {0x13, 0, (12u << 16) | 12u},
        {3, CDlgColorPopup::ID_PANE, 0},
        {1, -1, 16},
        {0x24, 0, 0},
        {4, CDlgPalettePopup::ID_KEEP, 0},
        {3, -1, 0},
        {4, IDOK, 0},
        {1, -1, 8},
        {4, IDCANCEL, 0},
        {0xF0, -1, 0},
        {0xF0, -1, 0},
        {0, -1, 0},
    };
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------
// The palette window.

BEGIN_MESSAGE_MAP(CDlgPaletteWnd, CDlgColorWnd)
ON_WM_CREATE()
ON_CONTROL_RANGE(BN_CLICKED, CDlgPaletteWnd::ID_FIRST_SWATCH, CDlgPaletteWnd::ID_FIRST_SWATCH + 15, OnSwatchClicked)
END_MESSAGE_MAP()

CDlgPaletteWnd::CDlgPaletteWnd(COLORREF initial) : CDlgColorWnd(initial, PaletteTable())
{
    for (CCtrlColor& swatch : m_swatches)
        swatch.SetColors(initial, COLORREF(-1), COLORREF(-1));
}

int CDlgPaletteWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CDlgColorWnd::OnCreate(create) == -1)
        return -1;
    const RECT none{0, 0, 0, 0};
    m_titleFont = CGlobal::Instance().GetFont(1, 9, true, false);
    m_title.Create(CResString(182), WS_CHILD | WS_VISIBLE, none, this, ID_TITLE);
    m_title.SendMessage(WM_SETFONT, WPARAM(m_titleFont ? HFONT(m_titleFont->GetSafeHandle()) : nullptr), FALSE);
    for (int i = 0; i < kEntries; ++i)
        m_swatches[i].Create(WS_CHILD | WS_VISIBLE, none, this, ID_FIRST_SWATCH + UINT(i));
    SelectEntry(0);
    return 0;
}

void CDlgPaletteWnd::SetPalette(const COLORREF colors[kEntries])
{
    // Changes the fills only: the pane keeps its colour until SelectEntry runs. CDlgPalettePopup
    // needs no such call, as it builds the pane with palette[0], the entry selected at creation.
    for (int i = 0; i < kEntries; ++i)
        m_swatches[i].SetColors(colors[i], COLORREF(-1), COLORREF(-1));
}

void CDlgPaletteWnd::GetPalette(COLORREF colors[kEntries]) const
{
    for (int i = 0; i < kEntries; ++i)
        colors[i] = m_swatches[i].m_fillColor;
}

void CDlgPaletteWnd::SelectEntry(int index)
{
    if (index < 0 || index >= kEntries)
        return;
    m_selected = index;
    const CGlobal& global = CGlobal::Instance();
    // The fill goes in as COLORREF(-1) and is read back just below, so selection depends on -1
    // leaving a swatch's colour as it was.
    for (int i = 0; i < kEntries; ++i)
        m_swatches[i].SetColors(COLORREF(-1), global.GetColor(i == index ? 3 : 0), COLORREF(-1));
    SetColor(m_swatches[index].m_fillColor);
}

void CDlgPaletteWnd::SetTitle(LPCTSTR text)
{
    m_title.SetWindowText(text);
}

void CDlgPaletteWnd::OnSwatchClicked(UINT id)
{
    SelectEntry(int(id - ID_FIRST_SWATCH));
}

LRESULT CDlgPaletteWnd::OnEditEnter(WPARAM code, LPARAM id)
{
    // The base class runs first because it derives the new colour from the fields; GetColor would
    // otherwise still return the old one.
    const LRESULT result = CDlgColorWnd::OnEditEnter(code, id);
    if (m_selected >= 0)
        m_swatches[m_selected].SetColors(GetColor(), COLORREF(-1), COLORREF(-1));
    return result;
}

LRESULT CDlgPaletteWnd::OnColorChanged(WPARAM code, LPARAM notification)
{
    const auto* record = reinterpret_cast<const ColorChangedRecord*>(notification);
    if (record && m_selected >= 0)
        m_swatches[m_selected].SetColors(record->m_clrCurrent, COLORREF(-1), COLORREF(-1));
    return CDlgColorWnd::OnColorChanged(code, notification);
}

LRESULT CDlgPaletteWnd::OnLayoutRequest(int id, LayoutRequest* request)
{
    // Swatch ids 4112 to 4127 are answered here, and others go to the base class. The division
    // rounds down: 340 available gives 42 each, with 4 left over.
    if (request && request->kind == LayoutRequest::kSizeQuery && id >= int(ID_FIRST_SWATCH) &&
        id < int(ID_FIRST_SWATCH) + kEntries) {
        // The row's width shared equally by its eight swatches.
        request->size.naturalWidth = std::max(0, int(request->size.availWidth)) / kPerRow;
        request->size.minWidth = 0;
        request->size.naturalHeight = request->size.minHeight = kSwatchHeight;
        return 1;
    }
    return CDlgColorWnd::OnLayoutRequest(id, request);
}

// ---------------------------------------------------------------------------
// The palette dialog.

BEGIN_MESSAGE_MAP(CDlgPalettePopup, CDlgColorPopup)
ON_BN_CLICKED(CDlgPalettePopup::ID_KEEP, OnKeepClicked)
END_MESSAGE_MAP()

CDlgPalettePopup::CDlgPalettePopup(const COLORREF palette[CDlgPaletteWnd::kEntries], CWnd* parent)
    : CDlgColorPopup(palette[0], parent, PalettePopupTable())
{
    std::copy(palette, palette + CDlgPaletteWnd::kEntries, m_palette);
}

CDlgColorWnd* CDlgPalettePopup::CreatePane(COLORREF initial)
{
    return new CDlgPaletteWnd(initial);
}

BOOL CDlgPalettePopup::OnInitDialog()
{
    CDlgColorPopup::OnInitDialog();
    static_cast<CDlgPaletteWnd*>(m_pane.get())->SetPalette(m_palette);
    m_keep.Create(CResString(101), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, RECT{0, 0, 0, 0}, this, ID_KEEP);
    // The check box is created after the base class's set-up, so sizes are captured and the layout
    // run again with it; kHeight here is this class's 400, not the base's 340.
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
    m_layout.CaptureSizes(this);
    LayOut();
    SetWindowText(CResString(102));
    return TRUE;
}

void CDlgPalettePopup::GetPalette(COLORREF colors[CDlgPaletteWnd::kEntries]) const
{
    // With no pane yet, the caller gets the palette given to the constructor; m_palette never
    // receives the edits.
    if (const auto* pane = static_cast<const CDlgPaletteWnd*>(GetPane()))
        pane->GetPalette(colors);
    else
        std::copy(m_palette, m_palette + CDlgPaletteWnd::kEntries, colors);
}

void CDlgPalettePopup::OnKeepClicked()
{
    // Follows the auto check box by counting clicks: both start off, so one click gives 1 and a
    // second gives 0. Checking the box from code would put the two out of step.
    m_storeAsDefault = m_storeAsDefault ? 0 : 1;
}

LRESULT CDlgPalettePopup::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery && id == int(ID_KEEP)) {
        request->size.naturalWidth = request->size.minWidth = 130;
        request->size.naturalHeight = request->size.minHeight = 24;
        return 1;
    }
    return CDlgColorPopup::OnLayoutRequest(id, request);
}
