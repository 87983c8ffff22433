/*
 * Builds a bar of command buttons, arrows, controls and sliders on a QToolBar, and a menu bar on
 * the same base. A bar in one row leaves placement to QToolBar, where an action governs each
 * widget's visibility; a wrapping bar puts its widgets on a panel with a FlowLayout and shows or
 * hides them directly, so code that places widgets branches on m_wrapping. m_buttons ties command
 * ids to widgets, menus and controls, so a button must exist before anything is attached to its
 * id, and SetButtons drops those ties. Clicks and menu choices go as WM_COMMAND to the nearest
 * CFrameWnd above, and idle updates come back through ToolCmdUI.
 */
#include "platform/kit/CExtToolControlBar.h"

#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinWidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLayout>
#include <QPixmap>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>

#include <mutex>

namespace {

// The height a bar is created with, and the least that CalcDefaultSize answers.
constexpr int kBarHeight = 26;

// The items of a wrapping bar, left to right in rows as long as the bar is
// wide; hidden items take no room.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(1);
    }
    ~FlowLayout() override
    {
        // takeAt answers null once the list is empty, which ends the loop. Only the layout items
        // are deleted; the widgets belong to the panel.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem* item) override { m_items.append(item); }
    /// The widget at index (the end when out of range).
    void InsertWidget(int index, QWidget* widget)
    {
        addChildWidget(widget);
        // With three items, -1 and 9 both insert at 3, the end.
        m_items.insert(index < 0 || index > m_items.size() ? m_items.size() : index, new QWidgetItem(widget));
        invalidate();
    }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override
    {
        // Null past the end is how QLayout's callers find out that there are no more items.
        return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
    }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the same arrangement setGeometry makes, so the height asked for matches the
    // rows placed later.
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override
    {
        // The largest single item, since a narrow bar can put each item in a row of its own.
        QSize size;
        for (const QLayoutItem* item : m_items) {
            if (!item->isEmpty())
                size = size.expandedTo(item->sizeHint());
        }
        return size;
    }
    QSize sizeHint() const override
    {
        // The size of all items in a single row: widths of 24, 24 and 60 with a spacing of 1 give
        // 110.
        QSize size;
        for (const QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            size = QSize(size.width() + (size.width() > 0 ? spacing() : 0) + hint.width(),
                         std::max(size.height(), hint.height()));
        }
        return size;
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        Arrange(rect, true);
    }

private:
    // Places the items (when apply) and answers the rows' height.
    int Arrange(const QRect& rect, bool apply) const
    {
        int x = rect.x();
        int y = rect.y();
        int rowHeight = 0;
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            // The first item of a row stays there even when it is wider than the bar, which avoids
            // empty rows. At width 50 with items of 24 and a spacing of 1, the second ends at 49
            // and stays; the third would end at 74 and starts the next row.
            if (x > rect.x() && x + hint.width() > rect.x() + rect.width()) {
                x = rect.x();
                y += rowHeight + spacing();
                rowHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            rowHeight = std::max(rowHeight, hint.height());
        }
        // No spacing follows the last row: two rows of 22 give 45.
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem*> m_items;
};

class ToolBarHost : public WinHost {
public:
    ToolBarHost(CWnd* wnd, const CREATESTRUCT& cs) : WinHost(wnd, cs, new WinWidget<QToolBar>)
    {
        m_bar = static_cast<QToolBar*>(Widget());
        m_bar->setMovable(false);
        m_bar->setIconSize(QSize(16, 16));
        m_bar->setFocusPolicy(Qt::NoFocus);
    }
    /// A wrapping bar's items: a panel over the whole bar, its flow laid
    /// out again whenever the bar changes size.
    FlowLayout* Flow()
    {
        if (!m_flow) {
            auto* panel = new QWidget(m_bar);
            m_flow = new FlowLayout(panel);
            m_resize.panel = panel;
            // The panel is not part of QToolBar's own layout, so its size has to follow the bar
            // through this filter.
            m_bar->installEventFilter(&m_resize);
            // The filter hears only later resizes, so the present size is taken over here.
            panel->setGeometry(m_bar->rect());
            panel->show();
        }
        return m_flow;
    }
    QToolBar* m_bar;
    FlowLayout* m_flow = nullptr;

private:
    struct ResizeFilter : QObject {
        QWidget* panel = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize && panel)
                panel->setGeometry(static_cast<QWidget*>(watched)->rect());
            // The event is not consumed; the bar still handles its own resize.
            return false;
        }
    } m_resize;

