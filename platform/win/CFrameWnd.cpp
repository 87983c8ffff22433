/*
 * Builds the main frame window and keeps its parts working together. LoadFrame makes the window,
 * then its menu and accelerators, then the view, and lays them out. Input then follows one route:
 * PreTranslateMessage turns a matching key into WM_COMMAND, and OnCmdMsg offers commands to the
 * active view, the frame and the application in turn. The same route answers the CCmdUI queries
 * that set the state of menu items, idle controls and accelerators. m_pActiveView links these
 * steps, since it also decides which document is asked to save when the frame closes.
 */
#include "platform/win/CFrameWnd.h"

#include "platform/lang/CLangModule.h"
#include "platform/win/CDialog.h"
#include "platform/win/CWinApp.h"
#include "platform/win/WinControls.h"
#include "platform/win/WinKeys.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <vector>

// The table behind the opaque HACCEL handle. It is made by CreateAcceleratorTable and must be
// freed through DestroyAcceleratorTable.
struct HACCEL__ {
    std::vector<ACCEL> entries;
};

// Copies the entries, so the caller's array may go away afterwards. An empty list gives null
// rather than an empty table.
HACCEL CreateAcceleratorTable(const ACCEL* accels, int count)
{
    if (!accels || count <= 0)
        return nullptr;
    auto* table = new HACCEL__;
    table->entries.assign(accels, accels + count);
    return table;
}

HACCEL LoadAccelerators(void*, UINT id)
{
    const auto table = CLangModule::Get().GetAccelerators(id);
    if (!table || table->entries.empty())
        return nullptr;
    std::vector<ACCEL> accels;
    for (const LangAccelerator& entry : table->entries) {
        ACCEL accel;
        // Just the three modifier bits are taken from the language entry, and the key is always
        // marked as a virtual key.
        accel.fVirt = BYTE(FVIRTKEY | (entry.modifiers & (FSHIFT | FCONTROL | FALT)));
        accel.key = WORD(entry.key);
        accel.cmd = WORD(entry.id);
        accels.push_back(accel);
    }
    return CreateAcceleratorTable(accels.data(), int(accels.size()));
}

// Null is accepted and gives FALSE, so the frame's destructor can call this even when no table was
// loaded.
BOOL DestroyAcceleratorTable(HACCEL table)
{
    delete table;
    return table != nullptr;
}

namespace {

// The accelerator entry a key message matches; null for none.
const ACCEL* MatchAccelerator(HACCEL table, const MSG* msg)
{
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN, so both messages must be let through for FALT
    // entries to match.
    if (!table || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return nullptr;
    const bool shift = ::GetKeyState(int(VK_SHIFT)) & 0x8000;
    const bool control = ::GetKeyState(int(VK_CONTROL)) & 0x8000;
    const bool alt = ::GetKeyState(int(VK_MENU)) & 0x8000;
    for (const ACCEL& accel : table->entries) {
        // Modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S. With
        // duplicate entries the first one wins.
        if (accel.key == WORD(msg->wParam) && bool(accel.fVirt & FSHIFT) == shift
            && bool(accel.fVirt & FCONTROL) == control && bool(accel.fVirt & FALT) == alt)
            return &accel;
    }
    return nullptr;
}

}  // namespace

// Sends the command without asking whether it is enabled, unlike CFrameWnd::PreTranslateMessage.
int TranslateAccelerator(HWND window, HACCEL table, MSG* msg)
{
    const ACCEL* accel = MatchAccelerator(table, msg);
    if (!accel)
        return FALSE;
    ::SendMessage(window, WM_COMMAND, MAKEWPARAM(accel->cmd, 1), 0);
    return TRUE;
}

// For a work area of 1024 by 768 at the origin, the size is 819 by 614 after integer division,
// left is 205 / 2 = 102 and top is 154 / 2 = 77. The result is {102, 77, 921, 691}.
RECT DefaultFrameRect(const RECT& workArea)
{
    const LONG width = (workArea.right - workArea.left) * 4 / 5;
    const LONG height = (workArea.bottom - workArea.top) * 4 / 5;
    const LONG left = workArea.left + (workArea.right - workArea.left - width) / 2;
    const LONG top = workArea.top + (workArea.bottom - workArea.top - height) / 2;
    return RECT{left, top, left + width, top + height};
}

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

CFrameWnd::~CFrameWnd()
{
    // A frame deleted with its window still open would leave the application
    // pointing at freed memory.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = id;
    CString title = CLangModule::Get().GetDocString(id, 0);
    if (title.IsEmpty())
        title = CLangModule::Get().LoadString(id);
    if (title.IsEmpty())
        title = AfxGetAppName();
    RECT workArea{0, 0, 1024, 768};
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect's right and bottom are the last pixels inside the area, while RECT's lie one past
        // them, hence the + 1.
        workArea = RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    }
    if (!CreateEx(0, nullptr, title, style, DefaultFrameRect(workArea), parent, 0))
        return FALSE;
    m_menu.LoadMenu(id);
    m_hAccelTable = LoadAccelerators(nullptr, id);
    if (context && !OnCreateClient(context)) {
        // An auto-delete frame frees itself here through PostNcDestroy, so no member may be
        // touched after this call.
        DestroyWindow();
        return FALSE;
    }
    RecalcLayout();
    return TRUE;
}

