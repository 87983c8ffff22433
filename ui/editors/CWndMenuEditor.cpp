/*
 * Runs the menu page of the editor: a header bar above a scrolled canvas with a ruler on its top
 * and left edges. Project hints and list messages end in ShowMenu, which gives the canvas, scroll
 * box and rulers the same menu and size. Commands reach OnCmdMsg, are tried here, then on the
 * canvas, then in the base class; those that edit the menu refresh the canvas or insert through
 * it, and most then notify the project. The rulers work directly on the marker sets owned by the
 * canvas, so both must be created before they are joined, and the sets are detached while another
 * menu is loaded.
 */
#include "ui/editors/CWndMenuEditor.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/CDvdProject.h"
#include "platform/win/WinMsgMap.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/shell/FileCommands.h"
#include "ui/shell/MessageHelpers.h"

#include <vector>

IMPLEMENT_DYNAMIC(CWndMenuEditor, CWndProjObjEditor)

BEGIN_MESSAGE_MAP(CWndMenuEditor, CWndProjObjEditor)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_REGISTERED_MESSAGE(WM_LAYOUTMGR(), OnLayoutMgr)
    ON_MESSAGE(WM_ITEMS_ADDED_REMOVED, OnItemsAddedRemoved)
    ON_MESSAGE(WM_ITEMS_MOVED, OnItemsMoved)
    ON_MESSAGE(WM_BUTTON_TARGET_CHANGED, OnButtonTargetChanged)
    ON_MESSAGE(WM_TEXT_CHANGED, OnTextChanged)
    ON_MESSAGE(WM_TRACK_CHANGED, OnTrackChanged)
    ON_MESSAGE(WM_CANVAS_MOUSE, OnCanvasMouse)
    ON_MESSAGE(WM_CANVAS_AUDIO, OnCanvasAudio)
    ON_MESSAGE(WM_RULER_CHANGED, OnRulerChanged)
    ON_MESSAGE(WM_SCROLLED, OnScrolled)
END_MESSAGE_MAP()

