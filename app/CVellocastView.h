#pragma once
// The one view of the document: a tab container that fills it, holding the
// four project editors as pages (menu editor, track editor, play-list
// editor, DVD map). It puts the editors into CGlobal's listener slots,
// turns the document's updates into change broadcasts and, once per run,
// asks the frame for the tip of the day (after the names of the files an
// opened project uses that cannot be found, when there are any).

#include "app/AppRoles.h"
#include "platform/win/CDocument.h"

#include <array>
#include <memory>

class CExtSplitTabWnd;

class CVellocastView : public CView {
    DECLARE_DYNCREATE(CVellocastView)
public:
    /// Captions of the pages, in page order, and their listener slots.
    static constexpr UINT kPageTexts[4] = {301, 303, 302, 300};
    static constexpr int kPageSlots[4] = {4, 5, 3, 1};
    static constexpr UINT kTipCommand = 32961;
    /// Posted to the view after a project opened with files left out or not
    /// found;
    /// wParam nonzero: the tip of the day follows the message.
    static constexpr UINT WM_FILES_MESSAGE = WM_USER + 40;

    CVellocastView();
    ~CVellocastView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;

    CExtSplitTabWnd* GetTabs() const { return m_tabs.get(); }
    /// The editor of page index (0 menu, 1 track, 2 play list, 3 DVD map).
    CWnd* GetEditor(int index) const;

    /// The tip is offered once per run; tests start a fresh run with this.
    static void ResetTipOffer();

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnDestroy();
    LRESULT OnFilesMessage(WPARAM tip, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CExtSplitTabWnd> m_tabs;
    std::array<AppRoleWindow, 4> m_editors;
};
