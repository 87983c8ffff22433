/*
 * Shows one DVD menu in a Direct3D 8 picture and lets the user edit it. SetMenu attaches the menu
 * to a model, which turns mouse and keyboard input into edits and calls back here as its listener.
 * Those callbacks keep the media, highlight and overlay layers in step with the items, ask for a
 * repaint and report to the owner window through message numbers given to Create. The device lives
 * only while a menu is shown and the canvas is not parked; ResetDevice builds it anew. Input and
 * commands that change the menu in several steps run through OneUndoStep, so they are undone
 * together.
 */
#include "ui/editors/CWndMenuCanvas.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuObj.h"
#include "model/menus/CMenuItemVisualHost.h"
#include "model/menus/CMenuVisual.h"
#include "model/menus/CWidget.h"
#include "model/objects/CCopiedObjects.h"
#include "model/objects/CDvdTgtProjObj.h"
#include "model/objects/CDvdProject.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3DX8.h"
#include "platform/kit/CExtPopupMenuWnd.h"
#include "platform/win/CMenu.h"
#include "platform/win/WinClass.h"
#include "platform/win/WinMsgMap.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/shell/FileCommands.h"
#include "ui/shell/MessageHelpers.h"
#include "ui/controls/TargetMenus.h"
#include "ui/editors/CCanvasMenuObj.h"
#include "ui/editors/D3DPictureDevice.h"
#include "ui/editors/UndoStep.h"

#include <algorithm>
#include <map>
#include <memory>

IMPLEMENT_DYNAMIC(CWndMenuCanvas, CWndDropWithMenu)

BEGIN_MESSAGE_MAP(CWndMenuCanvas, CWndDropWithMenu)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONUP()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
    ON_MESSAGE(CWndMenuCanvas::WM_REFRESH_ITEMS, OnRefreshItems)
END_MESSAGE_MAP()