namespace {

// V 8,8:rest [ header 22 ; H:nat [ gap 20 ; top ruler rest ] ; H:rest [ left ruler 20 ; scroll box rest ] ]
const ExtLayoutEntry kLayout[] = {
    {0x13, 0, MAKELONG(8, 8)},
    {1, 4096, 22},
    {0x24, 0, 0},
    {1, -1, 20},
    {3, 4097, 0},
    {240, 0, 0},
    {0x23, 0, 0},
    {1, 4098, 20},
    {3, 4099, 0},
    {240, 0, 0},
    {240, 0, 0},
    {0, 0, 0},
};

constexpr COLORREF kScrollBackground = 0x888888;
constexpr UINT kToolBar = 28;
constexpr UINT kComboId = 32830;
constexpr UINT kNewId = 32772;
constexpr UINT kDeleteId = 32790;
constexpr UINT kDuplicateId = 34158;
constexpr UINT kViewButton = 32907;
// The same number as kToolBar does not clash: this one goes to LoadMenu, which looks among menu
// resources only.
constexpr UINT kMenuMenu = 28;
constexpr UINT kViewMenu = 379;
constexpr UINT kPlay = 32812;
constexpr UINT kStop = 32817;
constexpr UINT kGuides = 34012;
constexpr UINT kSnap = 34022;
constexpr UINT kSafeArea = 34043;
constexpr UINT kOutlines = 34013;
constexpr UINT kNames = 34023;
constexpr UINT kHighlight = 34014;
constexpr UINT kNewTextText = 462;
constexpr UINT kAlignFailedText = 524;
constexpr UINT kNumberedText = 327;
constexpr UINT kSubmenuButtonText = 323;
// Size asked of PlaceNewItem for a new button or drop zone, and for the button of a linked menu. A
// text item is measured instead.
constexpr int kNewItemWidth = 120;
constexpr int kNewItemHeight = 90;

// Alignment commands and their kinds.
struct AlignCommand {
    // Pairs a command with the kind number that CCanvasMenuModel's owner, the canvas, expects in
    // Align.
    UINT id;
    int kind;
};
// The ids do not run in the order of the kinds, so a table is needed rather than a subtraction:
// 34036 gives kind 0 (same height), 34185 gives 2 (same size), 34038 gives 3 (left edges).
constexpr AlignCommand kAlignCommands[] = {{34036, 0}, {34186, 1}, {34185, 2}, {34038, 3},
                                           {34039, 4}, {34040, 5}, {34041, 6}};

// Gives -1 for a command that is no alignment. Kind 0 is valid, so callers must test for >= 0 and
// not for non-zero.
int AlignKind(UINT id)
{
    for (const AlignCommand& c : kAlignCommands) {
        if (c.id == id)
            return c.kind;
    }
    return -1;
}

// Null when no project is open or the open one is of another class; callers check before using it.
CDvdProject* ProjectOf()
{
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

// The comparison is case-sensitive, so "Main-a" does not block "main-a".
bool MenuNameTaken(CDvdProject& project, const CString& name)
{
    for (int i = 0; i < project.GetMenuCount(); ++i) {
        if (CString(project.GetMenuAt(i)->GetName()) == name)
            return true;
    }
    return false;
}

}  // namespace

CWndMenuEditor::CWndMenuEditor()
    : m_layout(kLayout), m_scroll(0, 0, kScrollBackground)
{
}

CWndMenuEditor::~CWndMenuEditor()
{
    // The window goes while the canvas, rulers and scroll box still exist as members, because
    // destroying it also destroys their child windows.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CWndMenuEditor::Create(DWORD style, CWnd* parent)
{
    return CWndProjObjEditor::Create(kToolBar, kComboId, kNewId, kDeleteId, kDuplicateId, style, parent);
}

// The text ids do not follow the modes: 1 takes 225 and 2 takes 224. An unknown mode empties the
// text, so nothing of the caller's old string remains.
void CWndMenuEditor::GetPlaceholderText(CString& text, int mode)
{
    switch (mode) {
    case 0:
        text = CResString(223);
        break;
    case 1:
        text = CResString(225);
        break;
    case 2:
        text = CResString(224);
        break;
    default:
        text.Empty();
        break;
    }
}

int CWndMenuEditor::OnCreate(LPCREATESTRUCT cs)
{
    // -1 makes Windows give up the window, so nothing of this class is built on a base that
    // failed.
    if (CWndProjObjEditor::OnCreate(cs) == -1)
        return -1;
    m_menuMenu.LoadMenu(kMenuMenu);
    m_viewMenu.LoadMenu(kViewMenu);
    // The first popup of the resource is used where there is one, otherwise the loaded menu
    // itself. The popups belong to the member menus, which must therefore stay loaded as long as
    // the header uses them.
    m_header.SetButtonMenu(kMenuButton, m_menuMenu.GetSubMenu(0) ? m_menuMenu.GetSubMenu(0) : &m_menuMenu);
    // Its command's text is its label: registered as the bar's own command,
    // now or, while the command profile does not exist yet, with the bar's
    // other commands once it does (the button has no text before that).
    m_header.SetButtonTextMode(kMenuButton, 1);
    m_header.AddButton(kMenuButton);
    m_header.SetButtonMenu(kViewButton, m_viewMenu.GetSubMenu(0) ? m_viewMenu.GetSubMenu(0) : &m_viewMenu);
    // The eight messages must stand in the order of CWndMenuCanvas::Role, since Create takes them
    // by position and all are plain UINTs: a swap would compile and send reports to the wrong
    // handler.
    m_canvas.Create(WS_CHILD | WS_VISIBLE, this, kCanvasId, WM_OBJ_CHANGED, WM_ITEMS_ADDED_REMOVED, WM_ITEMS_MOVED,
                    WM_BUTTON_TARGET_CHANGED, WM_TEXT_CHANGED, WM_TRACK_CHANGED, WM_CANVAS_MOUSE, WM_CANVAS_AUDIO);
    m_scroll.Create(WS_CHILD | WS_VISIBLE, this, kScrollId, WM_SCROLLED);
    m_scroll.SetChild(&m_canvas);
    // Not absolute: the scroll box centres a canvas smaller than itself, and
    // the rulers centre their scale the same way, so 0 stays on its edge.
    m_horizontalRuler.Create(TRUE, m_rulerThickness, WS_CHILD | WS_VISIBLE, this, kHorizontalRulerId, FALSE,
                             WM_RULER_CHANGED);
    m_verticalRuler.Create(FALSE, m_rulerThickness, WS_CHILD | WS_VISIBLE, this, kVerticalRulerId, FALSE,
                           WM_RULER_CHANGED);
    // SetScale is called with only some values at a time, the others being -1. Here the first is
    // 0, as no menu is shown yet; ShowMenu later gives the menu's size, and FollowScroll the
    // visible length and scroll position.
    for (CCanvasRuler* ruler : {&m_horizontalRuler, &m_verticalRuler})
        ruler->SetScale(0, 10, -1, -1);
    m_horizontalRuler.SetMarkerSet(&m_canvas.GetHorizontalSet());
    m_verticalRuler.SetMarkerSet(&m_canvas.GetVerticalSet());
    // Comes last because it acts on the canvas and both rulers, which must have been created.
    GuidesOn();
    return 0;
}

// Turns the guides on everywhere at once: lines on the canvas, markers on the rulers, and snapping
// if the user's snap switch is on. m_guides records this for the menu's check mark.
void CWndMenuEditor::GuidesOn()
{
    m_canvas.ShowGuideLines(TRUE);
    m_canvas.SetSnapDistance(m_snap ? kSnapDistance : 0);
    m_horizontalRuler.ShowMarkers(TRUE);
    m_verticalRuler.ShowMarkers(TRUE);
    m_guides = TRUE;
}

// Gives each ruler the visible length and scroll position of the box along its own axis. It must
// run after anything that resizes the box or changes its content, or the scales would no longer
// line up with the canvas.
void CWndMenuEditor::FollowScroll()
{
    RECT client{0, 0, 0, 0};
    // Until the box has a window, the rectangle stays zero and the rulers get length 0.
    if (m_scroll.m_hWnd)
        m_scroll.GetClientRect(&client);
    m_horizontalRuler.SetScale(-1, -1, client.right, m_scroll.m_scrollX);
    m_verticalRuler.SetScale(-1, -1, client.bottom, m_scroll.m_scrollY);
}

void CWndMenuEditor::OnSize(UINT, int cx, int cy)
{
    // The layout goes first, because FollowScroll reads the scroll box's new client size.
    m_layout.LayoutWindow(this, cx, cy);
    FollowScroll();
}

// A hidden page keeps no device for its menu (its back buffer and the
// textures and decoders of every item, megabytes): made again when it shows.
void CWndMenuEditor::OnShowWindow(BOOL show, UINT)
{
    // The preview is stopped before Park takes the device away, and m_playing is cleared so that
    // Play is offered again when the page returns.
    if (!show && m_playing) {
        m_canvas.PlayPreview(FALSE);
        m_playing = FALSE;
    }
    m_canvas.Park(!show);
}

// Answers the layout manager's two requests: how large a ruler wants to be, and that a row has
// been dragged to a new size. A result of 1 marks a size query as answered; other children get 0.
LRESULT CWndMenuEditor::OnLayoutMgr(WPARAM, LPARAM lParam)
{
    auto* request = reinterpret_cast<LayoutRequest*>(lParam);
    if (!request)
        return 0;
    if (request->kind == LayoutRequest::kSizeQuery) {
        if (request->id == int(kHorizontalRulerId)) {
            // Natural, least and greatest size are equal, so the layout can neither stretch nor
            // squeeze the ruler's thickness. The other direction is left to the layout.
            request->size.naturalHeight = request->size.minHeight = request->size.maxHeight = m_rulerThickness;
            return 1;
        }
        if (request->id == int(kVerticalRulerId)) {
            request->size.naturalWidth = request->size.minWidth = request->size.maxWidth = m_rulerThickness;
            return 1;
        }
        return 0;
    }
    if (request->kind == LayoutRequest::kResize) {
        // An id that is not in this window's layout finds no entry and changes nothing. Otherwise
        // the entry takes the drag's distance and the whole window is laid out again at its
        // present size.
        if (ExtLayoutEntry* row = m_layout.FindEntry(request->id)) {
            m_layout.ResizeEntry(row, request->resize.dx, request->resize.dy, this);
            RECT client;
            GetClientRect(&client);
            m_layout.LayoutWindow(this, client.right, client.bottom);
        }
    }
    return 0;
}

// ---- Showing ----------------------------------------------------------------------------------------

void CWndMenuEditor::ShowMenu(CDvdMenu* menu, bool takeProperties)
{
    // A preview belongs to the menu being left, so it ends before the canvas takes another one.
    if (m_playing) {
        m_canvas.PlayPreview(FALSE);
        m_playing = FALSE;
    }
    // The rulers let go of the marker sets while SetMenu changes the menu behind them, and get
    // them back below once the new scale is set.
    m_horizontalRuler.SetMarkerSet(nullptr);
    m_verticalRuler.SetMarkerSet(nullptr);
    // The result is not needed for the steps below: the menu stays bound even when no device can
    // be made, so sizes and rulers follow it all the same.
    m_canvas.SetMenu(menu);
    const int width = menu ? menu->GetCanvasWidth() : 0;
    const int height = menu ? menu->GetCanvasHeight() : 0;
    m_scroll.SetContentSize(width, height, 0, 0);
    m_horizontalRuler.SetScale(width, -1, -1, -1);
    m_verticalRuler.SetScale(height, -1, -1, -1);
    if (menu && takeProperties)
        CGlobal::Instance().SetCurrentObject(menu->GetKindTag());
    m_horizontalRuler.SetMarkerSet(&m_canvas.GetHorizontalSet());
    m_verticalRuler.SetMarkerSet(&m_canvas.GetVerticalSet());
    // The new content size may have changed the scroll position or the visible area, so the rulers
    // read them again.
    FollowScroll();
    if (m_hWnd)
        Invalidate(TRUE);
}

// Chooses between showing a menu anew and merely refreshing items of the one shown. Other hints
// are ignored.
void CWndMenuEditor::OnProjectChange(UINT hint, int currentIndex, LPARAM parameter)
{
    CDvdProject* project = ProjectOf();
    switch (hint) {
    case ChangeHint::REFRESH:
    case ChangeHint::MENU_ADDED:
    case ChangeHint::MENU_REMOVED:
    case ChangeHint::MENU_SELECTED:
        // An added, removed or selected menu becomes the current object; a plain refresh does so
        // only if TakesPropertiesOnRefresh agrees. Without a project the canvas is emptied.
        ShowMenu(project ? project->GetMenuAt(currentIndex) : nullptr,
                 hint != ChangeHint::REFRESH || TakesPropertiesOnRefresh());
        break;
    case ChangeHint::MENU_CHANGED:
        // A change of the whole menu rebuilds the page from the project's current menu. A smaller
        // one passes its parameter on, and the canvas refreshes items only.
        if (parameter == MenuChange::WHOLE)
            ShowMenu(project ? project->GetCurrentMenu() : nullptr);
        else
            m_canvas.RefreshItems(parameter);
        break;
    default:
        break;
    }
}

void CWndMenuEditor::OnMediaReadAgain(const CMediaReadAgain& files)
{
    // Files that the shown menu does not use cost no redraw.
    if (CDvdMenu* shown = m_canvas.GetMenu(); shown && files.MadeFromOne(shown))
        m_canvas.RefreshMedia();
}

// Null stands for an unnamed object and always shows the current menu again; a named one matters
// only if it is the menu on the canvas. The pointer is only compared, never read through, as its
// object may already be gone.
void CWndMenuEditor::OnObjectGone(const CObject* object)
{
    if (object && object != m_canvas.GetMenu())
        return;
    CDvdProject* project = ProjectOf();
    // With false, this replacement does not take over the current object.
    ShowMenu(project ? project->GetCurrentMenu() : nullptr, false);
}

void CWndMenuEditor::OnEditorMessage(UINT message, LPARAM, int index)
{
    if (message != WM_OBJ_SELECTED && message != WM_OBJ_ADDED && message != WM_OBJ_REMOVED)
        return;
    CDvdProject* project = ProjectOf();
    CDvdMenu* menu = project ? project->GetMenuAt(index) : nullptr;
    // The project's current menu is set first, so that a later hint which asks for GetCurrentMenu
    // finds the menu shown here.
    if (project)
        project->SetCurrentMenu(menu);
    ShowMenu(menu);
}

// ---- Messages from the canvas, rulers and scroll box -----------------------------------------------

LRESULT CWndMenuEditor::OnCanvasMouse(WPARAM wParam, LPARAM lParam)
{
    const int x = int(wParam);
    const int y = int(lParam);
    int width = 0;
    int height = 0;
    m_horizontalRuler.GetScale(&width, nullptr, nullptr, nullptr);
    m_verticalRuler.GetScale(&height, nullptr, nullptr, nullptr);
    if (x >= 0 && x < width && y >= 0 && y < height) {
        m_horizontalRuler.ShowHoverLine(x);
        m_verticalRuler.ShowHoverLine(y);
    } else {
        m_horizontalRuler.HideHoverLine();
        m_verticalRuler.HideHoverLine();
    }
    return 0;
}

// Only the flag is cleared; that is enough for Play to be enabled and Stop disabled at the next
// update.
LRESULT CWndMenuEditor::OnCanvasAudio(WPARAM, LPARAM)
{
    m_playing = FALSE;
    return 0;
}

LRESULT CWndMenuEditor::OnRulerChanged(WPARAM wParam, LPARAM lParam)
{
    // The menu's stored guides change only when a drag ends; a drag that
    // moved them is then one change of the menu (modified, one undo step).
    const bool horizontal = wParam != 0;
    const bool store = lParam != 0;
    CDvdMenu* menu = m_canvas.GetMenu();
    // A copy is taken because the reference sees the menu's own array, which the call below may
    // rewrite. A drag that ends where it began compares equal and makes no undo step.
    std::vector<DWORD> before;
    if (store && menu) {
        const CDWordArray& guides = menu->GetGuides(horizontal);
        before.assign(guides.GetData(), guides.GetData() + guides.GetSize());
    }
    // Only the axis of the ruler that sent the message is applied.
    m_canvas.ApplyRulerGuides(BOOL(horizontal), BOOL(!horizontal), BOOL(store));
    // Working on a ruler brings hidden guides back, since the user would otherwise not see what is
    // being moved.
    GuidesOn();
    if (store && menu) {
        const CDWordArray& guides = menu->GetGuides(horizontal);
        if (before != std::vector<DWORD>(guides.GetData(), guides.GetData() + guides.GetSize()))
            NotifyMenuChanged();
    }
    return 0;
}

// Only the scroll position is passed on; menu size and visible length keep their values.
LRESULT CWndMenuEditor::OnScrolled(WPARAM wParam, LPARAM lParam)
{
    m_horizontalRuler.SetScale(-1, -1, -1, int(wParam));
    m_verticalRuler.SetScale(-1, -1, -1, int(lParam));
    m_horizontalRuler.Invalidate(TRUE);
    m_verticalRuler.Invalidate(TRUE);
    return 0;
}

// ---- Switches -----------------------------------------------------------------------------------------

void CWndMenuEditor::ShowGuides(BOOL show)
{
    m_canvas.ShowGuideLines(show);
    m_canvas.SetSnapDistance(show && m_snap ? kSnapDistance : 0);
    m_horizontalRuler.ShowMarkers(show);
    m_verticalRuler.ShowMarkers(show);
    m_guides = show ? TRUE : FALSE;
}

// Snapping needs visible guides, so switching it on shows them too. Switching it off leaves them
// as they are.
void CWndMenuEditor::SetSnap(BOOL snap)
{
    m_snap = snap ? TRUE : FALSE;
    m_canvas.SetSnapDistance(m_snap ? kSnapDistance : 0);
    if (m_snap)
        GuidesOn();
}

// ---- Commands ------------------------------------------------------------------------------------------

void CWndMenuEditor::NotifyMenuChanged()
{
    CDvdProject* project = ProjectOf();
    CDvdMenu* menu = m_canvas.GetMenu();
    CGlobal::Instance().NotifyChange(this, ChangeHint::MENU_CHANGED, project && menu ? project->GetMenuIndex(menu) : 0);
}

// Builds a prototype on the stack and lets the canvas add a copy of it, so the prototype may end
// with its block. The menu must not be null; OnCommandId has checked that.
void CWndMenuEditor::NewItem(UINT id)
{
    CDvdMenu* menu = m_canvas.GetMenu();
    if (id == 34000) {
        // Only buttons are counted against the menu's limit; drop zones and texts are not.
        if (menu->GetButtonCount() >= menu->GetMaxButtons()) {
            ShowButtonLimitMsg();
            return;
        }
        CDvdMenuButton prototype;
        prototype.SetButtonRect(menu->PlaceNewItem(kNewItemWidth, kNewItemHeight));
        m_canvas.InsertObject(&prototype);
    } else if (id == 34001) {
        CDvdMenuDropZone prototype;
        prototype.SetFrameRect(menu->PlaceNewItem(kNewItemWidth, kNewItemHeight));
        m_canvas.InsertObject(&prototype);
    } else {
        CDvdMenuText prototype;
        prototype.GetText().SetText(CResString(kNewTextText));
        // The menu's text style goes in before the bounds are read, because they decide how much
        // room is asked for.
        menu->GetDefaultTextStyle(prototype.GetText());
        const CRect bounds(prototype.GetBounds());
        const CRect place(menu->PlaceNewItem(bounds.Width(), bounds.Height()));
        const CPoint from = bounds.CenterPoint();
        const CPoint to = place.CenterPoint();
        // The text moves by the distance between the two centres: with bounds centred on (60, 10)
        // and a place centred on (360, 240) it is offset by (300, 230).
        prototype.Offset(to.x - from.x, to.y - from.y);
        m_canvas.InsertObject(&prototype);
    }
}

void CWndMenuEditor::SetBackgroundFromFile()
{
    CDvdMenu* menu = m_canvas.GetMenu();
    CString path;
    // Cancelling the dialog leaves the menu untouched and reports nothing, as does a path for
    // which no token can be made.
    if (!BrowseVideoOrImageFile(path))
        return;
    const CAssetToken token = CWndMenuCanvas::TokenOfPath(path);
    if (token.IsEmpty())
        return;
    // A visual that fails to load keeps a token without a source, so the
    // file is loaded into a copy and the background changes only on success.
    // A video of which nothing can be used is refused as the video row does.
    CMenuVisual loaded(*menu->GetBackground()->GetVisual());
    int code = UnusableVideoCode(token);
    if (code == 0)
        code = loaded.SetSourceAndNotify(token);
    if (code != 0) {
        ShowMediaLoadError(code, path);
        return;
    }
    menu->GetBackground()->SetVisual(&loaded);
    m_canvas.RefreshMenu();
    NotifyMenuChanged();
}

void CWndMenuEditor::SetAudio(bool fromFile)
{
    CDvdMenu* menu = m_canvas.GetMenu();
    CAssetToken token;
    if (fromFile) {
        CString path;
        if (!BrowseAudioFile(path))
            return;
        token = CWndMenuCanvas::TokenOfPath(path);
    }
    // For the command without a file, the menu is handed a default token. A non-zero code is shown
    // to the user, and neither refresh nor change report follows.
    if (const int code = menu->SetAudio(token)) {
        ShowAudioCompatErrorFor(code, token);
        return;
    }
    m_canvas.RefreshMenu();
    NotifyMenuChanged();
}

// Copies one property of the shown menu to the others after a question: 34151 the duration, 34152
// the audio, 34153 the palette with the button colours. The id must be one of these three, since
// id - 34151 indexes the questions.
void CWndMenuEditor::ApplyToAllMenus(UINT id)
{
    static constexpr UINT kQuestions[] = {590, 591, 592};
    CDvdMenu* menu = m_canvas.GetMenu();
    CDvdProject* project = ProjectOf();
    if (!project || AppMessageBoxId(kQuestions[id - 34151], MB_YESNO) != IDYES)
        return;
    int refused = 0;
    for (int i = 0; i < project->GetMenuCount(); ++i) {
        CDvdMenu* other = project->GetMenuAt(i);
        if (other == menu)
            continue;
        if (id == 34151) {
            other->SetDuration(menu->GetDuration());
        } else if (id == 34152) {
            const int code = other->SetAudio(menu->GetAudio());
            // Only the first refusal is kept, so one message appears however many menus refuse;
            // the rest still get the audio.
            if (code && !refused)
                refused = code;
        } else {
            COLORREF colors[CDvdColorPalette::kColors];
            menu->GetPalette(colors);
            other->SetPalette(colors, false);
            // Colour index and contrast are held for 3 groups, 3 states and 4 slots, so 36 pairs
            // are copied. The indexes refer to palette entries, which is why the palette is copied
            // along with them.
            for (int group = 0; group < 3; ++group)
                for (int state = 0; state < 3; ++state)
                    for (int slot = 0; slot < 4; ++slot) {
                        other->SetButtonColorIndex(group, state, slot, menu->GetButtonColorIndex(group, state, slot));
                        other->SetButtonContrast(group, state, slot,
                                                 BYTE(menu->GetButtonContrast(group, state, slot) & 0xFF));
                    }
        }
    }
    // The other menus changed: one report marks the document and makes one
    // undo step, and the refusals are not passed over in silence.
    CGlobal::Instance().NotifyChange(this, ChangeHint::MENU_CHANGED, MenuChange::WHOLE);
    if (refused)
        ShowAudioCompatErrorFor(refused, menu->GetAudio());
}

// Adds a submenu and a button leading to it. Gives 0 when done, 1 when the menu has no room for a
// button, 2 when there is no project or menu or the project takes no further menu.
int CWndMenuEditor::AddLinkedMenu(CDvdMenu* menu, int width, int height)
{
    CDvdProject* project = ProjectOf();
    if (!project || !menu)
        return 2;
    // Checked before the submenu is made, so that a full menu does not leave behind a submenu that
    // no button leads to.
    if (menu->GetButtonCount() >= menu->GetMaxButtons()) {
        ShowButtonLimitMsg();
        return 1;
    }
    CDvdMenu* submenu = project->AddMenu(-1, nullptr);
    if (!submenu) {
        ShowObjectLimitMsg();
        return 2;
    }
    CString numbered;
    CString name;
    // Counts up to the first free name: if the names for 1 and 2 are taken, 3 is used. The same
    // number text then goes into the button's name, so the two match.
    for (int n = 1;; ++n) {
        numbered.Format(CResString(kNumberedText), n);
        name.Format(u"%s-%s", menu->GetName(), numbered.GetString());
        if (!MenuNameTaken(*project, name))
            break;
    }
    submenu->SetName(name);
    CDvdMenuButton prototype;
    prototype.SetButtonRect(menu->PlaceNewItem(width, height));
    auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
    if (button) {
        // The link is made both ways: the button jumps to the submenu, and the submenu returns to
        // the button's target proxy.
        button->SetTarget(submenu);
        CString buttonName;
        buttonName.Format(u"%s %s", CResString(kSubmenuButtonText).GetString(), numbered.GetString());
        button->SetName(buttonName);
        submenu->SetReturnTarget(button->GetTargetProxy());
    }
    // Sent only once names and links are set, because OnEditorMessage answers WM_OBJ_ADDED by
    // making that menu current and showing it.
    SendMessage(WM_OBJ_ADDED, WPARAM(project->GetMenuIndex(submenu)), 0);
    return 0;
}

// Runs a command and tells whether it was one of this editor's; FALSE lets OnCmdMsg try the canvas
// and the base class. The view switches come first because they work without a menu, while
// everything after the null check may use it.
BOOL CWndMenuEditor::OnCommandId(UINT id)
{
    CDvdMenu* menu = m_canvas.GetMenu();
    switch (id) {
    case kGuides:
        ShowGuides(!m_guides);
        return TRUE;
    case kSnap:
        // Snapping counts as on only while the guides show. With m_snap set but the guides hidden,
        // the command therefore brings the guides back instead of switching snapping off.
        SetSnap(m_snap && m_guides ? FALSE : TRUE);
        return TRUE;
    case kSafeArea:
        m_safeArea = !m_safeArea;
        m_canvas.ShowSafeArea(m_safeArea);
        return TRUE;
    case kOutlines:
        m_outlines = !m_outlines;
        m_canvas.ShowButtonOutlines(m_outlines);
        return TRUE;
    case kNames:
        m_names = !m_names;
        m_canvas.ShowItemNames(m_names);
        return TRUE;
    case kHighlight:
        m_highlight = !m_highlight;
        m_canvas.SetHighlightState(m_highlight);
        return TRUE;
    case kPlay:
        if (!m_playing && menu) {
            m_canvas.PlayPreview(TRUE);
            m_playing = TRUE;
        }
        return TRUE;
    case kStop:
        if (m_playing) {
            m_canvas.PlayPreview(FALSE);
            m_playing = FALSE;
        }
        return TRUE;
    default:
        break;
    }
    if (!menu)
        return FALSE;
    if (const int kind = AlignKind(id); kind >= 0) {
        // Align gives 1 when nothing had to be resized, so only 0 is reported as a failure.
        if (m_canvas.Align(kind, nullptr) == 0)
            AppMessageBoxId(kAlignFailedText, MB_ICONEXCLAMATION);
        return TRUE;
    }
    switch (id) {
    case 32778:
    case 32777:
        m_canvas.StepOrder(id == 32778);
        return TRUE;
    case 34000:
    case 34001:
    case 34002:
        NewItem(id);
        return TRUE;
    case 34146:
        menu->GetBackground()->SetVisual(nullptr);
        m_canvas.RefreshMenu();
        NotifyMenuChanged();
        return TRUE;
    case 34145:
        SetBackgroundFromFile();
        return TRUE;
    case 34147:
    case 34148:
        SetAudio(id == 34147);
        return TRUE;
    case 34149:
    case 34150:
        menu->SetPosterTime(id == 34150);
        // A menu without audio does not keep itself as its target.
        if (menu->GetAudio().IsEmpty() && menu->GetTarget() == menu)
            menu->SetTarget(nullptr);
        m_canvas.RefreshMenu();
        CGlobal::Instance().NotifyChange(this, ChangeHint::MENU_CHANGED, MenuChange::WHOLE);
        return TRUE;
    case 34151:
    case 34152:
    case 34153:
        ApplyToAllMenus(id);
        return TRUE;
    case 34157:
        AddLinkedMenu(menu, kNewItemWidth, kNewItemHeight);
        return TRUE;
    default:
        return FALSE;
    }
}

// Sets the state of the commands this editor knows and gives FALSE for the rest, leaving the
// caller to decide on them.
BOOL CWndMenuEditor::UpdateState(CCmdUI* state)
{
    const UINT id = state->m_nID;
    const bool menu = m_canvas.GetMenu() != nullptr;
    switch (id) {
    case kNewId:
    case kViewButton:
        state->Enable(TRUE);
        return TRUE;
    case kPlay:
        state->Enable(menu && !m_playing);
        return TRUE;
    case kStop:
        state->Enable(menu && m_playing);
        return TRUE;
    case kGuides:
    case kOutlines:
    case kHighlight:
    case kNames:
    case kSafeArea:
        state->Enable(menu);
        state->SetCheck(id == kGuides ? m_guides : id == kOutlines ? m_outlines : id == kHighlight ? m_highlight
                                                  : id == kNames   ? m_names
                                                                   : m_safeArea);
        return TRUE;
    case kSnap:
        state->Enable(menu);
        // Checked under the same condition that OnCommandId tests, so the mark shows what the next
        // click will undo.
        state->SetCheck(m_snap && m_guides);
        return TRUE;
    default:
        break;
    }
    if (AlignKind(id) >= 0) {
        // One item serves as the reference, so aligning takes at least two.
        state->Enable(m_canvas.GetSelectionCount() > 1);
        return TRUE;
    }
    if (id == 32777 || id == 32778 || id == kMenuButton || (id >= 34000 && id <= 34002)
        || CWndProjObjPopup::SlotOfCommand(id) == 4) {
        state->Enable(menu);
        return TRUE;
    }
    return FALSE;
}

BOOL CWndMenuEditor::OnUpdateCommandUI(CCmdUI* state)
{
    if (!state)
        return FALSE;
    // For the header's own buttons, a command that UpdateState does not know is enabled rather
    // than left grey.
    if (!UpdateState(state))
        state->Enable(TRUE);
    return TRUE;
}

BOOL CWndMenuEditor::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // A non-null handlerInfo means MFC only asks who would handle the command, so it must not be
    // run here. New, delete and duplicate are left for the base class, which was given their ids
    // in Create.
    if (code == CN_COMMAND && !handlerInfo && id != kNewId && id != kDeleteId && id != kDuplicateId
        && OnCommandId(id))
        return TRUE;
    // New is not excluded here, unlike above: UpdateState keeps it enabled even when no menu is
    // shown.
    if (code == CN_UPDATE_COMMAND_UI && extra && !handlerInfo && id != kDeleteId && id != kDuplicateId
        && UpdateState(static_cast<CCmdUI*>(extra)))
        return TRUE;
    // Edit commands sent to the editor go on to the canvas.
    if (m_canvas.m_hWnd && m_canvas.OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return CWndProjObjEditor::OnCmdMsg(id, code, extra, handlerInfo);
}
