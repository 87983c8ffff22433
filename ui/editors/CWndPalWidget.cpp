/*
 * Builds a tab pane of three pages, each a header window with a thumbnail list set as its child.
 * OnCreate makes the list first, then the header, joins the two and adds the header as the page,
 * so the tab pane deals with the headers alone. Afterwards OnSize fits the tab pane to the window,
 * and LookAgain passes its request on to the three lists.
 */
#include "ui/editors/CWndPalWidget.h"

#include "core/state/CGlobal.h"
#include "platform/lang/CLangModule.h"

IMPLEMENT_DYNAMIC(CWndPalWidget, CWnd)

BEGIN_MESSAGE_MAP(CWndPalWidget, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CWndPalWidget::CWndPalWidget()
    : m_templateHeader(CGlobal::SETTING_TIPPALMENU),
      m_templates(CCtrlPalTemplateList::FLAG_MENUS | CCtrlPalTemplateList::FLAG_SCENES),
      m_buttonHeader(CGlobal::SETTING_TIPPALBTN),
      m_shapeHeader(CGlobal::SETTING_TIPPALOVERL)
{
}

CWndPalWidget::~CWndPalWidget()
{
    // The window goes here, while the tabs, headers and lists still exist; members are destroyed
    // after this body.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndPalWidget::Create(CWnd* parent, const RECT& rect, DWORD style)
{
    return CreateEx(0, nullptr, u"CWndPalWidget", style, rect, parent, UINT(-1));
}

int CWndPalWidget::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    if (!m_tabs.Create(this, nullptr))
        return -1;
    CLangModule& lang = CLangModule::Get();
    const RECT none{0, 0, 0, 0};
    struct Page {
        CCtrlPalList* list;
        UINT caption;
        CWndTxtHeader* header;
        UINT description;
    };
    const Page pages[] = {
        {&m_templates, 234, &m_templateHeader, 585},
        {&m_buttons, 236, &m_buttonHeader, 586},
        {&m_shapes, 238, &m_shapeHeader, 587},
    };
    for (const Page& page : pages) {
        // The palette is part of the main window: its rows must not hold up
        // that window's first paint.
        page.list->FillWhenPainted();
        // Returning -1 from the create handler makes CreateEx fail, so a pane missing a page does
        // not come up.
        if (!page.list->Create(lang.LoadString(page.caption), this, none, WS_CHILD | WS_VISIBLE, UINT(-1)))
            return -1;
        if (!page.header->Create(this, none, lang.LoadString(page.description), WS_CHILD | WS_VISIBLE))
            return -1;
        page.header->SetChild(page.list);
        m_tabs.AddPage(page.header, lang.LoadString(page.caption), false);
    }
    m_tabs.SetTabOrientation(2);
    m_tabs.PageSelectionSet(0);
    // Made at its final size, the pane lays its pages out now.
    OnSize(SIZE_RESTORED, cs->cx, cs->cy);
    return 0;
}

void CWndPalWidget::OnSize(UINT, int cx, int cy)
{
    // A size message may find the tab pane not made yet.
    if (!m_tabs.m_hWnd)
        return;
    m_tabs.MoveWindow(0, 0, cx, cy);
    // A square pane counts as high: 300 by 300 takes orientation 2, 301 by 300 takes 0.
    m_tabs.SetTabOrientation(cx > cy ? 0 : 2);
}

void CWndPalWidget::LookAgain()
{
    for (CCtrlPalList* list : {static_cast<CCtrlPalList*>(&m_templates), static_cast<CCtrlPalList*>(&m_buttons),
                               static_cast<CCtrlPalList*>(&m_shapes)})
        list->LookAgain();
}
