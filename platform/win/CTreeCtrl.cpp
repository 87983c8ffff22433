#include "platform/win/CTreeCtrl.h"

#include "platform/win/WinControlHost.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinWidget.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_set>

using namespace wincontrol;

namespace {

constexpr int kParam = Qt::UserRole + 1;
constexpr int kImage = Qt::UserRole + 2;
constexpr int kSelectedImage = Qt::UserRole + 3;
constexpr int kState = Qt::UserRole + 4;

HTREEITEM Handle(QTreeWidgetItem* item)
{
    return reinterpret_cast<HTREEITEM>(item);
}

RECT ToRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

class TreeHost : public ControlHost<QTreeWidget> {
public:
    TreeHost(CWnd* wnd, const CREATESTRUCT& cs) : ControlHost(wnd, cs, new WinWidget<QTreeWidget>)
    {
        const DWORD style = DWORD(cs.style);
        m_control->setHeaderHidden(true);
        m_control->setColumnCount(1);
        m_control->setRootIsDecorated(style & TVS_LINESATROOT);
        m_control->setIndentation(19);
        // A label wider than the tree is cut in its middle: names that differ
        // only at their end ("... part 1", "... part 2") still read apart.
        m_control->setTextElideMode(Qt::ElideMiddle);
        m_control->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // A scroll line is a row, as the tree's owners count it. The tree
        // scrolls only when asked (WM_VSCROLL): a button held near its edge
        // starts a drag for the owner, who scrolls as the drag needs, and the
        // rows passed on the way are not chosen.
        m_control->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        m_control->setAutoScroll(false);
        m_control->viewport()->installEventFilter(&m_dragFilter);
        m_dragFilter.host = this;
        m_renameTimer = new QTimer(m_control);
        m_renameTimer->setSingleShot(true);
        QObject::connect(m_renameTimer, &QTimer::timeout, m_control, [this] {
            QTreeWidgetItem* item = m_renameItem;
            m_renameItem = nullptr;
            if (item && m_live.count(item) && item == m_control->currentItem() && !m_editing)
                ::SendMessage(Hwnd(), TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(Handle(item)));
        });
        QObject::connect(m_control, &QTreeWidget::itemExpanded, m_control, [this](QTreeWidgetItem* item) { Expanded(item, true); });
        QObject::connect(m_control, &QTreeWidget::itemCollapsed, m_control, [this](QTreeWidgetItem* item) { Expanded(item, false); });
        QObject::connect(m_control, &QTreeWidget::currentItemChanged, m_control,
                         [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                             NMTREEVIEW info;
                             info.action = m_quiet ? TVC_UNKNOWN : TVC_BYMOUSE;
                             info.itemOld = ItemOf(before);
                             info.itemNew = ItemOf(now);
                             Notify(TVN_SELCHANGEDW, &info.hdr);
                         });
        QObject::connect(m_control, &QTreeWidget::itemChanged, m_control, [this](QTreeWidgetItem* item) {
            if (m_editing != item)
                return;
            m_editing = nullptr;
            const std::u16string text = item->text(0).toStdU16String();
            NMTVDISPINFO info;
            info.item = ItemOf(item);
            info.item.mask = TVIF_TEXT;
            std::u16string buffer = text;
            info.item.pszText = buffer.data();
            m_textSetByOwner = false;
            const LRESULT keep = Notify(TVN_ENDLABELEDITW, &info.hdr);
            // Refused: the old text comes back, unless the owner gave the
            // item a text of its own while handling the notification.
            if (!keep && !m_textSetByOwner) {
                const QSignalBlocker block(m_control);
                item->setText(0, m_textBeforeEdit);
            }
        });
    }

    bool Valid(HTREEITEM handle) const
    {
        return handle && m_live.count(reinterpret_cast<QTreeWidgetItem*>(handle)) > 0;
    }
    QTreeWidgetItem* Item(HTREEITEM handle) const
    {
        return Valid(handle) ? reinterpret_cast<QTreeWidgetItem*>(handle) : nullptr;
    }

