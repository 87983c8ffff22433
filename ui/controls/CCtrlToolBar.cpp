/*
 * Builds an editor tool bar and gives its commands their texts, which live in records of the
 * application's command profile. Create leads through WM_CREATE to OnCreateBar, which loads the
 * buttons, seats the queued combo boxes and then registers the commands. If the profile does not
 * exist yet, the bar joins a shared waiting list that a later RegisterCommands(nullptr) works
 * through. Registration fills the records first and then copies tooltips and labels from them to
 * the button widgets.
 */
#include "ui/controls/CCtrlToolBar.h"

#include "platform/kit/CExtCmdManager.h"
#include "platform/kit/CExtControlBar.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CWinApp.h"
#include "ui/controls/CExtComboBox2.h"

#include <QToolButton>

#include <algorithm>

namespace {

// Bars whose commands wait for the command profile. The list is never
// destroyed: a bar held by an object of static storage leaves it in its
// destructor, which may run at exit after every other static has gone.
std::vector<CCtrlToolBar*>& Waiting()
{
    static auto* bars = new std::vector<CCtrlToolBar*>;
    return *bars;
}

constexpr DWORD kSizeFixed = 0x0002;  // CBRS_SIZE_FIXED

bool ProfileExists()
{
    return CmdManager().ProfileExists(CCtrlToolBar::ProfileName()) != FALSE;
}

}  // namespace

// The bar leaves the waiting list first, or a later RegisterCommands(nullptr) would use a dead
// pointer. Each combo's window is destroyed before its object.
CCtrlToolBar::~CCtrlToolBar()
{
    std::erase(Waiting(), this);
    for (CExtComboBox2* combo : m_combos) {
        if (combo->m_hWnd)
            combo->DestroyWindow();
        delete combo;
    }
}

CString CCtrlToolBar::ProfileName()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_strAppName : CString();
}

// The members are set before the base call because WM_CREATE arrives during it, and OnCreateBar
// already reads them.
BOOL CCtrlToolBar::Create(UINT toolBarId, DWORD style, CWnd* parent, UINT id, UINT comboKeyMessage,
                          int defaultTextMode)
{
    m_toolBarId = toolBarId;
    m_comboKeyMessage = comboKeyMessage;
    m_defaultTextMode = defaultTextMode;
    return CExtToolControlBar::Create(u"", parent, id,
                                      style | CBRS_GRIPPER | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_FLYBY |
                                          CBRS_TOOLTIPS | kSizeFixed | CBRS_SIZE_DYNAMIC);
}

// Only queues the box; its window is made in OnCreateBar, so a box added after that would get none
// there.
CExtComboBox2* CCtrlToolBar::AddComboBox(UINT id, const CString& cue, DWORD style, int width, int dropHeight)
{
    auto* combo = new CExtComboBox2(cue);
    combo->SetCreateParams(width, dropHeight, id, style);
    m_combos.push_back(combo);
    return combo;
}

void CCtrlToolBar::SetButtonTextMode(UINT id, int mode)
{
    m_textModes[id] = mode;
}

// A mode set for the command wins over the bar's default, even when it is 0.
bool CCtrlToolBar::TextModeOf(UINT id) const
{
    const auto it = m_textModes.find(id);
    return (it != m_textModes.end() ? it->second : m_defaultTextMode) != 0;
}

void CCtrlToolBar::AddButton(UINT id)
{
    // Kept after registering too: the bar's texts are laid over what the
    // kit takes from the tool-bar resource later.
    m_pending.push_back(id);
    if (ProfileExists())
        RegisterText(id);
}

// Takes the part before the first newline: "Open\nOpen a file" gives "Open". A string without a
// newline gives empty texts. In text mode the label already shows the words, so the tooltip is
// emptied.
void CCtrlToolBar::RegisterText(UINT id)
{
    CExtCmdItem* command = CmdManager().CmdAllocPtr(ProfileName(), id);
    if (!command)
        return;
    const CString text = CLangModule::Get().LoadString(id);
    const int newline = text.Find(u'\n');
    const CString first = newline < 0 ? CString() : text.Left(newline);
    command->m_sTipTool = first;
    command->m_sTipStatus = first;
    command->m_sMenuText = first;
    if (TextModeOf(id)) {
        command->m_sToolbarText = first;
        command->m_sTipTool.Empty();
    }
    ShowCommandTexts();
}