protected:
    bool PaintsItself() const override { return true; }
};

WinHost* MakeToolBar(CWnd* wnd, const CREATESTRUCT& cs)
{
    return new ToolBarHost(wnd, cs);
}

// Null unless a ToolBarHost runs the window, so callers can use it as the test for a live bar.
QToolBar* BarOf(const CWnd* wnd)
{
    auto* host = dynamic_cast<ToolBarHost*>(WinHost::FromWnd(wnd));
    return host ? host->m_bar : nullptr;
}

// A wrapping bar's flow (made on first use); null for a bar in one row.
FlowLayout* FlowOf(const CExtToolControlBar* wnd, bool wrapping)
{
    auto* host = wrapping ? dynamic_cast<ToolBarHost*>(WinHost::FromWnd(wnd)) : nullptr;
    return host ? host->Flow() : nullptr;
}

// Marks the widgets the bar made itself, which it deletes when its buttons
// are set again.
constexpr const char* kOwnItem = "tqBarItem";

// Update-UI on one tool-bar button.
class ToolCmdUI : public CCmdUI {
public:
    // Must be set before DoUpdate; the overrides use it unchecked.
    QToolButton* button = nullptr;
    void Enable(BOOL on) override
    {
        button->setEnabled(on);
        // As in MFC, this records that a handler settled the enabled state, so the default for a
        // command without a handler is not applied over it.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override
    {
        // QToolButton ignores setChecked while it is not checkable, so this has to come first.
        button->setCheckable(true);
        button->setChecked(check != 0);
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    void SetText(LPCTSTR text) override { button->setText(QString::fromUtf16(text ? text : u"")); }
};

}  // namespace

UINT CExtToolControlBar::g_nMsgPutToPopupMenu()
{
    // Registering the same name gives the same id, so a control can register it itself and
    // recognise the message.
    static const UINT id = ::RegisterWindowMessage(u"CExtControlBar::g_nMsgPutToPopupMenu");
    return id;
}

BOOL CExtToolControlBar::Create(LPCTSTR name, CWnd* parent, UINT id, DWORD style)
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS wc;
        wc.lpszClassName = u"ProfUIS-ToolBar";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClassWithMaker(wc, &MakeToolBar);
    });
    // The bar is a child window whatever style is given. Its width of 400 is only a start;
    // WM_SIZEPARENT stretches it over the frame.
    return CreateEx(0, u"ProfUIS-ToolBar", name, style | 0x40000000 /* WS_CHILD */, RECT{0, 0, 400, kBarHeight}, parent, id);
}

CFrameWnd* CExtToolControlBar::Frame() const
{
    // The search goes up through all parents, so a bar inside another window still finds its
    // frame. Without a frame no command is sent.
    for (CWnd* parent = GetParent(); parent; parent = parent->GetParent()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(parent))
            return frame;
    }
    return nullptr;
}

BOOL CExtToolControlBar::LoadToolBar(UINT id)
{
    const auto bar = CLangModule::Get().GetToolBar(id);
    if (!bar)
        return FALSE;
    // Entries with id 0 become separators there.
    return SetButtons(bar->buttons.data(), int(bar->buttons.size()));
}