namespace {

// Set when a paint found the device lost; later paints reset it.
bool g_resetPending = false;

// The preview clock ticks at this period, and UpdateFrameCount's factor 0.01 is the same 100 ms
// written as a reciprocal. Change one and the other must follow, or the preview runs past the
// menu's end or stops short of it.
constexpr int kFramePeriod_ms = 100;
// The virtual key code VK_DELETE. DeleteSelected passes it to the model as if the key had been
// pressed, so the command and the key take one path.
constexpr UINT kDeleteKey = 46;

// Null when no project is open or the global one is of another type, so callers that use the
// project themselves test it first.
CDvdProject* Project()
{
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

// Highlight mode commands 34135, 34137, 34136, 34138 give modes 0, 1, 2, 3.
int ModeOfCommand(UINT id)
{
    // The order of the ids is not the order of the modes: 34137 is mode 1 and 34136 is mode 2, so
    // the mode cannot be had by subtraction. The -1 lets OnCommandId go on to its other commands.
    switch (id) {
    case 34135:
        return 0;
    case 34137:
        return 1;
    case 34136:
        return 2;
    case 34138:
        return 3;
    default:
        return -1;
    }
}

// The entry of each highlight mode in the button menu's first submenu.
constexpr UINT kModeCommands[4] = {34135, 34137, 34136, 34138};

}  // namespace

CWndMenuCanvas::CWndMenuCanvas() = default;

// Takes things down from the users to the used: the clock stops before its audio goes, the model
// lets go of the menu before the pointer is cleared, and the view gives up the device before that
// is released. The Direct3D object goes last of the graphics, as the device was made from it.
CWndMenuCanvas::~CWndMenuCanvas()
{
    PlayPreview(FALSE);
    m_clock.SetAudio(nullptr);
    m_audio.Close();
    m_model.Attach(nullptr);
    m_pMenu = nullptr;
    m_view.SetDevice(nullptr, nullptr);
    m_view.ReleaseScenes(TRUE);
    ReleaseDevice();
    if (m_pD3D) {
        m_pD3D->Release();
        m_pD3D = nullptr;
    }
    if (m_popup.m_hWnd)
        m_popup.DestroyWindow();
    // Destroyed here, while the object is still a whole CWndMenuCanvas; in a base destructor the
    // window's last messages would no longer reach this class's handlers.
    if (m_hWnd)
        DestroyWindow();
}

bool CWndMenuCanvas::IsResetPending()
{
    return g_resetPending;
}

CAssetToken CWndMenuCanvas::TokenOfPath(const CString& path)
{
    return CAssetManager::Instance().TokenFromPath(path);
}

// Does all the wiring before CreateEx, because the window gets its first messages inside that
// call. A message number of 0 switches its report off, as Report and the pointer tracking test for
// it. No device is made here: that waits for SetMenu, which knows the picture's size. The window
// starts with an empty rectangle and is sized later by whoever lays it out.
BOOL CWndMenuCanvas::Create(DWORD style, CWnd* parent, UINT id, UINT itemChanged, UINT itemsAddedRemoved,
                            UINT itemsMoved, UINT targetChanged, UINT textChanged, UINT trackChanged,
                            UINT mouseMoved, UINT audioChanged)
{
    m_messages[ITEM_CHANGED] = itemChanged;
    m_messages[ITEMS_ADDED_REMOVED] = itemsAddedRemoved;
    m_messages[ITEMS_MOVED] = itemsMoved;
    m_messages[TARGET_CHANGED] = targetChanged;
    m_messages[TEXT_CHANGED] = textChanged;
    m_messages[TRACK_CHANGED] = trackChanged;
    m_messages[MOUSE_MOVED] = mouseMoved;
    m_messages[AUDIO_CHANGED] = audioChanged;
    m_model.SetListener(this);
    m_model.SetGuides(&m_guides);
    m_clock.m_pWnd = this;
    m_clock.SetAudio(&m_audio);
    m_clock.SetInterval(kFramePeriod_ms);
    m_view.AddScene(&m_media);
    m_view.AddScene(&m_highlight);
    m_view.AddScene(&m_overlay);
    m_highlight.SetButtonState(0);
    m_overlay.ShowGuideLines(false);
    // Double-clicks insert text on the free canvas and open an item.
    return CreateEx(0, DoubleClickClass(), u"CWndMenuCanvas", style, RECT{0, 0, 0, 0}, parent, id);
}

int CWndMenuCanvas::OnCreate(LPCREATESTRUCT cs)
{
    // A result of -1 makes the window creation fail, so Create returns FALSE as well.
    if (CWndDropWithMenu::OnCreate(cs) == -1)
        return -1;
    m_popup.Create(this, WS_CHILD);
    return 0;
}

// ---- Device ------------------------------------------------------------------------------

int CWndMenuCanvas::CreateD3D()
{
    // Made on first need and kept through every device reset; only the destructor releases it.
    if (!m_pD3D)
        m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
    return m_pD3D ? 0 : ERR_NO_D3D;
}

// Width and height are those of the menu's canvas, not of the window, so resizing the window does
// not call for a new device. Needs CreateD3D to have succeeded. The member is set only once the
// device exists, so a failure leaves m_pDevice as ResetDevice left it, null.
int CWndMenuCanvas::CreateDevice(int width, int height)
{
    D3DDISPLAYMODE mode;
    HRESULT hr = m_pD3D->GetAdapterDisplayMode(0, &mode);
    if (FAILED(hr)) {
        DXTraceW(__FILE__, __LINE__, hr, u"Can't get Adapter Mode", TRUE);
        return ERR_NO_DEVICE;
    }
    D3DPRESENT_PARAMETERS pp = PicturePresentParameters(mode, width, height, m_hWnd);
    IDirect3DDevice8* device = nullptr;
    hr = m_pD3D->CreateDevice(0, D3DDEVTYPE_HAL, m_hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device);
    if (FAILED(hr) || !device) {
        DXTraceW(__FILE__, __LINE__, hr, u"Can't create device", TRUE);
        return ERR_NO_DEVICE;
    }
    m_pDevice = device;
    SetUpPictureDevice(m_pDevice, width, height);
    // A drag changes a few small areas of the picture: only those are drawn
    // and shown again.
    D3DKeepFrames(m_pDevice, true);
    return 0;
}

void CWndMenuCanvas::ReleaseDevice()
{
    // The view must have let go of the device first, and each caller here sees to that with
    // SetDevice(nullptr, nullptr). Clearing the pointer makes a second call harmless and tells
    // OnPaint there is nothing to draw with.
    if (m_pDevice) {
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
}

void CWndMenuCanvas::UpdateFrameCount()
{
    // One frame for each 100 ms: a duration of 12.5 gives 12.5 * 1000 * 0.01 = 125 frames. The
    // cast drops a part frame, so 12.58 gives 125 as well. Without a menu the clock keeps its last
    // count.
    if (m_pMenu)
        m_clock.SetFrameCount(int(m_pMenu->GetDuration() * 1000.0 * 0.01));
}

// Throws the device away and makes a new one instead of resetting it in place, so one path serves
// a new menu, a lost device and the return from parking. Returns 0 when there is nothing to build,
// that is without a menu or while parked, and otherwise the first error code met.
int CWndMenuCanvas::ResetDevice()
{
    m_view.SetDevice(nullptr, nullptr);
    ReleaseDevice();
    if (!m_pMenu)
        return 0;
    if (const int code = CreateD3D())
        return code;
    // The layers get their sources before the parked test, so they follow the menu's items even
    // while no device exists.
    m_media.SetSource(m_pMenu);
    m_highlight.SetSource(m_pMenu);
    m_overlay.SetSource(&m_model);
    UpdateFrameCount();
    if (m_parked)
        return 0;
    // The device comes before the view's SetDevice, which hands it to the layers together with the
    // clock. If either step fails, the selection is not shown again and the code goes up to the
    // caller.
    if (const int code = CreateDevice(m_pMenu->GetCanvasWidth(), m_pMenu->GetCanvasHeight()))
        return code;
    if (const int code = m_view.SetDevice(m_pDevice, &m_clock))
        return code;
    // The overlay was built anew: it shows the items still selected.
    ShowSelection();
    return 0;
}

// Frees the device while the canvas is not needed and builds it again afterwards. The menu, the
// model with its selection and the audio stay, so the canvas returns as it was, though with the
// preview stopped and rewound. Unparked without a menu, it waits for SetMenu to make the device.
void CWndMenuCanvas::Park(bool parked)
{
    if (parked == m_parked)
        return;
    // Set before the branches, as ResetDevice reads it: with the old value it would return before
    // making the device.
    m_parked = parked;
    if (parked) {
        PlayPreview(FALSE);
        m_view.SetDevice(nullptr, nullptr);
        ReleaseDevice();
    } else if (m_pMenu) {
        ResetDevice();
        Repaint();
    }
}

void CWndMenuCanvas::OnPaint()
{
    // The empty BeginPaint and EndPaint pair marks the window as painted, since Direct3D draws
    // outside the paint context. It has to come before the rendering: an Invalidate made below
    // must leave a new paint waiting, not be wiped out by this one.
    PAINTSTRUCT ps;
    BeginPaint(&ps);
    EndPaint(&ps);
    // A lost device cannot be rebuilt at once. Until the system answers D3DERR_DEVICENOTRESET,
    // each paint fails to render and asks for the next one below, so the wait runs through
    // ordinary paint messages. The flag stays set when the rebuild fails, and a later paint tries
    // again.
    if (g_resetPending && m_pDevice && m_pDevice->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) {
        if (ResetDevice() == 0)
            g_resetPending = false;
    }
    if (!m_pDevice)
        return;
    if (m_view.Render(TRUE, kClearColour) == ERR_DEVICE_LOST) {
        g_resetPending = true;
        Invalidate(FALSE);
    }
}

void CWndMenuCanvas::Repaint()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

// ---- Showing a menu ------------------------------------------------------------------------

void CWndMenuCanvas::SetHint()
{
    // The hint shows without a menu, or when the menu has neither items nor anything on its
    // background. A background picture alone is enough to hide it.
    const bool empty = !m_pMenu || (m_pMenu->GetItemCount() == 0 && m_pMenu->GetBackground()->GetVisual()->IsEmpty());
    m_overlay.ShowEmptyHint(empty);
}

// Replaces everything the canvas holds of the former menu: first the preview, model, markers and
// audio are emptied, then they are filled from the new one. Null leaves the canvas empty and
// without a device. The same menu may be passed again to load it afresh, as ShowMenuAgain does.
int CWndMenuCanvas::SetMenu(CDvdMenu* menu)
{
    PlayPreview(FALSE);
    Repaint();
    m_model.Attach(nullptr);
    m_horizontal.RemoveAll();
    m_vertical.RemoveAll();
    m_audio.Close();
    // Forgetting the token makes LoadAudio open the file again even when the new menu uses the
    // same audio; otherwise it would find the tokens equal and leave the audio closed.
    m_audioToken = CAssetToken();

    m_pMenu = menu;
    if (menu) {
        // 1 stands for the x positions, which go into the horizontal set, and 0 for the y
        // positions in the vertical one. ApplyRulerGuides writes them back with the same meaning.
        for (int x : {1, 0}) {
            CCanvasMarkerSet& set = x ? m_horizontal : m_vertical;
            const CDWordArray& guides = menu->GetGuides(x != 0);
            for (INT_PTR i = 0; i < guides.GetSize(); ++i)
                set.AddGuideMarker(int(guides[i]));
        }
        const int width = menu->GetCanvasWidth();
        const int height = menu->GetCanvasHeight();
        // The centre and the safe area edges are object markers, not guide markers: items snap to
        // them, but ApplyRulerGuides reads guide markers only, so they are never stored in the
        // menu as the user's guides.
        m_horizontal.AddObjectMarker(width / 2);
        m_vertical.AddObjectMarker(height / 2);
        const int safe = CGlobal::Instance().GetSettingInt(CGlobal::SETTING_TVSAFE);
        // The setting is the percentage of the picture inside the safe area; the rest is split
        // between two sides, hence 200. With 90 and a width of 720 this is 10 * 720 / 200 = 36,
        // giving markers at 36 and 684. A height of 480 gives 24 and 456.
        const int d = (100 - safe) * width / 200;
        const int e = (100 - safe) * height / 200;
        m_horizontal.AddObjectMarker(d);
        m_horizontal.AddObjectMarker(width - d);
        m_vertical.AddObjectMarker(e);
        m_vertical.AddObjectMarker(height - e);
    }
    SetHint();
    // The steps run in order and the first error code stops the rest. The menu stays set all the
    // same, so the caller gets a canvas that holds the menu but may lack its picture or its sound.
    int code = m_model.Attach(menu);
    if (code == 0)
        code = ResetDevice();
    if (code == 0)
        code = LoadAudio();
    // Guides are only shown here, not stored: they were just read from this menu, and writing them
    // back would change it merely by being opened.
    if (code == 0)
        code = ApplyRulerGuides(TRUE, TRUE, FALSE);
    Repaint();
    return code;
}

// Brings the open audio in line with the menu's token. It is cheap when nothing changed, so
// RefreshMenu can call it on each refresh. The preview is stopped before the audio under its clock
// is swapped.
int CWndMenuCanvas::LoadAudio()
{
    if (!m_pMenu)
        return 0;
    const CAssetToken token = m_pMenu->GetAudio();
    if (token == m_audioToken)
        return 0;
    PlayPreview(FALSE);
    Repaint();
    // Posted rather than sent, so its handling waits for the message loop and does not run in the
    // middle of the swap.
    if (m_hWnd)
        PostMessage(m_messages[AUDIO_CHANGED], 0, 0);
    int code = 0;
    CAssetToken loaded = token;
    if (token.IsEmpty()) {
        m_audio.Close();
    } else {
        code = m_audio.Open(token, 0);
        // A file that did not open is not remembered as loaded. The next call then sees a
        // difference between the tokens and tries again, instead of taking the silence for the
        // wanted state.
        if (code != 0)
            loaded = CAssetToken();
    }
    m_audioToken = loaded;
    UpdateFrameCount();
    return code;
}

// Brings the picture up to date after an item's data changed elsewhere. With a selection only the
// selected items are read again, background and audio are left alone; with none the change is
// taken to be the menu's own. The parameter is there for the message handler's signature and is
// not used.
void CWndMenuCanvas::RefreshItems(LPARAM)
{
    if (m_model.GetSelection().empty()) {
        RefreshMenu();
        return;
    }
    for (CCanvasObj* object : m_model.GetSelection()) {
        auto* menuObject = dynamic_cast<CCanvasMenuObj*>(object);
        if (!menuObject)
            continue;
        // The model goes first, as the overlay draws from the model's object while the other two
        // layers read the item itself. An error in the media or highlight layer skips the layers
        // after it for this item, and the loop goes on with the next.
        m_model.Refresh(menuObject->GetItem());
        if (m_media.UpdateItem(menuObject->GetItem()) == 0 && m_highlight.UpdateItem(menuObject->GetItem()) == 0)
            m_overlay.UpdateItem(menuObject);
    }
    Repaint();
}

void CWndMenuCanvas::RefreshMedia()
{
    if (!m_pMenu)
        return;
    // The drawables keep their textures while their tokens stay: each takes
    // its files again. The selection and the tool are left alone.
    m_media.ReloadItem(m_pMenu->GetBackground());
    for (POSITION pos = m_pMenu->GetFirstItemPosition(); pos;)
        m_media.ReloadItem(m_pMenu->GetNextItem(pos));
    RefreshMenu();
}

// Reads again what belongs to the menu itself: background, audio, length and the empty hint. The
// chain stops at the first error, but the hint and the repaint follow in any case.
void CWndMenuCanvas::RefreshMenu()
{
    if (m_pMenu) {
        CDvdMenuObj* background = m_pMenu->GetBackground();
        // LoadAudio sets the frame count only when the token changed; this call covers a menu
        // whose duration changed while its audio stayed the same.
        if (m_media.UpdateItem(background) == 0 && m_highlight.UpdateItem(background) == 0 && LoadAudio() == 0)
            UpdateFrameCount();
    }
    SetHint();
    Repaint();
}

// Carries the guide markers of the chosen axes to the overlay's lines and, with store set, into
// the menu. An axis that is not chosen keeps both its lines and its stored guides. It returns 0 in
// every case, which fits the chain of codes in SetMenu.
int CWndMenuCanvas::ApplyRulerGuides(BOOL horizontal, BOOL vertical, BOOL store)
{
    for (int axis = 0; axis < 2; ++axis) {
        const bool x = axis == 0;
        if (!(x ? horizontal : vertical))
            continue;
        CCanvasMarkerSet& set = x ? m_horizontal : m_vertical;
        std::vector<int> positions;
        for (const CCanvasMarker* marker : set.GetGuideMarkers())
            positions.push_back(marker->position);
        if (store && m_pMenu) {
            CDWordArray guides;
            // The array holds unsigned values, so a position of -5 would be stored as 4294967291;
            // the cast to int in SetMenu turns it back into -5.
            for (int p : positions)
                guides.Add(DWORD(p));
            m_pMenu->SetGuides(x, guides);
        }
        // The horizontal set holds x positions: they are vertical lines.
        m_overlay.SetGuideLines(x, positions);
    }
    if (horizontal || vertical)
        Repaint();
    return 0;
}

// Starts or stops the clock only when the state changes, so repeated calls do not start it twice.
void CWndMenuCanvas::PlayPreview(BOOL play)
{
    if (play && !m_playing) {
        m_clock.Start();
        m_playing = TRUE;
    } else if (!play && m_playing) {
        m_clock.Stop();
        m_playing = FALSE;
    }
    // The rewind happens on every call, even when the state stays: playing again starts over from
    // the first frame, and a stopped preview leaves that frame as the picture to edit, which the
    // repaint below brings up.
    m_clock.Seek(0, 0);
    if (!play)
        Repaint();
}

// ---- Switches ----------------------------------------------------------------------------------

void CWndMenuCanvas::SetHighlightState(int state)
{
    m_highlight.SetButtonState(state);
    Repaint();
}

void CWndMenuCanvas::ShowSafeArea(BOOL show)
{
    m_overlay.ShowSafeArea(show != FALSE);
    Repaint();
}

void CWndMenuCanvas::ShowGuideLines(BOOL show)
{
    m_overlay.ShowGuideLines(show != FALSE);
    Repaint();
}

void CWndMenuCanvas::ShowButtonOutlines(BOOL show)
{
    m_overlay.ShowButtonOutlines(show != FALSE);
    Repaint();
}

void CWndMenuCanvas::ShowItemNames(BOOL show)
{
    m_overlay.ShowItemNames(show != FALSE);
    Repaint();
}

void CWndMenuCanvas::SetSnapDistance(int distance)
{
    m_horizontal.SetSnapDistance(distance);
    m_vertical.SetSnapDistance(distance);
}

// ---- Items ---------------------------------------------------------------------------------------

CDvdMenuObj* CWndMenuCanvas::InsertObject(const CDvdMenuObj* prototype, CCanvasMenuObj** object)
{
    // The layers are not touched here: they follow through OnObjectAdded when the model tells its
    // listener. When the model adds nothing, both the result and the optional out parameter are
    // null.
    CCanvasMenuObj* added = m_model.AddMenuObject(prototype);
    if (object)
        *object = added;
    return added ? added->GetItem() : nullptr;
}

// The one selected object, or null when none or several are selected. A result that is not null
// always has an item, and the commands below use GetItem() without another test because of that.
CCanvasMenuObj* CWndMenuCanvas::SingleSelected() const
{
    if (m_model.GetSelection().size() != 1)
        return nullptr;
    auto* object = dynamic_cast<CCanvasMenuObj*>(m_model.GetSelection().front());
    return object && object->GetItem() ? object : nullptr;
}

// Fits the selected objects to the reference, or to the first selected one when none is given.
// Kinds 0 to 2 take over height, width or both; kinds 3 to 6 line up the left, right, top or
// bottom edge. The result is 1 unless the last resize tried returned false; moves do not affect
// it. Without a reference nothing happens and nothing is reported.
int CWndMenuCanvas::Align(int kind, CCanvasObj* reference)
{
    if (!reference)
        reference = m_model.GetFirstSelected();
    if (!reference)
        return 1;
    RECT ref;
    // Read once before the loop. The reference is skipped below, so this rectangle holds for every
    // object.
    reference->GetRect(&ref, 1.0);
    const CRect r(ref);
    int result = 1;
    for (CCanvasObj* object : m_model.GetSelection()) {
        if (object == reference)
            continue;
        auto* menuObject = dynamic_cast<CCanvasMenuObj*>(object);
        CDvdMenuObj* item = menuObject ? menuObject->GetItem() : nullptr;
        RECT own;
        object->GetRect(&own, 1.0);
        const CRect p(own);
        switch (kind) {
        case 0:
            // Objects that already fit are left untouched, so no needless change is made to them.
            // Only menu items can be resized, while the moves work on any canvas object.
            if (item && p.Height() != r.Height())
                result = item->Resize(0, UINT(r.Height())) ? 1 : 0;
            break;
        case 1:
            if (item && p.Width() != r.Width())
                result = item->Resize(UINT(r.Width()), 0) ? 1 : 0;
            break;
        case 2:
            if (item && (p.Height() != r.Height() || p.Width() != r.Width()))
                result = item->Resize(UINT(r.Width()), UINT(r.Height())) ? 1 : 0;
            break;
        case 3:
            if (r.left != p.left)
                object->MoveBy(SIZE{r.left - p.left, 0}, TRUE);
            break;
        case 4:
            // The shift is the difference of the edges: with the reference's right edge at 300 and
            // an object from 100 to 250, it moves by +50 and then spans 150 to 300, its width
            // unchanged.
            if (r.right != p.right)
                object->MoveBy(SIZE{r.right - p.right, 0}, TRUE);
            break;
        case 5:
            if (r.top != p.top)
                object->MoveBy(SIZE{0, r.top - p.top}, TRUE);
            break;
        case 6:
            if (r.bottom != p.bottom)
                object->MoveBy(SIZE{0, r.bottom - p.bottom}, TRUE);
            break;
        default:
            break;
        }
    }
    RefreshItems(0);
    Report(ITEMS_MOVED);
    return result;
}

// ---- Owner messages ----------------------------------------------------------------------------------

void CWndMenuCanvas::Report(Role role, WPARAM wParam, LPARAM lParam)
{
    // Sent, not posted: the owner has dealt with the report when this returns, so the menu and the
    // layers must be complete before the call. Without a window, or with message number 0, nothing
    // is sent or counted.
    if (!m_hWnd || !m_messages[role])
        return;
    // Counted before the message goes out. OneUndoStep hands this counter to RunAsOneUndoStep, so
    // a report that bypasses this method is not seen there.
    ++m_deferredReports;
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    if (owner)
        owner->SendMessage(m_messages[role], wParam, lParam);
}

void CWndMenuCanvas::Report(Role role)
{
    // Names the menu by its index in the project, or -1 without a project or menu, and this canvas
    // as the sender, so that a receiver can tell its reports from those of another.
    CDvdProject* project = Project();
    const int index = project && m_pMenu ? project->GetMenuIndex(m_pMenu) : -1;
    Report(role, WPARAM(index), reinterpret_cast<LPARAM>(this));
}

void CWndMenuCanvas::OneUndoStep(const std::function<void()>& work)
{
    RunAsOneUndoStep(m_deferredReports, work);
}

// ---- Listener --------------------------------------------------------------------------------------------

void CWndMenuCanvas::OnRedrawObject(CCanvasObj* object)
{
    // All three layers draw a menu item in their own way, so each must hear of the change. An
    // object that is no menu item only causes a repaint.
    if (auto* menuObject = dynamic_cast<CCanvasMenuObj*>(object)) {
        m_media.UpdateItem(menuObject->GetItem());
        m_highlight.UpdateItem(menuObject->GetItem());
        m_overlay.UpdateItem(menuObject);
    }
    Repaint();
}

void CWndMenuCanvas::OnMoveEnd()
{
    Report(ITEMS_MOVED);
}

void CWndMenuCanvas::OnMoving(BOOL inProgress)
{
    // While a drag runs, each axis shows lines at the positions the items have snapped to. An axis
    // without a snap gets null, which takes its lines away, and the call at the end of the drag
    // does so for both.
    for (int axis = 0; axis < 2; ++axis) {
        CCanvasMarkerSet& set = axis == 0 ? m_horizontal : m_vertical;
        std::vector<int> positions;
        if (inProgress && set.GetSnappedPositions(positions))
            m_overlay.SetMarkerLines(axis == 0, &positions);
        else
            m_overlay.SetMarkerLines(axis == 0, nullptr);
    }
    Repaint();
}

void CWndMenuCanvas::OnItemChanged(CCanvasObj* object)
{
    // Only text items are reported, as only they have a message of their own here; changes to
    // other kinds pass silently.
    auto* menuObject = dynamic_cast<CCanvasMenuObj*>(object);
    if (menuObject && menuObject->GetItem() && menuObject->GetItem()->GetKind() == CDvdMenuObj::KIND_TEXT)
        Report(TEXT_CHANGED);
}

void CWndMenuCanvas::OnObjectAdded(CCanvasObj* object)
{
    // The layers take the item in before the report goes out, since the owner handles that at once
    // and may ask for the item to be shown or refreshed.
    if (auto* menuObject = dynamic_cast<CCanvasMenuObj*>(object)) {
        m_media.InsertItem(menuObject->GetItem());
        m_highlight.InsertItem(menuObject->GetItem());
        m_overlay.AddItem(menuObject);
    }
    m_overlay.ShowEmptyHint(false);
    Repaint();
    Report(ITEMS_ADDED_REMOVED);
}

void CWndMenuCanvas::OnObjectRemoved(CCanvasObj* object)
{
    if (auto* menuObject = dynamic_cast<CCanvasMenuObj*>(object)) {
        m_media.RemoveItem(menuObject->GetItem());
        m_highlight.RemoveItem(menuObject->GetItem());
        m_overlay.RemoveItem(menuObject);
    }
    // The item is still in the menu while the layers let go of it; the hint
    // counts the menu as it will be.
    const bool empty = !m_pMenu || (m_pMenu->GetItemCount() <= 1 && m_pMenu->GetBackground()->GetVisual()->IsEmpty());
    m_overlay.ShowEmptyHint(empty);
    Repaint();
    Report(ITEMS_ADDED_REMOVED);
}

void CWndMenuCanvas::OnSelectionChanged(CCanvasObj* object, BOOL added)
{
    // The global current object follows the first selected item, not the one this call is about,
    // so adding to a selection does not move it. With nothing selected it falls back to the menu
    // itself.
    auto* first = dynamic_cast<CCanvasMenuObj*>(m_model.GetFirstSelected());
    if (first && first->GetItem())
        CGlobal::Instance().SetCurrentObject(first->GetItem()->GetKindTag());
    else if (m_pMenu)
        CGlobal::Instance().SetCurrentObject(m_pMenu->GetKindTag());
    // With added false the overlay begins a new selection with this object; with true it joins
    // those already marked. ShowSelection relies on the same rule.
    m_overlay.SetSelection(dynamic_cast<CCanvasMenuObj*>(object), added != FALSE);
    Repaint();
}

void CWndMenuCanvas::OnSelectAll()
{
    ShowSelection();
    Repaint();
}

void CWndMenuCanvas::ShowSelection()
{
    // Replays the model's selection into the overlay: for three items the calls carry false, true,
    // true, so the first replaces what was marked and the others join it. With an empty selection
    // no call is made.
    bool first = true;
    for (CCanvasObj* object : m_model.GetSelection()) {
        m_overlay.SetSelection(dynamic_cast<CCanvasMenuObj*>(object), !first);
        first = false;
    }
}

void CWndMenuCanvas::OnDeselected(CCanvasObj* object)
{
    // The object is already out of the selection here, so the first of those left becomes current,
    // or the menu when it was the last.
    auto* first = dynamic_cast<CCanvasMenuObj*>(m_model.GetFirstSelected());
    if (first && first->GetItem())
        CGlobal::Instance().SetCurrentObject(first->GetItem()->GetKindTag());
    else if (m_pMenu)
        CGlobal::Instance().SetCurrentObject(m_pMenu->GetKindTag());
    m_overlay.Deselect(dynamic_cast<CCanvasMenuObj*>(object));
    Repaint();
}

void CWndMenuCanvas::OnOrderChanged(CCanvasObj* object, CCanvasObj* other, BOOL toFront)
{
    auto* a = dynamic_cast<CCanvasMenuObj*>(object);
    auto* b = dynamic_cast<CCanvasMenuObj*>(other);
    // The media and highlight layers must keep the items in the same order, or a button's
    // highlight would be drawn at another depth than its picture. Both objects have to be menu
    // items, as each layer places one relative to the other.
    if (a && b) {
        m_media.MoveItem(a->GetItem(), b->GetItem(), toFront != FALSE);
        m_highlight.MoveItem(a->GetItem(), b->GetItem(), toFront != FALSE);
    }
    Repaint();
}

void CWndMenuCanvas::OnActivate(CCanvasObj*) {}

void CWndMenuCanvas::OnDrop(CCanvasObj*, int, CCanvasObj*) {}

void CWndMenuCanvas::OnRubberBand(const RECT& rect)
{
    m_overlay.SetRubberBand(rect);
    Repaint();
}

void CWndMenuCanvas::OnDragFeedback(CCanvasObj*, int, int, int, CCanvasObj*, int, int) {}

BOOL CWndMenuCanvas::GetDragStart(CCanvasObj*, int, POINT*)
{
    return FALSE;
}

void CWndMenuCanvas::OnContextMenu(CCanvasObj* object, int x, int y)
{
    // The model gives client coordinates, while popup menus are placed on the screen. A click on
    // the free canvas opens the menu's own popup, and one on an item the popup for its kind; kinds
    // without one get none.
    POINT screen{x, y};
    ClientToScreen(&screen);
    if (!object) {
        if (m_pMenu)
            m_popup.ShowObjectMenu(m_pMenu, screen.x, screen.y);
        return;
    }
    auto* menuObject = dynamic_cast<CCanvasMenuObj*>(object);
    CDvdMenuObj* item = menuObject ? menuObject->GetItem() : nullptr;
    if (!item)
        return;
    CExtPopupMenuWnd popup;
    switch (item->GetKind()) {
    case CDvdMenuObj::KIND_BUTTON: {
        if (!popup.LoadMenu(m_hWnd, kButtonMenu))
            return;
        auto* button = static_cast<CDvdMenuButton*>(item);
        if (CExtPopupMenuWnd* modes = popup.ItemGetSubmenu(0)) {
            // Checks the one entry that matches the button's mode, so mode 2 checks command 34136.
            // A mode outside 0 to 3 leaves every entry unchecked; the range test also keeps it
            // from reading past the table.
            const int mode = button->GetHiliteMode();
            for (int i = 0; i < modes->ItemGetCount(); ++i)
                modes->ItemSetCheck(i, mode >= 0 && mode < 4 && modes->ItemGetCmdID(i) == kModeCommands[mode]);
        }
        // Filled anew for each button popup and kept after the popup closes: ChooseTarget turns
        // the command id into an index into this list, so it must stay as it was when the popup
        // was built.
        m_targets.clear();
        std::unique_ptr<CMenu> targets = BuildTargetPopupMenu(ID_FIRST_TARGET, ID_TARGET_PLACEHOLDER, m_targets, 0,
                                                             nullptr, button->GetTarget(), nullptr);
        if (targets) {
            CExtPopupMenuWnd* sub = popup.ItemInsertSubmenu(CResString(kTargetCaption));
            sub->UpdateFromMenu(m_hWnd, targets.get());
        }
        break;
    }
    case CDvdMenuObj::KIND_DROPZONE:
        if (!popup.LoadMenu(m_hWnd, kDropZoneMenu))
            return;
        break;
    case CDvdMenuObj::KIND_TEXT:
        if (!popup.LoadMenu(m_hWnd, kTextMenu))
            return;
        break;
    default:
        return;
    }
    popup.TrackPopupMenu(CWndProjObjPopup::kTrackAlign, screen.x, screen.y);
}

// ---- Drops ---------------------------------------------------------------------------------------------------

DWORD CWndMenuCanvas::GetDropKinds()
{
    return 7;
}

// The key by which the drop code names a place: 0 for the free canvas, otherwise the object's
// index plus one, so the third object gives 3 and DropSiteAt reads objects[2]. It is good only as
// long as the order of the objects does not change.
int CWndMenuCanvas::HitTest(int x, int y)
{
    CCanvasObj* object = m_model.HitTest(POINT{x, y});
    const std::vector<CCanvasObj*>& objects = m_model.GetObjects();
    const auto at = std::find(objects.begin(), objects.end(), object);
    return object && at != objects.end() ? int(at - objects.begin()) + 1 : 0;
}

CMenuItemDropSite* CWndMenuCanvas::DropSiteAt(int key, CDvdMenuObj** item)
{
    // The key is the hit object's place in the drawing order plus one.
    const std::vector<CCanvasObj*>& objects = m_model.GetObjects();
    // An out of range key is treated like the free canvas. Then the item is null and the menu
    // itself is the drop site; an item that accepts no drops gives a null site instead, and the
    // callers do nothing.
    auto* object = key > 0 && key <= int(objects.size()) ? dynamic_cast<CCanvasMenuObj*>(objects[std::size_t(key - 1)])
                                                         : nullptr;
    *item = object ? object->GetItem() : nullptr;
    if (*item)
        return dynamic_cast<CMenuItemDropSite*>(*item);
    return m_pMenu;
}

CMenu* CWndMenuCanvas::GetDropMenu(CDropHandler* handler, int key)
{
    CDvdMenuObj* item = nullptr;
    CMenuItemDropSite* site = m_pMenu ? DropSiteAt(key, &item) : nullptr;
    return site ? site->GetDropMenu(static_cast<CWnd*>(this), handler) : nullptr;
}

void CWndMenuCanvas::OnDropCommand(int command, CDropHandler* handler, int key)
{
    // The key is turned into a pointer before the command runs, because the command may add
    // objects and so change what the key stands for.
    CDvdMenuObj* item = nullptr;
    CMenuItemDropSite* site = m_pMenu ? DropSiteAt(key, &item) : nullptr;
    if (!site)
        return;
    // One drop command, one undo step: a command that adds a track, a button
    // and links them never leaves a step with only part of it done.
    OneUndoStep([&] {
        const int changed = site->DoDropCommand(static_cast<CWnd*>(this), handler, UINT(command));
        if (handler && changed)
            handler->m_dropMade = TRUE;
        // A drop on an item can change only what that item shows, so the item alone is updated. A
        // drop on the free canvas may have changed the background or the audio; items it adds come
        // in through InsertDroppedItem and the listener.
        if (item) {
            m_model.Refresh(item);
            m_media.UpdateItem(item);
            m_highlight.UpdateItem(item);
            if (CCanvasMenuObj* object = m_model.Lookup(item))
                m_overlay.UpdateItem(object);
        } else {
            m_media.UpdateItem(m_pMenu->GetBackground());
            m_highlight.UpdateItem(m_pMenu->GetBackground());
            LoadAudio();
        }
        if (changed) {
            m_overlay.ShowEmptyHint(false);
            Report(ITEM_CHANGED);
            // A track the drop made (a video's "New button and track") is announced on its own, so
            // the project tree, the map and the track editor list it at once.
            CDvdProject* project = Project();
            if (CDvdTrack* track = handler && project ? handler->GetCreatedTrack() : nullptr) {
                // The track editor makes an announced track the current object; the properties keep
                // showing what the drop made current (the new button), as after a drop without a track.
                CDvdKindTag* current = CGlobal::Instance().GetCurrentObject();
                Report(TRACK_CHANGED, WPARAM(project->GetTrackIndex(track)), reinterpret_cast<LPARAM>(this));
                CGlobal::Instance().SetCurrentObject(current);
            }
        }
    });
    Repaint();
}

CDvdMenuObj* CWndMenuCanvas::InsertDroppedItem(const CDvdMenuObj* prototype)
{
    return InsertObject(prototype);
}

void CWndMenuCanvas::ShowMenuAgain(CDvdMenu* menu)
{
    SetMenu(menu);
}

CWnd* CWndMenuCanvas::GetCanvasWindow()
{
    return this;
}

// ---- Input ------------------------------------------------------------------------------------------------------

void CWndMenuCanvas::OnLButtonDown(UINT flags, POINT point)
{
    // The model sees the press first. The capture then keeps moves and the release coming while a
    // drag goes beyond the canvas, and the focus brings key presses here, which delete the
    // selected items among other things.
    OneUndoStep([&] { m_model.OnButtonDown(flags, point); });
    SetCapture();
    SetFocus();
}

void CWndMenuCanvas::OnLButtonUp(UINT flags, POINT point)
{
    OneUndoStep([&] { m_model.OnButtonUp(flags, point); });
    ReleaseCapture();
    // A drag that ended outside the canvas left it while the canvas held
    // the pointer, when no leave is told.
    if (!PointerOver()) {
        // Cancels the leave notice still asked for, so that the pointer's leaving is not told
        // twice. With the flag cleared, the next move over the canvas asks for a new one.
        if (m_trackingLeave) {
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE | TME_CANCEL;
            track.hwndTrack = m_hWnd;
            TrackMouseEvent(&track);
            m_trackingLeave = false;
        }
        ReportPointerLeft();
    }
}

void CWndMenuCanvas::OnLButtonDblClk(UINT flags, POINT point)
{
    OneUndoStep([&] { m_model.OnDoubleClick(flags, point); });
}

void CWndMenuCanvas::OnMouseMove(UINT flags, POINT point)
{
    // The model gets each move, and the owner then gets the position for its rulers. That message
    // is posted and does not go through Report, so plain pointer moves neither hold up the drag
    // nor count as changes for the undo step.
    m_model.OnMouseMove(flags, point);
    if (m_messages[MOUSE_MOVED]) {
        CWnd* owner = GetOwner() ? GetOwner() : GetParent();
        if (owner)
            owner->PostMessage(m_messages[MOUSE_MOVED], WPARAM(point.x), LPARAM(point.y));
        // The toolkit tells once the pointer has left: nothing is polled
        // while it rests over the canvas.
        if (!m_trackingLeave) {
            // Windows sends one WM_MOUSELEAVE for each request, so the flag keeps moves from
            // asking again while one is pending. If the request fails, the flag stays false and
            // the next move tries once more.
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = m_hWnd;
            m_trackingLeave = TrackMouseEvent(&track) != FALSE;
        }
    }
}

LRESULT CWndMenuCanvas::OnMouseLeave(WPARAM, LPARAM)
{
    m_trackingLeave = false;
    // While a drag holds the pointer the rulers keep following it; its
    // release looks again.
    if (GetCapture() != this)
        ReportPointerLeft();
    return 0;
}

bool CWndMenuCanvas::PointerOver() const
{
    POINT cursor;
    // The cursor position and the window rectangle are both in screen coordinates, so they can be
    // compared without conversion.
    GetCursorPos(&cursor);
    CRect own;
    GetWindowRect(&own);
    return own.PtInRect(cursor) != FALSE;
}

void CWndMenuCanvas::ReportPointerLeft()
{
    // The position -1, -1 stands for a pointer that is no longer over the canvas. It is posted
    // like the moves, so it cannot overtake a move still in the queue.
    CWnd* owner = GetOwner() ? GetOwner() : GetParent();
    if (owner && m_messages[MOUSE_MOVED])
        owner->PostMessage(m_messages[MOUSE_MOVED], WPARAM(-1), LPARAM(-1));
}

void CWndMenuCanvas::OnRButtonUp(UINT flags, POINT point)
{
    m_model.OnRightButton(flags, point);
}

void CWndMenuCanvas::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == kDeleteKey)
        CGlobal::Instance().CommitPendingEdit();  // its own step, before the delete's
    OneUndoStep([&] { m_model.OnKeyDown(key, repeat, flags); });
}