    LRESULT Notify(UINT code, NMHDR* header)
    {
        CWnd* wnd = Wnd();
        CWnd* owner = wnd ? wnd->GetOwner() : nullptr;
        if (!owner)
            return 0;
        header->hwndFrom = Hwnd();
        header->idFrom = UINT_PTR(wnd->GetDlgCtrlID());
        header->code = code;
        return owner->SendMessage(WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
    }

    TVITEM ItemOf(QTreeWidgetItem* item) const
    {
        TVITEM out;
        if (!item)
            return out;
        out.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        out.hItem = Handle(item);
        out.lParam = LPARAM(item->data(0, kParam).toLongLong());
        out.state = StateOf(item);
        return out;
    }

    UINT StateOf(QTreeWidgetItem* item) const
    {
        UINT state = item->data(0, kState).toUInt() & ~(TVIS_SELECTED | TVIS_EXPANDED | TVIS_BOLD);
        if (item->isSelected() || m_control->currentItem() == item)
            state |= TVIS_SELECTED;
        if (item->isExpanded())
            state |= TVIS_EXPANDED;
        if (item->font(0).bold())
            state |= TVIS_BOLD;
        if (item == m_dropHilite)
            state |= TVIS_DROPHILITED;
        return state;
    }

    // The drop target of a drag is painted in the selection's colours; the
    // caret keeps its own place.
    void SetDropHilite(QTreeWidgetItem* item)
    {
        if (m_dropHilite == item)
            return;
        if (m_dropHilite) {
            m_dropHilite->setData(0, Qt::BackgroundRole, QVariant());
            m_dropHilite->setData(0, Qt::ForegroundRole, QVariant());
        }
        m_dropHilite = item;
        if (item) {
            const QPalette palette = m_control->palette();
            item->setBackground(0, palette.brush(QPalette::Active, QPalette::Highlight));
            item->setForeground(0, palette.brush(QPalette::Active, QPalette::HighlightedText));
        }
    }

    // A drag from the viewport: TVN_BEGINDRAG once the pointer moved far enough.
    struct DragFilter : QObject {
        TreeHost* host = nullptr;
        QPoint pressAt;
        QTreeWidgetItem* pressed = nullptr;
        bool dragging = false;
        bool renameArmed = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            const bool press =
                event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
            if ((press || event->type() == QEvent::MouseButtonRelease)
                && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                // The right button leaves the selection where it is: the
                // owner hears of the click when the button comes up and
                // chooses what to select and show.
                if (press)
                    host->m_control->setFocus(Qt::MouseFocusReason);
                else
                    host->RightClick(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                return true;
            }
            if (event->type() == QEvent::MouseButtonPress) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                pressAt = mouse->position().toPoint();
                pressed = mouse->button() == Qt::LeftButton ? host->m_control->itemAt(pressAt) : nullptr;
                dragging = false;
                // A plain click on the item that was already selected renames
                // it, once no second click has made it a double-click.
                host->m_renameTimer->stop();
                renameArmed = pressed && pressed == host->m_control->currentItem() && host->EditsLabels()
                              && mouse->modifiers() == Qt::NoModifier;
            } else if (event->type() == QEvent::MouseButtonDblClick) {
                renameArmed = false;
                host->m_renameTimer->stop();
            } else if (event->type() == QEvent::MouseButtonRelease && renameArmed) {
                renameArmed = false;
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (!dragging && host->m_control->itemAt(mouse->position().toPoint()) == pressed) {
                    host->m_renameItem = pressed;
                    host->m_renameTimer->start(QApplication::doubleClickInterval() + 100);
                }
            } else if (event->type() == QEvent::MouseMove && pressed && !dragging) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const QPoint moved = mouse->position().toPoint() - pressAt;
                if ((mouse->buttons() & Qt::LeftButton)
                    && (std::abs(moved.x()) > ::GetSystemMetrics(SM_CXDRAG) || std::abs(moved.y()) > ::GetSystemMetrics(SM_CYDRAG))
                    && host->m_live.count(pressed)) {
                    dragging = true;
                    NMTREEVIEW info;
                    info.itemNew = host->ItemOf(pressed);
                    info.ptDrag = POINT{pressAt.x(), pressAt.y()};
                    host->Notify(TVN_BEGINDRAGW, &info.hdr);
                    return true;
                }
            } else if (event->type() == QEvent::MouseButtonRelease) {
                pressed = nullptr;
            }
            return false;
        }
    } m_dragFilter;

protected:
    bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // NM_RCLICK to the owner; unless it answers non-zero, WM_CONTEXTMENU at
    // the pointer to the tree itself, which passes it on to its parent.
    void RightClick(const QPoint& global)
    {
        const HWND hwnd = Hwnd();
        NMHDR header;
        if (Notify(NM_RCLICK, &header) != 0 || !::IsWindow(hwnd))
            return;
        const LPARAM at = MAKELPARAM(WORD(SHORT(global.x())), WORD(SHORT(global.y())));
        ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), at);
    }

    void Expanded(QTreeWidgetItem* item, bool expanded)
    {
        if (m_quiet)
            return;
        NMTREEVIEW info;
        info.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
        info.itemNew = ItemOf(item);
        if (Notify(TVN_ITEMEXPANDINGW, &info.hdr)) {
            // The owner refused: back to how it was.
            const QSignalBlocker block(m_control);
            item->setExpanded(!expanded);
            return;
        }
        if (!m_live.count(item))
            return;
        info.itemNew = ItemOf(item);
        Notify(TVN_ITEMEXPANDEDW, &info.hdr);
    }

    void Forget(QTreeWidgetItem* item)
    {
        for (int i = 0; i < item->childCount(); ++i)
            Forget(item->child(i));
        NMTREEVIEW info;
        info.itemOld = ItemOf(item);
        Notify(TVN_DELETEITEMW, &info.hdr);
        if (item == m_dropHilite)
            m_dropHilite = nullptr;
        if (item == m_renameItem)
            m_renameItem = nullptr;
        m_live.erase(item);
    }

    void Apply(QTreeWidgetItem* item, const TVITEM& in)
    {
        // An item whose label is being edited keeps the typed text: a text
        // set meanwhile is the one a cancel goes back to, and the view hears
        // of no change (it would fill the editor anew and end the edit).
        const bool edited = item == m_editing;
        std::optional<QSignalBlocker> quietModel;
        if (edited)
            quietModel.emplace(m_control->model());
        if (in.mask & TVIF_TEXT) {
            const QString text = in.pszText ? QString::fromUtf16(in.pszText) : QString();
            if (edited)
                m_textBeforeEdit = text;
            else
                item->setText(0, text);
            m_textSetByOwner = true;
        }
        if (in.mask & TVIF_PARAM)
            item->setData(0, kParam, qlonglong(in.lParam));
        if (in.mask & TVIF_IMAGE)
            item->setData(0, kImage, in.iImage);
        if (in.mask & TVIF_SELECTEDIMAGE)
            item->setData(0, kSelectedImage, in.iSelectedImage);
        if (in.mask & TVIF_CHILDREN)
            item->setChildIndicatorPolicy(in.cChildren ? QTreeWidgetItem::ShowIndicator
                                                       : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        if (in.mask & TVIF_STATE) {
            const UINT mask = in.stateMask;
            if (mask & TVIS_BOLD) {
                QFont font = item->font(0);
                font.setBold(in.state & TVIS_BOLD);
                item->setFont(0, font);
            }
            if (mask & TVIS_EXPANDED)
                item->setExpanded(in.state & TVIS_EXPANDED);
            if (mask & TVIS_SELECTED && (in.state & TVIS_SELECTED))
                m_control->setCurrentItem(item);
            const UINT kept = item->data(0, kState).toUInt();
            item->setData(0, kState, (kept & ~mask) | (in.state & mask));
            if ((mask & TVIS_STATEIMAGEMASK) && (DWORD(Wnd()->GetStyle()) & TVS_CHECKBOXES))
                item->setCheckState(0, ((in.state & TVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
        }
        if (in.mask & (TVIF_IMAGE | TVIF_STATE))
            RefreshIcon(item);
        if (edited)
            m_control->viewport()->update();
    }

    // The item's picture: its state image, then its image, side by side.
    void RefreshIcon(QTreeWidgetItem* item)
    {
        const int stateIndex = int((item->data(0, kState).toUInt() & TVIS_STATEIMAGEMASK) >> 12);
        const QImage* state = m_stateImages && stateIndex > 0 ? m_stateImages->Image(stateIndex - 1) : nullptr;
        const QImage* image = m_images ? m_images->Image(item->data(0, kImage).toInt()) : nullptr;
        if (!state && !image) {
            item->setIcon(0, QIcon());
            return;
        }
        const int width = (state ? state->width() : 0) + (image ? image->width() : 0);
        const int height = std::max(state ? state->height() : 0, image ? image->height() : 0);
        QImage both(width, height, QImage::Format_ARGB32);
        both.fill(Qt::transparent);
        QPainter painter(&both);
        if (state)
            painter.drawImage(0, 0, *state);
        if (image)
            painter.drawImage(state ? state->width() : 0, 0, *image);
        painter.end();
        item->setIcon(0, QIcon(QPixmap::fromImage(both)));
        m_control->setIconSize(QSize(width, height));
    }

    bool EditsLabels() const
    {
        const CWnd* wnd = Wnd();
        return wnd && (wnd->GetStyle() & TVS_EDITLABELS) != 0;
    }

    std::unordered_set<QTreeWidgetItem*> m_live;
    QTimer* m_renameTimer = nullptr;          // owned by the control
    QTreeWidgetItem* m_renameItem = nullptr;  // the item a slow second click renames
    CImageList* m_images = nullptr;       // not owned
    CImageList* m_stateImages = nullptr;  // not owned
    bool m_quiet = false;
    QTreeWidgetItem* m_editing = nullptr;
    bool m_textSetByOwner = false;  // an item's text was set while an edit's end was reported
    QTreeWidgetItem* m_dropHilite = nullptr;
    QString m_textBeforeEdit;
};

bool TreeHost::ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    struct Quiet {
        bool& flag;
        bool old;
        explicit Quiet(bool& f) : flag(f), old(f) { flag = true; }
        ~Quiet() { flag = old; }
    };
    switch (message) {
    case WM_DESTROY:
        // A tree going away tells its owner of each item it still holds, as when
        // the items are deleted: owners free what their items' data point to there.
        for (int i = 0; i < m_control->topLevelItemCount(); ++i)
            Forget(m_control->topLevelItem(i));
        return false;
    case TVM_INSERTITEM: {
        const auto* insert = reinterpret_cast<const TVINSERTSTRUCT*>(lParam);
        if (!insert) {
            *result = 0;
            return true;
        }
        QTreeWidgetItem* parent = nullptr;
        if (insert->hParent && insert->hParent != TVI_ROOT) {
            parent = Item(insert->hParent);
            if (!parent) {
                *result = 0;
                return true;
            }
        }
        Quiet quiet(m_quiet);
        auto* item = new QTreeWidgetItem;
        Apply(item, insert->item);
        const int count = parent ? parent->childCount() : m_control->topLevelItemCount();
        int at = count;
        if (insert->hInsertAfter == TVI_FIRST) {
            at = 0;
        } else if (insert->hInsertAfter == TVI_SORT) {
            at = 0;
            while (at < count) {
                QTreeWidgetItem* sibling = parent ? parent->child(at) : m_control->topLevelItem(at);
                if (QString::compare(sibling->text(0), item->text(0), Qt::CaseInsensitive) > 0)
                    break;
                ++at;
            }
        } else if (QTreeWidgetItem* after = Item(insert->hInsertAfter)) {
            const int index = parent ? parent->indexOfChild(after) : m_control->indexOfTopLevelItem(after);
            if (index >= 0)
                at = index + 1;
        }
        if (parent)
            parent->insertChild(at, item);
        else
            m_control->insertTopLevelItem(at, item);
        m_live.insert(item);
        if (insert->item.mask & TVIF_STATE)
            Apply(item, insert->item);
        *result = reinterpret_cast<LRESULT>(Handle(item));
        return true;
    }
    case TVM_DELETEITEM: {
        HTREEITEM handle = reinterpret_cast<HTREEITEM>(lParam);
        if (!handle || handle == TVI_ROOT) {
            for (int i = 0; i < m_control->topLevelItemCount(); ++i)
                Forget(m_control->topLevelItem(i));
            Quiet quiet(m_quiet);
            m_control->clear();
            *result = TRUE;
            return true;
        }
        QTreeWidgetItem* item = Item(handle);
        if (!item) {
            *result = FALSE;
            return true;
        }
        Forget(item);
        Quiet quiet(m_quiet);
        delete item;
        *result = TRUE;
        return true;
    }
    case TVM_EXPAND: {
        QTreeWidgetItem* item = Item(reinterpret_cast<HTREEITEM>(lParam));
        if (!item) {
            *result = FALSE;
            return true;
        }
        const UINT code = UINT(wParam) & 0x3;
        const bool expand = code == TVE_TOGGLE ? !item->isExpanded() : code == TVE_EXPAND;
        *result = TRUE;
        if (expand == item->isExpanded())
            return true;
        // The owner hears of an expansion by code as of one by click, and
        // may refuse it (or fill the item's children first).
        NMTREEVIEW info;
        info.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
        info.itemNew = ItemOf(item);
        if (Notify(TVN_ITEMEXPANDINGW, &info.hdr) || !m_live.count(item)) {
            *result = FALSE;
            return true;
        }
        {
            Quiet quiet(m_quiet);
            item->setExpanded(expand);
        }
        info.itemNew = ItemOf(item);
        Notify(TVN_ITEMEXPANDEDW, &info.hdr);
        return true;
    }
    case TVM_GETNEXTITEM: {
        QTreeWidgetItem* item = Item(reinterpret_cast<HTREEITEM>(lParam));
        QTreeWidgetItem* answer = nullptr;
        switch (UINT(wParam)) {
        case TVGN_ROOT:
            answer = m_control->topLevelItem(0);
            break;
        case TVGN_CARET:
            answer = m_control->currentItem();
            break;
        case TVGN_DROPHILITE:
            answer = m_dropHilite;
            break;
        case TVGN_CHILD:
            answer = item ? item->child(0) : (lParam == 0 || reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT ? m_control->topLevelItem(0) : nullptr);
            break;
        case TVGN_PARENT:
            answer = item ? item->parent() : nullptr;
            break;
        case TVGN_NEXT:
        case TVGN_PREVIOUS:
            if (item) {
                QTreeWidgetItem* parent = item->parent();
                const int index = parent ? parent->indexOfChild(item) : m_control->indexOfTopLevelItem(item);
                const int next = index + (wParam == TVGN_NEXT ? 1 : -1);
                answer = next < 0 ? nullptr : parent ? parent->child(next) : m_control->topLevelItem(next);
            }
            break;
        case TVGN_FIRSTVISIBLE:
            answer = m_control->itemAt(2, 2);
            break;
        case TVGN_NEXTVISIBLE:
            answer = item ? m_control->itemBelow(item) : nullptr;
            break;
        case TVGN_PREVIOUSVISIBLE:
            answer = item ? m_control->itemAbove(item) : nullptr;
            break;
        default:
            break;
        }
        *result = reinterpret_cast<LRESULT>(answer && m_live.count(answer) ? Handle(answer) : nullptr);
        return true;
    }
    case TVM_SELECTITEM: {
        QTreeWidgetItem* item = Item(reinterpret_cast<HTREEITEM>(lParam));
        if (lParam && !item) {
            *result = FALSE;
            return true;
        }
        Quiet quiet(m_quiet);
        if (wParam == TVGN_CARET || wParam == TVGN_FIRSTVISIBLE) {
            m_control->setCurrentItem(item);
            if (item)
                m_control->scrollToItem(item);
        } else if (wParam == TVGN_DROPHILITE) {
            SetDropHilite(item);
        }
        *result = TRUE;
        return true;
    }
    case TVM_GETITEM:
    case TVM_SETITEM: {
        auto* info = reinterpret_cast<TVITEM*>(lParam);
        QTreeWidgetItem* item = info ? Item(info->hItem) : nullptr;
        if (!item) {
            *result = FALSE;
            return true;
        }
        if (message == TVM_SETITEM) {
            Quiet quiet(m_quiet);
            Apply(item, *info);
        } else {
            if ((info->mask & TVIF_TEXT) && info->pszText && info->cchTextMax > 0)
                CopyOut(item->text(0), WPARAM(info->cchTextMax), reinterpret_cast<LPARAM>(info->pszText));
            if (info->mask & TVIF_PARAM)
                info->lParam = LPARAM(item->data(0, kParam).toLongLong());
            if (info->mask & TVIF_IMAGE)
                info->iImage = item->data(0, kImage).toInt();
            if (info->mask & TVIF_SELECTEDIMAGE)
                info->iSelectedImage = item->data(0, kSelectedImage).toInt();
            if (info->mask & TVIF_STATE)
                info->state = StateOf(item) & (info->stateMask ? info->stateMask : ~0u);
            if (info->mask & TVIF_CHILDREN)
                info->cChildren = item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
        }
        *result = TRUE;
        return true;
    }
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        QTreeWidgetItem* item = rect ? Item(*reinterpret_cast<HTREEITEM*>(lParam)) : nullptr;
        if (!item) {
            *result = FALSE;
            return true;
        }
        QRect area = m_control->visualItemRect(item);
        if (!wParam)
            area.setLeft(0);
        area.moveTopLeft(m_control->viewport()->mapTo(m_control, area.topLeft()) - ClientArea().topLeft());
        *rect = ToRect(area);
        *result = !area.isEmpty();
        return true;
    }
    case TVM_GETCOUNT:
        *result = LRESULT(m_live.size());
        return true;
    case TVM_GETINDENT:
        *result = m_control->indentation();
        return true;
    case TVM_SETINDENT:
        m_control->setIndentation(int(wParam));
        return true;
    case TVM_GETVISIBLECOUNT: {
        const int row = std::max(1, m_control->sizeHintForRow(0));
        *result = m_control->viewport()->height() / row;
        return true;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!info) {
            *result = 0;
            return true;
        }
        const QPoint client(info->pt.x, info->pt.y);
        const QPoint inView = m_control->viewport()->mapFrom(m_control, client + ClientArea().topLeft());
        QTreeWidgetItem* item = m_control->itemAt(inView);
        info->hItem = item ? Handle(item) : nullptr;
        if (!item) {
            info->flags = TVHT_NOWHERE;
        } else {
            const QRect area = m_control->visualItemRect(item);
            info->flags = inView.x() < area.left() ? TVHT_ONITEMINDENT : TVHT_ONITEMLABEL;
        }
        *result = reinterpret_cast<LRESULT>(info->hItem);
        return true;
    }
    case TVM_SORTCHILDRENCB: {
        const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!sort || !sort->lpfnCompare) {
            *result = FALSE;
            return true;
        }
        QTreeWidgetItem* parent = sort->hParent && sort->hParent != TVI_ROOT ? Item(sort->hParent) : nullptr;
        if (sort->hParent && sort->hParent != TVI_ROOT && !parent) {
            *result = FALSE;
            return true;
        }
        Quiet quiet(m_quiet);
        QList<QTreeWidgetItem*> children = parent ? parent->takeChildren() : QList<QTreeWidgetItem*>();
        if (!parent) {
            while (m_control->topLevelItemCount() > 0)
                children << m_control->takeTopLevelItem(0);
        }
        std::stable_sort(children.begin(), children.end(), [sort](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            return sort->lpfnCompare(LPARAM(a->data(0, kParam).toLongLong()), LPARAM(b->data(0, kParam).toLongLong()),
                                     sort->lParam) < 0;
        });
        if (parent)
            parent->addChildren(children);
        else
            m_control->addTopLevelItems(children);
        *result = TRUE;
        return true;
    }
    case TVM_EDITLABEL: {
        QTreeWidgetItem* item = Item(reinterpret_cast<HTREEITEM>(lParam));
        if (!item) {
            *result = 0;
            return true;
        }
        NMTVDISPINFO info;
        info.item = ItemOf(item);
        if (Notify(TVN_BEGINLABELEDITW, &info.hdr)) {
            *result = 0;
            return true;
        }
        // The flags first: changing them reports the item changed, which
        // must not read as the end of an edit that has not begun.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_editing = item;
        m_textBeforeEdit = item->text(0);
        m_control->editItem(item, 0);
        *result = reinterpret_cast<LRESULT>(Hwnd());
        return true;
    }
    case TVM_ENDEDITLABELNOW:
        if (QTreeWidgetItem* item = m_editing) {
            // Cancel (wParam set) keeps the old text; otherwise the editor commits.
            if (wParam)
                m_editing = nullptr;
            m_control->setCurrentItem(item);
            QWidget* editor = m_control->indexWidget(m_control->currentIndex());
            if (!wParam && editor) {
                // Taken at once, not when the focus has gone: a window that is
                // not active hears of no focus change.
                QMetaObject::invokeMethod(m_control, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
                QMetaObject::invokeMethod(m_control, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                          Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
            }
            m_control->setFocus();
            if (wParam) {
                const QSignalBlocker block(m_control);
                item->setText(0, m_textBeforeEdit);
            }
        }
        *result = TRUE;
        return true;
    case TVM_GETIMAGELIST:
        *result = reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? m_stateImages : m_images);
        return true;
    case TVM_ENSUREVISIBLE: {
        QTreeWidgetItem* item = Item(reinterpret_cast<HTREEITEM>(lParam));
        if (item) {
            Quiet quiet(m_quiet);
            for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
                up->setExpanded(true);
            m_control->scrollToItem(item);
        }
        *result = item ? TRUE : FALSE;
        return true;
    }
    case TVM_SETIMAGELIST: {
        CImageList*& slot = wParam == TVSIL_STATE ? m_stateImages : m_images;
        *result = reinterpret_cast<LRESULT>(slot);
        slot = reinterpret_cast<CImageList*>(lParam);
        for (QTreeWidgetItem* item : m_live)
            RefreshIcon(item);
        return true;
    }
    case TVM_CREATEDRAGIMAGE: {
        // The item as it shows, in a new list the caller owns.
        QTreeWidgetItem* item = Item(reinterpret_cast<HTREEITEM>(lParam));
        *result = 0;
        if (!item)
            return true;
        const QRect area = m_control->visualItemRect(item);
        if (area.isEmpty())
            return true;
        const QImage picture = m_control->viewport()->grab(area).toImage();
        auto* list = new CImageList;
        list->Create(picture.width(), picture.height(), ILC_COLOR32, 1, 0);
        list->Add(picture);
        *result = reinterpret_cast<LRESULT>(list);
        return true;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        // A line is a row (the tree scrolls by items) or a step sideways; a
        // drag held at the tree's edge scrolls it this way.
        QScrollBar* bar = message == WM_VSCROLL ? m_control->verticalScrollBar() : m_control->horizontalScrollBar();
        const WORD code = LOWORD(wParam);
        int action = 0;
        if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
            bar->setValue(int(HIWORD(wParam)));
        else if (SliderActionOfScrollCode(code, action))
            bar->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
        *result = 0;
        return true;
    }
    case WM_KEYDOWN: {
        m_renameTimer->stop();
        NMTVKEYDOWN info;
        info.wVKey = WORD(wParam);
        Notify(TVN_KEYDOWN, &info.hdr);
        // F2 renames the selected item where labels may be edited.
        if (wParam == VK_F2 && EditsLabels() && !m_editing) {
            if (QTreeWidgetItem* item = m_control->currentItem()) {
                ::SendMessage(Hwnd(), TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(Handle(item)));
                *result = 0;
                return true;
            }
        }
        return false;  // the tree moves as well
    }
    default:
        return false;
    }
}