// Makes the button for one command and appends it to the bar and to m_buttons. SetButtons and
// AppendButton both come through here, so icon, tip and click handling are the same for both.
void CExtToolControlBar::AddButtonWidget(QToolBar* bar, UINT id)
{
    const CString profile = CommandProfile();
    const HWND self = m_hWnd;
    const SIZE buttonSize = CalcDefaultButtonSize();
    FlowLayout* flow = FlowOf(this, m_wrapping);
    Button entry;
    entry.id = id;
    // In a wrapping bar the button must be a child of the panel, whose layout places it.
    entry.button = new QToolButton(flow ? flow->parentWidget() : bar);
    entry.button->setProperty(kOwnItem, true);
    entry.button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Only a minimum, so a button with text can still grow wider.
    if (buttonSize.cx > 0 && buttonSize.cy > 0)
        entry.button->setMinimumSize(buttonSize.cx, buttonSize.cy);
    // A command the manager does not know still gets a working button, just without icon, tip and
    // text.
    if (CExtCmdItem* command = g_CmdManager->CmdGetPtr(profile, id)) {
        if (!command->m_icon.isNull()) {
            entry.button->setIcon(QIcon(QPixmap::fromImage(command->m_icon)));
            // Remembered so that UpdateButtonIcons can tell whether the command's image has
            // changed since.
            entry.iconKey = command->m_icon.cacheKey();
        }
        entry.button->setToolTip(ToQString(ToolTipOf(*command)));
        // An icon-only QToolButton that has no icon shows this text instead.
        entry.button->setText(ToQString(command->m_sTipTool));
    }
    const UINT command = id;
    // The bar is looked up by handle at each click instead of being held by pointer, and the
    // connection ends with the button.
    QObject::connect(entry.button, &QToolButton::clicked, entry.button, [self, command] {
        if (auto* toolBar = dynamic_cast<CExtToolControlBar*>(CWnd::FromHandle(self)))
            toolBar->DeliverButtonCommand(command);
    });
    if (flow) {
        flow->addWidget(entry.button);
        // Shown as the bar's own layout shows its items; a child made on a
        // shown panel stays hidden until it is.
        entry.button->show();
    } else {
        bar->addWidget(entry.button);
    }
    m_buttons.push_back(entry);
}

BOOL CExtToolControlBar::AppendButton(UINT id)
{
    QToolBar* bar = BarOf(this);
    // Id 0 stands for a separator in SetButtons and cannot name a button.
    if (!bar || id == 0)
        return FALSE;
    AddButtonWidget(bar, id);
    return TRUE;
}

BOOL CExtToolControlBar::SetButtons(const UINT* ids, int count)
{
    QToolBar* bar = BarOf(this);
    // A null array is accepted with a count of 0, which just empties the bar.
    if (!bar || (!ids && count > 0))
        return FALSE;
    bar->clear();
    FlowLayout* flow = FlowOf(this, m_wrapping);
    if (flow) {
        while (QLayoutItem* item = flow->takeAt(0)) {
            // Fetched before the item is deleted, as the item is the only way to the widget here.
            // Marked widgets are deleted; a placed control belongs to its own window and is only
            // hidden.
            QWidget* widget = item->widget();
            delete item;
            if (widget && widget->property(kOwnItem).toBool())
                delete widget;
            else if (widget)
                widget->hide();
        }
    }
    // The old entries point at widgets of the former set, so they must go before new ones are
    // added.
    m_buttons.clear();
    // Separators get no entry in m_buttons: the ids 10, 0, 20 give two buttons, with 20 at index
    // 1.
    for (int i = 0; i < count; ++i) {
        if (ids[i] == 0 && flow) {
            // The flow has no separators of its own, so a sunken line stands in, marked for
            // deletion like the buttons.
            auto* separator = new QFrame(flow->parentWidget());
            separator->setProperty(kOwnItem, true);
            separator->setFrameShape(QFrame::VLine);
            separator->setFrameShadow(QFrame::Sunken);
            separator->setFixedSize(6, CalcDefaultButtonSize().cy > 0 ? CalcDefaultButtonSize().cy : 20);
            flow->addWidget(separator);
            separator->show();
            continue;
        }
        if (ids[i] == 0) {
            bar->addSeparator();
            continue;
        }
        AddButtonWidget(bar, ids[i]);
    }
    return TRUE;
}

int CExtToolControlBar::GetButtonCount() const
{
    return int(m_buttons.size());
}

UINT CExtToolControlBar::GetButtonID(int index) const
{
    // An index out of range answers 0, which no button has as its id.
    return index >= 0 && index < int(m_buttons.size()) ? m_buttons[std::size_t(index)].id : 0;
}

int CExtToolControlBar::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        // When an id occurs twice, the first button is the one found, and so the one the methods
        // that take an id work on.
        if (m_buttons[i].id == id)
            return int(i);
    }
    return -1;
}

QToolButton* CExtToolControlBar::ButtonWidget(UINT id) const
{
    const int index = CommandToIndex(id);
    return index < 0 ? nullptr : m_buttons[std::size_t(index)].button;
}

QToolButton* CExtToolControlBar::DropDownWidget(UINT id) const
{
    const int index = CommandToIndex(id);
    return index < 0 ? nullptr : m_buttons[std::size_t(index)].dropDown;
}

