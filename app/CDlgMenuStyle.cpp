/*
 * Puts the menu page above OK and Cancel and carries the user's choice back to the chapter-menu
 * command. MenuStyleRunner opens the dialog modally and, after OK, takes the values from the page
 * before both go out of scope. OnCreate makes the page and buttons with empty rectangles; OnSize
 * has m_layout place them, with the button sizes supplied by OnLayoutMgr.
 */
#include "app/CDlgMenuStyle.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/styles/CStyleMenu.h"
#include "platform/win/CWinApp.h"
#include "ui/shell/FileCommands.h"

namespace {

constexpr DWORD DS_MODALFRAME = 0x80;
constexpr UINT kCaptionText = 547;
constexpr UINT kOkText = 177;
constexpr UINT kCancelText = 140;

using E = ExtLayoutEntry;
// V 20,20:rest [ 4096:rest ; gap 20 ; H:nat [ gap:rest ; 1:nat ; gap -20 ; 2:nat ] ]
const ExtLayoutEntry kLayout[] = {
    E(E::kVertical | E::kRest, 0, 0x00140014),
    E(E::kRest, int(CDlgMenuStyle::ID_PAGE), 0),
    E(E::kFixed, -1, 20),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kRest, -1, 0),
    E(E::kNatural, IDOK, 0),
    E(E::kFixed, -1, DWORD(-20)),
    E(E::kNatural, IDCANCEL, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

// The chapter-menu command's dialog: the page's style, range option and
// return target are the choice.
class MenuStyleRunner : public CChapterMenuRunner {
public:
    bool RunMenuStyleDialog(CDvdTrack&, ChapterMenuChoice& choice) override
    {
        CDlgMenuStyle dialog(AfxGetMainWnd());
        // Any answer but OK leaves the caller's choice untouched.
        if (dialog.DoModal() != IDOK)
            return false;
        CWndWizMenuTarget& page = dialog.GetPage();
        // The choice gets a style object of its own, since the page is destroyed with the dialog
        // on return.
        choice.style = std::make_unique<CStyleMenu>(page.GetStyle());
        choice.range = page.GetOption();
        choice.returnTarget = page.GetTarget();
        return true;
    }
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgMenuStyle, CDialog)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_REGISTERED_MESSAGE(WM_LAYOUTMGR(), OnLayoutMgr)
END_MESSAGE_MAP()

CDlgMenuStyle::CDlgMenuStyle(CWnd* parent)
    : CDialog(kTemplate, parent), m_layout(kLayout), m_page(CCtrlPalTemplateList::FLAG_SCENES)
{
}

CDlgMenuStyle::~CDlgMenuStyle()
{
    // The window is destroyed here, while the page and the buttons, which are members, still
    // exist.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

CString CDlgMenuStyle::DialogCaption() const
{
    return CResString(kCaptionText);
}

int CDlgMenuStyle::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    // The sizing border lets the user resize the dialog, and WS_CLIPCHILDREN keeps its background
    // painting off the page and buttons.
    ModifyStyle(DS_MODALFRAME, WS_CLIPCHILDREN | WS_THICKFRAME);
    const RECT none{0, 0, 0, 0};
    if (!m_page.Create(this, none, ID_PAGE))
        return -1;
    if (!m_ok.Create(CResString(kOkText), WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, IDOK) ||
        !m_cancel.Create(CResString(kCancelText), WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, IDCANCEL))
        return -1;
    // The font is optional: when there is none, the buttons keep the one they have.
    if (CFont* font = CGlobal::Instance().GetFont(1, 9, false, false)) {
        for (CWnd* button : {static_cast<CWnd*>(&m_ok), static_cast<CWnd*>(&m_cancel)})
            button->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(font->GetSafeHandle())), TRUE);
    }
    return 0;
}

void CDlgMenuStyle::OnSize(UINT, int cx, int cy)
{
    Default();
    m_layout.LayoutWindow(this, cx, cy);
}

BOOL CDlgMenuStyle::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}

LRESULT CDlgMenuStyle::OnLayoutMgr(WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<LayoutRequest*>(lParam);
    const int id = int(wParam);
    // Only size queries for the two buttons are answered. Natural and minimum size are equal, so
    // neither button asks for more than its fixed size or accepts less.
    if (!request || request->kind != LayoutRequest::kSizeQuery || (id != IDOK && id != IDCANCEL))
        return 0;
    request->size.naturalWidth = request->size.minWidth = kButtonWidth;
    request->size.naturalHeight = request->size.minHeight = kButtonHeight;
    return 1;
}

void RegisterMenuStyleDialog()
{
    // Static because the registration keeps using this address after the function has returned.
    static MenuStyleRunner runner;
    SetChapterMenuRunner(&runner);
}
