#include "platform/win/WinHost.h"

#include "platform/gdi/CDC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/mfc/CStringQt.h"
#include "platform/registry/CRegStore.h"
#include "platform/win/CListCtrl.h"
#include "platform/win/CTreeCtrl.h"
#include "platform/win/WinCommonControls.h"
#include "platform/win/WinKeys.h"
#include "platform/win/WinWidget.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A plain window: nothing of its own to show but its picture.
class WinPlainWidget : public WinWidget<QWidget> {
public:
    WinPlainWidget()
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }
};

WinHost* MakePlainHost(CWnd* wnd, const CREATESTRUCT& cs)
{
    return new WinHost(wnd, cs, new WinPlainWidget);
}

CWndHost* HostFactory(CWnd* wnd, const CREATESTRUCT& cs)
{
    WinHostMaker maker = nullptr;
    LookupWindowClass(cs.lpszClass, &maker);
    return (maker ? maker : &MakePlainHost)(wnd, cs);
}

QRect ToQRect(const RECT& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

RECT ToRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

LPARAM PointParam(int x, int y)
{
    return MAKELPARAM(WORD(SHORT(x)), WORD(SHORT(y)));
}

POINT PointFromParam(LPARAM lParam)
{
    return POINT{SHORT(LOWORD(DWORD_PTR(lParam))), SHORT(HIWORD(DWORD_PTR(lParam)))};
}

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_SYSKEYDOWN
        || message == WM_SYSKEYUP;
}

bool IsMouseMessage(UINT message)
{
    return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
}

}  // namespace

void WinHost::Install()
{
    RegisterStandardControls();
    RegisterCommonControls();
    RegisterTreeControl();
    RegisterListControls();
    CWnd::SetHostFactory(&HostFactory);
    // Each pass of the interface thread's loop begins a settings read pass:
    // settings read while painting come from memory after their first read.
    static QAbstractEventDispatcher* marked = nullptr;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && dispatcher != marked && QCoreApplication::instance()
        && dispatcher->thread() == QCoreApplication::instance()->thread()) {
        marked = dispatcher;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, &CRegStore::BeginReadPass,
                         Qt::DirectConnection);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                         &CRegStore::BeginReadPass, Qt::DirectConnection);
    }
}