BOOL CExtToolControlBar::SetButtonText(UINT id, LPCTSTR text, bool besideIcon)
{
    QToolButton* button = ButtonWidget(id);
    if (!button)
        return FALSE;
    button->setText(QString::fromUtf16(text ? text : u""));
    // With besideIcon false an icon hides the text, but it stays stored and GetButtonText still
    // answers it.
    button->setToolButtonStyle(besideIcon ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    return TRUE;
}

CString CExtToolControlBar::GetButtonText(UINT id) const
{
    QToolButton* button = ButtonWidget(id);
    return button ? FromQString(button->text()) : CString();
}

BOOL CExtToolControlBar::SetButtonCheckStyle(UINT id, bool checkBox)
{
    QToolButton* button = ButtonWidget(id);
    if (!button)
        return FALSE;
    // Not lasting when turned off: the next SetCheck from an update handler makes the button
    // checkable again.
    button->setCheckable(checkBox);
    return TRUE;
}

namespace {

// Finds the action QToolBar wrapped round a widget; null for a widget that is not on the bar or
// sits in the flow panel.
QAction* ActionOf(QToolBar* bar, const QWidget* widget)
{
    if (!bar || !widget)
        return nullptr;
    for (QAction* action : bar->actions()) {
        if (bar->widgetForAction(action) == widget)
            return action;
    }
    return nullptr;
}

}  // namespace

BOOL CExtToolControlBar::SetButtonVisible(UINT id, bool visible)
{
    // Widgets in the flow have no action. Hiding one is enough, as the layout skips it and the
    // rows close up.
    if (QToolButton* button = m_wrapping ? ButtonWidget(id) : nullptr) {
        button->setVisible(visible);
        return TRUE;
    }
    QAction* action = ActionOf(BarOf(this), ButtonWidget(id));
    if (!action)
        return FALSE;
    // QToolBar shows and hides its widgets by their actions, so a change on the widget itself
    // would not last.
    action->setVisible(visible);
    return TRUE;
}

bool CExtToolControlBar::IsButtonVisible(UINT id) const
{
    // isHidden tells only whether the button itself was hidden, so the answer does not depend on
    // the bar being shown.
    if (const QToolButton* button = m_wrapping ? ButtonWidget(id) : nullptr)
        return !button->isHidden();
    const QAction* action = ActionOf(BarOf(this), ButtonWidget(id));
    return action && action->isVisible();
}

BOOL CExtToolControlBar::SetButtonMenu(UINT id, CMenu* menu)
{
    const int index = CommandToIndex(id);
    QToolBar* bar = BarOf(this);
    if (index < 0 || !bar)
        return FALSE;
    Button& entry = m_buttons[std::size_t(index)];
    // Only the pointer is kept and it is read at each drop-down, so the menu must live as long as
    // the button uses it. A second call swaps the menu and keeps the existing arrow.
    entry.menu = menu;
    if (!entry.dropDown) {
        FlowLayout* flow = FlowOf(this, m_wrapping);
        entry.dropDown = new QToolButton(flow ? flow->parentWidget() : bar);
        entry.dropDown->setProperty(kOwnItem, true);
        entry.dropDown->setArrowType(Qt::DownArrow);
        entry.dropDown->setFixedWidth(12);
        // The arrow goes right after its button.
        if (flow) {
            flow->InsertWidget(flow->indexOf(entry.button) + 1, entry.dropDown);
            // The arrow of a button that is already hidden starts hidden too.
            entry.dropDown->setVisible(!entry.button->isHidden());
        } else {
            // Stays null when the button is the last item; insertWidget then appends the arrow.
            QAction* next = nullptr;
            const QList<QAction*> actions = bar->actions();
            for (int i = 0; i < actions.size(); ++i) {
                if (bar->widgetForAction(actions[i]) == entry.button && i + 1 < actions.size())
                    next = actions[i + 1];
            }
            bar->insertWidget(next, entry.dropDown);
        }
        const HWND self = m_hWnd;
        // The id is captured, not the entry, because m_buttons may move its entries when it grows.
        QObject::connect(entry.dropDown, &QToolButton::clicked, entry.dropDown, [self, id] {
            if (auto* toolBar = dynamic_cast<CExtToolControlBar*>(CWnd::FromHandle(self)))
                toolBar->TrackButtonMenu(id);
        });
    }
    return TRUE;
}

UINT CExtToolControlBar::TrackButtonMenu(UINT id)
{
    const int index = CommandToIndex(id);
    CFrameWnd* frame = Frame();
    if (index < 0 || !frame || !m_buttons[std::size_t(index)].menu)
        return 0;
    CMenu* menu = m_buttons[std::size_t(index)].menu;
    // Menus whose first item opens a submenu show that submenu; others show themselves.
    return TrackMenuBelow(menu->GetSubMenu(0) ? menu->GetSubMenu(0) : menu, id);
}

POINT CExtToolControlBar::ButtonMenuPoint(UINT id) const
{
    RECT rect;
    GetWindowRect(&rect);
    // The bar's lower left corner serves when the id has no button or the button is not shown, as
    // after a control took its place.
    POINT at{rect.left, rect.bottom};
    QToolBar* bar = BarOf(this);
    QToolButton* button = ButtonWidget(id);
    if (bar && button && button->isVisibleTo(bar)) {
        const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
        at = POINT{corner.x(), corner.y()};
    }
    return at;
}

UINT CExtToolControlBar::TrackMenuBelow(CMenu* popup, UINT id)
{
    CFrameWnd* frame = Frame();
    if (!popup || !frame)
        return 0;
    const POINT at = ButtonMenuPoint(id);
    // TPM_RETURNCMD makes the call answer the choice instead of sending it, so it is passed on
    // below, once. 0 means the menu was closed without a choice.
    const UINT command = UINT(popup->TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, frame));
    if (command)
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
    return command;
}

