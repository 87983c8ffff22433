#include "platform/win/WinHost.h"

#include "platform/d3d8/D3D8Hooks.h"
#include "platform/win/CDialog.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>

namespace {

// Frames reach the window's picture on the interface thread and show at
// once, without a WM_PAINT (a view that presents from its WM_PAINT would
// otherwise paint forever).
class WidgetPresenter : public ID3DPresenter {
public:
    void PresentFrame(HWND window, const QImage& frame) override
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || !window)
            return;
        if (QThread::currentThread() == app->thread()) {
            Show(window, frame);
            return;
        }
        QMetaObject::invokeMethod(app, [window, frame] { Show(window, frame); }, Qt::QueuedConnection);
    }

    static void Show(HWND window, const QImage& frame)
    {
        if (WinHost* host = WinHost::FromHwnd(window))
            host->ShowFrame(frame);
    }
};

void TraceBox(LPCWSTR text)
{
    MessageBox(nullptr, text, u"Direct3D", MB_OK | MB_ICONERROR);
}

}  // namespace

void WinHost::InstallRenderingHooks()
{
    static WidgetPresenter presenter;
    D3DSetPresenter(&presenter);
    D3DSetTraceBoxHook(&TraceBox);
}

void WinHost::ShowFrame(const QImage& frame)
{
    if (!m_widget)
        return;
    if (m_backing.isNull() || (PaintsItself() && !m_showBacking)) {
        m_backing = QImage(m_widget->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_backing.fill(Qt::black);
    }
    const QRect client = ClientArea();
    {
        // The back buffer stretches over the client area, as a windowed
        // presentation without rectangles does.
        QPainter painter(&m_backing);
        painter.drawImage(client, frame);
    }
    // The frame is the client area's picture now: nothing there waits for WM_PAINT.
    m_invalid -= client;
    if (PaintsItself())
        m_showBacking = true;
    m_widget->update(client);
}
