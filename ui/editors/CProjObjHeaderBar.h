#pragma once
// CProjObjSource and CProjObjHeaderBar: the head of every editor that works
// on one kind of project object (menus, tracks, play lists).
//
// The header bar is a tool bar with an editable combo box that lists every
// object of the kind by name (item data 0), or one placeholder entry (item
// data -1) when the kind has none. Choosing an entry selects the object;
// typing a name and pressing Enter, Up or Down or leaving the box renames the
// remembered object; Escape restores the entry's own text. Everything the
// bar asks of the project goes through its CProjObjSource, whose reports are
// posted to the editor window.

#include "platform/mfc/CObList.h"
#include "ui/controls/CCtrlToolBar.h"

class CDvdProjObj;
class CExtComboBox2;

/// The project's objects of one kind as an editor's header sees them. Every
/// report (one of the editor messages below, wParam the index, lParam the
/// originator) goes to the editor's own window: sent when send is non-zero,
/// else posted.
class CProjObjSource {
public:
    /// The editor messages: an object of the kind was selected, added,
    /// removed, renamed or changed. An editor also posts them itself for its
    /// own edits; its own further messages follow WM_OBJ_CHANGED.
    static constexpr UINT WM_OBJ_SELECTED = WM_USER + 10;
    static constexpr UINT WM_OBJ_ADDED = WM_USER + 11;
    static constexpr UINT WM_OBJ_REMOVED = WM_USER + 12;
    static constexpr UINT WM_OBJ_RENAMED = WM_USER + 13;
    static constexpr UINT WM_OBJ_CHANGED = WM_USER + 14;

    virtual ~CProjObjSource() = default;
    /// The object at the index, or null.
    virtual CDvdProjObj* GetObjectAt(int index) = 0;
    /// Empties the list and appends every object of the kind in project order.
    virtual void GetObjects(CPtrList& list) = 0;
    /// Mode 0 the kind's title, 1 the combo box's cue text, 2 the placeholder
    /// entry's text; other modes an empty text.
    virtual void GetPlaceholderText(CString& text, int mode) = 0;
    /// Appends a new empty object (made current) and reports WM_OBJ_ADDED;
    /// null, with no report, when the project refuses it.
    virtual CDvdProjObj* NewObject(int* indexOut, LPARAM lParam, BOOL send) = 0;
    /// As NewObject with a copy of the object at the index; null when the
    /// index holds no object.
    virtual CDvdProjObj* DuplicateObject(int index, LPARAM lParam, BOOL send) = 0;
    /// Deletes the object at the index and reports WM_OBJ_REMOVED; 0 when there
    /// is none, else 1.
    virtual int DeleteObject(int index, LPARAM lParam, BOOL send) = 0;
    /// Sets a non-empty name that differs from the present one (compared
    /// exactly) and reports WM_OBJ_RENAMED; 0 and no change otherwise.
    virtual int RenameObject(int index, LPCTSTR name, LPARAM lParam, BOOL send) = 0;
    /// Reports WM_OBJ_SELECTED.
    virtual void SelectObject(int index, LPARAM lParam, BOOL send) = 0;
    /// The index of the project's current object of the kind; -1 for none.
    virtual int GetCurrentIndex() = 0;
    /// Reports WM_OBJ_CHANGED.
    virtual void ChangeObject(WPARAM wParam, LPARAM lParam, BOOL send) = 0;
};

class CProjObjHeaderBar : public CCtrlToolBar {
public:
    /// The message the combo box reports Enter, Escape, Up and Down with.
    static constexpr UINT WM_COMBO_KEY = WM_USER + 100;
    /// Item data of the placeholder entry.
    static constexpr DWORD_PTR kPlaceholderData = DWORD_PTR(-1);

    CProjObjHeaderBar() = default;

    /// Creates the combo box (cue text: placeholder mode 1) and the tool bar;
    /// FALSE when either fails.
    BOOL Create(CProjObjSource* source, UINT toolBarId, UINT comboId, DWORD style, CWnd* parent, UINT id);

    CExtComboBox2* GetComboBox() const { return m_pCombo; }
    int GetRememberedIndex() const { return m_remembered; }
    bool IsEdited() const { return m_edited != 0; }

    /// -2 nothing selected, -1 the placeholder, else the selected index; the
    /// raw selection (-1 for none) goes to out.
    int GetSelection(int* out = nullptr) const;
    /// A negative index selects entry 0; remembers the selection.
    void SelectIndex(int index);
    void InsertObject(CDvdProjObj* object, int index);
    void RemoveEntry(int index);
    void Refill();
    /// Replaces the entry's text with the object's name when they differ,
    /// keeping the selection; selected < 0 takes the present selection.
    void UpdateEntry(int index, int selected);
    void RefreshSelected();
    /// Every entry's name again, after the objects changed places; the
    /// current object's entry is selected (entry index without one).
    void RefreshAll(int index);
    /// Applies a typed name (or restores the entry's text); nothing unless
    /// the text was typed in since the last commit or cancel.
    void CommitEdit();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate();
    /// TRUE for the combo box's notifications the bar handles itself.
    BOOL OnComboCommand(WPARAM wParam);
    LRESULT OnComboKey(WPARAM key);
    void AddPlaceholder();
    /// Adds the placeholder entry, selected and remembered.
    void ShowPlaceholder();
    /// Selects and remembers the project's current object.
    void SelectCurrent();
    void SelectAllText();

    CExtComboBox2* m_pCombo = nullptr;  // owned by the tool bar
    UINT m_comboId = 0;
    CProjObjSource* m_pSource = nullptr;
    int m_remembered = 0;  // the entry last selected or confirmed; -1: none
    int m_edited = 0;      // typed in since the last commit or cancel
};
