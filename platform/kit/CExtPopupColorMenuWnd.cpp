/*
 * Lets the user pick a colour from a modal popup and keeps the pick visible on a button.
 * TrackColorPickerMenu resets the state, shows the window and pumps messages until m_done is set
 * or the popup goes away; in test mode a scripted answer stands in for the window. Input reaches
 * WindowProc, which ends the popup through Choose or by setting m_done alone; only Choose records
 * a choice. MeasureSize, CellRect, HitTest and PaintPicker share one layout and must change
 * together. CExtColorButton lends the popup a pointer to its own colour, which ColorSwatch reads
 * back when it paints.
 */
#include "platform/kit/CExtPopupColorMenuWnd.h"

#include "platform/kit/CExtPaintManager.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/CDialog.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinHost.h"

#include <QColorDialog>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

// The position in the table is the cell index, counted along rows of kColumns, so entry 8 (Dark
// Red) starts the second row although the source sets three entries to a line. The size must stay
// equal to kColumns * kRows, and the key handling also relies on the literal 40.
const std::array<ExtColorEntry, 40>& ExtColorTable()
{
    static const std::array<ExtColorEntry, 40> table = {{
        {RGB(0, 0, 0), u"Black"},          {RGB(153, 51, 0), u"Brown"},        {RGB(51, 51, 0), u"Olive Green"},
        {RGB(0, 51, 0), u"Dark Green"},    {RGB(0, 51, 102), u"Dark Teal"},    {RGB(0, 0, 128), u"Dark Blue"},
        {RGB(51, 51, 153), u"Indigo"},     {RGB(51, 51, 51), u"Gray-80%"},     {RGB(128, 0, 0), u"Dark Red"},
        {RGB(255, 102, 0), u"Orange"},     {RGB(128, 128, 0), u"Dark Yellow"}, {RGB(0, 128, 0), u"Green"},
        {RGB(0, 128, 128), u"Teal"},       {RGB(0, 0, 255), u"Blue"},          {RGB(102, 102, 153), u"Blue-Gray"},
        {RGB(128, 128, 128), u"Gray-50%"}, {RGB(255, 0, 0), u"Red"},           {RGB(255, 153, 0), u"Light Orange"},
        {RGB(153, 204, 0), u"Lime"},       {RGB(51, 153, 102), u"Sea Green"},  {RGB(51, 204, 204), u"Aqua"},
        {RGB(51, 102, 255), u"Light Blue"}, {RGB(128, 0, 128), u"Violet"},     {RGB(153, 153, 153), u"Gray-40%"},
        {RGB(255, 0, 255), u"Pink"},       {RGB(255, 204, 0), u"Gold"},        {RGB(255, 255, 0), u"Yellow"},
        {RGB(0, 255, 0), u"Bright Green"}, {RGB(0, 255, 255), u"Turquoise"},   {RGB(0, 204, 255), u"Sky Blue"},
        {RGB(153, 51, 102), u"Plum"},      {RGB(192, 192, 192), u"Gray-25%"},  {RGB(255, 153, 204), u"Rose"},
        {RGB(255, 204, 153), u"Tan"},      {RGB(255, 255, 153), u"Light Yellow"}, {RGB(204, 255, 204), u"Light Green"},
        {RGB(204, 255, 255), u"Light Turquoise"}, {RGB(153, 204, 255), u"Pale Blue"}, {RGB(204, 153, 255), u"Lavender"},
        {RGB(255, 255, 255), u"White"},
    }};
    return table;
}

// Only an exact match gets a name: RGB(0, 0, 255) gives "Blue", while RGB(0, 0, 254) gives its
// channels as text.
CString ExtColorName(COLORREF color)
{
    for (const ExtColorEntry& entry : ExtColorTable()) {
        if (entry.color == color)
            return CString(entry.name);
    }
    CString name;
    name.Format(u"RGB(%d, %d, %d)", GetRValue(color), GetGValue(color), GetBValue(color));
    return name;
}

