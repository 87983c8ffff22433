/*
 * Edits one styled text record through a wrapping tool bar and a text field, and reports to the
 * owner window. Control notifications reach handlers that write the record first and then call
 * NotifyOwner; in the other direction Refresh copies the record into the controls under
 * m_refreshing, so the notifications this causes are dropped. Typing has two stages: OnEditChange
 * reports it as unfinished and sets m_typed, then loss of focus or a commit request turns it into
 * one final report. Button commands arrive through OnCmdMsg instead of the message map.
 */
#include "ui/inspector/CWndTextEditor.h"

#include "core/state/CGlobal.h"
#include "model/menus/CDvdText.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinResources.h"
#include "ui/controls/CExtComboBox2.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/shell/CDlgColorWnd.h"

#include <QToolButton>

#include <algorithm>

namespace {

// Edit and static styles the windowing layer does not name.
constexpr DWORD kEsAutoVScroll = 0x0040;
constexpr DWORD kEsWantReturn = 0x1000;

// V:rest [ tool bar 22 (as tall as its rows) ; gap 4 ; edit field rest ]
const ExtLayoutEntry* LayoutTable()
{
    static const ExtLayoutEntry table[] = {
        {ExtLayoutEntry::kVertical | ExtLayoutEntry::kRest, 0, 0},
        {ExtLayoutEntry::kFixed, int(CWndTextEditor::ID_TOOLBAR), CWndTextEditor::kBarRowHeight},
        {ExtLayoutEntry::kFixed, -1, 4},
        {ExtLayoutEntry::kRest, int(CWndTextEditor::ID_EDIT), 0},
        {ExtLayoutEntry::kGroupEnd, -1, 0},
        {0, -1, 0},
    };
    return table;
}

// Callback of EnumFontFamiliesEx, with the combo passed through the LPARAM. A face is reported
// once for each character set it supports, so it is added only if the list lacks it.
int AddFace(const LOGFONT* log, const TEXTMETRIC*, DWORD, LPARAM data)
{
    auto* combo = reinterpret_cast<CComboBox*>(data);
    if (combo->FindStringExact(-1, log->lfFaceName) < 0)
        combo->AddString(log->lfFaceName);
    return 1;
}

CString SizeText(int size)
{
    CString text;
    text.Format(u"%d px", size);
    return text;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWndTextEditor, CWnd)

BEGIN_MESSAGE_MAP(CWndTextEditor, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_EN_CHANGE(CWndTextEditor::ID_EDIT, OnEditChange)
    ON_EN_KILLFOCUS(CWndTextEditor::ID_EDIT, OnEditKillFocus)
    ON_CBN_SELENDOK(CWndTextEditor::ID_FACE, OnFaceSelEndOk)
    ON_CBN_SELENDOK(CWndTextEditor::ID_SIZE, OnSizeSelEndOk)
END_MESSAGE_MAP()

CWndTextEditor::CWndTextEditor() : m_layout(LayoutTable()), m_notifyMessage(WM_DEFAULT_REPORT) {}

CWndTextEditor::~CWndTextEditor()
{
    // The bar's combos go with the bar; the handlers must not see a
    // half-destroyed panel.
    m_text = nullptr;
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndTextEditor::Create(CWnd* parent, const RECT& rect, int options, DWORD style, UINT notifyMessage, UINT id)
{
    // Stored before CreateEx because WM_CREATE is handled inside that call, and OnCreate already
    // reads m_options.
    m_options = options;
    m_notifyMessage = notifyMessage;
    return CreateEx(0, nullptr, u"CWndTextEditor", style | WS_CLIPCHILDREN, rect, parent, id);
}

int CWndTextEditor::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    CLangModule& lang = CLangModule::Get();
    m_faceCombo = m_toolBar.AddComboBox(ID_FACE, lang.LoadString(156),
                                        WS_VSCROLL | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | CBS_SORT | CBS_HASSTRINGS, 160,
                                        200);
    // No CBS_SORT here, unlike the face list: sorted as text, "10 px" would come before "8 px",
    // and SelectSize relies on the list's own order to find an insertion point.
    m_sizeCombo = m_toolBar.AddComboBox(ID_SIZE, lang.LoadString(157),
                                        WS_VSCROLL | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | CBS_HASSTRINGS, 80, 200);
    // Every command in sight however narrow the pane: the bar wraps into
    // rows rather than hiding buttons behind its overflow.
    m_toolBar.SetWrapping(true);
    if (!m_toolBar.Create(IDR_TOOLBAR, WS_CHILD | WS_VISIBLE, this, ID_TOOLBAR, 0, 0))
        return -1;

    for (const StyleButton& button : kStyleButtons)
        m_toolBar.SetButtonCheckStyle(button.id, true);
    if (!(m_options & OPT_COLOR))
        m_toolBar.SetButtonVisible(ID_COLOR, false);
    if (!(m_options & OPT_VALIGN)) {
        for (const StyleButton& button : kStyleButtons)
            if (button.mask == CDvdText::STYLE_VMASK)
                m_toolBar.SetButtonVisible(button.id, false);
    }

    CFont* font = CGlobal::Instance().GetFont(0, 9, false, false);
    for (CExtComboBox2* combo : {m_faceCombo, m_sizeCombo})
        if (combo && combo->m_hWnd)
            combo->SetFont(font);
    FillFaces();
    FillSizes();

    // The field is created even under OPT_NOEDIT and merely left invisible, so Refresh can fill it
    // in both cases.
    DWORD editStyle = WS_CHILD | ES_MULTILINE | kEsAutoVScroll | kEsWantReturn;
    if (!(m_options & OPT_NOEDIT))
        editStyle |= WS_VISIBLE;
    if (!m_edit.Create(editStyle, RECT{0, 0, 0, 0}, this, ID_EDIT))
        return -1;
    m_edit.SetFont(font);
    // A record may have been bound before the window existed; SetTextObject then only stored it,
    // and this call brings it into the new controls.
    Refresh();
    return 0;
}

void CWndTextEditor::FillFaces()
{
    if (!m_faceCombo || !m_faceCombo->m_hWnd)
        return;
    CClientDC dc(this);
    LOGFONT log{};
    // DEFAULT_CHARSET with an empty face name asks for the installed families in all character
    // sets, hence the duplicates that AddFace filters.
    log.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesEx(dc.GetSafeHdc(), &log, &AddFace, reinterpret_cast<LPARAM>(m_faceCombo), 0);
}

void CWndTextEditor::FillSizes()
{
    if (!m_sizeCombo || !m_sizeCombo->m_hWnd)
        return;
    for (int size : kSizes) {
        // The number travels as item data, so OnSizeSelEndOk and SelectSize need not parse the
        // label.
        const int index = m_sizeCombo->AddString(SizeText(size));
        m_sizeCombo->SetItemData(index, DWORD_PTR(size));
    }
}

// Selects the entry whose item data equals the size, or inserts one before the first larger value.
// For 13, the entries 8 to 12 are passed and 14 at index 5 sets before to 5, so "13 px" lands
// between 12 and 14. It stays in the list and is found directly next time.
void CWndTextEditor::SelectSize(int size)
{
    if (!m_sizeCombo || !m_sizeCombo->m_hWnd)
        return;
    const int count = m_sizeCombo->GetCount();
    int before = count;
    for (int i = 0; i < count; ++i) {
        const int data = int(m_sizeCombo->GetItemData(i));
        if (data == size) {
            m_sizeCombo->SetCurSel(i);
            return;
        }
        if (before == count && data > size)
            before = i;
    }
    const int index = m_sizeCombo->InsertString(before, SizeText(size));
    if (index < 0)
        return;
    m_sizeCombo->SetItemData(index, DWORD_PTR(size));
    m_sizeCombo->SetCurSel(index);
}

void CWndTextEditor::SetTextObject(CDvdText* text)
{
    m_text = text;
    Refresh();
}

// Ends any edit in progress without reporting it, even when there is no window yet. The former
// m_refreshing value is restored rather than false, so a call made while another Refresh runs does
// not reopen the handlers too early.
void CWndTextEditor::Refresh()
{
    m_typed = false;
    if (!m_hWnd)
        return;
    const bool wasRefreshing = m_refreshing;
    m_refreshing = true;
    const CString text = m_text ? m_text->GetText() : CString();
    const CString face = m_text ? m_text->GetFaceName() : CString(u"Arial");
    const int size = m_text ? int(m_text->GetSize()) : 10;
    if (m_edit.m_hWnd)
        m_edit.SetWindowText(text);
    if (m_faceCombo && m_faceCombo->m_hWnd) {
        // A face that is not installed shows as the family drawn in its
        // place; the text keeps the stored name until another is chosen.
        int index = m_faceCombo->FindStringExact(-1, face);
        if (index < 0)
            index = m_faceCombo->FindStringExact(-1, MatchedFontFace(face));
        m_faceCombo->SetCurSel(index);
    }
    SelectSize(size);
    ShowStyle();
    m_refreshing = wasRefreshing;
}

// The check marks come from the stored flags alone, which overrides whatever state a click left on
// a button and clears the former choice of an exclusive group.
void CWndTextEditor::ShowStyle()
{
    const UINT style = m_text ? m_text->GetStyle() : 0;
    for (const StyleButton& button : kStyleButtons)
        if (QToolButton* widget = m_toolBar.ButtonWidget(button.id))
            widget->setChecked((style & button.flag) != 0);
}

void CWndTextEditor::AddButton(UINT id, int textMode)
{
    m_toolBar.AppendButton(id);
    m_toolBar.SetButtonTextMode(id, textMode);
    m_toolBar.AddButton(id);
    // Membership in this set is what makes OnCmdMsg pass the command on to the owner.
    m_extraButtons.insert(id);
}

// The owner comes before the parent because they can differ: CWndTxtHeader::SetChild reparents a
// window but keeps its former owner, and the reports must still reach that one.
CWnd* CWndTextEditor::NotifyTarget() const
{
    CWnd* target = GetOwner();
    return target ? target : GetParent();
}

void CWndTextEditor::NotifyOwner(WPARAM wParam)
{
    if (CWnd* target = NotifyTarget(); target && target->m_hWnd)
        target->PostMessage(m_notifyMessage, wParam, 0);
}

void CWndTextEditor::OnSize(UINT, int cx, int cy)
{
    // The bar as tall as its rows at this width.
    if (ExtLayoutEntry* row = m_layout.FindEntry(ID_TOOLBAR); row && cx > 0)
        row->value = DWORD(BarHeightFor(cx));
    m_layout.LayoutWindow(this, cx, cy);
}

int CWndTextEditor::BarHeightFor(int width) const
{
    return m_toolBar.m_hWnd ? std::max(m_toolBar.HeightForWidth(width), kBarRowHeight) : kBarRowHeight;
}

BOOL CWndTextEditor::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}

// The record follows every change of the field, so m_typed does not mean unsaved text, only that a
// final report is still owed.
void CWndTextEditor::OnEditChange()
{
    if (m_refreshing || !m_text)
        return;
    CString text;
    m_edit.GetWindowText(text);
    m_text->SetText(text);
    m_typed = true;
    NotifyOwner(1);
}

void CWndTextEditor::OnEditKillFocus()
{
    // Only typing ends with the focus: text already reported as final (or
    // committed before an undo) is no new step.
    const bool typed = m_typed;
    m_typed = false;
    if (m_refreshing || !m_text || !typed)
        return;
    CString text;
    m_edit.GetWindowText(text);
    m_text->SetText(text);
    NotifyOwner(0);
}

void CWndTextEditor::OnFaceSelEndOk()
{
    if (m_refreshing || !m_text || !m_faceCombo)
        return;
    const int index = m_faceCombo->GetCurSel();
    if (index < 0)
        return;
    CString face;
    m_faceCombo->GetLBText(index, face);
    m_text->SetFaceName(face);
    NotifyOwner(0);
}

void CWndTextEditor::OnSizeSelEndOk()
{
    if (m_refreshing || !m_text || !m_sizeCombo)
        return;
    const int index = m_sizeCombo->GetCurSel();
    if (index < 0)
        return;
    m_text->SetSize(UINT(m_sizeCombo->GetItemData(index)));
    NotifyOwner(0);
}

void CWndTextEditor::OnColor()
{
    if (!m_text)
        return;
    CDlgColorPopup dialog(m_text->GetColor(), this);
    if (dialog.DoModal() != IDOK)
        return;
    const COLORREF color = dialog.GetColor();
    if (color == m_text->GetColor())
        return;
    m_text->SetColor(color);
    NotifyOwner(0);
}

void CWndTextEditor::OnStyleButton(const StyleButton& button)
{
    if (!m_text) {
        // The kit flipped the button on the click; without a record it
        // shows nothing set.
        ShowStyle();
        return;
    }
    const UINT style = m_text->GetStyle();
    // A group button replaces the group's bits, a toggle flips its own. With style 0x012, button
    // 32780 (flag 0x020, mask 0x070) leaves 0x002 after masking and gives 0x022; toggling 0x004 on
    // that gives 0x026. Pressing the group button already set leaves the style as it was.
    const UINT next = button.mask ? (style & ~button.mask) | button.flag : style ^ button.flag;
    m_text->SetStyle(next);
    ShowStyle();
    NotifyOwner(0);
}

LRESULT CWndTextEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != CGlobal::WM_COMMIT_EDIT())
        return CWnd::WindowProc(message, wParam, lParam);
    if (m_typed && m_text && !m_refreshing) {
        // Cleared before the send, so a focus loss during the owner's handling or afterwards does
        // not report the same typing twice.
        m_typed = false;
        CString text;
        m_edit.GetWindowText(text);
        m_text->SetText(text);
        if (CWnd* target = NotifyTarget(); target && target->m_hWnd)
            target->SendMessage(m_notifyMessage, 0, 0);
    }
    return 1;
}

// A non-null handlerInfo only asks whether the command has a handler: the style and colour
// branches then answer TRUE without running anything.
BOOL CWndTextEditor::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* state = static_cast<CCmdUI*>(extra);
        if (!state)
            return FALSE;
        state->Enable(TRUE);
        if (m_text)
            for (const StyleButton& button : kStyleButtons)
                if (button.id == id)
                    state->SetCheck((m_text->GetStyle() & button.flag) != 0 ? 1 : 0);
        return TRUE;
    }
    if (code == CN_COMMAND) {
        // An extra button's command is sent to the owner and then still runs through the routing
        // below, as nothing returns here.
        if (!handlerInfo && m_extraButtons.count(id))
            if (CWnd* target = NotifyTarget())
                target->SendMessage(WM_COMMAND, WPARAM(id), 0);
        for (const StyleButton& button : kStyleButtons) {
            if (button.id != id)
                continue;
            if (!handlerInfo)
                OnStyleButton(button);
            return TRUE;
        }
        if (id == ID_COLOR) {
            if (!handlerInfo)
                OnColor();
            return TRUE;
        }
    }
    return CWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CWndTextEditor::PreTranslateMessage(MSG* msg)
{
    // Escape belongs to the panel: a dialog holding it must not close.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}