WinHost::WinHost(CWnd* wnd, const CREATESTRUCT& cs, QWidget* widget)
    : m_wnd(wnd), m_hwnd(wnd->m_hWnd), m_class(LookupWindowClass(cs.lpszClass)), m_widget(widget)
{
    if (auto* base = dynamic_cast<WinWidgetBase*>(widget))
        base->m_host = this;
    WinHost* parent = cs.hwndParent ? FromHwnd(cs.hwndParent) : nullptr;
    const bool child = (DWORD(cs.style) & WS_CHILD) != 0;
    if (parent && parent->m_widget) {
        if (child) {
            widget->setParent(parent->m_widget);
            parent->KeepNonClientOnTop();
        } else {
            // Owned pop-ups stay top-level windows that Qt keeps above their owner.
            Qt::WindowFlags flags = Qt::Window;
            if (cs.dwExStyle & WS_EX_TOOLWINDOW)
                flags = Qt::Tool;
            widget->setParent(parent->m_widget->window(), flags);
        }
    }
    if (child && !parent) {
        // A child of the desktop (the drop strips): a window of its own on the
        // screen, placed by the program and shown without activation, that
        // the window manager neither frames nor moves nor focuses.
        widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    if (!child) {
        if (cs.dwExStyle & WS_EX_TOPMOST)
            widget->setWindowFlag(Qt::WindowStaysOnTopHint);
        if (DWORD(cs.style) & WS_POPUP && !(DWORD(cs.style) & WS_CAPTION))
            widget->setWindowFlag(Qt::FramelessWindowHint);
        ApplyDialogHints(DWORD(cs.style), DWORD(cs.dwExStyle));
    }
    if (cs.lpszName)
        widget->setWindowTitle(QString::fromUtf16(cs.lpszName));
    m_framed = !child && !(DWORD(cs.style) & WS_POPUP) && (DWORD(cs.style) & WS_CAPTION) == WS_CAPTION;
    m_syncingGeometry = true;
    PlaceWidget(QRect(cs.x, cs.y, std::max(cs.cx, 0), std::max(cs.cy, 0)));
    m_syncingGeometry = false;
    widget->setEnabled(!(DWORD(cs.style) & WS_DISABLED));
    // Hidden until shown: Qt would otherwise show a child with its parent.
    widget->setVisible(false);
    ResizeBacking();
    m_invalid = QRegion(QRect(QPoint(0, 0), widget->size()));
    m_erase = true;
}

WinHost::~WinHost()
{
    if (m_widget) {
        if (auto* base = dynamic_cast<WinWidgetBase*>(m_widget.data()))
            base->m_host = nullptr;
        m_widget->hide();
        m_widget->deleteLater();
    }
}

WinHost* WinHost::FromHwnd(HWND hwnd)
{
    return FromWnd(CWnd::FromHandle(hwnd));
}

WinHost* WinHost::FromWnd(const CWnd* wnd)
{
    return wnd ? dynamic_cast<WinHost*>(wnd->GetHost()) : nullptr;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    WinHost* host = track && (track->dwFlags & TME_LEAVE) ? WinHost::FromHwnd(track->hwndTrack) : nullptr;
    if (!host || !host->Widget())
        return FALSE;
    if (track->dwFlags & TME_CANCEL) {
        host->SetLeaveTracked(false);
        return TRUE;
    }
    // A pointer already elsewhere has left: the window hears it at once.
    if (!host->Widget()->underMouse()) {
        host->SetLeaveTracked(false);
        ::PostMessage(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    host->SetLeaveTracked(true);
    return TRUE;
}

CWnd* WinHost::Wnd() const
{
    return CWnd::FromHandle(m_hwnd);
}

int WinHost::BorderWidth() const
{
    CWnd* wnd = Wnd();
    if (!wnd)
        return 0;
    if (wnd->GetExStyle() & WS_EX_CLIENTEDGE)
        return 2;
    if (wnd->GetStyle() & WS_BORDER || wnd->GetExStyle() & WS_EX_STATICEDGE)
        return 1;
    return 0;
}

QRect WinHost::ClientArea() const
{
    if (!m_widget)
        return {};
    const int border = BorderWidth();
    QRect area = QRect(QPoint(0, 0), m_widget->size()).adjusted(border, border, -border, -border);
    CWnd* wnd = Wnd();
    const DWORD style = wnd ? wnd->GetStyle() : 0;
    if (style & WS_VSCROLL && m_scrollBars[1] && !m_scrollBars[1]->isHidden())
        area.setRight(area.right() - ::GetSystemMetrics(SM_CXVSCROLL));
    if (style & WS_HSCROLL && m_scrollBars[0] && !m_scrollBars[0]->isHidden())
        area.setBottom(area.bottom() - ::GetSystemMetrics(SM_CYHSCROLL));
    if (area.width() < 0)
        area.setWidth(0);
    if (area.height() < 0)
        area.setHeight(0);
    return area;
}

void WinHost::ResizeBacking()
{
    if (!m_widget || PaintsItself())
        return;
    if (!m_widget->isVisible()) {
        ReleaseBacking();
        return;
    }
    const QSize size = m_widget->size().expandedTo(QSize(1, 1));
    if (m_backing.size() == size)
        return;
    m_frameShown = QSize();
    DropOverlay();
    MakeBacking(size);
}

void WinHost::MakeBacking(QSize size)
{
    // Not filled: a large picture gets pages of its own, and the parts no
    // paint reaches (off the screen, under children) then never take memory.
    QImage image(size, QImage::Format_RGB32);
    QRegion kept;
    if (!m_backing.isNull())
        kept = (QRegion(m_backing.rect()) - m_undefined).intersected(image.rect());
    if (!kept.isEmpty()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : kept)
            painter.drawImage(r.topLeft(), m_backing, r);
    }
    m_undefined = QRegion(image.rect()) - kept;
    m_unpainted = m_unpainted.intersected(kept) + m_undefined;
    m_backing = image;
}

QRegion WinHost::PaintableArea() const
{
    QRect shown(QPoint(0, 0), m_widget->size());
    QRegion bars;
    for (const QWidget* ancestor = m_widget; !ancestor->isWindow() && ancestor->parentWidget();) {
        ancestor = ancestor->parentWidget();
        const QPoint origin = m_widget->mapFrom(ancestor, QPoint(0, 0));
        shown &= QRect(origin, ancestor->size());
        if (const auto* base = dynamic_cast<const WinWidgetBase*>(ancestor); base && base->m_host)
            bars += base->m_host->ScrollBarArea().translated(origin);
    }
    QRegion area = QRegion(shown) - bars;
    // Only children that paint every pixel of theirs hide the window: under a
    // control that leaves its background, the window shows. Without
    // WS_CLIPCHILDREN too: what the window paints under such a child is
    // painted over by the child, and a container holds megabytes of it.
    for (QWidget* child : VisibleChildWidgets()) {
        if (child->testAttribute(Qt::WA_OpaquePaintEvent))
            area -= child->geometry();
    }
    return area;
}

void WinHost::Whiten(const QRegion& area)
{
    const QRegion blank = area.intersected(m_undefined);
    if (blank.isEmpty())
        return;
    m_undefined -= blank;
    QPainter painter(&m_backing);
    for (const QRect& r : blank)
        painter.fillRect(r, Qt::white);
}

const QImage& WinHost::Backing()
{
    if (!m_backing.isNull())
        Whiten(m_backing.rect());
    return m_backing;
}

// A window off the screen keeps no picture (a hidden editor page or drop-down
// would hold megabytes for nothing): as on the system, it is painted whole
// when it shows again.
void WinHost::ReleaseBacking()
{
    if (!m_widget || PaintsItself() || m_backing.isNull() || !m_dcs.empty())
        return;
    m_frameShown = QSize();
    DropOverlay();
    m_overlayShown = QImage();
    m_ownUnder = QImage();
    m_backing = QImage();
    m_unpainted = m_undefined = QRegion();
    m_invalid += ClientArea();
    m_erase = true;
}

// Events.

bool WinHost::HandleEvent(QEvent* event)
{
    if (!m_widget || !::IsWindow(m_hwnd))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return HandleMouse(event);
    case QEvent::Leave:
        // The toolkit says when the pointer left: a window that asked hears
        // it once, with nothing to poll meanwhile.
        if (m_trackLeave) {
            m_trackLeave = false;
            ::PostMessage(m_hwnd, WM_MOUSELEAVE, 0, 0);
        }
        return false;
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint global = m_widget->mapToGlobal(wheel->position().toPoint());
        const WPARAM flags = MouseKeyFlags(wheel->buttons(), wheel->modifiers());
        SendWithEvent(event, WM_MOUSEWHEEL, MAKEWPARAM(WORD(flags), WORD(SHORT(wheel->angleDelta().y()))),
                      PointParam(global.x(), global.y()));
        event->accept();
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return HandleKey(event);
    case QEvent::FocusIn:
        if (CWnd::GetFocus() != Wnd())
            Wnd()->SetFocus();
        OnWidgetFocus(true);
        return false;
    case QEvent::FocusOut:
        OnWidgetFocus(false);
        return false;
    case QEvent::Paint:
        HandlePaint(event);
        return true;
    case QEvent::ToolTip:
        return HandleToolTip(event);
    case QEvent::Show:
        if (m_framed && !m_frameKnown && m_widget->isWindow())
            WaitForFrame(40);
        // Qt fills the background before the paint event: colours first.
        if (PaintsItself()) {
            ApplyCtlColor();
        } else if (m_backing.isNull()) {
            ResizeBacking();
            OnInvalidate(Wnd(), nullptr, true);
        }
        return false;
    case QEvent::Hide:
        // Minimising hides a top level without taking it off the screen's list.
        if (!event->spontaneous())
            ReleaseBacking();
        return false;
    case QEvent::Resize:
        ResizeBacking();
        if (!m_syncingGeometry && m_widget->isWindow())
            FollowWindowManager();
        return false;
    case QEvent::Move:
        // A framed window's frame is placed by the window manager, which also
        // moves it for the user: the window keeps the frame's place.
        if (!m_syncingGeometry && m_framed && m_widget->isWindow())
            FollowWindowManager();
        return false;
    case QEvent::Close:
        if (m_widget->isWindow()) {
            // A window disabled under its own modal box takes no input, and the
            // window manager's close box is input. That close reaches the
            // window from the message loop, not from inside Qt's close event:
            // Qt takes any close that comes while its close event is still
            // running as done and destroys the window, so a close handler that
            // asks (a modal box) would lose its window to a second press of
            // the close box. A close the program asks of Qt (its quit closes
            // every window) is answered at once.
            std::weak_ptr<int> life = m_life;
            const HWND hwnd = m_hwnd;
            auto close = [life, hwnd] {
                if (!life.expired() && ::IsWindowEnabled(hwnd))
                    ::SendMessage(hwnd, WM_CLOSE, 0, 0);
            };
            if (event->spontaneous())
                QMetaObject::invokeMethod(m_widget, close, Qt::QueuedConnection);
            else
                close();
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}

LRESULT WinHost::SendWithEvent(QEvent* event, UINT message, WPARAM wParam, LPARAM lParam)
{
    QEvent* outer = m_pending;
    m_pending = event;
    std::weak_ptr<int> life = m_life;
    const LRESULT result = ::SendMessage(m_hwnd, message, wParam, lParam);
    if (!life.expired())
        m_pending = outer;
    return result;
}

bool WinHost::RunPendingDefault()
{
    QEvent* event = m_pending;
    if (!event || !m_widget)
        return false;
    m_pending = nullptr;
    if (auto* base = dynamic_cast<WinWidgetBase*>(m_widget.data()))
        return base->BaseEvent(event);
    return false;
}

bool WinHost::HandleMouse(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint local = mouse->position().toPoint();
    const QPoint global = m_widget->mapToGlobal(local);
    const bool dblclks = (m_class.style & CS_DBLCLKS) != 0;
    UINT message = WM_MOUSEMOVE;
    const Qt::MouseButton button = mouse->button();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Qt reports the second press of a double click as a press and then a
        // double click with the same time stamp; the platform sends one
        // double-click message in place of the second down. The double click
        // is recognised here from the presses, and Qt's own double-click
        // event counts only when no press came with it.
        const ulong time = mouse->timestamp();
        bool dbl = false;
        if (event->type() == QEvent::MouseButtonDblClick) {
            if (m_lastPress.time == time && m_lastPress.button == button) {
                event->accept();
                return true;
            }
            dbl = dblclks;
        } else {
            const QPoint moved = local - m_lastPress.position;
            dbl = dblclks && !m_lastPress.wasDouble && m_lastPress.button == button
                && time - m_lastPress.time <= ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval())
                && std::abs(moved.x()) <= ::GetSystemMetrics(SM_CXDOUBLECLK)
                && std::abs(moved.y()) <= ::GetSystemMetrics(SM_CYDOUBLECLK);
        }
        m_lastPress = LastPress{time, button, local, dbl};
        if (button == Qt::RightButton)
            message = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
        else if (button == Qt::MiddleButton)
            message = dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
        else
            message = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        break;
    }
    case QEvent::MouseButtonRelease:
        message = button == Qt::RightButton ? WM_RBUTTONUP : button == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP;
        break;
    default:
        break;
    }
    std::weak_ptr<int> life = m_life;
    const LRESULT hit = ::SendMessage(m_hwnd, WM_NCHITTEST, 0, PointParam(global.x(), global.y()));
    if (life.expired())
        return true;
    if (!CWnd::GetCapture()) {
        ::SendMessage(m_hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hwnd), MAKELPARAM(WORD(hit), WORD(message)));
        if (life.expired())
            return true;
    }
    if (hit != HTCLIENT && CWnd::GetCapture() != Wnd()) {
        event->accept();
        return true;
    }
    const QPoint client = local - ClientArea().topLeft();
    MSG msg;
    msg.hwnd = m_hwnd;
    msg.message = message;
    msg.wParam = MouseKeyFlags(mouse->buttons(), mouse->modifiers());
    msg.lParam = PointParam(client.x(), client.y());
    msg.pt = POINT{global.x(), global.y()};
    msg.time = ::GetTickCount();
    if (!CWnd::WalkPreTranslateTree(nullptr, &msg))
        SendWithEvent(event, msg.message, msg.wParam, msg.lParam);
    event->accept();
    return true;
}

