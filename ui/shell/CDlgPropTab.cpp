#include "ui/shell/CDlgPropTab.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinKeys.h"

namespace {

constexpr DWORD DS_MODALFRAME = 0x80;
constexpr UINT kNoId = 0xFFFF;

using E = ExtLayoutEntry;
// V 8,8:rest [ 4096:rest ; gap 12 ; H:nat [ 4097:nat ; gap:rest ; 1:nat ; gap 20 ; 2:nat ] ]
const ExtLayoutEntry kTabLayout[] = {
    E(E::kVertical | E::kRest, 0, 0x00080008),
    E(E::kRest, int(CDlgPropTab::ID_TABS), 0),
    E(E::kFixed, -1, 12),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, int(CDlgPropTab::ID_APPLY), 0),
    E(E::kRest, -1, 0),
    E(E::kNatural, IDOK, 0),
    E(E::kFixed, -1, 20),
    E(E::kNatural, IDCANCEL, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

}  // namespace

// ---- CDlgPropTabPage ------------------------------------------------------

IMPLEMENT_DYNAMIC(CDlgPropTabPage, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CDlgPropTabPage, CExtLayoutWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CDlgPropTabPage::CDlgPropTabPage(const ExtLayoutEntry* table)
    : CExtLayoutWnd(table), m_scroller(0, 0, CGlobal::Instance().GetColor(0))
{
}

CDlgPropTabPage::~CDlgPropTabPage()
{
    if (::IsWindow(m_scroller.m_hWnd))
        m_scroller.DestroyWindow();
    m_scroller.m_child = nullptr;
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

void CDlgPropTabPage::SetPageSize(int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    m_minWidth = minWidth;
    m_minHeight = minHeight;
    m_maxWidth = maxWidth;
    m_maxHeight = maxHeight;
}

CWnd* CDlgPropTabPage::GetHostWnd()
{
    return &m_scroller;
}

int CDlgPropTabPage::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    if (!m_scroller.Create(WS_CHILD | WS_VISIBLE, GetParent(), kNoId, 0))
        return -1;
    m_scroller.SetChild(this);
    m_scroller.SetContentSize(m_minWidth, m_minHeight, m_maxWidth, m_maxHeight);
    return 0;
}

// ---- CDlgPropTab ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgPropTab, CDialog)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_BN_CLICKED(CDlgPropTab::ID_APPLY, OnApply)
ON_REGISTERED_MESSAGE(WM_LAYOUTMGR(), OnLayoutMgr)
END_MESSAGE_MAP()

CDlgPropTab::CDlgPropTab(LPCTSTR title, CWnd* parent)
    : CDialog(kTemplate, parent), m_layout(kTabLayout), m_title(title ? title : u"")
{
}

CDlgPropTab::~CDlgPropTab()
{
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

CDlgPropTabPage* CDlgPropTab::GetPage(int index) const
{
    return m_pages && index >= 0 && index < m_pageCount ? m_pages[std::size_t(index)] : nullptr;
}

int CDlgPropTab::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    ModifyStyle(DS_MODALFRAME, WS_CLIPCHILDREN | WS_THICKFRAME);
    if (!m_tabs.Create(this, RECT{0, 0, 0, 0}, ID_TABS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS))
        return -1;

    m_pageCount = std::max(GetPageCount(), 0);
    m_pages = std::make_unique<CDlgPropTabPage*[]>(std::size_t(m_pageCount));
    for (int i = 0; i < m_pageCount; ++i) {
        CString title;
        CDlgPropTabPage* page = CreatePage(i, title);
        m_pages[std::size_t(i)] = page;
        if (!page)
            continue;
        page->CreateEx(0, nullptr, u"CDlgPropTabPage", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 0, 0},
                       this, kNoId);
        if (!::IsWindow(page->m_hWnd))
            continue;
        // The page's controls exist only now: lay them out once at the size
        // the scroller gave it (a later move at the same size sends no WM_SIZE).
        CRect client;
        page->GetClientRect(&client);
        page->RecalcLayout(SIZE_RESTORED, client.Width(), client.Height());
        m_tabs.PageInsert(page->GetHostWnd(), title, -1, false);
    }
    if (m_startPage > 0 && m_startPage < m_pageCount)
        m_tabs.PageSelectionSet(m_startPage);

    const RECT none{0, 0, 0, 0};
    m_apply.Create(CResString(332), WS_CHILD | WS_VISIBLE, none, this, ID_APPLY);
    m_ok.Create(CResString(177), WS_CHILD | WS_VISIBLE, none, this, IDOK);
    m_cancel.Create(CResString(140), WS_CHILD | WS_VISIBLE, none, this, IDCANCEL);

    SetWindowText(m_title);
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
    return 0;
}

void CDlgPropTab::OnSize(UINT, int cx, int cy)
{
    Default();
    m_layout.LayoutWindow(this, cx, cy);
}

void CDlgPropTab::OnDestroy()
{
    m_pages.reset();
    m_pageCount = 0;
    Default();
}

BOOL CDlgPropTab::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}

void CDlgPropTab::OnApply()
{
    const int selected = m_tabs.PageSelectionGet();
    if (CDlgPropTabPage* page = selected < GetPageCount() ? GetPage(selected) : nullptr)
        page->Apply();
}

void CDlgPropTab::OnOK()
{
    for (int i = 0; i < GetPageCount(); ++i) {
        if (CDlgPropTabPage* page = GetPage(i))
            page->Apply();
    }
    EndDialog(IDOK);
}

BOOL CDlgPropTab::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CDlgPropTab::OnLayoutMgr(WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<LayoutRequest*>(lParam);
    if (!request)
        return 0;
    const int id = int(wParam);
    if (request->kind == LayoutRequest::kResize) {
        if (ExtLayoutEntry* row = m_layout.FindEntry(id)) {
            m_layout.ResizeEntry(row, request->resize.dx, request->resize.dy, this);
            m_layout.ApplyLayout(this);
        }
        return 0;
    }
    if (request->kind == LayoutRequest::kSizeQuery && (id == IDOK || id == IDCANCEL || id == int(ID_APPLY))) {
        request->size.minWidth = kMinButtonWidth;
        request->size.minHeight = kMinButtonHeight;
        return 1;
    }
    return 0;
}
