#include "platform/win/WinCommonControls.h"

#include "platform/gdi/CDC.h"
#include "platform/win/WinControlHost.h"
#include "platform/win/WinWidget.h"

#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>

#include <mutex>

using namespace wincontrol;

namespace {

// Sends a scroll notification of a control to its owner.
void SendScroll(HWND control, UINT message, WORD code, int pos)
{
    CWnd* wnd = CWnd::FromHandle(control);
    CWnd* owner = wnd ? wnd->GetOwner() : nullptr;
    if (owner)
        owner->SendMessage(message, MAKEWPARAM(code, WORD(pos)), reinterpret_cast<LPARAM>(control));
}

RECT ToRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

constexpr int kItemData = Qt::UserRole + 1;

// Paints owner-drawn rows through the owner's WM_DRAWITEM on a CDC, and asks
// their height with WM_MEASUREITEM.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(HWND control, QObject* parent) : QStyledItemDelegate(parent), m_control(control) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CWnd* wnd = CWnd::FromHandle(m_control);
        CWnd* owner = wnd ? wnd->GetOwner() : nullptr;
        MEASUREITEMSTRUCT measure;
        measure.CtlType = ODT_LISTBOX;
        measure.CtlID = wnd ? UINT(wnd->GetDlgCtrlID()) : 0;
        measure.itemID = UINT(index.row());
        measure.itemHeight = 16;
        measure.itemData = DWORD_PTR(index.data(kItemData).toULongLong());
        if (owner)
            owner->SendMessage(WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        return QSize(option.rect.width(), int(measure.itemHeight));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CWnd* wnd = CWnd::FromHandle(m_control);
        CWnd* owner = wnd ? wnd->GetOwner() : nullptr;
        if (!owner || option.rect.isEmpty())
            return;
        QImage image(option.rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc;
        if (!dc.CreateOnImage(&image))
            return;
        // The item rectangle is in the control's client coordinates.
        dc.SetViewportOrg(-option.rect.left(), -option.rect.top());
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_LISTBOX;
        item.CtlID = UINT(wnd->GetDlgCtrlID());
        item.itemID = UINT(index.row());
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = (option.state & QStyle::State_Selected) ? ODS_SELECTED : 0;
        item.hwndItem = m_control;
        item.hDC = &dc;
        item.rcItem = ToRect(option.rect);
        item.itemData = DWORD_PTR(index.data(kItemData).toULongLong());
        owner->SendMessage(WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        dc.DeleteDC();
        painter->drawImage(option.rect.topLeft(), image);
    }

private:
    HWND m_control;
};

class ListBoxHost : public ControlHost<QListWidget> {
public:
    ListBoxHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, new WinWidget<QListWidget>)
    {
        const DWORD style = DWORD(cs.style);
        m_sorted = style & LBS_SORT;
        m_ownerDraw = style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
        m_notify = style & LBS_NOTIFY;
        m_ctlColor = WM_CTLCOLORLISTBOX;
        m_control->setSelectionMode((style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                    : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                                : QAbstractItemView::SingleSelection);
        m_control->setUniformItemSizes(!(style & LBS_OWNERDRAWVARIABLE));
        if (m_ownerDraw)
            m_control->setItemDelegate(new OwnerDrawDelegate(wnd->m_hWnd, m_control));
        QObject::connect(m_control, &QListWidget::itemSelectionChanged, m_control, [this] {
            if (!m_quiet && m_notify)
                NotifyParent(LBN_SELCHANGE);
        });
        QObject::connect(m_control, &QListWidget::itemDoubleClicked, m_control, [this] {
            if (m_notify)
                NotifyParent(LBN_DBLCLK);
        });
    }

protected:
    void OnWidgetFocus(bool in) override
    {
        if (m_notify)
            NotifyParent(in ? LBN_SETFOCUS : LBN_KILLFOCUS);
    }
    bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        struct Quiet {
            bool& flag;
            bool old;
            explicit Quiet(bool& f) : flag(f), old(f) { flag = true; }
            ~Quiet() { flag = old; }
        } quiet(m_quiet);
        const int count = m_control->count();
        const int index = int(wParam);
        const bool valid = index >= 0 && index < count;
        switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            auto* item = new QListWidgetItem(TextOf(lParam));
            int at = message == LB_INSERTSTRING && index >= 0 && index <= count ? index : count;
            if (message == LB_ADDSTRING && m_sorted) {
                at = 0;
                while (at < count && QString::compare(m_control->item(at)->text(), item->text(), Qt::CaseInsensitive) <= 0)
                    ++at;
            }
            m_control->insertItem(at, item);
            *result = at;
            return true;
        }
        case LB_DELETESTRING:
            if (!valid) {
                *result = LB_ERR;
                return true;
            }
            delete m_control->takeItem(index);
            *result = m_control->count();
            return true;
        case LB_RESETCONTENT:
            m_control->clear();
            return true;
        case LB_GETCOUNT:
            *result = count;
            return true;
        case LB_GETCURSEL:
            *result = m_control->currentItem() && m_control->currentItem()->isSelected() ? m_control->currentRow() : LB_ERR;
            return true;
        case LB_SETCURSEL:
            m_control->clearSelection();
            if (!valid) {
                m_control->setCurrentRow(-1);
                *result = LB_ERR;
                return true;
            }
            m_control->setCurrentRow(index);
            *result = index;
            return true;
        case LB_GETSEL:
            *result = valid ? LRESULT(m_control->item(index)->isSelected()) : LB_ERR;
            return true;
        case LB_SETSEL: {
            const int at = int(lParam);
            if (at == -1) {
                for (int i = 0; i < count; ++i)
                    m_control->item(i)->setSelected(wParam != 0);
            } else if (at >= 0 && at < count) {
                m_control->item(at)->setSelected(wParam != 0);
            } else {
                *result = LB_ERR;
            }
            return true;
        }
        case LB_GETSELCOUNT:
            *result = m_control->selectedItems().size();
            return true;
        case LB_GETTEXT:
            *result = valid ? CopyOut(m_control->item(index)->text(), std::size_t(m_control->item(index)->text().size()) + 1, lParam)
                            : LB_ERR;
            return true;
        case LB_GETTEXTLEN:
            *result = valid ? LRESULT(m_control->item(index)->text().size()) : LB_ERR;
            return true;
        case LB_GETITEMDATA:
            *result = valid ? LRESULT(m_control->item(index)->data(kItemData).toULongLong()) : LB_ERR;
            return true;
        case LB_SETITEMDATA:
            if (!valid) {
                *result = LB_ERR;
                return true;
            }
            m_control->item(index)->setData(kItemData, QVariant::fromValue<qulonglong>(qulonglong(lParam)));
            return true;
        case LB_GETITEMRECT:
            if (!valid || !lParam) {
                *result = LB_ERR;
                return true;
            }
            *reinterpret_cast<RECT*>(lParam) = ToRect(m_control->visualItemRect(m_control->item(index)));
            return true;
        case LB_SETITEMHEIGHT:
            m_itemHeight = int(LOWORD(DWORD_PTR(lParam)));
            for (int i = 0; i < count; ++i)
                m_control->item(i)->setSizeHint(QSize(-1, m_itemHeight));
            return true;
        case LB_GETITEMHEIGHT:
            *result = m_itemHeight;
            return true;
        case LB_GETTOPINDEX: {
            QListWidgetItem* top = m_control->itemAt(2, 2);
            *result = top ? m_control->row(top) : 0;
            return true;
        }
        case LB_SETTOPINDEX:
            if (valid)
                m_control->scrollToItem(m_control->item(index), QAbstractItemView::PositionAtTop);
            return true;
        case LB_FINDSTRINGEXACT: {
            *result = LB_ERR;
            const QString text = TextOf(lParam);
            for (int i = 0; i < count; ++i) {
                const int at = (std::max(index, -1) + 1 + i) % std::max(count, 1);
                if (QString::compare(m_control->item(at)->text(), text, Qt::CaseInsensitive) == 0) {
                    *result = at;
                    break;
                }
            }
            return true;
        }
        case LB_ITEMFROMPOINT: {
            const QPoint point{int(SHORT(LOWORD(DWORD_PTR(lParam)))), int(SHORT(HIWORD(DWORD_PTR(lParam))))};
            QListWidgetItem* item = m_control->itemAt(point);
            *result = item ? m_control->row(item) : MAKELONG(WORD(count), 1);
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool m_sorted = false;
    bool m_ownerDraw = false;
    bool m_notify = false;
    bool m_quiet = false;
    int m_itemHeight = 16;
};

class SliderHost : public ControlHost<QSlider> {
public:
    SliderHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, new WinWidget<QSlider>)
    {
        m_vertical = DWORD(cs.style) & TBS_VERT;
        m_control->setOrientation(m_vertical ? Qt::Vertical : Qt::Horizontal);
        m_control->setRange(0, 100);
        m_control->setTickPosition((DWORD(cs.style) & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
        const HWND hwnd = wnd->m_hWnd;
        const UINT message = m_vertical ? WM_VSCROLL : WM_HSCROLL;
        QObject::connect(m_control, &QSlider::sliderMoved, m_control,
                         [hwnd, message](int pos) { SendScroll(hwnd, message, TB_THUMBTRACK, pos); });
        QObject::connect(m_control, &QSlider::sliderReleased, m_control, [this, hwnd, message] {
            SendScroll(hwnd, message, TB_THUMBPOSITION, m_control->value());
            SendScroll(hwnd, message, TB_ENDTRACK, 0);
        });
        QObject::connect(m_control, &QAbstractSlider::actionTriggered, m_control, [this, hwnd, message](int action) {
            WORD code = TB_ENDTRACK;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: code = TB_LINEDOWN; break;
            case QAbstractSlider::SliderSingleStepSub: code = TB_LINEUP; break;
            case QAbstractSlider::SliderPageStepAdd: code = TB_PAGEDOWN; break;
            case QAbstractSlider::SliderPageStepSub: code = TB_PAGEUP; break;
            case QAbstractSlider::SliderToMinimum: code = TB_TOP; break;
            case QAbstractSlider::SliderToMaximum: code = TB_BOTTOM; break;
            default: return;
            }
            // The position the action leads to is set before the owner hears of it.
            m_control->setValue(m_control->sliderPosition());
            SendScroll(hwnd, message, code, m_control->value());
            SendScroll(hwnd, message, TB_ENDTRACK, 0);
        });
    }

protected:
    bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const QSignalBlocker block(m_control);
        switch (message) {
        case TBM_GETPOS:
            *result = m_control->value();
            return true;
        case TBM_SETPOS:
            m_control->setValue(int(lParam));
            return true;
        case TBM_SETRANGE:
            m_control->setRange(SHORT(LOWORD(DWORD_PTR(lParam))), SHORT(HIWORD(DWORD_PTR(lParam))));
            return true;
        case TBM_SETRANGEMIN:
            m_control->setMinimum(int(lParam));
            return true;
        case TBM_SETRANGEMAX:
            m_control->setMaximum(int(lParam));
            return true;
        case TBM_GETRANGEMIN:
            *result = m_control->minimum();
            return true;
        case TBM_GETRANGEMAX:
            *result = m_control->maximum();
            return true;
        case TBM_SETPAGESIZE:
            *result = m_control->pageStep();
            m_control->setPageStep(int(lParam));
            return true;
        case TBM_SETLINESIZE:
            *result = m_control->singleStep();
            m_control->setSingleStep(int(lParam));
            return true;
        case TBM_GETTHUMBRECT:
        case TBM_GETCHANNELRECT: {
            if (!lParam)
                return true;
            QStyleOptionSlider option;
            option.initFrom(m_control);
            option.orientation = m_control->orientation();
            option.minimum = m_control->minimum();
            option.maximum = m_control->maximum();
            option.sliderPosition = m_control->sliderPosition();
            option.sliderValue = m_control->value();
            option.tickPosition = m_control->tickPosition();
            option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
            const QRect rect = m_control->style()->subControlRect(
                QStyle::CC_Slider, &option,
                message == TBM_GETTHUMBRECT ? QStyle::SC_SliderHandle : QStyle::SC_SliderGroove, m_control);
            *reinterpret_cast<RECT*>(lParam) = ToRect(rect);
            return true;
        }
        default:
            (void)wParam;
            return false;
        }
    }

private:
    bool m_vertical = false;
};

class ProgressHost : public ControlHost<QProgressBar> {
public:
    ProgressHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, new WinWidget<QProgressBar>)
    {
        m_control->setFocusPolicy(Qt::NoFocus);
        m_control->setRange(0, 100);
        m_control->setValue(0);
        m_control->setTextVisible(false);
    }

protected:
    bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const int old = m_control->value();
        switch (message) {
        case PBM_SETRANGE:
            *result = MAKELONG(WORD(m_control->minimum()), WORD(m_control->maximum()));
            m_control->setRange(LOWORD(DWORD_PTR(lParam)), HIWORD(DWORD_PTR(lParam)));
            return true;
        case PBM_SETRANGE32:
            m_control->setRange(int(wParam), int(lParam));
            return true;
        case PBM_SETPOS:
            m_control->setValue(std::clamp(int(wParam), m_control->minimum(), m_control->maximum()));
            *result = old;
            return true;
        case PBM_DELTAPOS:
            m_control->setValue(std::clamp(old + int(wParam), m_control->minimum(), m_control->maximum()));
            *result = old;
            return true;
        case PBM_SETSTEP:
            *result = m_step;
            m_step = int(wParam);
            return true;
        case PBM_STEPIT: {
            // Stepping past the end wraps to the start, as the platform's bar does.
            int next = old + m_step;
            if (next > m_control->maximum())
                next = m_control->minimum() + (next - m_control->maximum());
            m_control->setValue(std::clamp(next, m_control->minimum(), m_control->maximum()));
            *result = old;
            return true;
        }
        case PBM_GETPOS:
            *result = old;
            return true;
        default:
            return false;
        }
    }

