#pragma once
// WinHost: the visible side of a window. Each CWnd created while the
// windowing layer is installed gets one host, which owns a QWidget of the
// class's kind and turns the widget's Qt events into the window's messages
// in the order the system delivers them:
//
//   mouse   WM_NCHITTEST, WM_SETCURSOR (the parent is asked first), then
//           pre-translation and the mouse message with the client point and
//           MK_ flags; a double click gives down, up, double click, up
//           (a class without CS_DBLCLKS sees a second down instead).
//   keys    pre-translation, WM_KEYDOWN with the virtual-key code, then
//           pre-translation and WM_CHAR for keys that make text.
//   focus   WM_KILLFOCUS and WM_SETFOCUS, each naming the other window.
//
// Painting: a plain window paints into a 32-bit backing image of its own
// size, kept only while the window shows (a hidden window is painted whole
// when it shows again, as on the system). A paint reaches only what shows of
// the window inside its ancestors, less its opaque children when it has
// WS_CLIPCHILDREN; the rest of the picture stays unpainted (its pages are
// never touched, so a scrolled canvas larger than its view or a container
// its children cover costs little) and is painted when it comes into view.
// Invalidation adds to the update region; when Qt asks for a repaint the
// host sends WM_PAINT (WM_ERASEBKGND first, from BeginPaint, with the class
// brush as its default), then copies the image to the screen.
// Contexts made outside WM_PAINT (client, window) draw into the same image
// and are shown at once, so PATINVERT or R2_NOT drawn twice gives back every
// pixel. A window wrapping a Qt control lets the control paint itself unless
// its procedure paints instead.
//
// Without WS_CLIPCHILDREN such a context draws over the children as well, on
// what the screen shows there: before the context is handed out the
// children's current look (and what earlier drawing left over them) is put
// into the picture under them; when it is released, every pixel over a child
// that now differs from the child's own look is shown above the child, and
// the picture under the children goes back to the window's own wherever the
// drawing left the child's look as it was. So Backing() holds the window's
// own picture plus the drawing that still shows, and an inversion drawn twice
// leaves it exactly as it was. As on the system, such drawing lasts until the
// area is painted again: invalidating an area of the window or of a child
// (and moving, showing or hiding a child) takes it away there.
//
// Default processing: what a window procedure passes on goes to the widget's
// own Qt handling, also for messages that code sends or posts (a posted
// WM_KEYDOWN with VK_LEFT moves an edit's caret).

#include "platform/win/WinClass.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QEvent;
struct D3DFramePart;

/// The widget side every host widget implements.
class WinWidgetBase {
public:
    virtual ~WinWidgetBase() = default;
    /// The Qt class's own handling of an event, bypassing the host.
    virtual bool BaseEvent(QEvent* event) = 0;
    WinHost* m_host = nullptr;
};

/// The scroll-bar code (SB_) of a Qt slider action; false for actions that send none.
bool ScrollCodeOfSliderAction(int action, WORD& code);
/// The Qt slider action of a scroll-bar code (SB_), the other way round; false for the thumb
/// codes, which carry a position instead, and for codes of no action.
bool SliderActionOfScrollCode(WORD code, int& action);

class WinHost : public CWndHost {
public:
    /// Takes the widget (made by the class's maker, with no parent yet).
    WinHost(CWnd* wnd, const CREATESTRUCT& cs, QWidget* widget);
    ~WinHost() override;
    WinHost(const WinHost&) = delete;
    WinHost& operator=(const WinHost&) = delete;

    /// Installs the host factory into the message core and registers the
    /// standard controls; has the interface thread's event loop begin a
    /// settings read pass each time it runs (CRegStore::BeginReadPass);
    /// idempotent.
    static void Install();
    /// Registers the Direct3D presenter (frames go into the window's picture
    /// and show at once) and the trace box (a message box, interface thread).
    static void InstallRenderingHooks();
    /// Puts a presented frame over the client area and shows it.
    void ShowFrame(const QImage& frame);
    /// Patches the frame shown last (presented at frameSize, client-sized)
    /// with parts; false, changing nothing, when the window shows no such
    /// frame any more (drawn over, resized).
    bool ShowFrameParts(QSize frameSize, const std::vector<D3DFramePart>& parts);
    /// The host of a window; null for a window without one.
    static WinHost* FromHwnd(HWND hwnd);
    static WinHost* FromWnd(const CWnd* wnd);

    HWND Hwnd() const { return m_hwnd; }
    CWnd* Wnd() const;
    QWidget* Widget() const { return m_widget; }
    const WNDCLASS& Class() const { return m_class; }
    /// The client area inside the widget (borders and own scroll bars left out).
    QRect ClientArea() const;
    /// The window's picture (plain windows); a copy is what a grab shows.
    /// Parts never painted read white.
    const QImage& Backing();
    /// The window's shape (SetWindowRgn, window coordinates); none: the whole window.
    void SetShape(std::optional<QRegion> shape);
    /// A layered window's colour key: pixels of the picture in this colour
    /// are left out of the window (seen through and clicked through).
    void SetColorKey(std::optional<QRgb> key);