namespace {

// The swatch over a colour button's face: a child of the button's widget
// that the pointer passes through, filled with the button's colour whenever
// the button paints; it also answers the button's tool tip with the name.
class ColorSwatch : public QWidget {
public:
    ColorSwatch(QWidget* button, HWND owner) : QWidget(button), m_owner(owner)
    {
        // Without this the swatch would take the clicks meant for the button beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The filter sees the button's events before the button does, which is how the swatch
        // follows its size and answers its tool tip.
        button->installEventFilter(this);
        Place();
        show();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A resize is only observed: the filter still returns false, so the button handles it too.
        // A tool tip that was shown returns true and goes no further.
        if (event->type() == QEvent::Resize) {
            Place();
        } else if (event->type() == QEvent::ToolTip) {
            const COLORREF* color = Color();
            if (!color)
                return false;
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ToQString(ExtColorName(*color)),
                               parentWidget());
            return true;
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        const COLORREF* color = Color();
        if (!color)
            return;
        QPainter painter(this);
        const QColor fill(GetRValue(*color), GetGValue(*color), GetBValue(*color));
        // A disabled button shows a lighter fill, so its state can be seen although the swatch
        // covers most of the face.
        painter.fillRect(rect(), parentWidget()->isEnabled() ? fill : fill.lighter(150));
        painter.setPen(QColor(128, 128, 128));
        // With a one-pixel pen drawRect reaches one pixel past the rectangle's width and height,
        // so it is shrunk by one to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    // Looks the button up by handle on each call, so the swatch holds no pointer to it. The result
    // is null when the handle no longer leads to a CExtColorButton, and callers must check for
    // that.
    const COLORREF* Color() const
    {
        auto* button = dynamic_cast<CExtColorButton*>(CWnd::FromHandle(m_owner));
        return button ? &button->m_clrSelected : nullptr;
    }
    // Inside the button's frame, a margin all round.
    void Place()
    {
        constexpr int kMargin = 4;
        const QSize size = parentWidget()->size();
        // The clamp keeps a tiny button from giving a negative size: a height of 6 would give 6 -
        // 8 = -2 and becomes 0.
        setGeometry(kMargin, kMargin, std::max(0, size.width() - 2 * kMargin), std::max(0, size.height() - 2 * kMargin));
    }

    HWND m_owner;
};

}  // namespace

// The id is registered once, on the first call, and the same string gives the same id throughout
// the session. It is known only at run time, so a receiver has to compare against it and cannot
// use it as a case label.
UINT CExtPopupColorMenuWnd::g_nMsgNotifyColorChanged()
{
    static const UINT id = ::RegisterWindowMessage(u"CExtPopupColorMenuWnd::g_nMsgNotifyColorChanged");
    return id;
}

UINT CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally()
{
    static const UINT id = ::RegisterWindowMessage(u"CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally");
    return id;
}

UINT CExtPopupColorMenuWnd::g_nMsgNotifyCustColor()
{
    static const UINT id = ::RegisterWindowMessage(u"CExtPopupColorMenuWnd::g_nMsgNotifyCustColor");
    return id;
}

// Adds a margin of 4 on each side of the grid and a button height plus a gap of 4 for each enabled
// button. With both buttons that is 8 * 20 + 8 = 168 wide and 5 * 20 + 8 + 2 * 26 = 160 high.
SIZE CExtPopupColorMenuWnd::MeasureSize() const
{
    const int buttons = (m_bEnableBtnColorDefault ? 1 : 0) + (m_bEnableBtnColorCustom ? 1 : 0);
    return SIZE{kColumns * kCell + 8, kRows * kCell + 8 + buttons * (kButtonHeight + 4)};
}

// The default button pushes the grid down when it is enabled. With it, index 10 is column 2 of row
// 1, so x = 4 + 40 = 44 and y = 30 + 20 = 50.
RECT CExtPopupColorMenuWnd::CellRect(int index) const
{
    const int top = 4 + (m_bEnableBtnColorDefault ? kButtonHeight + 4 : 0);
    const int x = 4 + (index % kColumns) * kCell;
    const int y = top + (index / kColumns) * kCell;
    return RECT{x, y, x + kCell, y + kCell};
}

// Answers a cell index from 0 up, or one of the negative HT_ values, so callers can test for a
// cell with hit >= 0. The margins and gaps give HT_NONE.
int CExtPopupColorMenuWnd::HitTest(POINT client) const
{
    const SIZE size = MeasureSize();
    if (m_bEnableBtnColorDefault && client.y >= 4 && client.y < 4 + kButtonHeight && client.x >= 4 && client.x < size.cx - 4)
        return HT_DEFAULT;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const RECT r = CellRect(i);
        // PtInRect leaves out the right and bottom edges, so a point on the border of two cells
        // belongs to just one of them.
        if (::PtInRect(&r, client))
            return i;
    }
    if (m_bEnableBtnColorCustom && client.y >= size.cy - 4 - kButtonHeight && client.y < size.cy - 4 && client.x >= 4
        && client.x < size.cx - 4)
        return HT_CUSTOM;
    return HT_NONE;
}

