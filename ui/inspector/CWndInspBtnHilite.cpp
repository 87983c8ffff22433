/*
 * Shows and edits the highlight settings of one menu button. SetButton and OnCreate end in
 * Refresh, which fills the mode combo, the preview and the width controls from the bound button;
 * OnModeChosen and OnWidthChosen go the other way, writing to the button and then calling Refresh
 * and Report. The colour pane keeps its own binding, so SetButton passes the button on, and its
 * edits come back through OnColorsChanged. The layout table places the mode combo, the preview
 * holder and the colour pane, while RecalcLayout places the width label and combo by hand.
 */
#include "ui/inspector/CWndInspBtnHilite.h"

#include "assets/loaders/CAssetImage.h"
#include "assets/loaders/CAssetLayered.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CVisualSource.h"
#include "platform/imaging/PLBmp.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"


using namespace insplayout;

namespace {

// The order is the mode numbering: an entry's index, 0 to 3, is the combo item and also the
// highlight mode OnModeChosen stores, so entries cannot be reordered on their own.
constexpr UINT kModeTexts[4] = {173, 179, 580, 581};
constexpr UINT kNoneText = 173;
constexpr UINT kWidgetMaskText = 588;
constexpr UINT kWidthText = 219;
constexpr int kDropHeight = 150;

const ExtLayoutEntry* HiliteTable()
{
    using P = CWndInspBtnHilite;
    // Static, so the pointer given to the base constructor stays valid. The width label and combo
    // have no entry here, because RecalcLayout positions them from the mode combo.
    static const ExtLayoutEntry table[] = {
        V(kRest, 4, 4),
        H(kNat), V(kRest), Px(P::ID_MODE, 20), End(), Gap(8), V(kNat), Nat(P::ID_ASPECT), End(), End(),
        Gap(12),
        Rest(P::ID_COLORS),
        End(),
        Stop(),
    };
    return table;
}

/// A still shape, or a layered one with exactly one chosen layer (that
/// layer); false for anything else or a shape that cannot be drawn.
bool DrawShape(CVisualSource* source, PLBmp& out)
{
    if (!source)
        return false;
    // A layered source is settled in this branch and does not fall through to the still image
    // case. The chosen names come from the source itself and the pixels from its interface; zero
    // or two names give no single shape, so the result is false.
    if (auto* layered = dynamic_cast<CLayeredImage*>(source->GetInterface())) {
        auto* layers = dynamic_cast<CVisualLayers*>(source);
        return layers && layers->m_layerNames.size() == 1 &&
               layered->GetLayer(out, layers->m_layerNames.front()) == 0 && !out.IsEmpty();
    }
    if (auto* still = dynamic_cast<CImageSource*>(source->GetInterface()))
        return still->GetImage(out) == 0 && !out.IsEmpty();
    return false;
}

}  // namespace

// The message map below spells two control ids as numbers: 4096 is ID_MODE and 4099 is ID_WIDTH.
// Renumbering them in the header means changing them here too, or the handlers stop being called.
IMPLEMENT_DYNAMIC(CWndInspBtnHilite, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndInspBtnHilite, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_CBN_SELENDOK(4096, OnModeChosen)
    ON_CBN_SELENDOK(4099, OnWidthChosen)
    ON_MESSAGE(CWndInspBtnHilite::WM_COLORS_CHANGED, OnColorsChanged)
END_MESSAGE_MAP()

CWndInspBtnHilite::CWndInspBtnHilite()
    : CExtLayoutWnd(HiliteTable()), m_scroller(0, 0, CGlobal::Instance().GetColor(0))
{
}

BOOL CWndInspBtnHilite::Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id)
{
    // Stored before CreateEx because WM_CREATE is handled inside that call, and a report sent from
    // there must already carry the owner's message.
    m_reportMessage = reportMessage;
    return CreateEx(0, nullptr, u"CWndInspBtnHilite", style, rect, parent, id);
}

int CWndInspBtnHilite::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* courier = CGlobal::Instance().GetFont(0, 9, false, false);
    if (!m_mode.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_MODE))
        return -1;
    m_mode.SetFont(courier);
    for (UINT text : kModeTexts)
        m_mode.AddString(CResString(text));
    if (!m_preview.Create(CResString(kNoneText), this, empty, WS_CHILD | WS_VISIBLE | WS_BORDER, UINT(-1), 0) ||
        !m_aspect.Create(WS_CHILD | WS_VISIBLE, this, ID_ASPECT))
        return -1;
    m_aspect.SetChild(&m_preview);
    m_aspect.SetAspect(4, 3);
    if (!m_widthLabel.Create(CResString(kWidthText), WS_CHILD | kSsCenterImage, empty, this, ID_WIDTH_LABEL) ||
        !m_width.Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS, RECT{0, 0, 60, kDropHeight}, this,
                        ID_WIDTH))
        return -1;
    m_widthLabel.SetFont(CGlobal::Instance().GetFont(1, 9, true, false));
    m_width.SetFont(courier);
    // Item index is width minus 1: item 0 reads "1" and item 19 reads "20". Refresh and
    // OnWidthChosen both rely on this offset.
    for (int w = 1; w <= kMaxWidth; ++w) {
        CString text;
        text.Format(u"%d", w);
        m_width.AddString(text);
    }
    m_width.SetCurSel(0);
    if (!m_colors.Create(this, empty, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, ID_COLORS, WM_COLORS_CHANGED))
        return -1;
    // The scroller is created under the page's own parent, as a sibling, because it then takes
    // this page as its child.
    if (!m_scroller.Create(WS_CHILD | WS_VISIBLE, GetParent(), UINT(-1), 1034))
        return -1;
    m_scroller.SetChild(this);
    m_scroller.SetContentSize(180, 280, 230, 500);
    Refresh();
    return 0;
}

