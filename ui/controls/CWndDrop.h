#pragma once
// The bases of every window that takes drags: CWndDrop turns its embedded
// drop target's calls into its own virtual operations and remembers the last
// drag point; CWndDropGeneric asks the drop-handler factory what the drag
// carries and lets the handler perform the drop.

#include "ui/controls/DropPayloads.h"

#include "platform/win/WinMsgMap.h"

class CDropHandler;

/// The drop target of one window: forwards each call to the window it serves
/// when OLE names that window, else answers no effect.
class CWndDropTarget : public COleDropTarget {
public:
    CWnd* m_pServed = nullptr;
    int m_registered = 0;

    DWORD OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    DWORD OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
    void OnDragLeave(CWnd* wnd) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* data, DWORD effect, CPoint point) override;
    DWORD OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) override;
    void Revoke();

private:
    class CWndDrop* Served(CWnd* wnd) const;
};

class CWndDrop : public CWnd {
public:
    CWndDrop();
    ~CWndDrop() override;

    virtual DWORD OnDragScroll(DWORD keyState, CPoint point);
    virtual DWORD OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point);
    virtual void OnDragLeave();
    virtual DWORD OnDragOver(COleDataObject* data, DWORD keyState, CPoint point);
    virtual BOOL OnDrop(COleDataObject* data, DWORD effect, CPoint point);

    /// True when a drag-over was handled within 3 pixels of (x, y) on each
    /// axis and no drag has left since.
    bool IsNearLastDragPoint(int x, int y) const;
    bool IsDropTargetRegistered() const { return m_dropTarget.m_registered != 0; }

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void ForgetLastDragPoint() { m_lastDragX = m_lastDragY = -1; }

    CWndDropTarget m_dropTarget;
    /// Clear it before creating the window to take no OLE drops.
    int m_useDropTarget = 1;
    int m_lastDragX = -1;
    int m_lastDragY = -1;

    DECLARE_MESSAGE_MAP()
};

class CWndDropGeneric : public CWndDrop {
public:
    CWndDropGeneric() = default;
    ~CWndDropGeneric() override;

    DWORD OnDragEnter(COleDataObject* data, DWORD keyState, CPoint point) override;
    DWORD OnDragOver(COleDataObject* data, DWORD keyState, CPoint point) override;
    BOOL OnDrop(COleDataObject* data, DWORD effect, CPoint point) override;

    /// An item a drop handler delivers.
    virtual void OnDropItem(CObject* item) = 0;
    /// Whether the window takes drops now.
    virtual BOOL IsDropEnabled() = 0;
    /// The kinds of item the window accepts (a mask for the handler's test).
    virtual DWORD GetDropKinds() = 0;

protected:
    void DeleteHandler();

    CDropHandler* m_handler = nullptr;  // chain, owned
    int m_accepts = 0;
    CDropHandlerFactory m_factory;

private:
    /// A refused drop's handler (wParam), posted to say why once the drop is over.
    static constexpr UINT WM_REFUSEDDROP = WM_USER + 11;
    LRESULT OnRefusedDrop(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
