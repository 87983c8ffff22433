#pragma once
// Shared pieces of the control tests: a parent window that records the
// messages it gets and answers notifications through a hook, and pixel reads
// of a window's picture.

#include "platform/win/WinHost.h"
#include "platform/win/WinUser.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class TestParent : public CWnd {
public:
    std::vector<Received> log;
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> answer;

    BOOL Make(int width = 600, int height = 400)
    {
        return CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height}, nullptr, 0);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        log.push_back({message, wParam, lParam});
        LRESULT result = 0;
        if (answer && answer(message, wParam, lParam, &result))
            return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int Count(UINT message) const
    {
        int n = 0;
        for (const Received& r : log)
            n += r.message == message ? 1 : 0;
        return n;
    }
};

// The window's picture as shown (client coordinates for borderless windows).
inline QImage Grab(CWnd* wnd)
{
    QApplication::processEvents();
    return WinHost::FromWnd(wnd)->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline COLORREF PixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Whether any pixel of the colour lies in [left, right) x [top, bottom).
inline bool HasColor(const QImage& image, const RECT& r, COLORREF color)
{
    for (int y = std::max<int>(0, r.top); y < std::min<int>(image.height(), r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(image.width(), r.right); ++x)
            if (PixelAt(image, x, y) == color)
                return true;
    return false;
}