void CCtrlToolBar::ShowCommandTexts()
{
    // The buttons were made before their commands' icons were cut from the
    // strip.
    UpdateButtonIcons();
    const CString profile = ProfileName();
    for (int i = 0; i < GetButtonCount(); ++i) {
        const UINT id = GetButtonID(i);
        // Entries with id 0 have no command and are passed over.
        CExtCmdItem* command = id ? CmdManager().CmdGetPtr(profile, id) : nullptr;
        QToolButton* button = ButtonWidget(id);
        if (!command || !button)
            continue;
        button->setToolTip(QString::fromUtf16(command->m_sTipTool.GetString()));
        if (!command->m_sToolbarText.IsEmpty())
            SetButtonText(id, command->m_sToolbarText, true);
    }
}

int CCtrlToolBar::RegisterCommands(CCtrlToolBar* bar)
{
    if (!bar) {
        std::vector<CCtrlToolBar*> waiting;
        // The list is emptied before the walk because a bar whose profile is still absent puts
        // itself back during the recursive call. Walking the shared list directly would break the
        // iteration.
        waiting.swap(Waiting());
        int total = 0;
        for (CCtrlToolBar* each : waiting)
            total += RegisterCommands(each);
        return total;
    }
    if (!ProfileExists()) {
        // A bar may register more than once before the profile exists; it is listed only once.
        if (std::find(Waiting().begin(), Waiting().end(), bar) == Waiting().end())
            Waiting().push_back(bar);
        return 0;
    }
    const CString profile = ProfileName();
    // The kit fills a record whose texts are empty from the string table, so
    // it goes first and the bar's own texts are laid over it.
    CmdManager().UpdateFromToolBar(profile, bar->m_toolBarId);
    for (UINT id : bar->m_pending)
        bar->RegisterText(id);
    const int count = bar->GetButtonCount();
    for (int i = 0; i < count; ++i) {
        const UINT id = bar->GetButtonID(i);
        if (id == 0)
            continue;
        CExtCmdItem* command = CmdManager().CmdGetPtr(profile, id);
        // Serves buttons not given to AddButton. A menu text already present marks the record as
        // done; without this check a repeated run could copy an emptied tooltip over the label.
        if (!command || !command->m_sMenuText.IsEmpty())
            continue;
        command->m_sMenuText = command->m_sTipTool;
        if (bar->TextModeOf(id)) {
            command->m_sToolbarText = command->m_sTipTool;
            command->m_sTipTool.Empty();
        }
    }
    bar->ShowCommandTexts();
    return count;
}

// The order matters: the buttons must exist before a combo can be placed on one, and the key
// message is set before the combo's window is created. Registration comes last because it walks
// the loaded buttons. A combo that fails to create is left off the bar but stays owned.
int CCtrlToolBar::OnCreateBar()
{
    LoadToolBar(m_toolBarId);
    for (CExtComboBox2* combo : m_combos) {
        combo->SetKeyNotifyMessage(m_comboKeyMessage);
        if (combo->CreateOnBar(this))
            SetButtonCtrl(UINT(combo->GetDlgCtrlID()), combo);
    }
    RegisterCommands(this);
    return 0;
}

void CCtrlToolBar::DeliverButtonCommand(UINT id)
{
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    // Sent with notification code 0 and no control handle, the form of a menu command, so the
    // receiver handles both alike.
    if (owner)
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}

LRESULT CCtrlToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // The base class must finish creating the bar before buttons are loaded; -1 makes window
        // creation fail.
        if (CExtToolControlBar::WindowProc(message, wParam, lParam) == -1)
            return -1;
        return OnCreateBar();
    }
    case WM_RBUTTONUP:
        return 0;  // no context menu
    case WM_COMMAND:
        // Only a selection from one of the bar's own combos is passed to the owner, with its
        // parameters unchanged. Other commands, and other combos, go to the base class.
        if (HIWORD(wParam) == CBN_SELENDOK && lParam) {
            const HWND from = reinterpret_cast<HWND>(lParam);
            for (CExtComboBox2* combo : m_combos) {
                if (combo->m_hWnd != from)
                    continue;
                CWnd* owner = GetOwner();
                if (!owner)
                    owner = GetParent();
                if (owner)
                    owner->SendMessage(WM_COMMAND, wParam, lParam);
                return 0;
            }
        }
        return CExtToolControlBar::WindowProc(message, wParam, lParam);
    case WM_IDLEUPDATECMDUI:
        // A hidden bar skips the update, as nobody would see the result.
        if (IsWindowVisible())
            // The window holding the bar answers for its buttons, a frame or
            // an editor pane alike.
            OnUpdateCmdUI(GetParent() ? static_cast<CCmdTarget*>(GetParent()) : Frame(), BOOL(wParam));
        return 0;
    default:
        return CExtToolControlBar::WindowProc(message, wParam, lParam);
    }
}
