/*
 * Paints a picture in a window without a caption, with the version text and the OK button under
 * it. The constructor loads the bitmap first, because DialogSize works from its measurements.
 * CreateControls then makes the controls with placeholder rectangles, and OnInitDialog has
 * m_layout put them in place. If no bitmap loads, the picture size stays 0 by 0 and the background
 * is plain white.
 */
#include "app/CDlgAbout.h"

#include "core/state/CGlobal.h"
#include "platform/gdi/GdiObject.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CWndDropMenu.h"

namespace {

using E = ExtLayoutEntry;
// V 8,8:rest [ gap:rest ; H:nat [ 4096:rest ; gap 10 ; V:nat [ gap 12 ; 1:nat ] ] ]
const ExtLayoutEntry kAboutLayout[] = {
    E(E::kVertical | E::kRest, 0, 0x00080008),
    E(E::kRest, -1, 0),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kRest, 4096, 0),
    E(E::kFixed, -1, 10),
    E(E::kVertical | E::kNatural, 0, 0),
    E(E::kFixed, -1, 12),
    E(E::kNatural, 1, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAbout, CDialog)
    ON_WM_NCHITTEST()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_SIZE()
    ON_REGISTERED_MESSAGE(WM_LAYOUTMGR(), OnLayoutMgr)
END_MESSAGE_MAP()

CDlgAbout::CDlgAbout(UINT bitmapId, const ExtLayoutEntry* table, CWnd* parent)
    : CDialog(11, parent), m_layout(table ? table : kAboutLayout)
{
    if (HBITMAP bitmap = ::LoadBitmap(nullptr, MAKEINTRESOURCE(bitmapId))) {
        m_picture = std::make_unique<CBitmap>();
        m_picture->Attach(bitmap);
        m_pictureSize.cx = m_picture->GetWidth();
        m_pictureSize.cy = m_picture->GetHeight();
    }
}

CDlgAbout::~CDlgAbout() = default;

CString CDlgAbout::VersionText()
{
    return CString(u"Version: ") + CString(TQ_VERSION);
}

// A 400 by 300 picture gives a window of 400 by 355. A narrow or absent picture still gives a
// width of 200.
SIZE CDlgAbout::DialogSize() const
{
    // Created at its final size: the picture's width, and its height with the
    // room for the version and the button.
    return SIZE{std::max<LONG>(m_pictureSize.cx, 200), m_pictureSize.cy + kBelowPicture};
}

void CDlgAbout::CreateControls()
{
    // With the caption gone there is no title bar to drag; OnNcHitTest makes up for that.
    ModifyStyle(WS_CAPTION, 0);
    m_ok.Create(CLangModule::Get().LoadString(kButtonText), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 70, 28}, this,
                IDOK);
    m_version.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, RECT{0, 0, 100, 28}, this, ID_VERSION);
    m_version.SetFont(CGlobal::Instance().GetFont(1, 8, false, false));
    m_version.SetWindowText(VersionText());
    SetWindowTransparency(m_hWnd, 95);
}

BOOL CDlgAbout::OnInitDialog()
{
    CDialog::OnInitDialog();
    RECT client;
    GetClientRect(&client);
    m_layout.LayoutWindow(this, client.right, client.bottom);
    return TRUE;
}

LRESULT CDlgAbout::OnNcHitTest(CPoint)
{
    // Windows takes a press on the dialog's own surface for one on a title bar and moves the
    // window. Child windows get their own hit test, so OK still receives its clicks.
    return HTCAPTION;
}

BOOL CDlgAbout::OnEraseBkgnd(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    // The picture is copied unscaled to the top left corner. The memory context gets its former
    // bitmap back before it is destroyed, so m_picture is not left selected in it.
    if (m_picture && m_pictureSize.cx > 0 && m_pictureSize.cy > 0) {
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap* previous = memory.SelectObject(m_picture.get());
        dc->BitBlt(0, 0, m_pictureSize.cx, m_pictureSize.cy, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(previous);
    }
    return TRUE;
}

HBRUSH CDlgAbout::OnCtlColor(CDC* dc, CWnd* wnd, UINT type)
{
    // A read-only edit asks for its colours with the message for static controls, so the test is
    // on the window handle and not on the type. The white brush matches the fill in OnEraseBkgnd,
    // so the text shows no box.
    if (wnd && wnd->m_hWnd == m_version.m_hWnd) {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        dc->SetBkColor(RGB(255, 255, 255));
        return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    }
    (void)type;
    return reinterpret_cast<HBRUSH>(Default());
}

void CDlgAbout::OnSize(UINT, int cx, int cy)
{
    m_layout.LayoutWindow(this, cx, cy);
}

// A return of 1 means the size was filled in, which happens only for OK's query. A resize request
// changes the row named by wParam and lays the window out again; an id without a row is ignored.
LRESULT CDlgAbout::OnLayoutMgr(WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<LayoutRequest*>(lParam);
    if (request && request->kind == LayoutRequest::kSizeQuery && int(wParam) == IDOK) {
        request->size.naturalWidth = request->size.minWidth = 70;
        request->size.naturalHeight = request->size.minHeight = 28;
        return 1;
    }
    if (request && request->kind == LayoutRequest::kResize) {
        if (ExtLayoutEntry* row = m_layout.FindEntry(int(wParam))) {
            m_layout.ResizeEntry(row, request->resize.dx, request->resize.dy, this);
            m_layout.ApplyLayout(this);
        }
    }
    return 0;
}