void CWndInspBtnHilite::SetButton(CDvdMenuButton* button)
{
    m_button = button;
    m_colors.SetButton(button);
    Refresh();
}

void CWndInspBtnHilite::Refresh()
{
    // A button may be bound before the window exists. The pointer is kept, and the Refresh at the
    // end of OnCreate shows it.
    if (!m_hWnd)
        return;
    // Start from the unbound look, so an image or caption left by the previous button cannot
    // remain when the new one has no drawable shape.
    m_preview.SetImage(nullptr, CGlobal::Instance().GetColor(0));
    m_preview.SetText(CResString(kNoneText));
    int item = 0;
    int width = 1;
    bool widthShown = false;
    if (m_button) {
        switch (m_button->GetHiliteMode()) {
        case 1:
            item = 1;
            width = m_button->GetHiliteWidth();
            widthShown = true;
            break;
        case 2:
            item = 2;
            break;
        case 3:
            item = 3;
            m_preview.SetText(CResString(kWidgetMaskText));
            break;
        default:
            break;
        }
        CRect client;
        m_preview.GetClientRect(&client);
        // No shape is drawn for a preview without area; the caption set above stays.
        if (client.Width() > 0 && client.Height() > 0) {
            PLBmp shape;
            if (DrawShape(m_button->GetHiliteShape(), shape))
                m_preview.SetImage(&shape, CGlobal::Instance().GetColor(0));
        }
    }
    m_mode.SetCurSel(item);
    // Width 5 selects item 4. A stored width outside 1 to kMaxWidth has no item, so the combo
    // keeps its earlier selection.
    if (widthShown && width >= 1 && width <= kMaxWidth)
        m_width.SetCurSel(width - 1);
    m_widthLabel.ShowWindow(widthShown ? SW_SHOW : SW_HIDE);
    m_width.ShowWindow(widthShown ? SW_SHOW : SW_HIDE);
    m_preview.Invalidate();
}

void CWndInspBtnHilite::Report()
{
    // SendMessage returns only after the owner has handled the report, so the button must be
    // changed before this call. With no target the report is dropped.
    if (CWnd* target = PageReportTarget(*this))
        target->SendMessage(m_reportMessage, 0, 0);
}

void CWndInspBtnHilite::OnModeChosen()
{
    const int item = m_mode.GetCurSel();
    if (m_button && item >= 0) {
        const int mode = item >= 1 && item <= 3 ? item : 0;
        // Choosing the current mode again skips the setter, but the refresh and the report below
        // still run.
        if (mode != m_button->GetHiliteMode())
            m_button->SetHiliteMode(mode);
    }
    Refresh();
    Report();
}

void CWndInspBtnHilite::OnWidthChosen()
{
    const int selected = m_width.GetCurSel();
    // A width belongs to mode 1 alone, the same mode in which Refresh shows this combo.
    if (!m_button || m_button->GetHiliteMode() != 1 || selected < 0)
        return;
    m_button->SetHiliteWidth(selected + 1);
    Refresh();
    Report();
}

LRESULT CWndInspBtnHilite::OnColorsChanged(WPARAM, LPARAM)
{
    // A colour edit is the page's own edit.
    Report();
    return 0;
}

void CWndInspBtnHilite::RecalcLayout(UINT type, int cx, int cy)
{
    // The base class must run first: it moves the mode combo, whose new rectangle positions the
    // width controls below.
    CExtLayoutWnd::RecalcLayout(type, cx, cy);
    if (!m_mode.m_hWnd || !m_widthLabel.m_hWnd)
        return;
    // Measured on the first layout and then shared by all instances for the rest of the run; -1
    // means not measured yet.
    static int textWidth = -1;
    if (textWidth < 0)
        textWidth = int(GetWindowTextExtent(&m_widthLabel).cx);
    CRect mode;
    m_mode.GetWindowRect(&mode);
    ScreenToClient(&mode);
    // With a mode combo ending at y 24, the label spans 28 to 48 and the width combo starts at 50.
    m_widthLabel.MoveWindow(mode.left + 4, mode.bottom + 4, textWidth + 4, 20, TRUE);
    m_width.MoveWindow(mode.left, mode.bottom + 26, 60, kDropHeight, TRUE);
}

LRESULT CWndInspBtnHilite::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery) {
        if (id == int(ID_MODE))
            return AnswerSize(request, -1, -1, 85, 20);
        // 93 by 70 matches the 4:3 holder, since 70 * 4 / 3 is about 93.
        if (id == int(ID_ASPECT))
            return AnswerSize(request, -1, -1, 93, 70);
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

BOOL CWndInspBtnHilite::EraseBackground(CDC* dc)
{
    CExtLayoutWnd::EraseBackground(dc);
    if (!dc || !m_aspect.m_hWnd || !m_colors.m_hWnd)
        return TRUE;
    CRect preview;
    CRect colors;
    m_aspect.GetWindowRect(&preview);
    m_colors.GetWindowRect(&colors);
    ScreenToClient(&preview);
    ScreenToClient(&colors);
    CRect client;
    GetClientRect(&client);
    // The separator runs midway between preview and colour pane: edges at 100 and 112 put it at y
    // 106. FillRect leaves out the bottom edge, so a band from y to y + 1 is one pixel high.
    const int y = (preview.bottom + colors.top) / 2;
    CBrush line(CGlobal::Instance().GetColor(1));
    const CRect band(client.left, y, client.right, y + 1);
    dc->FillRect(&band, &line);
    return TRUE;
}

HBRUSH CWndInspBtnHilite::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}