private:
    int m_step = 10;
};

class ScrollBarHost : public ControlHost<QScrollBar> {
public:
    ScrollBarHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, new WinWidget<QScrollBar>)
    {
        const bool vertical = DWORD(cs.style) & SBS_VERT;
        m_control->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
        m_control->setRange(0, 0);
        const HWND hwnd = wnd->m_hWnd;
        const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
        QObject::connect(m_control, &QAbstractSlider::actionTriggered, m_control, [this, hwnd, message](int action) {
            WORD code = SB_ENDSCROLL;
            if (!ScrollCodeOfSliderAction(action, code))
                return;
            const int track = m_control->sliderPosition();
            // The owner moves the bar; the request alone goes out.
            m_control->setSliderPosition(m_control->value());
            SendScroll(hwnd, message, code, code == SB_THUMBTRACK ? track : 0);
        });
        QObject::connect(m_control, &QAbstractSlider::sliderReleased, m_control, [this, hwnd, message] {
            SendScroll(hwnd, message, SB_THUMBPOSITION, m_control->sliderPosition());
            SendScroll(hwnd, message, SB_ENDSCROLL, 0);
        });
    }

protected:
    bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const QSignalBlocker block(m_control);
        switch (message) {
        case SBM_SETPOS:
            *result = m_control->value();
            m_control->setValue(int(wParam));
            return true;
        case SBM_GETPOS:
            *result = m_control->value();
            return true;
        case SBM_SETRANGE:
            m_info.nMin = int(wParam);
            m_info.nMax = int(lParam);
            Apply();
            return true;
        case SBM_SETSCROLLINFO: {
            const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
            if (!info)
                return true;
            if (info->fMask & SIF_RANGE) {
                m_info.nMin = info->nMin;
                m_info.nMax = std::max(info->nMin, info->nMax);
            }
            if (info->fMask & SIF_PAGE)
                m_info.nPage = info->nPage;
            if (info->fMask & SIF_POS)
                m_control->setValue(info->nPos);
            Apply();
            if (info->fMask & SIF_POS)
                m_control->setValue(info->nPos);
            *result = m_control->value();
            return true;
        }
        case SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
            if (!info)
                return true;
            info->nMin = m_info.nMin;
            info->nMax = m_info.nMax;
            info->nPage = m_info.nPage;
            info->nPos = m_control->value();
            info->nTrackPos = m_control->sliderPosition();
            *result = TRUE;
            return true;
        }
        default:
            return false;
        }
    }