// ---- Commands ------------------------------------------------------------------------------------------------------

void CWndMenuCanvas::Copy(bool cut)
{
    // Clones the selected items into the application's selection, and with cut set marks them as
    // cut; removing the originals is the caller's step. Objects without an item or a clone are
    // passed over.
    std::vector<std::unique_ptr<CDvdProjObj>> copies;
    std::map<const CDvdMenuButton*, CDvdMenuButton*> buttons;
    // A copied button's proxy, by its copy: a jump to it among the copied
    // items can lead to that copy once pasted.
    std::map<const CDvdProjObj*, std::size_t> copiedWith;
    for (CCanvasObj* object : m_model.GetSelection()) {
        auto* menuObject = dynamic_cast<CCanvasMenuObj*>(object);
        CDvdMenuObj* item = menuObject ? menuObject->GetItem() : nullptr;
        std::unique_ptr<CDvdProjObj> copy(item ? item->Clone() : nullptr);
        if (!copy)
            continue;
        if (item->GetKind() == CDvdMenuObj::KIND_BUTTON) {
            auto* button = static_cast<CDvdMenuButton*>(item);
            buttons[button] = static_cast<CDvdMenuButton*>(copy.get());
            // The size is the index this copy is about to get, as it is pushed right below: the
            // first copy gets 0, the second 1. The entry must therefore be made before the push.
            if (const CDvdMenuButtonTgt* proxy = button->PeekTargetProxy())
                copiedWith[proxy] = copies.size();
        }
        copies.push_back(std::move(copy));
    }
    // With nothing to copy, what was copied earlier stays available for pasting.
    if (copies.empty())
        return;
    // Arrows between items copied together lead between the copies; an arrow
    // to a button left behind is none, as no other menu holds that button.
    CDvdMenuButton::MapNeighbours(buttons);
    CGlobal::Instance().SetSelection(new CCopiedObjects(Project(), std::move(copies), copiedWith, cut));
}

