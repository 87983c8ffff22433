#include "app/CVellocastView.h"

#include "app/CMainFrame.h"
#include "app/CVellocastDoc.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CDvdProject.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CDialog.h"
#include "platform/win/CFrameWnd.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinMsgMap.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CExtSplitTabWnd.h"
#include "ui/editors/CWndPalWidget.h"

IMPLEMENT_DYNCREATE(CVellocastView, CView)

BEGIN_MESSAGE_MAP(CVellocastView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_FILES_MESSAGE, OnFilesMessage)
END_MESSAGE_MAP()

namespace {

constexpr UINT kMissingMediaText = 666;
constexpr UINT kLeftOutText = 670;

/// What an opened project says about its files: those its description named
/// that were left out, and those it uses that cannot be found; empty when
/// all are there.
CString FilesMessage(CDocument* document)
{
    CString text;
    const auto add = [&text](UINT heading, const CStringList& lines) {
        if (lines.IsEmpty())
            return;
        if (!text.IsEmpty())
            text += u"\n\n";
        // Every line: a box too tall for the screen scrolls its text.
        text += CResString(heading);
        for (POSITION pos = lines.GetHeadPosition(); pos;)
            text += u"\n" + lines.GetNext(pos);
    };
    if (auto* own = dynamic_cast<CVellocastDoc*>(document))
        add(kLeftOutText, own->GetLeftOutFiles());
    if (auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject())) {
        CStringList lines;
        CStringList others;
        project->FindMissingMedia(lines, others);
        for (POSITION pos = others.GetHeadPosition(); pos;)
            lines.AddTail(others.GetNext(pos));
        add(kMissingMediaText, lines);
    }
    return text;
}

bool& TipStillToOffer()
{
    static bool offer = true;
    return offer;
}

constexpr AppRole kPageRoles[4] = {AppRole::MenuEditor, AppRole::TrackEditor, AppRole::PlaylistEditor,
                                   AppRole::DvdMapEditor};
// The editors' style: visible children that leave their children's area alone.
constexpr DWORD kEditorStyle = 0x52000000;

}  // namespace

CVellocastView::CVellocastView() = default;
CVellocastView::~CVellocastView() = default;

void CVellocastView::ResetTipOffer()
{
    TipStillToOffer() = true;
}

BOOL CVellocastView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CView::PreCreateWindow(cs))
        return FALSE;
    cs.style |= WS_CLIPSIBLINGS;
    cs.dwExStyle &= ~(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
    cs.dwExStyle |= WS_EX_STATICEDGE;
    return TRUE;
}

int CVellocastView::OnCreate(LPCREATESTRUCT cs)
{
    if (CView::OnCreate(cs) == -1)
        return -1;
    m_tabs = std::make_unique<CExtSplitTabWnd>();
    if (!m_tabs->Create(this))
        return -1;
    RECT client;
    GetClientRect(&client);
    // At its place from the start: one pixel in from the left edge.
    m_tabs->MoveWindow(1, 0, client.right, client.bottom, FALSE);
    RECT inside;
    m_tabs->GetClientRect(&inside);
    for (int i = 0; i < 4; ++i) {
        AppRolePlace place;
        place.parent = m_tabs.get();
        // The DVD map is made with an empty rectangle and no control id.
        place.rect = kPageRoles[i] == AppRole::DvdMapEditor ? RECT{0, 0, 0, 0} : inside;
        place.style = kEditorStyle;
        place.id = kPageRoles[i] == AppRole::DvdMapEditor ? UINT(-1) : 0;
        m_editors[std::size_t(i)] = CreateAppRoleWindow(kPageRoles[i], place);
        CWnd* editor = m_editors[std::size_t(i)].window.get();
        if (!editor || !m_tabs->AddView(editor, CLangModule::Get().LoadString(kPageTexts[i])))
            return -1;
    }
    CGlobal& global = CGlobal::Instance();
    for (int i = 0; i < 4; ++i)
        global.SetListener(m_editors[std::size_t(i)].listener, kPageSlots[i]);
    return 0;
}

void CVellocastView::OnDestroy()
{
    // The document outlives the view: no later broadcast may reach the
    // editors once they are gone.
    CGlobal& global = CGlobal::Instance();
    for (int i = 0; i < 4; ++i) {
        if (m_editors[std::size_t(i)].listener && global.GetListener(kPageSlots[i]) == m_editors[std::size_t(i)].listener)
            global.SetListener(nullptr, kPageSlots[i]);
    }
    CView::OnDestroy();
}

CWnd* CVellocastView::GetEditor(int index) const
{
    return index >= 0 && index < 4 ? m_editors[std::size_t(index)].window.get() : nullptr;
}

void CVellocastView::OnSize(UINT type, int cx, int cy)
{
    Default();
    (void)type;
    if (m_tabs && ::IsWindow(m_tabs->m_hWnd))
        m_tabs->MoveWindow(1, 0, cx, cy, TRUE);
}

BOOL CVellocastView::OnEraseBkgnd(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(0, 0, 1, client.bottom, RGB(128, 128, 128));
    return TRUE;
}

void CVellocastView::OnInitialUpdate()
{
    CGlobal::Instance().NotifyChange(nullptr, ChangeHint::REFRESH, 0);
    // A new or opened project: the palette shows the definitions its
    // folders hold now.
    if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame()))
        if (auto* palette = dynamic_cast<CWndPalWidget*>(frame->GetRoleWindow(AppRole::WidgetPalette)))
            palette->LookAgain();
    CGlobal& global = CGlobal::Instance();
    HWND main = global.GetMainWindow();
    bool tip = false;
    if (TipStillToOffer()) {
        TipStillToOffer() = false;
        tip = main && global.GetSettingInt(CGlobal::SETTING_TIP_STARTUP) != 0;
    }
    // Shown once the window is up, and before the tip, so neither opens
    // inside the other.
    if (!FilesMessage(GetDocument()).IsEmpty())
        PostMessage(WM_FILES_MESSAGE, tip ? 1 : 0, 0);
    else if (tip)
        ::PostMessage(main, WM_COMMAND, MAKEWPARAM(WORD(kTipCommand), 0), 0);
}

LRESULT CVellocastView::OnFilesMessage(WPARAM tip, LPARAM)
{
    if (const CString text = FilesMessage(GetDocument()); !text.IsEmpty())
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    if (tip)
        if (HWND main = CGlobal::Instance().GetMainWindow())
            ::PostMessage(main, WM_COMMAND, MAKEWPARAM(WORD(kTipCommand), 0), 0);
    return 0;
}

void CVellocastView::OnUpdate(CView*, LPARAM hint, CObject* hintObject)
{
    CGlobal::Instance().NotifyChange(nullptr, UINT(hint), reinterpret_cast<LPARAM>(hintObject));
}