// Puts a widget where a button was. The button is hidden rather than removed, so its entry and id
// still serve for lookups.
void CExtToolControlBar::TakeButtonPlace(const Button& entry, QWidget* widget)
{
    if (FlowLayout* flow = FlowOf(this, m_wrapping)) {
        // Inserting at the button's index pushes the button on by one: a button at 2 leaves the
        // widget at 2 and is itself hidden at 3.
        flow->InsertWidget(flow->indexOf(entry.button), widget);
        entry.button->hide();
        return;
    }
    // Not checked for null; both callers have done so.
    QToolBar* bar = BarOf(this);
    QAction* action = nullptr;
    for (QAction* candidate : bar->actions()) {
        if (bar->widgetForAction(candidate) == entry.button)
            action = candidate;
    }
    // Inserted before the button's action, which is hidden afterwards so that only the new widget
    // takes room.
    bar->insertWidget(action, widget);
    if (action)
        action->setVisible(false);
}

BOOL CExtToolControlBar::SetButtonCtrl(UINT id, CWnd* control)
{
    const int index = CommandToIndex(id);
    QToolBar* bar = BarOf(this);
    WinHost* host = WinHost::FromWnd(control);
    if (index < 0 || !bar || !host || !host->Widget())
        return FALSE;
    Button& entry = m_buttons[std::size_t(index)];
    // Kept as a handle; BuildOverflowMenu looks the control up again and treats it in place of the
    // button.
    entry.control = control->m_hWnd;
    // The control keeps the width it was made with, as on the platform's
    // bars; the bar's layout would size it by its contents at the time it
    // lays out (an empty combo box when the bar is already shown).
    RECT made;
    control->GetWindowRect(&made);
    // A control made without a width gets no fixed one and is sized by the layout.
    if (made.right > made.left)
        host->Widget()->setFixedWidth(made.right - made.left);
    TakeButtonPlace(entry, host->Widget());
    // A control takes the bar's whole height, as on the platform's bars: the
    // style's margins round the items left a combo box on a 22-pixel editor
    // header 14 pixels, and its text was cut off below.
    if (QLayout* layout = bar->layout())
        layout->setContentsMargins(0, 0, 0, 0);
    // Qt hides a widget that gets a new parent, so the control is shown after it has been placed.
    control->ShowWindow(SW_SHOWNA);
    return TRUE;
}

void CExtBarSliderButton::ScrollPosSet(ULONG pos)
{
    // With a range of 100, a position of 250 becomes 100.
    m_pos = std::min(pos, m_range);
    if (m_slider) {
        // Without the block, setValue would fire valueChanged, which calls this method again.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(m_pos));
    }
}

void CExtBarSliderButton::ScrollTotalRangeSet(ULONG range)
{
    m_range = range;
    if (m_slider) {
        const QSignalBlocker block(m_slider);
        // QSlider counts in int, so a larger range is capped for the widget while m_range keeps
        // the full value.
        m_slider->setRange(0, int(std::min<ULONG>(range, 0x7FFFFFFF)));
    }
    // The widget has already pulled its value into the new range, but with its signal blocked, so
    // the stored position has to follow here.
    if (m_pos > range)
        ScrollPosSet(range);
}