// A context without a view class counts as success: the frame simply has no view.
BOOL CFrameWnd::OnCreateClient(CCreateContext* context)
{
    return !context->m_pNewViewClass || CreateView(context) != nullptr;
}

CView* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    if (!context || !context->m_pNewViewClass)
        return nullptr;
    CObject* object = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(object);
    // Reached when the class could not make an object or made one that is not a CView; deleting
    // null does nothing.
    if (!view) {
        delete object;
        return nullptr;
    }
    view->m_bAutoDelete = true;
    if (context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(view);
    RECT client;
    GetClientRect(&client);
    if (!view->CreateEx(0, nullptr, nullptr, 0x40000000 /* WS_CHILD */ | 0x10000000 /* WS_VISIBLE */, client, this, id)) {
        // The view joined the document before its window was made, so it has to leave again, or
        // the document would keep a pointer to a deleted view.
        if (context->m_pCurrentDoc)
            context->m_pCurrentDoc->RemoveView(view);
        delete view;
        return nullptr;
    }
    // The first view made becomes the active one; later views do not displace it.
    if (!m_pActiveView)
        m_pActiveView = view;
    return view;
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    ShowWindow(cmdShow == -1 ? SW_SHOW : cmdShow);
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible)
{
    if (!m_pActiveView) {
        if (auto* view = dynamic_cast<CView*>(GetDlgItem(int(AFX_IDW_PANE_FIRST))))
            m_pActiveView = view;
    }
    if (doc) {
        // Walks the document's own list, so an OnInitialUpdate override must not add or remove
        // views. The views are updated before the frame is shown.
        for (CView* view : doc->GetViews())
            view->OnInitialUpdate();
    }
    if (makeVisible)
        ActivateFrame();
}

// Shares out the client area from the edges inwards: the status bar first, then the other bars,
// and the pane gets what is left. This order matters because each step works on the rectangle the
// previous one has shrunk.
void CFrameWnd::RecalcLayout(BOOL)
{
    AFX_SIZEPARENTPARAMS layout;
    GetClientRect(&layout.rect);
    // A status bar that answers WM_SIZEPARENT with nonzero has placed itself. Otherwise the frame
    // puts it at the bottom: with a client area 600 high and a bar of 20, the bar starts at 580
    // and layout.rect.bottom becomes 580. A hidden bar takes no room.
    if (CWnd* status = GetDlgItem(int(AFX_IDW_STATUS_BAR)); status && status->IsWindowVisible()
        && !status->SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout))) {
        RECT bar;
        status->GetWindowRect(&bar);
        const int height = bar.bottom - bar.top;
        status->MoveWindow(layout.rect.left, layout.rect.bottom - height, layout.rect.right - layout.rect.left, height);
        layout.rect.bottom -= height;
    }
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        const int id = child->GetDlgCtrlID();
        if (id != int(AFX_IDW_STATUS_BAR) && id != int(AFX_IDW_PANE_FIRST))
            child->SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }
    if (CWnd* pane = GetDlgItem(int(AFX_IDW_PANE_FIRST)))
        pane->MoveWindow(layout.rect);
}

