#pragma once
// CWndProperties: the window inside the main frame's properties pane. It
// owns one inspector pane per kind of selectable object and shows the one
// whose kind is the kind of the application's current object. As the
// listener in slot 2 it hears every change the editors report; the changes
// its panes make go on to every other listener with the host as sender.
//
// The panes are built once per process, on the first host's construction;
// each host makes their windows in its WM_CREATE, and they die with it.

#include "core/state/CGlobalBinding.h"
#include "core/state/ChangeHints.h"
#include "platform/win/WinMsgMap.h"

#include <vector>

class CWndInspector;

class CWndProperties : public CWnd, public CProjectListener {
    DECLARE_DYNAMIC(CWndProperties)
public:
    CWndProperties();
    ~CWndProperties() override;

    /// Window name "WndProperties", control id -1.
    BOOL Create(CWnd* parent, const RECT& rect, DWORD style);

    /// The listener's operation: shows the pane of the current object and
    /// refreshes it when the hint concerns it. Files read again from disk
    /// (ChangeHint::MEDIA_READ_AGAIN) refresh the shown pane only when its
    /// object is made from one of them, and not while typing in a field is
    /// an edit in progress: the field keeps it, and the pane shows the files
    /// once the edit ends (the next change the host hears or forwards).
    void OnProjectChange(CProjectListener* sender, UINT hint, LPARAM parameter) override;
    /// The current object is being destroyed: the shown pane lets go of it
    /// (CWndInspector::Unbind) at once, and the pane of the new current
    /// object is shown from a posted message, once the deletion is over.
    void OnCurrentObjectGone() override;
    /// Reports a pane's change to every other listener; with alsoSelf the
    /// shown pane refreshes too.
    void ForwardChange(UINT hint, LPARAM parameter, BOOL alsoSelf);

    /// CGlobal::WM_EDIT_TYPED from a field of a pane: the typing is an edit
    /// of the project in progress (CGlobal::NoteEditInProgress); answers 1.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The pane shown now, or null.
    CWndInspector* GetShownPane() const { return m_shown; }
    /// The host's panes in the order they were built.
    static const std::vector<CWndInspector*>& Panes();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    /// Refreshes the shown pane for files read again (null: for those an
    /// edit in progress held back), unless typing is still in progress.
    void ShowMediaReadAgain(const CMediaReadAgain* files);

    CWndInspector* m_shown = nullptr;
    // Files the shown pane's object is made from were read again while an
    // edit was in progress: the pane shows them once the edit ends.
    bool m_mediaOwed = false;
    // A refresh for a current object that went is posted and not yet handled.
    bool m_goneRefreshPosted = false;

    DECLARE_MESSAGE_MAP()
};