bool WinHost::HandleKey(QEvent* event)
{
    NoteKeyInput();
    auto* key = static_cast<QKeyEvent*>(event);
    // Handlers asking GetKeyState see the modifiers of this key.
    struct ModifierScope {
        explicit ModifierScope(Qt::KeyboardModifiers m) { SetTranslatingKeyModifiers(true, m); }
        ~ModifierScope() { SetTranslatingKeyModifiers(false, Qt::NoModifier); }
    } scope(key->modifiers());
    const bool press = event->type() == QEvent::KeyPress;
    const UINT vk = VirtualKeyFromQt(key->key());
    LPARAM flags = 1;  // repeat count
    if (!press)
        flags |= LPARAM(0xC0000000u);
    else if (key->isAutoRepeat())
        flags |= LPARAM(0x40000000);
    std::weak_ptr<int> life = m_life;
    MSG msg;
    msg.hwnd = m_hwnd;
    msg.message = press ? WM_KEYDOWN : WM_KEYUP;
    msg.wParam = vk;
    msg.lParam = flags;
    msg.time = ::GetTickCount();
    if (vk != 0 && CWnd::WalkPreTranslateTree(nullptr, &msg)) {
        event->accept();
        return true;
    }
    if (life.expired())
        return true;
    if (vk != 0)
        SendWithEvent(event, msg.message, msg.wParam, msg.lParam);
    if (press && !life.expired()) {
        for (const QChar ch : key->text()) {
            if (life.expired())
                break;
            MSG charMsg = msg;
            charMsg.message = WM_CHAR;
            charMsg.wParam = ch.unicode();
            if (!CWnd::WalkPreTranslateTree(nullptr, &charMsg) && !life.expired())
                SendWithEvent(event, WM_CHAR, charMsg.wParam, charMsg.lParam);
        }
    }
    event->accept();
    return true;
}

// Painting.

void WinHost::HandlePaint(QEvent* event)
{
    m_selfInvalid -= static_cast<QPaintEvent*>(event)->region();
    if (PaintsItself() && !m_showBacking) {
        // A subclass that answers WM_PAINT with BeginPaint paints the control
        // itself: its picture is shown instead of the control's own.
        const QRegion region = static_cast<QPaintEvent*>(event)->region();
        m_invalid = region;
        m_ownPaint = false;
        std::weak_ptr<int> life = m_life;
        SendWithEvent(event, WM_PAINT, 0, 0);
        if (life.expired())
            return;
        if (m_pending == event) {
            m_pending = nullptr;
        }
        m_invalid = QRegion();
        if (m_ownPaint && m_widget) {
            m_ownPaint = false;
            QPainter painter(m_widget);
            for (const QRect& r : region)
                painter.drawImage(r.topLeft(), m_backing, r);
        }
        return;
    }
    const QRegion region = static_cast<QPaintEvent*>(event)->region();
    // A part never painted that comes into view is exposed, as on the system.
    const QRegion exposed = region.intersected(m_unpainted);
    if (!exposed.isEmpty()) {
        m_invalid += exposed;
        m_erase = true;
    }
    if (!m_invalid.isEmpty() && m_redraw)
        RunPaint(event);
    if (!m_widget)
        return;
    // Still unpainted (redrawing off, or a grab of what does not show): white,
    // painted when it comes into view.
    Whiten(region);
    {
        QPainter painter(m_widget);
        for (const QRect& r : region)
            painter.drawImage(r.topLeft(), m_backing, r);
    }
    if (m_colorKey)
        ApplyMask();
}

void WinHost::SetShape(std::optional<QRegion> shape)
{
    m_shape = std::move(shape);
    ApplyMask();
}

void WinHost::SetColorKey(std::optional<QRgb> key)
{
    m_colorKey = key;
    ApplyMask();
}

void WinHost::ApplyMask()
{
    if (!m_widget)
        return;
    QRegion mask;
    bool masked = false;
    if (m_shape) {
        mask = *m_shape;
        masked = true;
    }
    if (m_colorKey && !m_backing.isNull()) {
        // The key's pixels follow the picture, so the mask is made again after each paint.
        const QImage picture = m_backing.convertToFormat(QImage::Format_RGB32);
        // A mask made "in" the key colour leaves every other pixel as colour 1,
        // the pixels a region made of a bitmap covers.
        const QRegion kept(QBitmap::fromImage(picture.createMaskFromColor(*m_colorKey | 0xff000000u, Qt::MaskInColor)));
        mask = masked ? mask.intersected(kept) : kept;
        masked = true;
    }
    if (!masked) {
        if (!m_appliedMask.isNull())
            m_widget->clearMask();
        m_appliedMask = QRegion();
        return;
    }
    // An empty mask would show the whole widget; a region of nothing hides it all.
    if (mask.isEmpty())
        mask = QRegion(-1, -1, 1, 1);
    if (mask != m_appliedMask || m_widget->mask() != mask) {
        m_appliedMask = mask;
        m_widget->setMask(mask);
    }
}

namespace {

class ViewportPaintFilter : public QObject {
public:
    ViewportPaintFilter(WinHost* host, QWidget* viewport) : QObject(viewport), m_host(host) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        return m_host->HandleViewportPaint(static_cast<QWidget*>(watched), event);
    }

private:
    WinHost* m_host;
};

}  // namespace

void WinHost::WatchViewportPaint(QWidget* viewport)
{
    if (viewport)
        viewport->installEventFilter(new ViewportPaintFilter(this, viewport));
}

bool WinHost::HandleViewportPaint(QWidget* viewport, QEvent* event)
{
    if (!m_widget || m_viewportPaint)
        return false;
    const QRegion region = static_cast<QPaintEvent*>(event)->region();
    const QPoint offset = viewport->mapTo(m_widget.data(), QPoint(0, 0));
    m_invalid = region.translated(offset);
    m_ownPaint = false;
    m_viewportPaint = true;
    m_viewportDefault = false;
    std::weak_ptr<int> life = m_life;
    ::SendMessage(m_hwnd, WM_PAINT, 0, 0);
    if (life.expired())
        return true;
    m_viewportPaint = false;
    m_invalid = QRegion();
    const bool own = m_ownPaint && !m_viewportDefault;
    m_ownPaint = false;
    if (!own)
        return false;
    QPainter painter(viewport);
    for (const QRect& r : region)
        painter.drawImage(r.topLeft(), m_backing, r.translated(offset));
    return true;
}