private:
    void Apply()
    {
        const int page = std::max(int(m_info.nPage), 1);
        m_control->setPageStep(page);
        m_control->setRange(m_info.nMin, std::max(m_info.nMin, m_info.nMax - page + 1));
    }
    SCROLLINFO m_info;
};

template <class Host>
WinHost* Make(CWnd* wnd, const CREATESTRUCT& cs)
{
    return new Host(wnd, cs);
}

void RegisterOne(LPCTSTR name, WinHostMaker maker)
{
    WNDCLASS wc;
    wc.lpszClassName = name;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
    RegisterClassWithMaker(wc, maker);
}

}  // namespace

void RegisterCommonControls()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterOne(u"ListBox", &Make<ListBoxHost>);
        RegisterOne(u"msctls_trackbar32", &Make<SliderHost>);
        RegisterOne(u"msctls_progress32", &Make<ProgressHost>);
        RegisterOne(u"ScrollBar", &Make<ScrollBarHost>);
    });
}

// The wrappers.

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, u"ListBox", nullptr, style, rect, parent, id);
}
int CListBox::AddString(LPCTSTR text) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CListBox::InsertString(int index, LPCTSTR text)
{
    return int(SendMessage(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
}
int CListBox::DeleteString(UINT index) { return int(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return int(::SendMessage(m_hWnd, LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return int(::SendMessage(m_hWnd, LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
int CListBox::GetSel(int index) const { return int(::SendMessage(m_hWnd, LB_GETSEL, WPARAM(index))); }
int CListBox::SetSel(int index, BOOL select) { return int(SendMessage(LB_SETSEL, WPARAM(select), LPARAM(index))); }
int CListBox::GetText(int index, CString& text) const
{
    const int length = int(::SendMessage(m_hWnd, LB_GETTEXTLEN, WPARAM(index)));
    if (length < 0) {
        text.Empty();
        return LB_ERR;
    }
    LPTSTR buffer = text.GetBufferSetLength(length);
    const int copied = int(::SendMessage(m_hWnd, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
    text.ReleaseBuffer();
    return copied;
}
DWORD_PTR CListBox::GetItemData(int index) const { return DWORD_PTR(::SendMessage(m_hWnd, LB_GETITEMDATA, WPARAM(index))); }
int CListBox::SetItemData(int index, DWORD_PTR data) { return int(SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
int CListBox::GetItemRect(int index, RECT* rect) const
{
    return int(::SendMessage(m_hWnd, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rect)));
}
int CListBox::SetItemHeight(int index, UINT height) { return int(SendMessage(LB_SETITEMHEIGHT, WPARAM(index), LPARAM(height))); }
int CListBox::GetTopIndex() const { return int(::SendMessage(m_hWnd, LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int index) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(index))); }

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, u"msctls_trackbar32", nullptr, style, rect, parent, id);
}
int CSliderCtrl::GetPos() const { return int(::SendMessage(m_hWnd, TBM_GETPOS)); }
void CSliderCtrl::SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
void CSliderCtrl::SetRange(int minPos, int maxPos, BOOL redraw)
{
    SendMessage(TBM_SETRANGEMIN, FALSE, minPos);
    SendMessage(TBM_SETRANGEMAX, WPARAM(redraw), maxPos);
}
int CSliderCtrl::GetRangeMin() const { return int(::SendMessage(m_hWnd, TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return int(::SendMessage(m_hWnd, TBM_GETRANGEMAX)); }
void CSliderCtrl::GetThumbRect(RECT* rect) const { ::SendMessage(m_hWnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect)); }
void CSliderCtrl::GetChannelRect(RECT* rect) const
{
    ::SendMessage(m_hWnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rect));
}
int CSliderCtrl::SetPageSize(int size) { return int(SendMessage(TBM_SETPAGESIZE, 0, size)); }
int CSliderCtrl::SetLineSize(int size) { return int(SendMessage(TBM_SETLINESIZE, 0, size)); }

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, u"msctls_progress32", nullptr, style, rect, parent, id);
}
void CProgressCtrl::SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, WPARAM(lower), upper); }
int CProgressCtrl::SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos))); }
int CProgressCtrl::GetPos() const { return int(::SendMessage(m_hWnd, PBM_GETPOS)); }
int CProgressCtrl::SetStep(int step) { return int(SendMessage(PBM_SETSTEP, WPARAM(step))); }
int CProgressCtrl::StepIt() { return int(SendMessage(PBM_STEPIT)); }

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, u"ScrollBar", nullptr, style, rect, parent, id);
}
int CScrollBar::GetScrollPos() const { return int(::SendMessage(m_hWnd, SBM_GETPOS)); }
int CScrollBar::SetScrollPos(int pos, BOOL redraw) { return int(SendMessage(SBM_SETPOS, WPARAM(pos), redraw)); }
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) { return CWnd::SetScrollInfo(SB_CTL, info, redraw); }
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) { return CWnd::GetScrollInfo(SB_CTL, info, mask); }
