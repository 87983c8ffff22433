#pragma once
// CCtrlReportList: the base of the program's plain report lists. It is a drag
// source answering from its selected rows (in list order), routes Copy, Cut,
// Paste and Select All to virtual functions that derived lists complete, and
// shows a text in its middle while it has no rows.

#include "platform/win/CMenu.h"
#include "ui/controls/CDragSrc.h"

#include "platform/win/CListCtrl.h"

/// Sizes a report list's columns to what they hold: each column as wide as
/// its widest text or its header, the column `stretch` also taking what the
/// others leave of the list's width. Lists call it when filled and resized,
/// so no text of theirs is cut while the list has room for it.
void FitColumnsToContent(CListCtrl& list, int stretch);

class CCtrlReportList : public CListCtrl, public CDragSrc {
public:
    static constexpr UINT ID_EDIT_COPY = 0xE122;
    static constexpr UINT ID_EDIT_CUT = 0xE123;
    static constexpr UINT ID_EDIT_PASTE = 0xE125;
    static constexpr UINT ID_EDIT_SELECT_ALL = 0xE12A;
    /// Bits of m_allowedEdits.
    static constexpr UINT EDIT_COPY = 1;
    static constexpr UINT EDIT_CUT = 2;
    static constexpr UINT EDIT_PASTE = 4;
    static constexpr UINT EDIT_SELECT_ALL = 8;
    /// The buffer a row's file name is asked into; a longer name is left out.
    static constexpr int kFileNameChars = 4096;

    CCtrlReportList();

    void SelectItem(int row);
    int AppendItem(LPCTSTR text);
    void AutoSizeColumns();

    virtual void OnBeginDrag(NMHDR* notify, LRESULT* result);
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditCut();
    virtual void OnEditSelectAll();
    virtual void OnUpdateEditCopy(CCmdUI* ui);
    virtual void OnUpdateEditPaste(CCmdUI* ui);
    virtual void OnUpdateEditSelectAll(CCmdUI* ui);
    virtual void OnPasteFiles(CStringList& files);
    virtual void DeleteSelectedItems();
    virtual BOOL GetItemFileName(int row, LPTSTR buffer, int size);
    virtual BOOL ProvidesObjects();
    virtual BOOL ProvidesPointers();

    BOOL GetDragObjects(CObList& objects) override;
    void OnDragObjectsCopied(CObList& objects) override;
    BOOL GetDragFiles(CStringList& files) override;
    BOOL GetDragPointers(CPtrArray& pointers) override;

    CString m_emptyText;
    BOOL m_providesObjects = FALSE;
    BOOL m_providesFileNames = FALSE;
    BOOL m_providesPointers = FALSE;
    DWORD m_dragEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    UINT m_allowedEdits = 15;
    CSize m_thumbSize{96, 96};

protected:
    BOOL OnCustomDraw(NMHDR* notify, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};