void WinHost::RunPaint(QEvent* event)
{
    std::weak_ptr<int> life = m_life;
    SendWithEvent(event, WM_PAINT, 0, 0);
    if (life.expired())
        return;
    // A procedure that never called BeginPaint leaves the region valid anyway,
    // so a window that ignores WM_PAINT does not repaint forever.
    m_invalid = QRegion();
    m_erase = false;
    const int border = BorderWidth();
    if (border > 0 && !m_backing.isNull()) {
        // The border is the window's own, whatever the paint reached.
        const QRect all = m_backing.rect();
        const QRegion ring = QRegion(all) - all.adjusted(border, border, -border, -border);
        m_undefined -= ring;
        m_unpainted -= ring;
        QPainter painter(&m_backing);
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(all.adjusted(0, 0, -1, -1));
        if (border > 1) {
            painter.setPen(QColor(64, 64, 64));
            painter.drawRect(all.adjusted(1, 1, -2, -2));
        }
    }
}

void WinHost::EraseBackground(CDC* dc, const QRect& area)
{
    RECT rect = ToRect(area);
    if (m_class.hbrBackground)
        dc->FillRect(&rect, m_class.hbrBackground);
}

bool WinHost::PrepareDC(CDC* dc, WndDcKind kind, PAINTSTRUCT* ps)
{
    if (!m_widget)
        return false;
    // A context may draw over a presented frame (a paint's context draws
    // before the frame is presented).
    if (kind != WndDcKind::Paint)
        m_frameShown = QSize();
    if (PaintsItself() && kind != WndDcKind::Paint && !m_showBacking) {
        // Draw over the picture the control shows now; a frozen control
        // (WM_SETREDRAW off) still shows its last picture.
        const bool frozen = !m_widget->updatesEnabled();
        if (frozen)
            m_widget->setUpdatesEnabled(true);
        m_backing = m_widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        m_unpainted = m_undefined = QRegion();
        if (frozen)
            m_widget->setUpdatesEnabled(false);
    }
    if (PaintsItself() && kind == WndDcKind::Paint) {
        m_ownPaint = true;
        if (m_backing.size() != m_widget->size().expandedTo(QSize(1, 1)))
            m_backing = QImage();
    }
    if (m_backing.isNull()) {
        MakeBacking(m_widget->size().expandedTo(QSize(1, 1)));
        if (PaintsItself()) {
            m_backing.fill(Qt::white);
            m_unpainted = m_undefined = QRegion();
        }
    }
    // Drawing outside WM_PAINT starts from white where nothing was painted,
    // and shows at once: the whole picture is made plain first.
    if (kind != WndDcKind::Paint)
        Whiten(m_backing.rect());
    QRect area = kind == WndDcKind::Window ? m_backing.rect() : ClientArea().intersected(m_backing.rect());
    if (area.isEmpty())
        area = QRect(0, 0, 1, 1);
    // Without WS_CLIPCHILDREN a context outside WM_PAINT draws over the
    // children too, on what they show (see KeepOverChildren). This comes
    // before the context takes the picture's bits: nothing may detach them later.
    if (kind != WndDcKind::Paint && !PaintsItself() && !(Wnd()->GetStyle() & WS_CLIPCHILDREN) && HasVisibleChildren())
        ComposeChildren(dc);
    const auto stride = std::ptrdiff_t(m_backing.bytesPerLine());
    BYTE* top = m_backing.bits() + area.top() * stride + area.left() * 4;
    if (!dc->CreateOnBits(top, area.width(), area.height(), stride))
        return false;
    if (kind == WndDcKind::Paint) {
        QRegion reached = m_invalid.intersected(area);
        if (!PaintsItself()) {
            // What does not show is left for when it does.
            const QRegion paintable = PaintableArea();
            m_unpainted += reached - paintable;
            reached &= paintable;
            Whiten(reached);
            m_unpainted -= reached;
        }
        QRegion update = reached.translated(-area.topLeft());
        const QRect bounds = update.boundingRect();
        if (ps) {
            ps->rcPaint = bounds.isEmpty() ? RECT{} : ToRect(bounds);
            ps->fErase = FALSE;
        }
        CRgn clip;
        clip.CreateRectRgn(0, 0, 0, 0);
        for (const QRect& r : update) {
            CRgn part;
            part.CreateRectRgn(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
            clip.CombineRgn(&clip, &part, RGN_OR);
        }
        dc->SelectClipRgn(&clip);
        const bool erase = m_erase;
        m_invalid = QRegion();
        m_erase = false;
        if (erase) {
            const LRESULT erased = ::SendMessage(m_hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            if (ps)
                ps->fErase = erased ? FALSE : TRUE;
        }
    }
    if (HFONT font = m_font)
        dc->SelectObject(font);
    return true;
}

bool WinHost::HasVisibleChildren() const
{
    return !ChildArea().isEmpty();
}

std::vector<QWidget*> WinHost::VisibleChildWidgets() const
{
    std::vector<QWidget*> children;
    for (QObject* object : m_widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && child != m_overlay && child->isVisibleTo(m_widget) && !child->isWindow()
            && dynamic_cast<WinWidgetBase*>(child))
            children.push_back(child);
    }
    return children;
}

QRegion WinHost::ChildArea() const
{
    QRegion area;
    for (QWidget* child : VisibleChildWidgets())
        area += child->geometry();
    return area;
}

void WinHost::DropOverlay()
{
    ClearOverlay(QRegion(QRect(QPoint(0, 0), m_overlayShown.size())));
}

void WinHost::ClearOverlay(const QRegion& area)
{
    if (m_overlayShown.isNull())
        return;
    bool changed = false;
    for (const QRect& r : area) {
        const QRect rect = r.intersected(m_overlayShown.rect()).intersected(m_backing.rect());
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto* shown = reinterpret_cast<QRgb*>(m_overlayShown.scanLine(y));
            const auto* own = reinterpret_cast<const QRgb*>(m_ownUnder.constScanLine(y));
            auto* picture = reinterpret_cast<QRgb*>(m_backing.scanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (qAlpha(shown[x]) == 0)
                    continue;
                shown[x] = 0;
                picture[x] = own[x];
                changed = true;
            }
        }
    }
    if (changed)
        ShowOverlay();
}

void WinHost::ClearAncestorOverlays(const QRegion& area)
{
    QRegion region = area;
    for (QWidget* widget = m_widget; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        region.translate(widget->pos());
        auto* parent = dynamic_cast<WinWidgetBase*>(widget->parentWidget());
        if (parent && parent->m_host)
            parent->m_host->ClearOverlay(region);
    }
}

void WinHost::ShowOverlay()
{
    bool any = false;
    for (int y = 0; y < m_overlayShown.height() && !any; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(m_overlayShown.constScanLine(y));
        any = std::any_of(line, line + m_overlayShown.width(), [](QRgb p) { return qAlpha(p) != 0; });
    }
    if (!any) {
        if (m_overChildren.empty()) {
            m_overlayShown = QImage();
            m_ownUnder = QImage();
        }
        if (m_overlay)
            m_overlay->hide();
        return;
    }
    if (!m_overlay) {
        auto* overlay = new QLabel(m_widget);
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_overlay = overlay;
    }
    m_overlay->setGeometry(QRect(QPoint(0, 0), m_widget->size()));
    static_cast<QLabel*>(m_overlay.data())->setPixmap(QPixmap::fromImage(m_overlayShown));
    m_overlay->raise();
    m_overlay->show();
}

// The context is to draw on what the screen shows over the children: their
// current look, except where earlier drawing still shows over them (the
// picture already holds that drawing there). Contexts opened while another
// one draws there find the picture composed already.
void WinHost::ComposeChildren(CDC* dc)
{
    m_overChildren.push_back(dc);
    if (m_overChildren.size() > 1)
        return;
    m_childrenArea = ChildArea().intersected(m_backing.rect());
    m_childrenLook = m_backing.copy();
    {
        QPainter painter(&m_childrenLook);
        for (QWidget* child : VisibleChildWidgets())
            child->render(&painter, child->pos());
    }
    if (m_overlayShown.size() != m_backing.size()) {
        m_overlayShown = QImage(m_backing.size(), QImage::Format_ARGB32);
        m_overlayShown.fill(0);
        m_ownUnder = QImage(m_backing.size(), QImage::Format_RGB32);
        m_ownUnder.fill(0);
    }
    for (const QRect& rect : m_childrenArea) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const auto* look = reinterpret_cast<const QRgb*>(m_childrenLook.constScanLine(y));
            const auto* shown = reinterpret_cast<const QRgb*>(m_overlayShown.constScanLine(y));
            auto* own = reinterpret_cast<QRgb*>(m_ownUnder.scanLine(y));
            auto* picture = reinterpret_cast<QRgb*>(m_backing.scanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (qAlpha(shown[x]) != 0)
                    continue;
                own[x] = picture[x];
                picture[x] = look[x];
            }
        }
    }
}