BOOL CExtToolControlBar::SetButtonSlider(UINT id, CExtBarSliderButton* slider, int width)
{
    const int index = CommandToIndex(id);
    QToolBar* bar = BarOf(this);
    if (index < 0 || !bar || !slider)
        return FALSE;
    auto* widget = new QSlider(Qt::Horizontal, bar);
    widget->setFixedWidth(width);
    slider->m_slider = widget;
    // The range goes first: a new QSlider ends at 99 and would cut a stored position of 300 down
    // to that.
    slider->ScrollTotalRangeSet(slider->ScrollTotalRangeGet());
    slider->ScrollPosSet(slider->ScrollPosGet());
    // The lambda holds the plain pointer, so the slider object must outlive the widget.
    QObject::connect(widget, &QSlider::valueChanged, widget, [slider](int value) { slider->ScrollPosSet(ULONG(value)); });
    TakeButtonPlace(m_buttons[std::size_t(index)], widget);
    return TRUE;
}

// Adds to the popup the commands the bar has no room to show. Call it once the bar is laid out, as
// it reads the widgets' present visibility and place.
void CExtToolControlBar::BuildOverflowMenu(CExtPopupMenuWnd* popup)
{
    QToolBar* bar = BarOf(this);
    // A wrapping bar shows every button in one of its rows.
    if (!bar || !popup || m_wrapping)
        return;
    for (const Button& entry : m_buttons) {
        QWidget* shown = entry.button;
        if (CWnd* control = CWnd::FromHandle(entry.control)) {
            WinHost* host = WinHost::FromWnd(control);
            shown = host ? host->Widget() : nullptr;
            // Hidden by the bar's layout, or lying beyond the bar's edge.
            if (shown && (!shown->isVisible() || !bar->rect().contains(shown->geometry()))) {
                // The control is offered the popup first, so it can put in something of its own;
                // only an answer of 0 adds the plain command.
                if (control->SendMessage(g_nMsgPutToPopupMenu(), reinterpret_cast<WPARAM>(popup), 0) == 0)
                    popup->ItemInsert(entry.id);
            }
            // The button behind a control is always hidden, so the test for buttons below must not
            // see it.
            continue;
        }
        if (shown && !shown->isVisible() && bar->actions().size() > 0) {
            // A button that the bar had no room for.
            bool placed = false;
            // A visible action whose widget does not show was cut off for lack of room. A button
            // hidden by SetButtonVisible has a hidden action and stays out of the menu.
            for (QAction* action : bar->actions()) {
                if (bar->widgetForAction(action) == shown && action->isVisible())
                    placed = true;
            }
            if (placed)
                popup->ItemInsert(entry.id);
        }
    }
}

SIZE CExtToolControlBar::CalcDefaultSize() const
{
    QToolBar* bar = BarOf(this);
    // Without a live bar the answer is 0 wide and 26 high.
    const QSize hint = bar ? bar->sizeHint() : QSize(0, kBarHeight);
    return SIZE{hint.width(), std::max(hint.height(), kBarHeight)};
}

int CExtToolControlBar::HeightForWidth(int width) const
{
    // Only a wrapping bar grows with its rows; a bar in one row has the same height at any width.
    if (FlowLayout* flow = FlowOf(this, m_wrapping))
        return flow->heightForWidth(width);
    return CalcDefaultSize().cy;
}

CString CExtToolControlBar::CommandProfile() const
{
    const CFrameWnd* frame = Frame();
    return g_CmdManager->ProfileNameFromWnd(frame ? frame->m_hWnd : nullptr);
}

void CExtToolControlBar::UpdateButtonIcons()
{
    const CString profile = CommandProfile();
    for (Button& entry : m_buttons) {
        const CExtCmdItem* command = g_CmdManager->CmdGetPtr(profile, entry.id);
        // The key changes when the image does, so an unchanged icon is not built again at each
        // idle update. A command whose icon became null keeps the one it shows.
        if (!command || command->m_icon.isNull() || command->m_icon.cacheKey() == entry.iconKey)
            continue;
        entry.button->setIcon(QIcon(QPixmap::fromImage(command->m_icon)));
        entry.iconKey = command->m_icon.cacheKey();
    }
}