WinHost* MakeTree(CWnd* wnd, const CREATESTRUCT& cs)
{
    return new TreeHost(wnd, cs);
}

}  // namespace

void RegisterTreeControl()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS wc;
        wc.lpszClassName = u"SysTreeView32";
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_WINDOW + 1));
        RegisterClassWithMaker(wc, &MakeTree);
    });
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which)
{
    return reinterpret_cast<CImageList*>(SendMessage(TVM_SETIMAGELIST, WPARAM(which), reinterpret_cast<LPARAM>(list)));
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM item)
{
    return reinterpret_cast<CImageList*>(SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, u"SysTreeView32", nullptr, style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* insert)
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(insert)));
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    std::u16string copy = text ? text : u"";
    insert.item.pszText = copy.data();
    return InsertItem(&insert);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) { return BOOL(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item))); }
BOOL CTreeCtrl::DeleteAllItems() { return BOOL(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT))); }
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) { return BOOL(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item))); }

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    return reinterpret_cast<HTREEITEM>(::SendMessage(m_hWnd, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) { return BOOL(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item))); }
BOOL CTreeCtrl::GetItem(TVITEM* item) const { return BOOL(::SendMessage(m_hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(item))); }
BOOL CTreeCtrl::SetItem(TVITEM* item) { return BOOL(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(item))); }

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    TCHAR buffer[1024] = {};
    TVITEM info;
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = buffer;
    info.cchTextMax = 1024;
    return GetItem(&info) ? CString(buffer) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text)
{
    TVITEM info;
    info.mask = TVIF_TEXT;
    info.hItem = item;
    std::u16string copy = text ? text : u"";
    info.pszText = copy.data();
    return SetItem(&info);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEM info;
    info.mask = TVIF_PARAM;
    info.hItem = item;
    return GetItem(&info) ? DWORD_PTR(info.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    TVITEM info;
    info.mask = TVIF_PARAM;
    info.hItem = item;
    info.lParam = LPARAM(data);
    return SetItem(&info);
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    TVITEM info;
    info.mask = TVIF_STATE;
    info.hItem = item;
    info.stateMask = mask;
    return GetItem(&info) ? (info.state & mask) : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    TVITEM info;
    info.mask = TVIF_STATE;
    info.hItem = item;
    info.state = state;
    info.stateMask = mask;
    return SetItem(&info);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    TVITEM info;
    info.mask = TVIF_CHILDREN;
    info.hItem = item;
    return GetItem(&info) && info.cChildren;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const
{
    if (!rect)
        return FALSE;
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    return BOOL(::SendMessage(m_hWnd, TVM_GETITEMRECT, WPARAM(textOnly), reinterpret_cast<LPARAM>(rect)));
}

UINT CTreeCtrl::GetCount() const { return UINT(::SendMessage(m_hWnd, TVM_GETCOUNT)); }
UINT CTreeCtrl::GetIndent() const { return UINT(::SendMessage(m_hWnd, TVM_GETINDENT)); }
void CTreeCtrl::SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
UINT CTreeCtrl::GetVisibleCount() const { return UINT(::SendMessage(m_hWnd, TVM_GETVISIBLECOUNT)); }

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const
{
    TVHITTESTINFO info;
    info.pt = point;
    ::SendMessage(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    if (flags)
        *flags = info.flags;
    return info.hItem;
}

BOOL CTreeCtrl::SortChildrenCB(const TVSORTCB* sort)
{
    return BOOL(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(sort)));
}

void CTreeCtrl::EditLabel(HTREEITEM item)
{
    SendMessage(TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item));
}