// Over the children, what the drawing left different from their own look
// shows above them; elsewhere under them the window's own picture comes back.
void WinHost::KeepOverChildren(CDC* dc)
{
    const auto it = std::find(m_overChildren.begin(), m_overChildren.end(), dc);
    if (it == m_overChildren.end())
        return;
    m_overChildren.erase(it);
    if (!m_overChildren.empty())
        return;
    const QImage look = std::move(m_childrenLook);
    m_childrenLook = QImage();
    if (look.size() != m_backing.size() || m_overlayShown.size() != m_backing.size())
        return;
    for (const QRect& rect : m_childrenArea) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const auto* was = reinterpret_cast<const QRgb*>(look.constScanLine(y));
            auto* shown = reinterpret_cast<QRgb*>(m_overlayShown.scanLine(y));
            const auto* own = reinterpret_cast<const QRgb*>(m_ownUnder.constScanLine(y));
            auto* picture = reinterpret_cast<QRgb*>(m_backing.scanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (((picture[x] ^ was[x]) & 0xFFFFFF) == 0) {
                    shown[x] = 0;
                    picture[x] = own[x];
                } else {
                    shown[x] = 0xFF000000u | picture[x];
                }
            }
        }
    }
    ShowOverlay();
}

void WinHost::FinishDC(CDC* dc, WndDcKind kind)
{
    if (kind == WndDcKind::Paint || !m_widget)
        return;
    KeepOverChildren(dc);
    // Outside WM_PAINT the drawing shows over the current picture at once.
    if (PaintsItself())
        m_showBacking = true;
    m_widget->update();
}

CDC* WinHost::GetDC(CWnd*, WndDcKind kind, PAINTSTRUCT* ps)
{
    auto dc = std::make_unique<CDC>();
    if (!PrepareDC(dc.get(), kind, ps))
        return nullptr;
    m_dcs.push_back(OpenDC{dc.get(), kind, true, {}});
    return dc.release();
}

int WinHost::ReleaseDC(CWnd*, CDC* dc)
{
    const auto it = std::find_if(m_dcs.begin(), m_dcs.end(), [dc](const OpenDC& o) { return o.dc == dc; });
    if (it == m_dcs.end())
        return 0;
    const WndDcKind kind = it->kind;
    m_dcs.erase(it);
    FinishDC(dc, kind);
    delete dc;
    return 1;
}

void WinHost::OnInvalidate(CWnd*, const RECT* rect, bool erase)
{
    if (!m_widget)
        return;
    const QRect client = ClientArea();
    const QRect area = rect ? ToQRect(*rect).translated(client.topLeft()).intersected(client) : client;
    m_showBacking = false;
    // The area is painted again: drawing left over it (here or by an
    // ancestor over this window) goes.
    ClearOverlay(area);
    ClearAncestorOverlays(area);
    if (PaintsItself()) {
        m_selfInvalid += area;
        m_widget->update(area);
        return;
    }
    m_invalid += area;
    m_erase = m_erase || erase;
    if (m_redraw)
        m_widget->update(area);
}

void WinHost::OnValidate(CWnd*, const RECT* rect)
{
    const QRect client = ClientArea();
    m_invalid -= rect ? ToQRect(*rect).translated(client.topLeft()) : QRect(QPoint(0, 0), m_widget->size());
}

bool WinHost::GetUpdateRect(const CWnd*, RECT* rect) const
{
    const QRect bounds = m_invalid.boundingRect().translated(-ClientArea().topLeft());
    if (rect)
        *rect = bounds.isEmpty() ? RECT{} : ToRect(bounds);
    return !bounds.isEmpty();
}

void WinHost::OnUpdate(CWnd*)
{
    if (!m_widget || !m_widget->isVisible())
        return;
    if (PaintsItself()) {
        // Only what was invalidated: a list updating one cell must not paint
        // its scroll bars and header again. A control that changed through
        // the toolkit alone is painted whole, as before.
        const QRegion area = m_selfInvalid;
        m_selfInvalid = QRegion();
        if (area.isEmpty())
            m_widget->repaint();
        else
            m_widget->repaint(area);
    } else if (!m_invalid.isEmpty()) {
        m_widget->repaint();
    }
}

