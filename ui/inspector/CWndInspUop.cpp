/*
 * Shows an object's mask of prohibited operations as a list of check boxes and writes clicks back
 * to it. SetObject copies the mask into the boxes. A click arrives through WindowProc,
 * OnCheckboxClicked rebuilds the mask from the boxes, stores it if it differs and sends the owner
 * the hint and parameter given to SetReport, which therefore has to be called before the first
 * edit.
 */
#include "ui/inspector/CWndInspUop.h"

#include "core/text/CResString.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "platform/gdi/CGdiObject.h"
#include "ui/controls/CCtrlReportList.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/inspector/CWndInspector.h"

namespace {

// The row index is also the bit number in the mask, so moving an entry would put its caption on
// another operation's bit.
constexpr UINT kRowTexts[CWndInspUop::kRows] = {292, 285, 295, 289, 279, 293, 283, 281, 278, 276, 294, 287, 291,
                                                275, 273, 284, 286, 277, 288, 282, 274, 290, 272, 280, 296};
constexpr UINT kLockHeaderText = 145;
constexpr UINT kOperationHeaderText = 211;
constexpr UINT kHeaderBitmap = 2;
// The bits that have a row: with 25 rows this is 0x1FFFFFF, bits 0 to 24.
constexpr DWORD kRowBits = (DWORD(1) << CWndInspUop::kRows) - 1;

}  // namespace

IMPLEMENT_DYNAMIC(CWndInspUop, CWnd)

BEGIN_MESSAGE_MAP(CWndInspUop, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CWndInspUop::~CWndInspUop()
{
    // Cleared first, so a click handled during destruction finds no object. The window is
    // destroyed here while the list and image list members still exist.
    m_object = nullptr;
    if (m_hWnd)
        DestroyWindow();
}

UINT CWndInspUop::RowText(int row)
{
    return row >= 0 && row < kRows ? kRowTexts[row] : 0;
}

BOOL CWndInspUop::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"CWndInspUop", style, rect, parent, id);
}

int CWndInspUop::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    if (!m_list.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | LVS_REPORT, RECT{0, 0, 0, 0}, this, ID_LIST))
        return -1;
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, CResString(kLockHeaderText), LVCFMT_CENTER, 80);
    m_list.InsertColumn(1, CResString(kOperationHeaderText), LVCFMT_LEFT, 120);

    // A member and not a local, because the header control is given only the handle and goes on
    // using the images.
    m_headerImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 3);
    CBitmap bitmap;
    if (HBITMAP loaded = ::LoadBitmap(nullptr, MAKEINTRESOURCE(kHeaderBitmap)))
        bitmap.Attach(loaded);
    // Magenta is the mask colour: pixels of it become transparent.
    m_headerImages.Add(&bitmap, RGB(255, 0, 255));
    if (CHeaderCtrl* header = m_list.GetHeaderCtrl()) {
        header->SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&m_headerImages));
        for (int column = 0; column < 2; ++column) {
            HDITEM item;
            item.mask = HDI_FORMAT | HDI_IMAGE;
            // The current format is read first, so that adding the image flag keeps the column's
            // alignment.
            header->GetItem(column, &item);
            item.fmt |= HDF_IMAGE;
            item.iImage = column == 0 ? 1 : 0;
            header->SetItem(column, &item);
        }
    }
    for (int row = 0; row < kRows; ++row) {
        m_list.InsertItem(row, u"");
        m_list.SetItemText(row, 1, CResString(kRowTexts[row]));
        m_list.SetCheckbox(row, 0, 0);
    }
    return 0;
}

void CWndInspUop::OnSize(UINT, int cx, int cy)
{
    if (cx <= 0 || cy <= 0 || !m_list.m_hWnd)
        return;
    // Leaves a margin of 2 pixels on each side: a page of 200 by 100 gets a list of 196 by 96.
    m_list.MoveWindow(2, 2, cx - 4, cy - 4, TRUE);
    // The check boxes' column as wide as its header, the operations whole.
    FitColumnsToContent(m_list, 1);
}

BOOL CWndInspUop::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}

void CWndInspUop::SetObject(CDvdTgtProjObj* object)
{
    m_object = object;
    if (!object || !m_list.m_hWnd)
        return;
    const DWORD mask = object->GetProhibitedOps();
    // Bit n sets the box of row n, so a mask of 5 checks rows 0 and 2.
    for (int row = 0; row < kRows; ++row)
        m_list.SetCheckbox(row, 0, (mask >> row) & 1 ? 1 : 0);
}

void CWndInspUop::OnCheckboxClicked()
{
    if (!m_object)
        return;
    const DWORD before = m_object->GetProhibitedOps();
    // Bits without a row are carried over unchanged. If the mask was 0x2000001 and row 0 is
    // unchecked, 0x2000000 is stored.
    DWORD mask = before & ~kRowBits;
    for (int row = 0; row < kRows; ++row)
        if (m_list.GetCheckbox(row, 0) == 1)
            mask |= DWORD(1) << row;
    if (mask == before)
        return;
    m_object->SetProhibitedOps(mask);
    CWnd* owner = GetOwner();
    // SendMessage returns only after the owner has handled the report, and the new mask is already
    // stored when the owner reads it.
    if (owner && owner->m_hWnd)
        owner->SendMessage(CWndInspector::WM_FORWARD_CHANGE, m_hint, m_parameter);
}

LRESULT CWndInspUop::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CCtrlList2::CheckboxClickedMessage()) {
        OnCheckboxClicked();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