// Goes through the model as the Delete key does, so layers, hint and reports follow through
// OnObjectRemoved. It opens no undo step itself; the commands below wrap it in one.
void CWndMenuCanvas::DeleteSelected()
{
    m_model.OnKeyDown(kDeleteKey, 1, 0);
}

void CWndMenuCanvas::Paste()
{
    const auto* copied = dynamic_cast<const CCopiedObjects*>(CGlobal::Instance().GetSelectedItem());
    if (!m_pMenu || !copied)
        return;
    // Copies made again for this paste: their links name the objects of the
    // project now, whatever undo and redo did since the copy.
    const CCopiedObjects::Taken taken = copied->Take(Project());
    // The items go into the menu whole (placed, arrows and jumps among them
    // set) before the canvas shows them: choosing a pasted item fills the
    // properties, which read it as the project holds it.
    std::vector<CDvdMenuObj*> added(taken.objects.size(), nullptr);
    // Leads from each taken copy to the button the menu made of it, for MapNeighbours below. The
    // vector above keeps the indexes of the taken objects, with null for what was not added,
    // because the inner jumps name their ends by index.
    std::map<const CDvdMenuButton*, CDvdMenuButton*> pasted;
    bool full = false;
    for (std::size_t i = 0; i < taken.objects.size(); ++i) {
        auto* item = dynamic_cast<CDvdMenuObj*>(taken.objects[i].get());
        if (!item)
            continue;
        const bool button = item->GetKind() == CDvdMenuObj::KIND_BUTTON;
        // Tested before adding. The first button beyond the limit ends the paste, including items
        // after it that are no buttons. With room for one button and three copied, the first goes
        // in and the second stops the loop; what is in already stays.
        if (button && m_pMenu->GetButtonCount() >= m_pMenu->GetMaxButtons()) {
            full = true;
            break;
        }
        CDvdMenuObj* made = m_pMenu->AddItem(item, -1);
        if (!made)
            continue;
        // The menu picks a free place for an item of this size, and the made item is shifted there
        // from where it stands: from 40, 30 to a place at 100, 80 the offset is 60, 50.
        const CRect bounds(item->GetBounds());
        const CRect place(m_pMenu->PlaceNewItem(bounds.Width(), bounds.Height()));
        const CRect now(made->GetBounds());
        made->Offset(place.left - now.left, place.top - now.top);
        added[i] = made;
        if (button)
            pasted[static_cast<CDvdMenuButton*>(item)] = static_cast<CDvdMenuButton*>(made);
    }
    // The pasted buttons' arrows lead among themselves, as they did among
    // the copied ones, and so do their jumps to items whose originals are
    // gone (cut): to the pasted copies.
    CDvdMenuButton::MapNeighbours(pasted);
    // Counts the jumps whose button was pasted but whose goal was not, for instance because the
    // limit came first. A jump whose own button is missing is not counted, as nothing was pasted
    // that could have lost it.
    int leftOut = 0;
    for (const CCopiedObjects::InnerJump& jump : taken.innerJumps) {
        auto* from = dynamic_cast<CDvdMenuButton*>(added[jump.from]);
        auto* to = dynamic_cast<CDvdMenuButton*>(added[jump.to]);
        if (from && to)
            from->SetTarget(to->GetTargetProxy());
        else if (from)
            ++leftOut;
    }
    // AddObjectOf only gives the canvas an object for an item already in the menu, unlike
    // AddMenuObject, which works from a prototype.
    for (CDvdMenuObj* made : added)
        if (made)
            m_model.AddObjectOf(made);
    // The paste cut short first, then what it cost the jumps.
    if (full)
        ShowButtonLimitMsg();
    ShowPastedJumpsLost(taken, leftOut);
}

