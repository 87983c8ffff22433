#include "ui/controls/CCtrlComboPageContainer.h"

#include "core/state/CGlobal.h"
#include "platform/win/WinClass.h"

namespace {

constexpr DWORD SS_CENTERIMAGE = 0x0200;

// Title, gap and chooser on one row of natural height; below a gap, the
// frame takes the rest.
const ExtLayoutEntry* LayoutTable()
{
    static const ExtLayoutEntry table[] = {
        {0x13, 0, 0},
        {0x24, 0, 0},
        {4, int(CCtrlComboPageContainer::ID_TITLE), 0},
        {1, -1, 4},
        {3, int(CCtrlComboPageContainer::ID_CHOOSER), 0},
        {0xF0, -1, 0},
        {1, -1, 4},
        {3, int(CCtrlComboPageContainer::ID_FRAME), 0},
        {0xF0, -1, 0},
        {0, -1, 0},
    };
    return table;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCtrlComboPageContainer, CExtLayoutWnd)
ON_WM_CREATE()
ON_CBN_SELENDOK(CCtrlComboPageContainer::ID_CHOOSER, OnPageChosen)
END_MESSAGE_MAP()

CCtrlComboPageContainer::CCtrlComboPageContainer()
    : CExtLayoutWnd(LayoutTable())
{
}

BOOL CCtrlComboPageContainer::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, LPCTSTR title)
{
    m_titleText = CString(title ? title : u"");
    return CreateEx(0, AfxRegisterWndClass(0), u"CCtrlComboPageContainer", style, rect, parent, id);
}

int CCtrlComboPageContainer::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    CFont* font = CGlobal::Instance().GetFont(1, 9, true, false);
    const RECT empty{0, 0, 0, 0};
    m_title.Create(m_titleText, WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE, empty, this, ID_TITLE);
    m_title.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? HFONT(font->GetSafeHandle()) : nullptr), TRUE);
    m_chooser.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_CHOOSER);
    m_frame.CreateEx(0, AfxRegisterWndClass(0), u"CWnd", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, empty, this,
                     ID_FRAME);
    return 0;
}

LRESULT CCtrlComboPageContainer::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery && id == int(ID_TITLE) && m_title.m_hWnd) {
        const CSize extent = GetWindowTextExtent(&m_title);
        request->size.minWidth = extent.cx + 4;
        request->size.minHeight = 20;
        return 1;
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

void CCtrlComboPageContainer::RecalcLayout(UINT type, int cx, int cy)
{
    CExtLayoutWnd::RecalcLayout(type, cx, cy);
    if (cx < 1 || cy < 1 || !m_frame.m_hWnd)
        return;
    CRect inside;
    m_frame.GetClientRect(&inside);
    for (int i = 0; i < m_chooser.GetCount(); ++i)
        if (CWnd* page = reinterpret_cast<CWnd*>(m_chooser.GetItemData(i)); page && page->m_hWnd)
            page->MoveWindow(0, 0, inside.Width(), inside.Height(), TRUE);
}

void CCtrlComboPageContainer::OnPageChosen()
{
    const int chosen = m_chooser.GetCurSel();
    if (chosen == -1)
        return;
    for (int i = 0; i < m_chooser.GetCount(); ++i)
        if (CWnd* page = reinterpret_cast<CWnd*>(m_chooser.GetItemData(i)); page && page->m_hWnd)
            page->ShowWindow(i == chosen ? SW_SHOW : SW_HIDE);
}

int CCtrlComboPageContainer::AddPage(CWnd* page, LPCTSTR title)
{
    if (!m_hWnd || !page || !page->m_hWnd)
        return 0;
    const int index = m_chooser.AddString(title);
    if (index < 0)
        return 0;
    CWnd* reportsTo = page->GetOwner();
    page->ShowWindow(SW_HIDE);
    page->SetParent(&m_frame);
    page->SetOwner(reportsTo);
    m_chooser.SetItemData(index, reinterpret_cast<DWORD_PTR>(page));
    if (m_chooser.GetCount() == 1) {
        m_chooser.SetCurSel(0);
        OnPageChosen();
    }
    m_chooser.Rebuild();
    return 1;
}