void CExtToolControlBar::OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler)
{
    // Done before the target is checked, so icons follow their commands even when nothing can
    // answer for the states.
    UpdateButtonIcons();
    if (!target)
        return;
    for (const Button& entry : m_buttons) {
        // A new object for each button, so the enabled mark of one does not carry over to the
        // next.
        ToolCmdUI state;
        state.m_nID = entry.id;
        state.button = entry.button;
        state.DoUpdate(target, disableIfNoHandler);
    }
}

void CExtToolControlBar::DeliverButtonCommand(UINT id)
{
    // WM_COMMAND carries the low 16 bits of the id: 0x12345 would arrive as 0x2345. The zero high
    // word and lParam make it look like a menu choice.
    if (CFrameWnd* frame = Frame())
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}

bool CExtToolControlBar::IsButtonEnabled(UINT id) const
{
    QToolButton* button = ButtonWidget(id);
    return button && button->isEnabled();
}

bool CExtToolControlBar::IsButtonChecked(UINT id) const
{
    QToolButton* button = ButtonWidget(id);
    return button && button->isChecked();
}

LRESULT CExtToolControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZEPARENT: {
        // The rectangle is shared by the frame's bars in turn: each takes its part and leaves the
        // rest. With top at 0 and a height of 26, the next one starts at 26.
        RECT& free = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam)->rect;
        // A hidden bar takes no room but still answers the message.
        if (IsWindowVisible()) {
            const int height = CalcDefaultSize().cy;
            MoveWindow(free.left, free.top, free.right - free.left, height);
            free.top += height;
        }
        return TRUE;
    }
    case WM_IDLEUPDATECMDUI:
        // wParam says whether commands without a handler are to be disabled.
        OnUpdateCmdUI(Frame(), BOOL(wParam));
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

BOOL CExtMenuControlBar::LoadMenuBar(UINT menuId)
{
    // The old menu is released first, so if loading fails the bar has neither.
    if (m_menu.m_hMenu)
        m_menu.DestroyMenu();
    if (!m_menu.LoadMenu(menuId))
        return FALSE;
    std::vector<UINT> ids;
    // The id carries the position: entry 2 gets 0xF002, and TrackPopup turns an index back into
    // the id the same way.
    for (int i = 0; i < m_menu.GetMenuItemCount(); ++i)
        ids.push_back(UINT(0xF000 + i));  // private ids of the menu entries
    if (!SetButtons(ids.data(), int(ids.size())))
        return FALSE;
    for (int i = 0; i < m_menu.GetMenuItemCount(); ++i) {
        QToolButton* button = ButtonWidget(UINT(0xF000 + i));
        CString text;
        m_menu.GetMenuString(UINT(i), text, MF_BYPOSITION);
        button->setText(ToQString(text));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The handler AddButtonWidget connected would send the private id to the frame as a
        // command; a title must only open its popup.
        QObject::disconnect(button, &QToolButton::clicked, nullptr, nullptr);
        const HWND self = m_hWnd;
        QObject::connect(button, &QToolButton::clicked, button, [self, i] {
            if (auto* bar = dynamic_cast<CExtMenuControlBar*>(CWnd::FromHandle(self)))
                bar->TrackPopup(i);
        });
    }
    return TRUE;
}

UINT CExtMenuControlBar::TrackPopup(int index)
{
    CMenu* popup = m_menu.GetSubMenu(index);
    CFrameWnd* frame = Frame();
    // An entry without a submenu does nothing when clicked.
    if (!popup || !frame)
        return 0;
    // Update-UI on the menu first, then the kit's popup: its receiver (the
    // frame) is told before it shows and may still change it.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->m_hMenu), 0);
    CExtPopupMenuWnd kit;
    // Filled only after WM_INITMENUPOPUP, so changes the frame made to the menu are in it.
    kit.UpdateFromMenu(frame->m_hWnd, popup);
    // Under the menu's own title, not at the bar's left end.
    const POINT at = ButtonMenuPoint(UINT(0xF000 + index));
    const UINT command = kit.TrackPopupMenu(CExtPopupMenuWnd::TPMX_TOPALIGN, at.x, at.y, true);
    // 0 means nothing was chosen. The frame has handled the command by the time this returns.
    if (command)
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
    return command;
}