void WinHost::OnScrollWindow(CWnd* wnd, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    const QRect client = ClientArea();
    const QRect area = (scroll ? ToQRect(*scroll).translated(client.topLeft()) : client).intersected(client);
    const QRect bounds = (clip ? ToQRect(*clip).translated(client.topLeft()) : client).intersected(client);
    // Drawing shown over the children does not travel with the picture.
    DropOverlay();
    if (!m_backing.isNull() && !area.isEmpty()) {
        const QImage copy = m_backing.copy(area);
        QPainter painter(&m_backing);
        painter.setClipRect(bounds.intersected(area));
        painter.drawImage(area.topLeft() + QPoint(dx, dy), copy);
        // Unpainted parts travel with the picture.
        const QRect moved = bounds.intersected(area);
        m_unpainted += m_unpainted.intersected(area).translated(dx, dy).intersected(moved);
        m_undefined += m_undefined.intersected(area).translated(dx, dy).intersected(moved);
    }
    QRegion uncovered(area.intersected(bounds));
    uncovered -= area.translated(dx, dy);
    m_invalid.translate(dx, dy);
    m_invalid += uncovered;
    m_erase = true;
    if (!scroll) {
        // The children move with the picture.
        for (CWnd* child = wnd->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
            RECT r;
            child->GetWindowRect(&r);
            wnd->ScreenToClient(&r);
            child->SetWindowPos(nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
    }
    if (m_widget)
        m_widget->update();
}

void WinHost::OnEnableToolTips(CWnd*, bool enable)
{
    m_toolTips = enable;
}

// The window that enabled tips is asked for the text of the child (or of
// itself) under the pointer; an empty answer shows nothing.
bool WinHost::HandleToolTip(QEvent* event)
{
    auto* help = static_cast<QHelpEvent*>(event);
    WinHost* asker = nullptr;
    HWND target = m_hwnd;
    for (WinHost* host = this; host; host = FromWnd(host->Wnd() ? host->Wnd()->GetParent() : nullptr)) {
        if (host->m_toolTips) {
            asker = host;
            break;
        }
        target = host->m_hwnd;
    }
    if (!asker) {
        if (!m_toolTips)
            return false;
        asker = this;
    }
    NMTTDISPINFOW info;
    info.hdr.hwndFrom = asker->m_hwnd;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(target);
    info.hdr.code = TTN_NEEDTEXTW;
    info.uFlags = TTF_IDISHWND;
    ::SendMessage(asker->m_hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    const LPCTSTR text = info.lpszText ? info.lpszText : info.szText;
    if (text && *text)
        QToolTip::showText(help->globalPos(), QString::fromUtf16(text), m_widget);
    else
        QToolTip::hideText();
    return true;
}

void WinHost::ApplyCtlColor()
{
    const UINT message = CtlColorMessage();
    CWnd* wnd = Wnd();
    CWnd* owner = wnd ? wnd->GetOwner() : nullptr;
    if (!message || !owner || !m_widget)
        return;
    QImage scratch(1, 1, QImage::Format_RGB32);
    CDC dc;
    if (!dc.CreateOnImage(&scratch))
        return;
    const auto brush = reinterpret_cast<HBRUSH>(
        owner->SendMessage(message, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(m_hwnd)));
    if (!brush)
        return;
    COLORREF background = 0;
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    LOGBRUSH log;
    if (value > 0 && value <= 31) {
        background = ::GetSysColor(int(value) - 1);  // a system colour index plus one
    } else if (CBrush* wrapper = CBrush::FromHandle(brush); wrapper && wrapper->GetLogBrush(&log)) {
        background = log.lbColor;
    } else {
        return;
    }
    const COLORREF text = dc.GetTextColor();
    QPalette palette = m_widget->palette();
    const QColor bk(GetRValue(background), GetGValue(background), GetBValue(background));
    const QColor fg(GetRValue(text), GetGValue(text), GetBValue(text));
    palette.setColor(QPalette::Window, bk);
    palette.setColor(QPalette::Base, bk);
    palette.setColor(QPalette::Button, bk);
    palette.setColor(QPalette::WindowText, fg);
    palette.setColor(QPalette::Text, fg);
    palette.setColor(QPalette::ButtonText, fg);
    if (palette != m_widget->palette() || !m_widget->autoFillBackground()) {
        m_widget->setPalette(palette);
        m_widget->setAutoFillBackground(true);
        // Changed while painting: the next paint shows the new colours.
        m_widget->update();
    }
}

// The window's state.

void WinHost::OnHandleDestroyed(CWnd*)
{
    m_hwnd = nullptr;
    m_wnd = nullptr;
    delete this;
}

void WinHost::OnTextChanged(CWnd* wnd)
{
    CString text;
    wnd->GetWindowText(text);
    if (m_widget && m_widget->isWindow())
        m_widget->setWindowTitle(ToQString(text));
}

void WinHost::OnShow(CWnd*, bool visible)
{
    if (!m_widget)
        return;
    if (m_widget->isHidden() == visible)
        ClearAncestorOverlays(QRect(QPoint(0, 0), m_widget->size()));
    m_widget->setVisible(visible);
    ::SendMessage(m_hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
}

void WinHost::OnEnable(CWnd*, bool enable)
{
    if (m_widget)
        m_widget->setEnabled(enable);
    ::SendMessage(m_hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
}

QMargins WinHost::FrameMargins() const
{
    if (!m_widget || !m_widget->isWindow())
        return {};
    const QRect frame = m_widget->frameGeometry();
    const QRect inner = m_widget->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

QRect WinHost::PlacedRect() const
{
    if (!m_framed)
        return m_widget->geometry();
    return m_placed;
}

void WinHost::PlaceWidget(const QRect& rect)
{
    m_placed = rect;
    if (m_fixedSize)
        m_widget->setFixedSize(rect.size().expandedTo(QSize(0, 0)));
    if (!m_framed) {
        m_widget->setGeometry(rect);
        return;
    }
    // Qt places a top level's frame with move() and sizes its client with
    // resize(): the window manager then keeps the title bar on the screen.
    // Until the frame is known the client takes the whole size asked.
    m_widget->move(rect.topLeft());
    const QMargins margins = m_frameKnown ? FrameMargins() : QMargins();
    m_widget->resize(rect.size().shrunkBy(margins).expandedTo(QSize(0, 0)));
}

void WinHost::WaitForFrame(int tries)
{
    // The window manager may publish its frame's extents after the last move or resize it
    // causes: no event follows, so the client would keep the whole size asked, and a placement
    // kept at exit would come back larger by the frame at each start. Measured again until known.
    std::weak_ptr<int> life = m_life;
    QTimer::singleShot(50, m_widget, [this, life, tries] {
        if (life.expired() || m_frameKnown || !m_widget || !m_widget->isVisible())
            return;
        if (!FrameMargins().isNull())
            FollowWindowManager();
        else if (tries > 1)
            WaitForFrame(tries - 1);
    });
}

void WinHost::FollowWindowManager()
{
    if (m_framed && !m_frameKnown) {
        const QMargins margins = FrameMargins();
        if (!margins.isNull()) {
            // The window manager has just framed the window: its client is
            // made smaller by the frame, so the whole frame has the size
            // asked (a maximised window is left at the size it was given).
            m_frameKnown = true;
            if (!(m_widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
                m_syncingGeometry = true;
                m_widget->resize(m_placed.size().shrunkBy(margins).expandedTo(QSize(0, 0)));
                // Framed after Qt placed it, the client stands where the frame was asked
                // to: the frame goes there now, title bar included.
                if (m_widget->geometry().topLeft() == m_placed.topLeft())
                    m_widget->move(m_placed.topLeft());
                m_syncingGeometry = false;
            }
        }
    }
    // Qt has already taken the new geometry, so the move below sees no
    // change in the widget: the window hears of its new place and size here.
    const QRect g = m_framed ? QRect(m_widget->pos(), m_widget->frameGeometry().size()) : m_widget->geometry();
    std::weak_ptr<int> life = m_life;
    Wnd()->MoveWindow(g.x(), g.y(), g.width(), g.height());
    if (!life.expired() && m_sizeSent && ClientArea().size() != m_sentClientSize) {
        const QRect client = ClientArea();
        m_sentClientSize = client.size();
        ::SendMessage(m_hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(client.width()), WORD(client.height())));
        if (!life.expired())
            OnInvalidate(Wnd(), nullptr, true);
    }
}

void WinHost::OnMove(CWnd*, const RECT& rect)
{
    if (!m_widget)
        return;
    const QRect old = PlacedRect();
    const QRect now(rect.left, rect.top, std::max<int>(rect.right - rect.left, 0),
                    std::max<int>(rect.bottom - rect.top, 0));
    if (!m_syncingGeometry) {
        m_syncingGeometry = true;
        PlaceWidget(now);
        m_syncingGeometry = false;
    } else {
        m_placed = now;
    }
    if (old != now) {
        // What an ancestor drew over the old and the new place is painted over.
        QRegion places(QRect(QPoint(0, 0), now.size()));
        places += old.translated(-now.topLeft());
        ClearAncestorOverlays(places);
    }
    ResizeBacking();
    SyncScrollBars();
    std::weak_ptr<int> life = m_life;
    if (old.topLeft() != now.topLeft()) {
        // The message gives the client area's place (inside a frame's border).
        const QPoint origin = (m_framed ? m_widget->geometry().topLeft() : now.topLeft()) + ClientArea().topLeft();
        ::SendMessage(m_hwnd, WM_MOVE, 0, PointParam(origin.x(), origin.y()));
    }
    // The first call after WM_CREATE sends the first WM_SIZE of a window made
    // at a size; a WM_CREATE handler that resized it has had its own.
    const bool firstSize = !m_sizeSent && (now.width() > 0 || now.height() > 0);
    if (!life.expired() && (old.size() != now.size() || firstSize)) {
        m_sizeSent = true;
        const QRect client = ClientArea();
        m_sentClientSize = client.size();
        ::SendMessage(m_hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(client.width()), WORD(client.height())));
        if (!life.expired() && (m_class.style & (CS_HREDRAW | CS_VREDRAW) || !PaintsItself()))
            OnInvalidate(Wnd(), nullptr, true);
    }
}

bool WinHost::GetClientRect(const CWnd*, RECT* rect) const
{
    if (!m_widget)
        return false;
    const QRect client = ClientArea();
    *rect = RECT{0, 0, client.width(), client.height()};
    return true;
}

bool WinHost::ClientToScreen(const CWnd*, POINT* point) const
{
    if (!m_widget)
        return false;
    const QPoint global = m_widget->mapToGlobal(QPoint(point->x, point->y) + ClientArea().topLeft());
    point->x = global.x();
    point->y = global.y();
    return true;
}

void WinHost::ApplyDialogHints(DWORD style, DWORD exStyle)
{
    if (!m_widget || (style & WS_CHILD) || !(exStyle & WS_EX_DLGMODALFRAME))
        return;
    const Qt::WindowFlags buttons = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint;
    Qt::WindowFlags flags = (m_widget->windowFlags() & ~(Qt::WindowType_Mask | buttons)) | Qt::Dialog |
                            Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    if (flags != m_widget->windowFlags()) {
        // New flags hide a window; one that showed shows again.
        const bool shown = !m_widget->isHidden();
        m_widget->setWindowFlags(flags);
        if (shown)
            m_widget->show();
    }
    m_fixedSize = !(style & WS_THICKFRAME);
    if (m_fixedSize) {
        m_widget->setFixedSize(m_widget->size());
    } else {
        m_widget->setMinimumSize(0, 0);
        m_widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void WinHost::OnStyleChanged(CWnd* wnd)
{
    ApplyDialogHints(wnd->GetStyle(), wnd->GetExStyle());
    SyncScrollBars();
    if (m_widget)
        m_widget->setEnabled(!(wnd->GetStyle() & WS_DISABLED) && wnd->IsWindowEnabled());
    OnInvalidate(wnd, nullptr, true);
}

void WinHost::OnParentChanged(CWnd* wnd)
{
    if (!m_widget)
        return;
    WinHost* parent = FromWnd(wnd->GetParent());
    // The window's own shown state, not whether it shows now: under a top
    // level that is not shown yet a visible child must show with it later.
    const bool visible = !m_widget->isHidden();
    if (parent && parent->m_widget)
        m_widget->setParent(parent->m_widget, (wnd->GetStyle() & WS_CHILD) ? Qt::Widget : Qt::Window);
    else
        m_widget->setParent(nullptr);
    m_widget->setVisible(visible);
    if (parent)
        parent->KeepNonClientOnTop();
}

void WinHost::OnZOrderChanged(CWnd* wnd)
{
    if (!m_widget)
        return;
    // Siblings are listed top first: stack each below the one before it.
    CWnd* parent = wnd->GetParent();
    if (!parent)
        return;
    QWidget* above = nullptr;
    for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        WinHost* host = FromWnd(child);
        if (!host || !host->m_widget)
            continue;
        if (!above)
            host->m_widget->raise();
        else
            host->m_widget->stackUnder(above);
        above = host->m_widget;
    }
    if (WinHost* host = FromWnd(parent))
        host->KeepNonClientOnTop();
}

void WinHost::OnFocus(CWnd*, bool focus)
{
    if (!m_widget)
        return;
    if (focus && !m_widget->hasFocus())
        m_widget->setFocus(Qt::OtherFocusReason);
}

void WinHost::OnCapture(CWnd*, bool capture)
{
    // The offscreen platform of the tests has no pointer to grab.
    if (!m_widget || !m_widget->isVisible() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    if (capture)
        m_widget->grabMouse();
    else
        m_widget->releaseMouse();
}

void WinHost::OnScrollInfo(CWnd*, int, bool)
{
    SyncScrollBars();
}

void WinHost::SyncScrollBars()
{
    CWnd* wnd = Wnd();
    if (!wnd || !m_widget)
        return;
    const int border = BorderWidth();
    const QSize size = m_widget->size();
    const int thickness = ::GetSystemMetrics(SM_CXVSCROLL);
    for (int bar = 0; bar < 2; ++bar) {
        const DWORD style = bar == 0 ? WS_HSCROLL : WS_VSCROLL;
        const SCROLLINFO& info = wnd->ScrollBarInfo(bar);
        const bool needed = info.nMax - info.nMin + 1 > int(info.nPage) && info.nMax > info.nMin;
        const bool shown = (wnd->GetStyle() & style) && (needed || (info.fMask & SIF_DISABLENOSCROLL));
        if (!shown) {
            if (m_scrollBars[bar])
                m_scrollBars[bar]->hide();
            continue;
        }
        if (!m_scrollBars[bar]) {
            auto* scrollBar = new QScrollBar(bar == 0 ? Qt::Horizontal : Qt::Vertical, m_widget);
            const HWND hwnd = m_hwnd;
            const UINT message = bar == 0 ? WM_HSCROLL : WM_VSCROLL;
            QObject::connect(scrollBar, &QAbstractSlider::actionTriggered, scrollBar, [hwnd, message, scrollBar](int action) {
                WORD code = SB_ENDSCROLL;
                if (!ScrollCodeOfSliderAction(action, code))
                    return;
                const int position = code == SB_THUMBTRACK ? scrollBar->sliderPosition() : 0;
                // The window moves its own position; Qt's slider only reports the request.
                scrollBar->setSliderPosition(scrollBar->value());
                ::SendMessage(hwnd, message, MAKEWPARAM(code, WORD(position)), 0);
            });
            QObject::connect(scrollBar, &QAbstractSlider::sliderReleased, scrollBar, [hwnd, message, scrollBar] {
                ::SendMessage(hwnd, message, MAKEWPARAM(SB_THUMBPOSITION, WORD(scrollBar->sliderPosition())), 0);
                ::SendMessage(hwnd, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
            });
            m_scrollBars[bar] = scrollBar;
        }
        auto* scrollBar = static_cast<QScrollBar*>(m_scrollBars[bar].data());
        const QSignalBlocker block(scrollBar);
        scrollBar->setEnabled(needed && wnd->IsWindowEnabled());
        scrollBar->setRange(info.nMin, std::max(info.nMin, info.nMax - std::max(int(info.nPage) - 1, 0)));
        scrollBar->setPageStep(std::max<int>(int(info.nPage), 1));
        scrollBar->setValue(info.nPos);
        scrollBar->show();
    }
    const bool both = m_scrollBars[0] && !m_scrollBars[0]->isHidden() && m_scrollBars[1] && !m_scrollBars[1]->isHidden();
    if (m_scrollBars[0] && !m_scrollBars[0]->isHidden())
        m_scrollBars[0]->setGeometry(border, size.height() - border - thickness,
                                     size.width() - 2 * border - (both ? thickness : 0), thickness);
    if (m_scrollBars[1] && !m_scrollBars[1]->isHidden())
        m_scrollBars[1]->setGeometry(size.width() - border - thickness, border, thickness,
                                     size.height() - 2 * border - (both ? thickness : 0));
    // The corner where two scroll bars meet is the window's own face, as on
    // the system: a page larger than the view (a scrolled canvas) lies under
    // it and would show there.
    if (both && !m_scrollCorner) {
        auto* corner = new QWidget(m_widget);
        corner->setAutoFillBackground(true);
        QPalette palette = corner->palette();
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        palette.setColor(QPalette::Window, QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
        corner->setPalette(palette);
        m_scrollCorner = corner;
    }
    if (m_scrollCorner) {
        m_scrollCorner->setGeometry(size.width() - border - thickness, size.height() - border - thickness, thickness,
                                    thickness);
        m_scrollCorner->setVisible(both);
    }
    KeepNonClientOnTop();
}

QRegion WinHost::ScrollBarArea() const
{
    QRegion area;
    for (const QPointer<QWidget>& part : {m_scrollBars[0], m_scrollBars[1], m_scrollCorner}) {
        if (part && !part->isHidden())
            area += part->geometry();
    }
    return area;
}

void WinHost::KeepNonClientOnTop()
{
    if (!m_widget)
        return;
    // Raised only when a child lies above them: the common case costs nothing.
    const QObjectList& stack = m_widget->children();
    auto above = [&](QWidget* part) {
        const qsizetype at = stack.indexOf(part);
        for (qsizetype i = at + 1; i < stack.size(); ++i) {
            if (dynamic_cast<WinWidgetBase*>(stack[i]))
                return true;
        }
        return false;
    };
    bool raised = false;
    for (const QPointer<QWidget>& part : {m_scrollBars[0], m_scrollBars[1], m_scrollCorner}) {
        if (part && above(part)) {
            part->raise();
            raised = true;
        }
    }
    if (raised && m_overlay)
        m_overlay->raise();
}

// Default processing.

LRESULT WinHost::HitTest(POINT screen) const
{
    if (!m_widget)
        return HTNOWHERE;
    const QPoint local = m_widget->mapFromGlobal(QPoint(screen.x, screen.y));
    if (!m_widget->rect().contains(local))
        return HTNOWHERE;
    if (ClientArea().contains(local))
        return HTCLIENT;
    if (m_scrollBars[1] && !m_scrollBars[1]->isHidden() && m_scrollBars[1]->geometry().contains(local))
        return HTVSCROLL;
    if (m_scrollBars[0] && !m_scrollBars[0]->isHidden() && m_scrollBars[0]->geometry().contains(local))
        return HTHSCROLL;
    return HTBORDER;
}

bool WinHost::ControlProc(UINT, WPARAM, LPARAM, LRESULT*)
{
    return false;
}

LRESULT WinHost::NotifyParent(WORD code)
{
    CWnd* wnd = Wnd();
    CWnd* owner = wnd ? wnd->GetOwner() : nullptr;
    if (!owner)
        return 0;
    return owner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(wnd->GetDlgCtrlID()), code),
                              reinterpret_cast<LPARAM>(m_hwnd));
}

bool WinHost::DefaultProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    if (ControlProc(message, wParam, lParam, result))
        return true;
    switch (message) {
    case WM_NCHITTEST:
        *result = HitTest(PointFromParam(lParam));
        return true;
    case WM_SETCURSOR: {
        if (CWnd* parent = wnd->GetParent(); parent && (wnd->GetStyle() & WS_CHILD)) {
            if (parent->SendMessage(WM_SETCURSOR, wParam, lParam)) {
                *result = TRUE;
                return true;
            }
        }
        if (SHORT(LOWORD(DWORD_PTR(lParam))) == HTCLIENT && reinterpret_cast<HWND>(wParam) == m_hwnd
            && m_class.hCursor)
            ::SetCursor(m_class.hCursor);
        *result = FALSE;
        return true;
    }
    case WM_ERASEBKGND: {
        CDC* dc = reinterpret_cast<CDC*>(wParam);
        if (!dc || !m_class.hbrBackground) {
            *result = 0;
            return true;
        }
        RECT box;
        dc->GetClipBox(&box);
        dc->FillRect(&box, m_class.hbrBackground);
        *result = 1;
        return true;
    }
    case WM_PAINT:
        if (m_viewportPaint) {
            // The viewport paints itself once the message comes back.
            m_viewportDefault = true;
        } else if (PaintsItself() && m_pending && m_pending->type() == QEvent::Paint) {
            ApplyCtlColor();
            RunPendingDefault();
        } else if (!wParam) {
            PAINTSTRUCT ps;
            wnd->BeginPaint(&ps);
            wnd->EndPaint(&ps);
        } else if (m_widget) {
            // WM_PAINT with a context: the widget draws its picture into it.
            CDC* dc = reinterpret_cast<CDC*>(wParam);
            const QImage picture = PaintsItself() ? m_widget->grab().toImage() : m_backing;
            QImage copy = picture.convertToFormat(QImage::Format_RGB32);
            CDC source;
            if (source.CreateOnImage(&copy)) {
                const QRect client = ClientArea();
                dc->BitBlt(0, 0, client.width(), client.height(), &source, client.left(), client.top(), SRCCOPY);
            }
        }
        return true;
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wParam);
        if (m_widget) {
            LOGFONT log;
            if (CFont* font = CFont::FromHandle(m_font); font && font->GetLogFont(&log)) {
                QFont qfont(QString::fromUtf16(log.lfFaceName));
                qfont.setPixelSize(std::max<int>(1, std::abs(int(log.lfHeight))));
                qfont.setBold(log.lfWeight >= 600);
                qfont.setItalic(log.lfItalic != 0);
                m_widget->setFont(qfont);
            }
        }
        if (LOWORD(DWORD_PTR(lParam)))
            wnd->Invalidate();
        return true;
    case WM_GETFONT:
        *result = reinterpret_cast<LRESULT>(m_font);
        return true;
    case WM_SETREDRAW:
        m_redraw = wParam != 0;
        if (m_widget && PaintsItself())
            m_widget->setUpdatesEnabled(m_redraw);
        return true;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            wnd->SendMessage(WM_CLOSE);
            break;
        case SC_MINIMIZE:
            if (m_widget)
                m_widget->showMinimized();
            break;
        case SC_MAXIMIZE:
            if (m_widget)
                m_widget->showMaximized();
            break;
        case SC_RESTORE:
            if (m_widget)
                m_widget->showNormal();
            break;
        default:
            break;
        }
        return true;
    case WM_CANCELMODE:
        if (CWnd::GetCapture() == wnd)
            CWnd::ReleaseCapture();
        return true;
    case WM_CONTEXTMENU:
        if (CWnd* parent = wnd->GetParent(); parent && (wnd->GetStyle() & WS_CHILD))
            *result = parent->SendMessage(WM_CONTEXTMENU, wParam, lParam);
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The menu key and Shift+F10 ask the window with the keyboard for its
        // context menu; the point (-1, -1) tells the window to show it at
        // its selection, not at the pointer.
        if (wParam == VK_APPS || (wParam == VK_F10 && ::GetKeyState(VK_SHIFT) < 0)) {
            wnd->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hwnd), PointParam(-1, -1));
            return true;
        }
        break;
    case WM_MOUSEWHEEL:
        if (m_pending && m_pending->type() == QEvent::Wheel)
            RunPendingDefault();
        else if (CWnd* parent = wnd->GetParent(); parent && (wnd->GetStyle() & WS_CHILD))
            *result = parent->SendMessage(WM_MOUSEWHEEL, wParam, lParam);
        return true;
    default:
        break;
    }
    if (IsKeyMessage(message)) {
        if (m_pending && (m_pending->type() == QEvent::KeyPress || m_pending->type() == QEvent::KeyRelease)) {
            auto* key = static_cast<QKeyEvent*>(m_pending);
            // Keys that make text are handled with their WM_CHAR.
            if (message == WM_CHAR || key->text().isEmpty() || m_pending->type() == QEvent::KeyRelease)
                RunPendingDefault();
        } else if (auto* base = dynamic_cast<WinWidgetBase*>(m_widget.data())) {
            // Sent or posted by code: the widget gets the key as if typed.
            if (message == WM_CHAR) {
                const QString text = QString(QChar(char16_t(wParam)));
                QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
                base->BaseEvent(&key);
            } else if (message == WM_KEYDOWN || message == WM_KEYUP) {
                QKeyEvent key(message == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease,
                              QtKeyFromVirtualKey(UINT(wParam)), Qt::NoModifier);
                base->BaseEvent(&key);
            }
        }
        return true;
    }
    if (IsMouseMessage(message)) {
        if (m_pending && dynamic_cast<QMouseEvent*>(m_pending))
            RunPendingDefault();
        return true;
    }
    return false;
}

bool ScrollCodeOfSliderAction(int action, WORD& code)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; return true;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; return true;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; return true;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; return true;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; return true;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; return true;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; return true;
    default: return false;
    }
}

bool SliderActionOfScrollCode(WORD code, int& action)
{
    for (int candidate = QAbstractSlider::SliderSingleStepAdd; candidate <= QAbstractSlider::SliderToMaximum;
         ++candidate) {
        WORD mapped = 0;
        if (ScrollCodeOfSliderAction(candidate, mapped) && mapped == code) {
            action = candidate;
            return true;
        }
    }
    return false;
}