void CExtPopupColorMenuWnd::PaintPicker(CDC& dc)
{
    const SIZE size = MeasureSize();
    RECT all{0, 0, size.cx, size.cy};
    // Covers the whole area, which WM_ERASEBKGND relies on when it skips erasing.
    dc.FillSolidRect(&all, g_PaintManager->GetColor(CExtPaintManager::CLR_INTERFACE_LIGHT));
    CFont* old = dc.SelectObject(&g_PaintManager->m_FontNormal);
    dc.SetBkMode(TRANSPARENT);
    if (m_bEnableBtnColorDefault) {
        RECT button{4, 4, size.cx - 4, 4 + kButtonHeight};
        dc.Draw3dRect(&button, RGB(160, 160, 160), RGB(160, 160, 160));
        dc.DrawText(CString(u"Automatic"), &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    for (int i = 0; i < kColumns * kRows; ++i) {
        RECT cell = CellRect(i);
        // The highlight fills the whole cell and the swatch is then drawn 3 pixels inside it, so
        // the hot cell shows as a ring.
        if (i == m_hot)
            dc.FillSolidRect(&cell, RGB(255, 238, 194));
        RECT swatch{cell.left + 3, cell.top + 3, cell.right - 3, cell.bottom - 3};
        dc.FillSolidRect(&swatch, ExtColorTable()[std::size_t(i)].color);
        dc.Draw3dRect(&swatch, RGB(128, 128, 128), RGB(128, 128, 128));
    }
    if (m_bEnableBtnColorCustom) {
        RECT button{4, size.cy - 4 - kButtonHeight, size.cx - 4, size.cy - 4};
        dc.Draw3dRect(&button, RGB(160, 160, 160), RGB(160, 160, 160));
        dc.DrawText(CString(u"More Colors..."), &button, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The font belongs to the paint manager and must be out of the DC before the DC goes away.
    dc.SelectObject(old);
}

// Moves wrap round the table. Adding 39 or 40 - kColumns in place of subtracting keeps the value
// from going negative: left from 0 gives 39, and up from 3 gives 35. Returning false leaves the
// key to the base class.
bool CExtPopupColorMenuWnd::OnPickerKey(UINT vk)
{
    switch (vk) {
    case VK_LEFT: m_hot = (m_hot + 39) % 40; break;
    case VK_RIGHT: m_hot = (m_hot + 1) % 40; break;
    case VK_UP: m_hot = (m_hot + 40 - kColumns) % 40; break;
    case VK_DOWN: m_hot = (m_hot + kColumns) % 40; break;
    case VK_RETURN: Choose(ExtColorTable()[std::size_t(m_hot)].color); return true;
    case VK_ESCAPE: m_done = true; return true;
    default: return false;
    }
    // An arrow key only announces the hot colour as a preview. The caller's result is left alone
    // until Choose runs, so Esc after some moves changes nothing there.
    if (m_receiver)
        ::PostMessage(m_receiver, g_nMsgNotifyColorChanged(), WPARAM(ExtColorTable()[std::size_t(m_hot)].color), m_lParamCookie);
    Invalidate();
    return true;
}

// The single path for a finished choice, from the mouse, Enter, the colour dialog or a test
// answer. The result is stored before the message is posted, so the receiver finds it in place.
// m_pClrResult must stay valid for as long as the popup is tracked.
void CExtPopupColorMenuWnd::Choose(COLORREF color)
{
    m_chosen = true;
    m_done = true;
    if (m_pClrResult)
        *m_pClrResult = color;
    if (m_receiver)
        ::PostMessage(m_receiver, g_nMsgNotifyColorChangedFinally(), WPARAM(color), m_lParamCookie);
}

BOOL CExtPopupColorMenuWnd::TrackColorPickerMenu(HWND receiver, POINT screen, UINT flags, const RECT* exclude)
{
    m_trackFlags = flags;
    if (exclude) {
        // Opens beside the area, away from the edge its bar is docked to.
        const SIZE size = MeasureSize();
        // Only the low four bits choose the side; the whole value stays in m_trackFlags. With 3, a
        // popup 168 wide and an area starting at x = 300, the popup opens at 300 - 168 = 132.
        switch (flags & 0xF) {
        case 1: screen = POINT{exclude->right, exclude->top}; break;
        case 3: screen = POINT{exclude->left - size.cx, exclude->top}; break;
        case 6: screen = POINT{exclude->left, exclude->top - size.cy}; break;
        default: screen = POINT{exclude->left, exclude->bottom}; break;
        }
    }
    // This call is virtual, so a derived popup that overrides it receives the adjusted point.
    return TrackColorPickerMenu(receiver, screen);
}

BOOL CExtPopupColorMenuWnd::TrackColorPickerMenu(HWND receiver, POINT screen)
{
    m_receiver = receiver;
    m_done = false;
    m_chosen = false;
    // Starts the highlight on the initial colour. When the table does not hold that colour, m_hot
    // keeps the value it had.
    for (int i = 0; i < 40; ++i) {
        if (ExtColorTable()[std::size_t(i)].color == m_clrInitial)
            m_hot = i;
    }
    const CModalLoop loop;
    CModalResponder& responder = CModalResponder::Get();
    // A scripted answer goes through Choose as well, so tests see the same stored result and
    // posted message, and no window is created.
    if (responder.IsTestMode()) {
        auto answer = responder.Take(CModalResponder::Kind::Color, "colour picker");
        if (answer && answer->button != IDCANCEL)
            Choose(answer->color);
        return m_chosen;
    }
    const SIZE size = MeasureSize();
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, nullptr, WS_POPUP | WS_BORDER,
                  RECT{screen.x, screen.y, screen.x + size.cx, screen.y + size.cy}, CWnd::FromHandle(receiver), 0))
        return FALSE;
    // A popup as menus are: no frame from the window manager, the pointer
    // and keys its own while it shows, and a click outside closes it.
    WinHost* host = WinHost::FromWnd(this);
    // The widget can be destroyed while messages are pumped; the QPointer then turns null, and the
    // loop condition below sees it.
    QPointer<QWidget> widget = host ? host->Widget() : nullptr;
    // Changing the window flags hides a Qt widget, so this has to come before ShowWindow.
    if (widget)
        widget->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    ShowWindow(SW_SHOW);
    SetFocus();
    // Besides m_done, the loop ends when the window is destroyed or Qt hides the popup by itself.
    // Those ways leave m_chosen false unless Choose has already run.
    PumpMessagesUntil([this, widget] { return m_done || !::IsWindow(m_hWnd) || !widget || widget->isHidden(); });
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    return m_chosen;
}

LRESULT CExtPopupColorMenuWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        CPaintDC dc(this);
        PaintPicker(dc);
        return 0;
    }
    case WM_ERASEBKGND:
        return TRUE;
    case WM_KEYDOWN:
        if (OnPickerKey(UINT(wParam)))
            return 0;
        break;
    case WM_NCHITTEST:
        // While the popup shows, the pointer is its own: a press anywhere on
        // the screen comes to it, and one outside it closes it.
        return HTCLIENT;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // The SHORT casts keep the sign, since a press left of or above the popup has negative
        // client coordinates: a low word of 0xFFF6 is -10, not 65526.
        POINT at{SHORT(LOWORD(DWORD_PTR(lParam))), SHORT(HIWORD(DWORD_PTR(lParam)))};
        ClientToScreen(&at);
        RECT window;
        GetWindowRect(&window);
        if (!::PtInRect(&window, at))
            m_done = true;
        return 0;
    }
    // The choice is made on release; a press only checks whether it fell outside the window.
    case WM_LBUTTONUP: {
        const POINT at{SHORT(LOWORD(DWORD_PTR(lParam))), SHORT(HIWORD(DWORD_PTR(lParam)))};
        const int hit = HitTest(at);
        if (hit >= 0) {
            Choose(ExtColorTable()[std::size_t(hit)].color);
        } else if (hit == HT_DEFAULT) {
            Choose(m_clrDefault);
        } else if (hit == HT_CUSTOM) {
            // The receiver is told before the dialog opens and gets the initial colour, not the
            // one that will be picked.
            if (m_receiver)
                ::PostMessage(m_receiver, g_nMsgNotifyCustColor(), WPARAM(m_clrInitial), m_lParamCookie);
            // Kept above the window the popup was opened from (or the dialog
            // that holds it), as every dialog is.
            WinHost* owner = WinHost::FromWnd(CDialog::OwnerFor(m_receiver ? CWnd::FromHandle(m_receiver) : nullptr));
            const QColor chosen =
                QColorDialog::getColor(QColor(GetRValue(m_clrInitial), GetGValue(m_clrInitial), GetBValue(m_clrInitial)),
                                       owner ? owner->Widget() : nullptr);
            // A cancelled dialog returns an invalid colour; the popup then closes without a
            // choice.
            if (chosen.isValid())
                Choose(RGB(BYTE(chosen.red()), BYTE(chosen.green()), BYTE(chosen.blue())));
            else
                m_done = true;
        } else {
            RECT client;
            GetClientRect(&client);
            if (!::PtInRect(&client, at))
                m_done = true;  // a click outside closes the popup
        }
        return 0;
    }
    // Losing the capture closes the popup, but a choice already made stands because m_chosen is
    // not touched.
    case WM_CAPTURECHANGED:
        m_done = true;
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Runs the picker when the button's own click comes back to it. Tracking is modal, so the popup
// can live on the stack. The parent is the receiver and learns of the colour through the popup's
// messages with the button's cookie; the click counts as handled even when nothing was chosen.
BOOL CExtColorButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && GetParent()) {
        CExtPopupColorMenuWnd popup;
        popup.m_lParamCookie = m_lParamCookie;
        popup.m_clrInitial = m_clrSelected;
        popup.m_clrDefault = m_clrDefault;
        popup.m_bEnableBtnColorDefault = m_bEnableBtnColorDefault;
        // Choose writes straight into the button's colour, so a repaint is all that is left to do
        // afterwards.
        popup.m_pClrResult = &m_clrSelected;
        RECT rect;
        GetWindowRect(&rect);
        if (popup.TrackColorPickerMenu(GetParent()->m_hWnd, POINT{rect.left, rect.bottom}))
            Invalidate();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CExtButton::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CExtColorButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The base class runs first, so a widget it makes while handling the message can get its
    // swatch at once. WM_DESTROY is left out below so that a button on its way out gets no new
    // one.
    const LRESULT result = CExtButton::WindowProc(message, wParam, lParam);
    // The swatch goes on the face once the button's widget exists (a button
    // made again gets a new one).
    if (message == WM_NCDESTROY)
        m_swatch = false;
    else if (!m_swatch && message != WM_DESTROY && m_hWnd) {
        if (WinHost* host = WinHost::FromWnd(this); host && host->Widget()) {
            // The swatch is a child of the widget, which deletes it; m_swatch only remembers that
            // one was made.
            new ColorSwatch(host->Widget(), m_hWnd);
            m_swatch = true;
        }
    }
    return result;
}
