/*
 * Runs a page on which the user picks a menu style and may lay a background and an audio file over
 * it, with a rendered preview. User actions end in a few setters that change one style object, and
 * those that alter the picture then redraw the preview. The first layout, later resizes through a
 * timer and clicks on the enable box all meet in OnEnable, which also takes the first template's
 * style. The text of the two file fields is state too: a newly chosen template gets its overrides
 * from there. The derived page adds a jump target and reuses the rest.
 */
#include "app/CWndWizMenu.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "create/pipeline/CMenuBuildStep.h"
#include "model/menus/CDvdMenu.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/win/WinClass.h"
#include "ui/controls/TargetMenus.h"
#include "ui/shell/FileCommands.h"
#include "ui/shell/MessageHelpers.h"

#include <algorithm>

namespace {

constexpr UINT kEmptyPreviewText = 173;
constexpr UINT kOptionText = 549;
constexpr UINT kEnableText = 541;
constexpr UINT kBackgroundText = 542;
constexpr UINT kAudioText = 136;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kMargins = 0x00040004;

// The rows below the check boxes, the same on both kinds of page.
#define TQ_WIZ_MENU_FILE_ROWS \
    {1, -1, 8}, \
    {1, int(W::ID_TEMPLATES), 120}, \
    {1, -1, 8}, \
    {0x24, 0, 0}, \
    {4, int(W::ID_BACKGROUND_LABEL), 0}, \
    {1, -1, 10}, \
    {3, int(W::ID_BACKGROUND), 0}, \
    {1, -1, 4}, \
    {4, int(W::ID_BROWSE_BACKGROUND), 0}, \
    {1, -1, 4}, \
    {4, int(W::ID_CLEAR_BACKGROUND), 0}, \
    {0xF0, -1, 0}, \
    {1, -1, 8}, \
    {0x24, 0, 0}, \
    {4, int(W::ID_AUDIO_LABEL), 0}, \
    {1, -1, 10}, \
    {3, int(W::ID_AUDIO), 0}, \
    {1, -1, 4}, \
    {4, int(W::ID_BROWSE_AUDIO), 0}, \
    {1, -1, 4}, \
    {4, int(W::ID_CLEAR_AUDIO), 0}, \
    {0xF0, -1, 0}, \
    {0xF0, -1, 0},

const ExtLayoutEntry* LayoutTable()
{
    using W = CWndWizMenu;
    // Static, because the layout base class is handed only a pointer to the table, which has to
    // outlive this call.
    static const ExtLayoutEntry table[] = {
        {0x13, 0, kMargins},
        {3, int(W::ID_PREVIEW), 0},
        {0x24, 0, 0},
        {4, int(W::ID_OPTION), 0},
        {3, -1, 0},
        {4, int(W::ID_ENABLE), 0},
        {0xF0, -1, 0},
        TQ_WIZ_MENU_FILE_ROWS
        {0, -1, 0},
    };
    return table;
}

// The target label and combo take the enable box's place.
const ExtLayoutEntry* TargetLayoutTable()
{
    using W = CWndWizMenuTarget;
    // The base class still creates the enable box for this page, but no row here places it, so it
    // keeps the empty rectangle it was created with.
    static const ExtLayoutEntry table[] = {
        {0x13, 0, kMargins},
        {3, int(W::ID_PREVIEW), 0},
        {0x24, 0, 0},
        {4, int(W::ID_OPTION), 0},
        {3, -1, 0},
        {4, int(W::ID_TARGET_LABEL), 0},
        {1, -1, 6},
        {4, int(W::ID_TARGET), 0},
        {0xF0, -1, 0},
        TQ_WIZ_MENU_FILE_ROWS
        {0, -1, 0},
    };
    return table;
}
#undef TQ_WIZ_MENU_FILE_ROWS

// An empty path gives a default token without asking the asset manager; the setters use that to
// mean "no file".
CAssetToken TokenOf(const CString& path)
{
    CAssetToken token;
    if (!path.IsEmpty())
        CAssetManager::Instance().MakeToken(path, token);
    return token;
}

CString TextOf(CWnd& field)
{
    CString text;
    field.GetWindowText(text);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndWizMenu, CExtLayoutWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_COMMAND(CWndWizMenu::ID_ENABLE, OnEnable)
ON_COMMAND(CWndWizMenu::ID_OPTION, OnOption)
ON_COMMAND(CWndWizMenu::ID_BROWSE_BACKGROUND, OnBrowseBackground)
ON_COMMAND(CWndWizMenu::ID_BROWSE_AUDIO, OnBrowseAudio)
ON_COMMAND(CWndWizMenu::ID_CLEAR_BACKGROUND, OnClearBackground)
ON_COMMAND(CWndWizMenu::ID_CLEAR_AUDIO, OnClearAudio)
ON_NOTIFY(NM_CLICK, CWndWizMenu::ID_TEMPLATES, OnTemplateClick)
END_MESSAGE_MAP()

CWndWizMenu::CWndWizMenu(int templateFlags) : CWndWizMenu(templateFlags, LayoutTable()) {}

CWndWizMenu::CWndWizMenu(int templateFlags, const ExtLayoutEntry* table)
    : CExtLayoutWnd(table), m_templates(templateFlags)
{
}

CWndWizMenu::~CWndWizMenu() = default;

BOOL CWndWizMenu::Create(CWnd* parent, const RECT& rect, UINT id)
{
    return CreateEx(0, AfxRegisterWndClass(0), u"CWndWizMenu", kChild | WS_CLIPCHILDREN, rect, parent, id);
}

// The children are created with empty rectangles and get their places from the layout table later.
// Returning -1 makes the creation of the whole window fail.
int CWndWizMenu::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    const RECT none{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    CFont* plain = CGlobal::Instance().GetFont(1, 9, false, false);
    auto font = [](CWnd& wnd, CFont* f) {
        wnd.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(f ? HFONT(f->GetSafeHandle()) : nullptr), TRUE);
    };
    // Each step runs only while ok is still true, so after the first failure no further control is
    // created.
    bool ok = m_preview.Create(CResString(kEmptyPreviewText), this, none, kChild, ID_PREVIEW, 0);
    ok = ok && m_optionBox.Create(CResString(kOptionText), kChild | WS_TABSTOP | BS_AUTOCHECKBOX, none, this, ID_OPTION);
    ok = ok && m_enableBox.Create(CResString(kEnableText), kChild | WS_TABSTOP | BS_AUTOCHECKBOX, none, this, ID_ENABLE);
    ok = ok && m_templates.Create(u"", this, none, kChild | WS_TABSTOP | WS_BORDER, ID_TEMPLATES);
    ok = ok && m_backgroundLabel.Create(CResString(kBackgroundText), kChild, none, this, ID_BACKGROUND_LABEL);
    ok = ok && m_audioLabel.Create(CResString(kAudioText), kChild, none, this, ID_AUDIO_LABEL);
    ok = ok && m_backgroundField.Create(kChild | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, none, this, ID_BACKGROUND);
    ok = ok && m_audioField.Create(kChild | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, none, this, ID_AUDIO);
    ok = ok && m_browseBackground.Create(u"...", kChild | WS_TABSTOP, none, this, ID_BROWSE_BACKGROUND);
    ok = ok && m_browseAudio.Create(u"...", kChild | WS_TABSTOP, none, this, ID_BROWSE_AUDIO);
    ok = ok && m_clearBackground.Create(u"X", kChild | WS_TABSTOP, none, this, ID_CLEAR_BACKGROUND);
    ok = ok && m_clearAudio.Create(u"X", kChild | WS_TABSTOP, none, this, ID_CLEAR_AUDIO);
    if (!ok)
        return -1;
    for (CWnd* wnd : std::initializer_list<CWnd*>{&m_optionBox, &m_enableBox, &m_audioField, &m_backgroundField})
        font(*wnd, plain);
    font(m_backgroundLabel, bold);
    font(m_audioLabel, bold);
    // The boxes must start out matching the fields, because OnEnable and OnOption read the state
    // back from the boxes. OnEnable runs after the first layout even when nobody has clicked.
    m_optionBox.SetCheck(m_option ? 1 : 0);
    m_enableBox.SetCheck(m_enabled ? 1 : 0);
    return 0;
}

// Answers size queries for the check boxes, labels and small buttons. Other requests, and other
// controls such as the preview, the list and the file fields, go to the base class.
LRESULT CWndWizMenu::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request || request->kind != LayoutRequest::kSizeQuery)
        return CExtLayoutWnd::OnLayoutRequest(id, request);
    int w = 0;
    int h = 0;
    switch (id) {
    case ID_OPTION:
    case ID_ENABLE:
        w = 100;
        h = 20;
        break;
    case ID_BACKGROUND_LABEL:
    case ID_AUDIO_LABEL:
        // Both labels as wide as the wider, so the fields line up.
        w = std::max(GetWindowTextExtent(&m_backgroundLabel).cx, GetWindowTextExtent(&m_audioLabel).cx) + 4;
        h = 20;
        break;
    case ID_BROWSE_BACKGROUND:
    case ID_BROWSE_AUDIO:
    case ID_CLEAR_BACKGROUND:
    case ID_CLEAR_AUDIO:
        w = h = 24;
        break;
    default:
        return CExtLayoutWnd::OnLayoutRequest(id, request);
    }
    // Minimum and natural size are set alike, so a browse button, for example, reports 24 by 24
    // for both.
    request->size.naturalWidth = request->size.minWidth = w;
    request->size.naturalHeight = request->size.minHeight = h;
    return 1;
}