void CWndMenuCanvas::Duplicate()
{
    // Works on a clone that serves only as the prototype and is freed at the end. It is moved to
    // its free place before the model adds it, so the new item appears there at once.
    CCanvasMenuObj* selected = SingleSelected();
    if (!selected || !m_pMenu)
        return;
    std::unique_ptr<CDvdProjObj> clone(selected->GetItem()->Clone());
    auto* item = dynamic_cast<CDvdMenuObj*>(clone.get());
    if (!item)
        return;
    const CRect bounds(item->GetBounds());
    const CRect place(m_pMenu->PlaceNewItem(bounds.Width(), bounds.Height()));
    item->Offset(place.left - bounds.left, place.top - bounds.top);
    // Adding can fail for several reasons. The message is shown only for a button in a menu that
    // is at its limit.
    if (!m_model.AddMenuObject(item) && item->GetKind() == CDvdMenuObj::KIND_BUTTON
        && m_pMenu->GetButtonCount() >= m_pMenu->GetMaxButtons())
        ShowButtonLimitMsg();
}

void CWndMenuCanvas::SetHiliteMode(int mode)
{
    CCanvasMenuObj* selected = SingleSelected();
    if (!selected || selected->GetItem()->GetKind() != CDvdMenuObj::KIND_BUTTON)
        return;
    static_cast<CDvdMenuButton*>(selected->GetItem())->SetHiliteMode(mode);
    RefreshItems(0);
    Report(ITEM_CHANGED);
}

