#include "platform/win/WinUser.h"

#include "platform/lang/CLangModule.h"
#include "platform/win/WinHost.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct HCURSOR__ {
    UINT id;
    Qt::CursorShape shape;
    /// A cursor of the language module: its picture and hot spot.
    QImage picture{};
    int hotX = 0;
    int hotY = 0;
};

namespace {

HCURSOR__ g_cursors[] = {
    {32512, Qt::ArrowCursor},  {32513, Qt::IBeamCursor},       {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},  {32642, Qt::SizeFDiagCursor},   {32643, Qt::SizeBDiagCursor},
    {32644, Qt::SizeHorCursor}, {32645, Qt::SizeVerCursor},
    {32646, Qt::SizeAllCursor}, {32648, Qt::ForbiddenCursor},  {32649, Qt::PointingHandCursor},
};

std::atomic<HCURSOR> g_current{&g_cursors[0]};
std::atomic<int> g_beeps{0};

QSize ScreenSize()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry().size();
    return QSize(1024, 768);
}

}  // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
        return ScreenSize().width();
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return ScreenSize().height();
    case SM_CYFULLSCREEN:
        return ScreenSize().height() - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 19;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CMONITORS:
        return 1;
    default:
        return 0;
    }
}

HCURSOR LoadCursor(void*, LPCTSTR id)
{
    if (!IS_INTRESOURCE(id))
        return nullptr;
    const UINT number = UINT(reinterpret_cast<std::uintptr_t>(id));
    for (HCURSOR__& cursor : g_cursors) {
        if (cursor.id == number)
            return &cursor;
    }
    // The program's own cursors come from the language module, loaded once.
    static std::mutex lock;
    static std::map<UINT, std::unique_ptr<HCURSOR__>> loaded;
    const std::lock_guard<std::mutex> guard(lock);
    auto& slot = loaded[number];
    if (!slot) {
        const auto entry = CLangModule::Get().GetCursor(number);
        QImage picture = entry ? QImage(QString::fromStdString(entry->file)) : QImage();
        if (picture.isNull())
            return nullptr;
        slot = std::make_unique<HCURSOR__>(HCURSOR__{number, Qt::BitmapCursor});
        slot->picture = picture.convertToFormat(QImage::Format_ARGB32);
        slot->hotX = std::min(entry->hotX, picture.width() - 1);
        slot->hotY = std::min(entry->hotY, picture.height() - 1);
    }
    return slot.get();
}

UINT CursorShapeId(HCURSOR cursor)
{
    return cursor ? cursor->id : 0;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    const HCURSOR old = g_current.exchange(cursor);
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QWidget* under = QApplication::widgetAt(QCursor::pos())) {
            if (cursor && !cursor->picture.isNull())
                under->setCursor(QCursor(QPixmap::fromImage(cursor->picture), cursor->hotX, cursor->hotY));
            else if (cursor)
                under->setCursor(QCursor(cursor->shape));
            else
                under->setCursor(QCursor(Qt::BlankCursor));
        }
    }
    return old;
}

HCURSOR GetCursor()
{
    return g_current;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    const QPoint pos = QCursor::pos();
    point->x = pos.x();
    point->y = pos.y();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    QCursor::setPos(x, y);
    return TRUE;
}

CWaitCursor::CWaitCursor()
{
    Restore();
}

CWaitCursor::~CWaitCursor()
{
    if (m_shown && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

void CWaitCursor::Restore()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (m_shown)
        QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_shown = true;
}

BOOL MessageBeep(UINT)
{
    ++g_beeps;
    return TRUE;
}

int MessageBeepCount()
{
    return g_beeps;
}

BOOL GetVersionEx(OSVERSIONINFO* info)
{
    if (!info)
        return FALSE;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = 0;
    return TRUE;
}

HWND GetFocus()
{
    CWnd* wnd = CWnd::GetFocus();
    return wnd ? wnd->m_hWnd : nullptr;
}

HWND SetFocus(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    CWnd* old = wnd ? wnd->SetFocus() : CWnd::GetFocus();
    return old ? old->m_hWnd : nullptr;
}

HWND GetCapture()
{
    CWnd* wnd = CWnd::GetCapture();
    return wnd ? wnd->m_hWnd : nullptr;
}

HWND SetCapture(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    CWnd* old = wnd ? wnd->SetCapture() : nullptr;
    return old ? old->m_hWnd : nullptr;
}

BOOL ReleaseCapture()
{
    return CWnd::ReleaseCapture();
}

BOOL ShowWindow(HWND hwnd, int command)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->ShowWindow(command) : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->IsWindowVisible() : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->IsWindowEnabled() : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->EnableWindow(enable) : FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd || !rect)
        return FALSE;
    wnd->GetClientRect(rect);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd || !rect)
        return FALSE;
    wnd->GetWindowRect(rect);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd || !point)
        return FALSE;
    wnd->ClientToScreen(point);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd || !point)
        return FALSE;
    wnd->ScreenToClient(point);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd)
        return FALSE;
    wnd->UpdateWindow();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd)
        return FALSE;
    wnd->ValidateRect(rect);
    return TRUE;
}

HWND GetDlgItem(HWND hwnd, int id)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    CWnd* item = wnd ? wnd->GetDlgItem(id) : nullptr;
    return item ? item->m_hWnd : nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->GetDlgCtrlID() : 0;
}

int GetClassName(HWND hwnd, LPTSTR buffer, int maxCount)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->GetClassName(buffer, maxCount) : 0;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    CWnd* other = wnd ? wnd->GetWindow(relation) : nullptr;
    return other ? other->m_hWnd : nullptr;
}

HWND WindowFromPoint(POINT point)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    for (QWidget* widget = QApplication::widgetAt(QPoint(point.x, point.y)); widget;
         widget = widget->parentWidget()) {
        if (auto* base = dynamic_cast<WinWidgetBase*>(widget); base && base->m_host)
            return base->m_host->Hwnd();
    }
    return nullptr;
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL IsRectEmpty(const RECT* rect)
{
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r))
        r = RECT{};
    *dest = r;
    return !IsRectEmpty(&r);
}

BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    if (IsRectEmpty(a))
        *dest = IsRectEmpty(b) ? RECT{} : *b;
    else if (IsRectEmpty(b))
        *dest = *a;
    else
        *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                     std::max(a->bottom, b->bottom)};
    return !IsRectEmpty(dest);
}

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL OffsetRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

namespace {
struct DeferredMove {
    HWND hwnd;
    HWND insertAfter;
    int x, y, cx, cy;
    UINT flags;
};
}  // namespace

struct HDWP__ {
    std::vector<DeferredMove> moves;
};

HDWP BeginDeferWindowPos(int count)
{
    auto* batch = new HDWP__;
    batch->moves.reserve(std::size_t(std::max(count, 0)));
    return batch;
}

HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!batch)
        return nullptr;
    if (!CWnd::FromHandle(hwnd)) {
        delete batch;
        return nullptr;
    }
    batch->moves.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
    return batch;
}

BOOL EndDeferWindowPos(HDWP batch)
{
    if (!batch)
        return FALSE;
    BOOL ok = TRUE;
    for (const DeferredMove& m : batch->moves) {
        CWnd* wnd = CWnd::FromHandle(m.hwnd);
        if (!wnd) {
            ok = FALSE;
            continue;
        }
        if (!wnd->SetWindowPos(CWnd::FromHandle(m.insertAfter), m.x, m.y, m.cx, m.cy, m.flags))
            ok = FALSE;
    }
    delete batch;
    return ok;
}