// The base class places the controls first. A size below 1 in either direction, as before the
// window is really shown, neither draws nor uses up the first-layout step.
void CWndWizMenu::RecalcLayout(UINT type, int cx, int cy)
{
    CExtLayoutWnd::RecalcLayout(type, cx, cy);
    if (cx < 1 || cy < 1)
        return;
    if (!m_laidOut) {
        m_laidOut = true;
        // Sent as if the enable box had been clicked, but the box itself does not toggle. Posting
        // lets the current layout finish before OnEnable takes the first template and draws.
        PostMessage(WM_COMMAND, ID_ENABLE, 0);
        return;
    }
    // A new resize within the delay starts the wait again.
    SetTimer(kPreviewTimer, kPreviewDelayMs);
}

void CWndWizMenu::OnTimer(UINT_PTR id)
{
    if (id != kPreviewTimer)
        return;
    // A window timer repeats until it is killed; without this the preview would be drawn again
    // every 100 ms.
    KillTimer(kPreviewTimer);
    PostMessage(WM_COMMAND, ID_ENABLE, 0);
}

// Safe to run repeatedly, since it reads the box rather than toggling a state, and m_styleTaken
// keeps it from assigning the first template again over a later choice.
void CWndWizMenu::OnEnable()
{
    // The page starts on the first template once the list has it.
    if (!m_styleTaken && m_templates.GetItemCount() > 0) {
        // The list keeps a style pointer as item data. If it is null, m_styleTaken stays false and
        // the next call tries again.
        if (auto* first = reinterpret_cast<CStyleMenu*>(m_templates.GetItemData(0))) {
            m_style.Assign(*first);
            m_styleTaken = true;
        }
    }
    m_enabled = m_enableBox.GetCheck() != 0;
    // The two check boxes are left out of this list: a disabled enable box could not be used to
    // turn the page on again.
    for (CWnd* wnd : std::initializer_list<CWnd*>{&m_templates, &m_preview, &m_backgroundLabel, &m_audioLabel,
                                                  &m_backgroundField, &m_audioField, &m_browseBackground,
                                                  &m_browseAudio, &m_clearBackground, &m_clearAudio})
        wnd->EnableWindow(m_enabled);
    RedrawPreview();
}