// Gives the single selected item a shape (widget true) or a picture or video from a file the user
// picks. Closing the file dialog without a choice changes nothing, and a load error is shown and
// leaves the item as it is.
void CWndMenuCanvas::SetHostFromFile(bool widget)
{
    CCanvasMenuObj* selected = SingleSelected();
    CMenuItemVisualHost* host = selected ? selected->GetItem()->GetVisualHost() : nullptr;
    if (!host)
        return;
    CString path;
    if (!(widget ? BrowseShapeFile(path) : BrowseVideoOrImageFile(path)))
        return;
    const CAssetToken token = TokenOfPath(path);
    // Loaded apart from the item, which keeps what it shows when the file
    // does not load.
    if (widget) {
        CWidget shape;
        if (const int code = shape.Load(token)) {
            ShowMediaLoadError(code);
            return;
        }
        host->SetWidget(&shape);
    } else {
        // A video of which nothing can be used is refused as the video row does.
        CMenuVisual visual;
        // The usability test comes first, so a video that fails it is never set as a source;
        // either code ends in the same error message.
        int code = UnusableVideoCode(token);
        if (code == 0)
            code = visual.SetSourceAndNotify(token);
        if (code != 0) {
            ShowMediaLoadError(code, path);
            return;
        }
        host->SetVisual(&visual);
    }
    RefreshItems(0);
    Report(ITEM_CHANGED);
}

