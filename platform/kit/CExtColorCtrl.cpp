/*
 * Paints a colour field and turns clicks and drags on it into a current colour. ColorAt is the
 * single mapping from a point to a colour: painting asks it for every pixel and the mouse handler
 * asks it for the pointer, so what is seen is what is picked. The mapping depends on m_mode and on
 * m_color, which is why SetMode and SetColor both invalidate the window.
 */
#include "platform/kit/CExtColorCtrl.h"

#include "platform/kit/CExtPopupColorMenuWnd.h"
#include "platform/win/WinDC.h"

#include <QColor>
#include <QImage>

#include <algorithm>

UINT CExtColorCtrl::g_nMsgColorChanged()
{
    static const UINT id = ::RegisterWindowMessage(u"CExtColorCtrl::g_nMsgColorChanged");
    return id;
}

BOOL CExtColorCtrl::Create(CWnd* parent, const RECT& rect, UINT id, int mode)
{
    // Set before the window exists, so messages that arrive during creation already see the right
    // mode.
    m_mode = mode;
    return CreateEx(0, nullptr, nullptr, 0x50000000 /* WS_CHILD | WS_VISIBLE */, rect, parent, id);
}

void CExtColorCtrl::SetMode(int mode)
{
    m_mode = mode;
    Invalidate();
}

// The record lives on this stack frame, so the parent may read it only while it handles the
// message. GetColor already answers the new colour by then.
void CExtColorCtrl::SetColor(COLORREF color, bool notify)
{
    ColorChangedRecord record;
    record.m_clrPrevious = m_color;
    record.m_clrCurrent = color;
    m_color = color;
    Invalidate();
    if (notify && GetParent())
        GetParent()->SendMessage(g_nMsgColorChanged(), WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&record));
}

RECT CExtColorCtrl::FieldRect() const
{
    RECT client;
    GetClientRect(&client);
    if (m_mode == 6)
        return client;
    // A client 200 wide gives a field from 0 to 180 and a bar from 184 to 200; the gap between
    // them belongs to neither. The field keeps at least one pixel in a narrow window.
    return RECT{0, 0, std::max<LONG>(1, client.right - kBarWidth - kGap), client.bottom};
}

RECT CExtColorCtrl::BarRect() const
{
    RECT client;
    GetClientRect(&client);
    if (m_mode == 6)
        return RECT{};
    return RECT{client.right - kBarWidth, 0, client.right, client.bottom};
}

namespace {

// Maps the first pixel to 0 and the last to top: offset 50 of length 101 with top 255 gives 127. A
// length of 1 or less gives 0, which avoids dividing by zero.
int Scale(LONG offset, LONG length, int top)
{
    return length <= 1 ? 0 : std::clamp(int(offset * top / (length - 1)), 0, top);
}

COLORREF FromQColor(const QColor& c)
{
    return RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue()));
}

}  // namespace

// The field sets two components and keeps the third from the current colour; the bar does the
// reverse. When the result is false, *color is left untouched.
bool CExtColorCtrl::ColorAt(POINT client, COLORREF* color) const
{
    const RECT field = FieldRect();
    const RECT bar = BarRect();
    const QColor current(GetRValue(m_color), GetGValue(m_color), GetBValue(m_color));
    QColor picked;
    if (::PtInRect(&field, client)) {
        const LONG width = field.right - field.left;
        const LONG height = field.bottom - field.top;
        switch (m_mode) {
        case 6: {
            // Eight columns by five rows: in a field of 160 x 100 the point (50, 45) falls in
            // column 2, row 2, which is entry 18.
            const int column = std::clamp(int(client.x * 8 / std::max<LONG>(width, 1)), 0, 7);
            const int row = std::clamp(int(client.y * 5 / std::max<LONG>(height, 1)), 0, 4);
            *color = ExtColorTable()[std::size_t(row * 8 + column)].color;
            return true;
        }
        case 5:
            picked = QColor(Scale(client.x, width, 255), 255 - Scale(client.y, height, 255), current.blue());
            break;
        default:
            picked = QColor::fromHsl(Scale(client.x, width, 359), 255 - Scale(client.y, height, 255),
                                     std::max(current.lightness(), 0));
            break;
        }
    } else if (::PtInRect(&bar, client)) {
        const int level = 255 - Scale(client.y, bar.bottom - bar.top, 255);
        // Qt reports hue -1 for greys, hence the lower limit of 0 in the other branch.
        if (m_mode == 5)
            picked = QColor(current.red(), current.green(), level);
        else
            picked = QColor::fromHsl(std::max(current.hslHue(), 0), current.hslSaturation(), level);
    } else {
        return false;
    }
    *color = FromQColor(picked);
    return true;
}

LRESULT CExtColorCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT: {
        CPaintDC dc(this);
        RECT client;
        GetClientRect(&client);
        QImage image(std::max<int>(1, client.right), std::max<int>(1, client.bottom), QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                COLORREF color = 0;
                if (ColorAt(POINT{x, y}, &color))
                    image.setPixel(x, y, qRgb(GetRValue(color), GetGValue(color), GetBValue(color)));
            }
        }
        CDC source;
        if (source.CreateOnImage(&image))
            dc.BitBlt(0, 0, image.width(), image.height(), &source, 0, 0, SRCCOPY);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
        if (message == WM_MOUSEMOVE && !(wParam & MK_LBUTTON))
            return 0;
        // The casts to SHORT keep the sign, so a point left of or above the window stays negative.
        const POINT at{SHORT(LOWORD(DWORD_PTR(lParam))), SHORT(HIWORD(DWORD_PTR(lParam)))};
        COLORREF color = 0;
        // Comparing first spares the parent a message for every move within one colour.
        if (ColorAt(at, &color) && color != m_color)
            SetColor(color, true);
        return 0;
    }
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
