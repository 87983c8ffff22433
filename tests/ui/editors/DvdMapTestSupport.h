#pragma once
// Shared pieces of the DVD map tests: the map painted into an image as the
// canvas paints its window, reading its pixels, and the project bound with a
// main window as the program has them.

#include "EditorsTestSupport.h"
#include "ui/editors/CWndDvdMapCanvas.h"

#include "core/state/CGlobal.h"
#include "platform/gdi/CDC.h"
#include "platform/win/CWinApp.h"

#include <QImage>

#include <memory>

namespace maptest {

/// The nodes and links of the canvas on its background, 1300 x 900 pixels.
inline QImage PaintMap(CWndDvdMapCanvas& canvas)
{
    QImage image(1300, 900, QImage::Format_RGB32);
    CDC dc;
    dc.CreateOnImage(&image);
    const RECT all{0, 0, 1300, 900};
    dc.FillSolidRect(&all, CGlobal::Instance().GetColor(1));
    canvas.DrawNodes(&dc);
    canvas.DrawLinks(&dc);
    return image;
}

inline COLORREF At(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

/// Whether a pixel of the colour lies within two pixels of the point.
inline bool Near(const QImage& image, POINT p, COLORREF colour)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (image.valid(p.x + dx, p.y + dy) && At(image, p.x + dx, p.y + dy) == colour)
                return true;
    return false;
}

/// A project bound to CGlobal with a document that counts modifications,
/// and an application whose main window the test makes.
struct BoundMapTest : ::testing::Test {
    CDvdProject project;
    editorstest::CountingDocument document;
    std::unique_ptr<CWinApp> app;

    /// Binds the project and makes `main` a visible popup at the rectangle,
    /// the application's main window.
    ::testing::AssertionResult Bind(CWnd& main, const RECT& rect)
    {
        CGlobal::Instance().SetDocument(&project, &document);
        app = std::make_unique<CWinApp>();
        if (!main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, rect, nullptr, 0))
            return ::testing::AssertionFailure() << "no main window";
        app->m_pMainWnd = &main;
        return ::testing::AssertionSuccess();
    }
    void Unbind(CWnd& main)
    {
        app->m_pMainWnd = nullptr;
        main.DestroyWindow();
        app.reset();
        editorstest::ReleaseGlobal();
    }
};

}  // namespace maptest