    /// Runs a Qt event through the window's messages; true when it was
    /// handled (the widget's own handling ran as the default or not at all).
    bool HandleEvent(QEvent* event);
    /// Whether the window hears WM_MOUSELEAVE when the pointer next leaves it
    /// (TrackMouseEvent).
    void SetLeaveTracked(bool tracked) { m_trackLeave = tracked; }
    /// A self-painting scroll area's viewport: its paints go through WM_PAINT
    /// first, so a subclass that paints with BeginPaint replaces the picture.
    void WatchViewportPaint(QWidget* viewport);
    /// A viewport paint event; false leaves it to the widget.
    bool HandleViewportPaint(QWidget* viewport, QEvent* event);

    // CWndHost.
    void OnHandleDestroyed(CWnd* wnd) override;
    void OnTextChanged(CWnd* wnd) override;
    void OnShow(CWnd* wnd, bool visible) override;
    void OnEnable(CWnd* wnd, bool enable) override;
    void OnMove(CWnd* wnd, const RECT& rect) override;
    bool GetClientRect(const CWnd* wnd, RECT* rect) const override;
    void OnInvalidate(CWnd* wnd, const RECT* rect, bool erase) override;
    void OnUpdate(CWnd* wnd) override;
    bool DefaultProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    bool ClientToScreen(const CWnd* wnd, POINT* point) const override;
    void OnStyleChanged(CWnd* wnd) override;
    void OnParentChanged(CWnd* wnd) override;
    void OnZOrderChanged(CWnd* wnd) override;
    void OnFocus(CWnd* wnd, bool focus) override;
    void OnCapture(CWnd* wnd, bool capture) override;
    void OnScrollInfo(CWnd* wnd, int bar, bool redraw) override;
    CDC* GetDC(CWnd* wnd, WndDcKind kind, PAINTSTRUCT* ps) override;
    int ReleaseDC(CWnd* wnd, CDC* dc) override;
    void OnValidate(CWnd* wnd, const RECT* rect) override;
    bool GetUpdateRect(const CWnd* wnd, RECT* rect) const override;
    void OnScrollWindow(CWnd* wnd, int dx, int dy, const RECT* scroll, const RECT* clip) override;
    void OnEnableToolTips(CWnd* wnd, bool enable) override;

    /// Sets up dc on the window's picture: client or whole window, or (with
    /// ps) the paint context of the update region. False without a picture.
    bool PrepareDC(CDC* dc, WndDcKind kind, PAINTSTRUCT* ps);
    /// Shows what a context drew (client and window contexts) or ends the paint.
    void FinishDC(CDC* dc, WndDcKind kind);

