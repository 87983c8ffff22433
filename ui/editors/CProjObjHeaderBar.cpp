/*
 * Keeps an editable combo box in step, position by position, with the project objects its source
 * reports, so an entry's index doubles as the object's index in calls to the source. Choosing an
 * entry goes to SelectObject; typing only marks the text as edited, and CommitEdit later turns it
 * into a RenameObject call. That call is aimed at m_remembered rather than at the box's selection
 * of the moment, so the methods that change the selection also set it. Create has to come first,
 * because it stores the source and makes the combo box. The insert and remove methods then follow
 * changes the project has already made, as they ask it for the current index afterwards.
 */
#include "ui/editors/CProjObjHeaderBar.h"

#include "core/state/CGlobal.h"
#include "model/objects/CDvdProjObj.h"
#include "platform/gdi/CGdiObject.h"
#include "ui/controls/CExtComboBox2.h"

namespace {

constexpr int kComboWidth = 200;
constexpr int kComboDropHeight = 480;
constexpr UINT kSelectionFieldHeight = 16;
constexpr int kFontFamilyArial = 2;
constexpr int kFontPoints = 9;

}  // namespace

BOOL CProjObjHeaderBar::Create(CProjObjSource* source, UINT toolBarId, UINT comboId, DWORD style, CWnd* parent,
                               UINT id)
{
    m_pSource = source;
    m_comboId = comboId;
    CString cue;
    if (source)
        source->GetPlaceholderText(cue, 1);
    // The combo box is added before the bar's own window is created, so m_pCombo is already set
    // when WM_CREATE reaches OnCreate.
    m_pCombo = AddComboBox(comboId, cue, WS_VSCROLL | CBS_HASSTRINGS | CBS_DROPDOWN, kComboWidth, kComboDropHeight);
    if (!m_pCombo)
        return FALSE;
    return CCtrlToolBar::Create(toolBarId, style, parent, id, WM_COMBO_KEY, 0);
}

int CProjObjHeaderBar::OnCreate()
{
    if (m_pCombo && m_pCombo->m_hWnd) {
        m_pCombo->SetFont(CGlobal::Instance().GetFont(kFontFamilyArial, kFontPoints, true, false), TRUE);
        // Index -1 addresses the box's selection field; the rows of the drop-down list keep their
        // height.
        m_pCombo->SetItemHeight(-1, kSelectionFieldHeight);
    }
    return 0;
}

LRESULT CProjObjHeaderBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CGlobal::WM_COMMIT_EDIT()) {
        // A name typed into the combo is committed as its focus loss would.
        CommitEdit();
        return 1;
    }
    switch (message) {
    case WM_CREATE:
        if (CCtrlToolBar::WindowProc(message, wParam, lParam) == -1)
            return -1;
        return OnCreate();
    case WM_COMBO_KEY:
        return OnComboKey(wParam);
    case WM_COMMAND:
        // The combo box's own notifications come before the tool bar's
        // handling, which would pass its selection on to the owner.
        if (m_pCombo && lParam == reinterpret_cast<LPARAM>(m_pCombo->m_hWnd) && LOWORD(wParam) == m_comboId
            && OnComboCommand(wParam))
            return 0;
        return CCtrlToolBar::WindowProc(message, wParam, lParam);
    default:
        return CCtrlToolBar::WindowProc(message, wParam, lParam);
    }
}

