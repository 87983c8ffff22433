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

    bool PresentParts(HWND window, QSize frameSize, const std::vector<D3DFramePart>& parts) override
    {
        // Patched only in place, on the interface thread: queued parts could
        // land on a picture that changed meanwhile.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || !window || QThread::currentThread() != app->thread())
            return false;
        WinHost* host = WinHost::FromHwnd(window);
        return host && host->ShowFrameParts(frameSize, parts);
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
        m_unpainted = m_undefined = QRegion();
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
    m_unpainted -= client;
    m_undefined -= client;
    m_frameShown = client.size() == frame.size() ? frame.size() : QSize();
    if (PaintsItself())
        m_showBacking = true;
    m_widget->update(client);
}

bool WinHost::ShowFrameParts(QSize frameSize, const std::vector<D3DFramePart>& parts)
{
    if (!m_widget || m_backing.isNull() || (PaintsItself() && !m_showBacking) || m_frameShown.isEmpty() ||
        m_frameShown != frameSize)
        return false;
    const QRect client = ClientArea();
    if (client.size() != frameSize)
        return false;
    QRegion changed;
    for (const D3DFramePart& part : parts) {
        D3DCopyFramePart(m_backing, client.topLeft(), part);
        changed += QRect(client.topLeft() + part.at, part.image.size());
    }
    // The rest of the client area already shows this frame.
    m_invalid -= client;
    if (!changed.isEmpty())
        m_widget->update(changed);
    return true;
}
