/*
 * Shows a foldable description above a hosted window, with a strip button between them that folds
 * and unfolds the text. OnSize computes the whole arrangement from m_expanded and the description;
 * SetChild and OnStrip call it directly with the current client size. The folded state is read
 * from a setting at construction and written back by the destructor, so it outlives the window.
 */
#include "ui/inspector/CWndTxtHeader.h"

#include "core/state/CGlobal.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinHost.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>

#include <algorithm>

namespace {

// Shows an ampersand in the description as it is; DT_NOPREFIX in OnSize makes the measurement
// agree.
constexpr DWORD kSsNoPrefix = 0x0080;

}  // namespace

IMPLEMENT_DYNAMIC(CWndTxtHeader, CWnd)

BEGIN_MESSAGE_MAP(CWndTxtHeader, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(CWndTxtHeader::ID_STRIP, OnStrip)
END_MESSAGE_MAP()

CWndTxtHeader::CWndTxtHeader(int settingId)
    : m_expanded(CGlobal::Instance().GetSettingInt(settingId) != 0 ? 1 : 0), m_settingId(settingId)
{
}

CWndTxtHeader::~CWndTxtHeader()
{
    CGlobal::Instance().SetSettingInt(m_settingId, m_expanded);
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndTxtHeader::Create(CWnd* parent, const RECT& rect, LPCTSTR description, DWORD style)
{
    // Set before CreateEx, since OnCreate builds the label from it. Null becomes an empty
    // description, which gives the hosted window the whole header.
    m_description = description ? description : u"";
    return CreateEx(0, nullptr, u"CWndTxtHeader", style | WS_CLIPCHILDREN, rect, parent, UINT(-1));
}

int CWndTxtHeader::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    if (!m_label.Create(m_description, WS_CHILD | WS_VISIBLE | kSsNoPrefix, RECT{0, 0, 0, 0}, this))
        return -1;
    m_label.SetFont(CGlobal::Instance().GetFont(4, 8, false, false));
    if (!m_strip.Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 0, 0}, this, ID_STRIP))
        return -1;
    m_strip.SetDrawFocusRect(FALSE);
    ShowStripImage();
    return 0;
}

void CWndTxtHeader::ShowStripImage()
{
    WinHost* host = m_strip.m_hWnd ? WinHost::FromWnd(&m_strip) : nullptr;
    auto* button = host ? qobject_cast<QAbstractButton*>(host->Widget()) : nullptr;
    if (!button)
        return;
    const std::string path = CLangModule::Get().GetBitmapPath(m_expanded ? IDB_EXPANDED : IDB_FOLDED);
    const QPixmap image(QString::fromStdString(path));
    button->setIcon(QIcon(image));
    // Without this Qt would fit the picture to the button's default icon size.
    button->setIconSize(image.size());
}

void CWndTxtHeader::SetChild(CWnd* window)
{
    m_child = window;
    if (!window || !window->m_hWnd)
        return;
    // Read before SetParent, after which GetParent would name this header. Restoring it as owner
    // keeps a hosted CWndTextEditor reporting to the window it reported to before.
    CWnd* formerOwner = window->GetOwner();
    if (!formerOwner)
        formerOwner = window->GetParent();
    window->SetParent(this);
    window->SetOwner(formerOwner);
    RECT client;
    GetClientRect(&client);
    OnSize(0, client.right, client.bottom);
}

void CWndTxtHeader::OnSize(UINT, int cx, int cy)
{
    if (m_description.IsEmpty()) {
        // Nothing to describe: the hosted window takes the whole header.
        if (m_label.m_hWnd)
            m_label.ShowWindow(SW_HIDE);
        if (m_strip.m_hWnd)
            m_strip.ShowWindow(SW_HIDE);
        if (m_child && m_child->m_hWnd)
            m_child->MoveWindow(0, 0, cx, cy);
        return;
    }
    // Folded, the rectangle keeps zero height and the strip moves up to y = 2. Expanded, with 80
    // pixels measured and cy = 300, the limit is at least 150, so bottom becomes 82 and the strip
    // starts there.
    RECT text{6, 2, cx - 6, 2};
    if (m_expanded && m_label.m_hWnd) {
        // Measured apart from the label: a context on the label itself would
        // leave the label showing the picture it had then (none, at creation).
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CFont* old = dc.SelectObject(CGlobal::Instance().GetFont(4, 8, false, false));
        RECT measured = text;
        dc.DrawText(m_description, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        dc.SelectObject(old);
        // The whole description, unless it would take more than half the
        // header: 50 pixels cut a narrow pane's description short.
        text.bottom = text.top + std::min<int>(measured.bottom - measured.top, std::max(kMaxTextHeight, cy / 2));
    }
    if (m_label.m_hWnd)
        m_label.MoveWindow(text);
    if (m_strip.m_hWnd)
        m_strip.MoveWindow(0, text.bottom, cx, kStripHeight);
    const int top = text.bottom + kStripHeight;
    // The height is held at 0 or more for a header too short for text and strip.
    if (m_child && m_child->m_hWnd)
        m_child->MoveWindow(0, top, cx, std::max(0, cy - top));
}

BOOL CWndTxtHeader::OnEraseBkgnd(CDC* dc)
{
    if (!dc)
        return FALSE;
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, CGlobal::Instance().GetColor(5));
    return TRUE;
}

HBRUSH CWndTxtHeader::OnCtlColor(CDC* dc, CWnd* wnd, UINT)
{
    if (!dc || !wnd || wnd->m_hWnd != m_label.m_hWnd)
        return nullptr;
    dc->SetTextColor(CGlobal::Instance().GetColor(3));
    dc->SetBkMode(TRANSPARENT);
    // Made once and kept as a member, because the returned brush is used after this handler ends.
    if (!m_labelBrush.GetSafeHandle())
        m_labelBrush.CreateSolidBrush(CGlobal::Instance().GetColor(5));
    return HBRUSH(m_labelBrush.GetSafeHandle());
}

void CWndTxtHeader::OnStrip()
{
    m_expanded = m_expanded ? 0 : 1;
    ShowStripImage();
    RECT client;
    GetClientRect(&client);
    // Folding does not change the header's own size, so no WM_SIZE would come to move the windows.
    OnSize(0, client.right, client.bottom);
}