void CWndWizMenu::OnOption()
{
    m_option = m_optionBox.GetCheck() != 0;
}

// Applies the style to a temporary menu and renders that at 400 by 300. A disabled page, or a
// nonzero code from either step, clears the picture instead; the counter goes up in both cases.
void CWndWizMenu::RedrawPreview()
{
    ++m_previews;
    if (m_enabled) {
        CDvdMenu menu;
        PLDIBSection picture;
        if (m_style.ApplyTo(&menu) == 0 &&
            CMenuBuildStep(nullptr).RenderMenuToBitmap(menu, kPreviewWidth, kPreviewHeight, picture) == 0) {
            m_preview.SetImage(&picture, CGlobal::Instance().GetColor(0));
            return;
        }
    }
    m_preview.SetImage(nullptr, CGlobal::Instance().GetColor(0));
}

// m_chosen starts at 0, so asking for template 0 on a new page changes nothing here; OnEnable is
// what takes that first style. An index of -1 or one past the end is ignored as well.
void CWndWizMenu::ChooseTemplate(int index)
{
    if (index == m_chosen || index < 0 || index >= m_templates.GetItemCount())
        return;
    auto* chosen = reinterpret_cast<CStyleMenu*>(m_templates.GetItemData(index));
    if (!chosen)
        return;
    // Set only after the null check, so a failed choice leaves both the index and the style as
    // they were.
    m_chosen = index;
    m_style.Assign(*chosen);
    // Stops a later OnEnable from replacing this choice with the first template.
    m_styleTaken = true;
    // The page's own files stay over the template's.
    if (const CString background = TextOf(m_backgroundField); !background.IsEmpty())
        m_style.SetBackground(TokenOf(background));
    if (const CString audio = TextOf(m_audioField); !audio.IsEmpty())
        m_style.SetAudio(TokenOf(audio));
    RedrawPreview();
}

void CWndWizMenu::OnTemplateClick(NMHDR*, LRESULT*)
{
    // With no row selected this passes -1, which ChooseTemplate ignores.
    ChooseTemplate(m_templates.GetNextItem(-1, LVNI_SELECTED));
}