// Sets the jump of the single selected button from the popup's list. With five targets, offsets 0
// to 4 name them and 5 is the entry for no target; anything larger is refused.
void CWndMenuCanvas::ChooseTarget(UINT id)
{
    CCanvasMenuObj* selected = SingleSelected();
    if (!selected || selected->GetItem()->GetKind() != CDvdMenuObj::KIND_BUTTON)
        return;
    const std::size_t n = std::size_t(id - ID_FIRST_TARGET);
    if (n > m_targets.size())
        return;
    // Entry n of the list, or none for the none entry (n equal to the size).
    auto* target = n < m_targets.size() ? dynamic_cast<CDvdTgtProjObj*>(m_targets[n]) : nullptr;
    auto* button = static_cast<CDvdMenuButton*>(selected->GetItem());
    // Choosing the target the button already has makes no change and no report, so it leaves no
    // empty undo step.
    if (button->GetTarget() == target)
        return;
    button->SetTarget(target);
    Report(TARGET_CHANGED);
}

// Carries out a command of the canvas or its popups. TRUE means the id belongs here, even when the
// selection left nothing to do, and keeps it from being routed further. The target range comes
// first; its upper end moves with the list built for the last button popup and includes the entry
// for no target.
BOOL CWndMenuCanvas::OnCommandId(UINT id)
{
    if (id >= ID_FIRST_TARGET && id <= ID_FIRST_TARGET + m_targets.size()) {
        ChooseTarget(id);
        return TRUE;
    }
    if (const int mode = ModeOfCommand(id); mode >= 0) {
        SetHiliteMode(mode);
        return TRUE;
    }
    switch (id) {
    case ID_COPY:
        Copy();
        return TRUE;
    case ID_CUT:
        // Text typed for an item and not yet taken is its own step first,
        // outside the cut's (the menu's Delete alike): undone, the item
        // comes back as last seen.
        CGlobal::Instance().CommitPendingEdit();
        // The copy must come first, as the deletion empties the selection it reads.
        OneUndoStep([this] {
            Copy(true);
            DeleteSelected();
        });
        return TRUE;
    case ID_PASTE:
        OneUndoStep([this] { Paste(); });
        return TRUE;
    case ID_SELECT_ALL:
        m_model.SelectAll();
        return TRUE;
    case ID_DUPLICATE:
        Duplicate();
        return TRUE;
    case ID_DELETE:
        CGlobal::Instance().CommitPendingEdit();
        if (SingleSelected())
            OneUndoStep([this] { DeleteSelected(); });
        return TRUE;
    case ID_SEND_TO_BACK:
    case ID_BRING_TO_FRONT:
        if (CCanvasMenuObj* selected = SingleSelected()) {
            m_model.BringToEnd(selected, id == ID_BRING_TO_FRONT);
            Report(ITEMS_MOVED);
        }
        return TRUE;
    case ID_SEND_BACKWARD:
    case ID_BRING_FORWARD:
        // A change of the drawing order is reported as a move too; there is no role of its own for
        // it.
        m_model.StepOrder(id == ID_BRING_FORWARD);
        Report(ITEMS_MOVED);
        return TRUE;
    case ID_VISUAL_FROM_FILE:
    case ID_WIDGET_FROM_FILE:
        SetHostFromFile(id == ID_WIDGET_FROM_FILE);
        return TRUE;
    case ID_CLEAR_VISUAL:
    case ID_CLEAR_WIDGET:
        if (CCanvasMenuObj* selected = SingleSelected()) {
            if (CMenuItemVisualHost* host = selected->GetItem()->GetVisualHost()) {
                // Null takes the picture or the shape away. Items without a visual host are left
                // alone, without a report.
                if (id == ID_CLEAR_VISUAL)
                    host->SetVisual(nullptr);
                else
                    host->SetWidget(nullptr);
                RefreshItems(0);
                Report(ITEM_CHANGED);
            }
        }
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CWndMenuCanvas::OnUpdateId(UINT id, CCmdUI* state)
{
    switch (id) {
    case ID_COPY:
    case ID_CUT:
        state->Enable(!m_model.GetSelection().empty());
        return TRUE;
    case ID_PASTE: {
        const auto* copied = dynamic_cast<const CCopiedObjects*>(CGlobal::Instance().GetSelectedItem());
        // Copied objects of other kinds, such as tracks, leave Paste disabled: at least one menu
        // item must be among them.
        state->Enable(copied && copied->Holds(RUNTIME_CLASS(CDvdMenuObj)));
        return TRUE;
    }
    case ID_SELECT_ALL:
        state->Enable(TRUE);
        return TRUE;
    default:
        if (id >= ID_FIRST_TARGET && id <= ID_FIRST_TARGET + m_targets.size()) {
            state->Enable(TRUE);
            return TRUE;
        }
        return FALSE;
    }
}

BOOL CWndMenuCanvas::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // A handlerInfo that is not null means the caller only asks who would handle the command, so
    // nothing may be carried out then. What the canvas does not know goes on to the base class.
    if (code == CN_COMMAND && !handlerInfo && OnCommandId(id))
        return TRUE;
    if (code == CN_UPDATE_COMMAND_UI && extra && !handlerInfo && OnUpdateId(id, static_cast<CCmdUI*>(extra)))
        return TRUE;
    return CWndDropWithMenu::OnCmdMsg(id, code, extra, handlerInfo);
}