BOOL CProjObjHeaderBar::OnComboCommand(WPARAM wParam)
{
    switch (HIWORD(wParam)) {
    case CBN_KILLFOCUS:
        CommitEdit();
        return TRUE;
    case CBN_EDITCHANGE:
        // The name being typed is a change of the project from here on.
        m_edited = 1;
        CGlobal::Instance().NoteEditInProgress();
        return TRUE;
    case CBN_SELENDOK: {
        int raw = -1;
        // On the placeholder, raw is 0 but index is -1: entry 0 is remembered, yet no object is
        // selected in the project.
        const int index = GetSelection(&raw);
        m_remembered = raw;
        if (index >= 0 && m_pSource)
            m_pSource->SelectObject(index, reinterpret_cast<LPARAM>(this), FALSE);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

LRESULT CProjObjHeaderBar::OnComboKey(WPARAM key)
{
    if (key == VK_ESCAPE) {
        // Cleared first, so a focus loss after Escape finds nothing to commit. Selecting the
        // remembered entry again puts its text back over what was typed.
        m_edited = 0;
        if (m_pCombo)
            m_pCombo->SetCurSel(m_remembered);
        SelectAllText();
        CGlobal::Instance().DropEditInProgress();
    } else {
        CommitEdit();
    }
    return 0;
}

int CProjObjHeaderBar::GetSelection(int* out) const
{
    const int raw = m_pCombo && m_pCombo->m_hWnd ? m_pCombo->GetCurSel() : -1;
    if (out)
        *out = raw < 0 ? -1 : raw;
    if (raw < 0)
        return -2;
    if (m_pCombo->GetItemData(raw) == kPlaceholderData)
        return -1;
    return raw;
}

void CProjObjHeaderBar::SelectIndex(int index)
{
    if (!m_pCombo)
        return;
    m_pCombo->SetCurSel(index < 0 ? 0 : index);
    // Read back instead of copied from index, so an empty box leaves -1 here rather than 0.
    m_remembered = m_pCombo->GetCurSel();
}

void CProjObjHeaderBar::AddPlaceholder()
{
    CString text;
    if (m_pSource)
        m_pSource->GetPlaceholderText(text, 2);
    const int at = m_pCombo->AddString(text);
    if (at >= 0)
        m_pCombo->SetItemData(at, kPlaceholderData);
}

void CProjObjHeaderBar::ShowPlaceholder()
{
    // Expects a box without entries, since the placeholder is appended but entry 0 is selected.
    AddPlaceholder();
    m_pCombo->SetCurSel(0);
    m_remembered = 0;
}

void CProjObjHeaderBar::SelectCurrent()
{
    // Without a current object this is -1, which clears the selection and sends the next
    // CommitEdit down its restoring branch.
    const int current = m_pSource ? m_pSource->GetCurrentIndex() : -1;
    m_pCombo->SetCurSel(current);
    m_remembered = current;
}

void CProjObjHeaderBar::SelectAllText()
{
    if (m_pCombo)
        m_pCombo->SetEditSel(0, -1);
}

void CProjObjHeaderBar::InsertObject(CDvdProjObj* object, int index)
{
    if (!m_pCombo || !object)
        return;
    // The placeholder has to go before the insertion, or it would shift the entries against the
    // project's indices: a first object inserted at 0 would leave the placeholder behind as entry
    // 1.
    for (int i = 0; i < m_pCombo->GetCount(); ++i) {
        if (m_pCombo->GetItemData(i) == kPlaceholderData) {
            m_pCombo->DeleteString(UINT(i));
            break;
        }
    }
    const int at = m_pCombo->InsertString(index, object->GetName());
    if (at >= 0)
        m_pCombo->SetItemData(at, 0);
    SelectCurrent();
}

void CProjObjHeaderBar::RemoveEntry(int index)
{
    // An index past the end makes DeleteString answer CB_ERR, and the selection then stays as it
    // was.
    if (!m_pCombo || index < 0 || m_pCombo->DeleteString(UINT(index)) == CB_ERR)
        return;
    if (m_pCombo->GetCount() == 0) {
        ShowPlaceholder();
        return;
    }
    SelectCurrent();
}

void CProjObjHeaderBar::Refill()
{
    if (!m_pCombo)
        return;
    m_pCombo->ResetContent();
    CPtrList objects;
    if (m_pSource)
        m_pSource->GetObjects(objects);
    for (POSITION pos = objects.GetHeadPosition(); pos;) {
        const auto* object = static_cast<const CDvdProjObj*>(objects.GetNext(pos));
        const int at = m_pCombo->AddString(object->GetName());
        if (at >= 0)
            m_pCombo->SetItemData(at, 0);
    }
    if (objects.IsEmpty()) {
        ShowPlaceholder();
        return;
    }
    SelectCurrent();
}

void CProjObjHeaderBar::UpdateEntry(int index, int selected)
{
    if (!m_pCombo || !m_pSource || index < 0 || index >= m_pCombo->GetCount())
        return;
    // Settled before the entry is deleted below, because deleting the selected entry loses the
    // selection. The answers -1 and -2 match no index, so nothing is selected again for them.
    if (selected < 0)
        selected = GetSelection();
    const CDvdProjObj* object = m_pSource->GetObjectAt(index);
    if (!object)
        return;
    CString text;
    m_pCombo->GetLBText(index, text);
    const CString name(object->GetName());
    if (text == name)
        return;
    // A combo box entry's text can't be changed in place, so the entry is deleted and inserted
    // again at the same index. With index 2 selected, entry 2 is replaced and then selected anew.
    m_pCombo->DeleteString(UINT(index));
    const int at = m_pCombo->InsertString(index, name);
    if (at >= 0)
        m_pCombo->SetItemData(at, 0);
    if (index == selected)
        m_pCombo->SetCurSel(index);
}

void CProjObjHeaderBar::RefreshSelected()
{
    const int selection = GetSelection();
    if (selection >= 0)
        UpdateEntry(selection, -1);
}

void CProjObjHeaderBar::RefreshAll(int index)
{
    if (!m_pCombo)
        return;
    // The moved entry need not be the current one: the header names the
    // object the editor shows.
    const int current = m_pSource ? m_pSource->GetCurrentIndex() : -1;
    // The project's current object wins over the argument: called with 1 while object 3 is
    // current, entry 3 ends up selected and remembered.
    if (current >= 0)
        index = current;
    for (int k = 0; k < m_pCombo->GetCount(); ++k)
        UpdateEntry(k, index);
    if (index >= 0 && index < m_pCombo->GetCount())
        m_pCombo->SetCurSel(index);
    m_remembered = index;
}

void CProjObjHeaderBar::CommitEdit()
{
    if (!m_edited || !m_pCombo)
        return;
    // Cleared before the rename, whose report may be sent at once: a further commit arriving
    // during it returns at the test above.
    m_edited = 0;
    if (m_remembered == -1) {
        // The box reported no selection. The placeholder only comes back when
        // the kind has no object; with objects it would leave the list one
        // entry short of the project, so the current entry is shown again.
        CPtrList objects;
        if (m_pSource)
            m_pSource->GetObjects(objects);
        if (objects.IsEmpty()) {
            // Removes a placeholder still in the box, so that ShowPlaceholder doesn't add a second
            // one.
            if (m_pCombo->GetCount() > 0)
                m_pCombo->DeleteString(0);
            ShowPlaceholder();
        } else {
            // The source can't be null here, as only it could have filled the list.
            SelectIndex(m_pSource->GetCurrentIndex());
        }
        SelectAllText();
        CGlobal::Instance().DropEditInProgress();
        return;
    }
    CString text;
    // Read before UpdateEntry or SetCurSel can overwrite the typed text.
    m_pCombo->GetWindowText(text);
    // Sent rather than posted while the name is committed for a command
    // (Undo, Save, closing): the step is recorded before the command goes on.
    const BOOL send = CGlobal::Instance().IsCommittingEdit() ? TRUE : FALSE;
    if (m_pSource && m_pSource->RenameObject(m_remembered, text, reinterpret_cast<LPARAM>(this), send))
        UpdateEntry(m_remembered, -1);
    else  // the same name, or none: nothing changed
        CGlobal::Instance().DropEditInProgress();
    // Shows the entry's stored text again, so a refused name, such as an empty one, disappears
    // from the box.
    m_pCombo->SetCurSel(m_remembered);
    SelectAllText();
}