void CFrameWnd::SetActiveView(CView* view, BOOL)
{
    m_pActiveView = view;
    if (view)
        view->SetFocus();
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

void CFrameWnd::GetMessageString(UINT id, CString& text) const
{
    text = CLangModule::Get().LoadString(id);
    const int newline = text.Find(u'\n');
    if (newline >= 0)
        text = text.Left(newline);
}

void CFrameWnd::SetMessageText(LPCTSTR text)
{
    // Kept even without a status bar, so GetMessageText still returns the last text.
    m_statusText = text ? text : u"";
    if (CWnd* status = GetDlgItem(int(AFX_IDW_STATUS_BAR)))
        status->SetWindowText(m_statusText);
}

void CFrameWnd::SetMessageText(UINT id)
{
    CString text;
    GetMessageString(id, text);
    SetMessageText(text);
}

// Reports two states only, SW_SHOWNORMAL when visible and SW_HIDE when not. The other fields get
// their defaults, whatever the caller had put in them.
BOOL CFrameWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    if (!placement)
        return FALSE;
    *placement = WINDOWPLACEMENT{};
    GetWindowRect(&placement->rcNormalPosition);
    placement->showCmd = IsWindowVisible() ? SW_SHOWNORMAL : SW_HIDE;
    return TRUE;
}

BOOL CFrameWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    if (!placement)
        return FALSE;
    MoveWindow(placement->rcNormalPosition);
    ShowWindow(int(placement->showCmd));
    return TRUE;
}

// Keeps the bare pointer, and entries are not taken out again, so the control object must outlive
// the frame's idle updates. Its window may go earlier: the idle pass skips it then.
void CFrameWnd::AddIdleUpdateControl(CWnd* control, UINT id)
{
    m_idleControls.emplace_back(control, id);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    for (const auto& [control, id] : m_idleControls) {
        if (!control || !::IsWindow(control->m_hWnd))
            continue;
        CCmdUI state;
        state.m_nID = id;
        state.m_pOther = control;
        state.DoUpdate(this, TRUE);
    }
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup)
{
    if (!popup)
        return;
    const int count = popup->GetMenuItemCount();
    for (int i = 0; i < count; ++i) {
        const UINT id = popup->GetMenuItemID(i);
        // Separators have id 0 and items that open a submenu have -1; neither stands for a
        // command.
        if (id == 0 || id == UINT(-1))
            continue;
        CCmdUI state;
        state.m_nID = id;
        state.m_nIndex = UINT(i);
        state.m_nIndexMax = UINT(count);
        state.m_pMenu = popup;
        state.DoUpdate(this, TRUE);
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The view passes on to its document what it does not handle itself, so the document is not
    // asked here. The first taker ends the search.
    if (m_pActiveView && ::IsWindow(m_pActiveView->m_hWnd) && m_pActiveView->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    const ACCEL* accel = MatchAccelerator(m_hAccelTable, msg);
    if (!accel)
        return FALSE;
    // A disabled command is passed over: the key goes on to its window.
    struct Probe : CCmdUI {
        // Starts as TRUE, so a command whose update handler never calls Enable still counts as
        // enabled.
        BOOL enabled = TRUE;
        void Enable(BOOL on) override
        {
            enabled = on;
            // Tells DoUpdate that a handler has settled the state, which this override must do
            // itself because it replaces the base version.
            m_bEnableChanged = TRUE;
        }
        void SetCheck(int) override {}
        void SetText(LPCTSTR) override {}
    } check;
    check.m_nID = accel->cmd;
    check.DoUpdate(this, TRUE);
    if (!check.enabled)
        return FALSE;
    // The command may close the frame and free it along with the table accel points into, so
    // nothing but the return may follow.
    SendMessage(WM_COMMAND, MAKEWPARAM(accel->cmd, 1), 0);
    return TRUE;
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITMENUPOPUP: {
        // The base class goes first, so a mapped handler can still change the menu before its
        // items are counted and updated.
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)));
        return result;
    }
    case WM_IDLEUPDATECMDUI:
        OnIdleUpdateCmdUI();
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_SIZE: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        RecalcLayout();
        return result;
    }
    case WM_CLOSE: {
        LRESULT result = 0;
        // A mapped WM_CLOSE handler takes over the whole close, including the question about
        // unsaved changes. Without one, a FALSE from SaveModified keeps the frame open.
        if (DispatchMapMessage(message, wParam, lParam, &result))
            return result;
        CDocument* doc = GetActiveDocument();
        if (doc && !doc->SaveModified())
            return 0;
        DestroyWindow();
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CFrameWnd::PostNcDestroy()
{
    m_pActiveView = nullptr;
    // Done here as well as in the destructor, because a frame without m_bAutoDelete lives on after
    // its window is gone.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    // Has to stay last, as the object no longer exists afterwards. Such a frame must be made with
    // new and not deleted by its maker.
    if (m_bAutoDelete)
        delete this;
}