    /// The cursor the class and SetCursor chose for the window.
    HCURSOR ClassCursor() const { return m_class.hCursor; }
    /// The font set with WM_SETFONT (null: the system font).
    HFONT Font() const { return m_font; }

protected:
    /// Control hosts answer their own messages here; false passes the
    /// message on to the generic default processing.
    virtual bool ControlProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    /// True when the Qt control paints itself (no backing image).
    virtual bool PaintsItself() const { return false; }
    /// The Qt event being turned into messages, for the default processing
    /// of the message it became; null once the default ran.
    QEvent* PendingEvent() const { return m_pending; }
    /// The widget's own handling of the pending event, at most once.
    bool RunPendingDefault();
    /// Sends a notification (WM_COMMAND with code) to the owner.
    LRESULT NotifyParent(WORD code);
    /// The widget gained or lost Qt's keyboard focus.
    virtual void OnWidgetFocus(bool) {}
    /// Before a self-painting control paints: the owner's WM_CTLCOLOR*
    /// answer (text colour, background brush) becomes the widget's palette.
    virtual UINT CtlColorMessage() const { return 0; }
    void ApplyCtlColor();

private:
    bool HandleMouse(QEvent* event);
    bool HandleKey(QEvent* event);
    void HandlePaint(QEvent* event);
    bool HandleToolTip(QEvent* event);
    void RunPaint(QEvent* event);
    void ResizeBacking();
    void ReleaseBacking();
    void SyncScrollBars();
    /// The window's own scroll bars and the corner between them stay above
    /// its children (a child made, re-parented or raised later is stacked on
    /// top by Qt), and the drawing shown over the children above them all.
    void KeepNonClientOnTop();
    /// What the window's own scroll bars and their corner cover (widget coordinates).
    QRegion ScrollBarArea() const;
    void EraseBackground(CDC* dc, const QRect& area);
    void ShowDrawn(const QRect& area);
    bool HasVisibleChildren() const;
    QRegion ChildArea() const;
    /// What a paint reaches (widget coordinates): the part of the window its
    /// ancestors show (less their own scroll bars), without the children of
    /// a WS_CLIPCHILDREN window.
    QRegion PaintableArea() const;
    /// A new picture of the widget's size holding the painted part of the old one.
    void MakeBacking(QSize size);
    /// Fills what area holds of the picture's undefined pixels white.
    void Whiten(const QRegion& area);
    /// The children shown inside the window (not the drawing shown over them).
    std::vector<QWidget*> VisibleChildWidgets() const;
    void DropOverlay();
    /// Takes the drawing shown over the children away inside area (widget coordinates).
    void ClearOverlay(const QRegion& area);
    /// A repaint, move or show of this window takes its ancestors' drawing off area.
    void ClearAncestorOverlays(const QRegion& area);
    void ShowOverlay();
    void ApplyMask();
    void ComposeChildren(CDC* dc);
    void KeepOverChildren(CDC* dc);
    LRESULT SendWithEvent(QEvent* event, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HitTest(POINT screen) const;
    int BorderWidth() const;
    /// The window manager's frame around the widget (none before it frames it).
    QMargins FrameMargins() const;
    /// Where the window is now, as the program places it: the whole frame of
    /// a framed window, the widget's own rectangle otherwise.
    QRect PlacedRect() const;
    /// Puts the widget at a rectangle given as the program places windows.
    void PlaceWidget(const QRect& rect);
    /// A top level with a dialog frame (WS_EX_DLGMODALFRAME) is a dialog to
    /// the desktop: its title bar has only the buttons its styles ask for
    /// (close with WS_SYSMENU, minimise and maximise with their boxes), and
    /// without WS_THICKFRAME its size is fixed, so the window manager offers
    /// no maximising or resizing either. Other windows are left as they are.
    void ApplyDialogHints(DWORD style, DWORD exStyle);
    /// The window manager moved or resized a top-level window: the window
    /// takes its new place (first fitting a framed window's client into the
    /// frame size asked, once the frame is known).
    void FollowWindowManager();
    /// A framed window just shown: its frame measured again on a short timer (`tries` times at
    /// most) until the window manager has published it.
    void WaitForFrame(int tries);

    CWnd* m_wnd = nullptr;
    HWND m_hwnd = nullptr;
    WNDCLASS m_class;
    QPointer<QWidget> m_widget;
    QImage m_backing;       // plain windows on the screen: the whole window's picture
    QRegion m_unpainted;    // the part of m_backing no paint has reached: painted when it shows
    QRegion m_undefined;    // the part of m_backing never written (not even white)
    QSize m_frameShown;     // the client area shows a presented frame of this size, untouched since
    QRegion m_invalid;      // the update region, in widget coordinates
    QRegion m_selfInvalid;  // self-painting controls: invalidated and not yet painted by UpdateWindow
    bool m_erase = false;   // WM_ERASEBKGND is due with the next paint
    bool m_redraw = true;   // WM_SETREDRAW
    bool m_showBacking = false;  // a context drew over a self-painting control
    bool m_ownPaint = false;     // a self-painting control's subclass painted WM_PAINT itself
    bool m_viewportPaint = false;    // WM_PAINT for a viewport paint is being sent
    bool m_viewportDefault = false;  // ... and reached the default procedure
    bool m_syncingGeometry = false;
    // An application window framed by the window manager (a captioned top
    // level that is neither a child nor a pop-up): its place and size are the
    // whole frame's, as the program asks for them and saves them.
    bool m_framed = false;
    bool m_frameKnown = false;  // the window manager's frame has been measured
    bool m_fixedSize = false;   // a dialog the user cannot resize: the program alone sizes it
    QRect m_placed;             // the frame rectangle last set or taken from the screen
    bool m_sizeSent = false;  // the window has had its first WM_SIZE
    QSize m_sentClientSize;   // the client size the last WM_SIZE gave
    bool m_toolTips = false;
    bool m_trackLeave = false;  // WM_MOUSELEAVE is owed when the pointer leaves (TrackMouseEvent)
    HFONT m_font = nullptr;
    QEvent* m_pending = nullptr;
    struct LastPress {
        ulong time = 0;
        Qt::MouseButton button = Qt::NoButton;
        QPoint position;
        bool wasDouble = false;
    } m_lastPress;
    struct OpenDC {
        CDC* dc;
        WndDcKind kind;
        bool owned;
        QRect area;  // widget coordinates
    };
    std::vector<OpenDC> m_dcs;
    QPointer<QWidget> m_scrollBars[2];
    QPointer<QWidget> m_scrollCorner;  // the face between two scroll bars
    // Drawing outside WM_PAINT over the children (no WS_CLIPCHILDREN): the
    // open contexts drawing there, the children's look and area the first of
    // them started on, what shows over the children (opaque pixels, clear
    // elsewhere), the window's own picture under them, and the widget
    // showing the drawing.
    std::vector<CDC*> m_overChildren;
    QImage m_childrenLook;
    QRegion m_childrenArea;
    QImage m_overlayShown;
    QImage m_ownUnder;
    QPointer<QWidget> m_overlay;
    std::optional<QRegion> m_shape;
    std::optional<QRgb> m_colorKey;
    QRegion m_appliedMask;
    // Lets a caller see that a message it sent destroyed the window.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};