void CWndWizMenu::SetBackgroundFile(const CString& path)
{
    // The field must hold the path, because ChooseTemplate reads it to put the file back over the
    // next template.
    m_backgroundField.SetWindowText(path);
    if (!path.IsEmpty()) {
        m_style.SetBackground(TokenOf(path));
    } else {
        // Back to the chosen template's own background.
        const int index = m_chosen;
        // The range check matters even for the initial index 0, since the list may be empty; a
        // default token is used then.
        auto* chosen = index >= 0 && index < m_templates.GetItemCount()
                           ? reinterpret_cast<CStyleMenu*>(m_templates.GetItemData(index))
                           : nullptr;
        m_style.SetBackground(chosen ? chosen->GetBackgroundToken() : CAssetToken());
    }
    RedrawPreview();
}

// Unlike the background, an empty path does not bring back the template's own sound: the style
// gets a default token. Sound does not show in the preview, so nothing is redrawn.
void CWndWizMenu::SetAudioFile(const CString& path)
{
    m_audioField.SetWindowText(path);
    m_style.SetAudio(TokenOf(path));
}

void CWndWizMenu::OnBrowseBackground()
{
    CString path;
    if (BrowseVideoOrImageFile(path) && !path.IsEmpty())
        SetBackgroundFile(path);
}

void CWndWizMenu::OnBrowseAudio()
{
    CString path;
    if (!BrowseAudioFile(path) || path.IsEmpty())
        return;
    // A sound no menu can use is refused now, in words, as the menu
    // editor's audio refuses it: not at Finish, after the user's work.
    CAssetToken token;
    // This token serves only the checks; SetAudioFile makes its own from the path once both have
    // passed.
    int code = CAssetManager::Instance().MakeToken(path, token);
    if (code != 0) {
        ShowMediaLoadError(code, path);
        return;
    }
    if ((code = CDvdMenu::CheckAudio(token)) != 0) {
        ShowAudioCompatErrorFor(code, token);
        return;
    }
    SetAudioFile(path);
}

void CWndWizMenu::OnClearBackground()
{
    // With an empty field the template's background is already in use, so a needless redraw is
    // spared.
    if (!TextOf(m_backgroundField).IsEmpty())
        SetBackgroundFile(CString());
}

void CWndWizMenu::OnClearAudio()
{
    SetAudioFile(CString());
}

// ---- CWndWizMenuTarget ----------------------------------------------------

namespace {
constexpr UINT kTargetLabelText = 550;
// Menus and play lists only: a chapter menu returns to a menu or a list.
constexpr UINT kTargetExclusions = TARGETS_NO_TRACKS | TARGETS_NO_PLAYLISTS;
}  // namespace

// This map's WM_CREATE entry takes precedence over the base map's, so OnCreate has to call the
// base version itself. Commands and timers not listed here still reach the base handlers.
BEGIN_MESSAGE_MAP(CWndWizMenuTarget, CWndWizMenu)
ON_WM_CREATE()
ON_MESSAGE(CWndWizMenuTarget::WM_TARGET_PICKED, OnTargetPicked)
END_MESSAGE_MAP()

CWndWizMenuTarget::CWndWizMenuTarget(int templateFlags) : CWndWizMenu(templateFlags, TargetLayoutTable()) {}

CWndWizMenuTarget::~CWndWizMenuTarget() = default;

int CWndWizMenuTarget::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndWizMenu::OnCreate(cs) == -1)
        return -1;
    const RECT none{0, 0, 0, 0};
    if (!m_targetLabel.Create(CResString(kTargetLabelText), kChild, none, this, ID_TARGET_LABEL))
        return -1;
    m_targetLabel.SetFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    if (CFont* plain = CGlobal::Instance().GetFont(1, 9, false, false))
        m_targetLabel.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(plain->GetSafeHandle())), TRUE);
    m_targetCombo.SetExcludeFlags(kTargetExclusions);
    if (!m_targetCombo.Create(kChild | WS_TABSTOP, none, this, ID_TARGET, WM_TARGET_PICKED))
        return -1;
    // Shows the initial target, which is null until one is picked.
    m_targetCombo.ShowTarget(m_target);
    return 0;
}

// Only the size queries of the two added controls are answered here, 100 by 20 for the label and
// 120 by 24 for the combo; the base page handles the rest.
LRESULT CWndWizMenuTarget::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery && (id == ID_TARGET_LABEL || id == ID_TARGET)) {
        const bool label = id == ID_TARGET_LABEL;
        request->size.naturalWidth = request->size.minWidth = label ? 100 : 120;
        request->size.naturalHeight = request->size.minHeight = label ? 20 : 24;
        return 1;
    }
    return CWndWizMenu::OnLayoutRequest(id, request);
}

LRESULT CWndWizMenuTarget::OnTargetPicked(WPARAM wParam, LPARAM)
{
    // The message carries the object's address in wParam. The page only keeps the pointer, so the
    // object must outlive its use here.
    m_target = reinterpret_cast<CDvdTgtProjObj*>(wParam);
    m_targetCombo.ShowTarget(m_target);
    return 0;
}
