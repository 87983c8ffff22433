/*
 * Edits a menu visual: the file it shows, its offset and its scale. SetVisual stores the pointers,
 * and Refresh fills the controls from them and picks the video panel, the layers panel or a still
 * preview by the kind of source. Edits go straight into the visual and are then reported by
 * PostChange, with flag 1 during a drag and 0 for a finished change. m_own remembers the last
 * source, so that it can be chosen again after the visual was emptied. The window also creates the
 * scroller it sits in.
 */
#include "ui/inspector/CWndInspVisual.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetImage.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CVisualSource.h"
#include "platform/imaging/PLBmp.h"
#include "ui/inspector/CWndInspector.h"
#include "ui/inspector/InspLayout.h"
#include "ui/shell/FileCommands.h"
#include "ui/shell/MessageHelpers.h"

#include <algorithm>
#include <cmath>

using namespace insplayout;

namespace {

constexpr UINT kXText = 220;
constexpr UINT kYText = 221;
constexpr UINT kPreviewText = 597;
constexpr UINT kShapeNoteText = 578;
constexpr UINT kNoneText = 173;
constexpr UINT kBrowseText = 138;
// A COLORREF holds red in its lowest byte, so this is red 250, green 206, blue 107.
constexpr COLORREF kSliderEnd = 0x6BCEFA;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = 0x0000FF;
// Added to the page height while the shape note is shown; it matches the 60 that OnLayoutRequest
// answers for the note.
constexpr int kShapeExtra = 60;
// An offset edit shows "-100" whole.
constexpr int kOffsetWidth = 40;
// The preview's height, and what the rows under it add to the page.
constexpr int kPreviewHeight = 96;
constexpr int kUnderPreview = 96;
constexpr int kMinWidth = 140;

const ExtLayoutEntry* VisualTable()
{
    using P = CWndInspVisual;
    static const ExtLayoutEntry table[] = {
        // The offsets and the scale under the preview, not beside it: side
        // by side they needed more than the properties pane's width, and the
        // offset edits were out of sight.
        V(kRest, 4, 4),
        Px(P::ID_SOURCE, 20),
        Gap(16),
        H(kNat), Px(P::ID_PREVIEW, 128), GapRest(), End(),
        Gap(8),
        H(kNat), Nat(P::ID_X_LABEL), Gap(4), Px(P::ID_X, kOffsetWidth), GapRest(), End(),
        Gap(4),
        H(kNat), Nat(P::ID_Y_LABEL), Gap(4), Px(P::ID_Y, kOffsetWidth), GapRest(), End(),
        Gap(8),
        Px(P::ID_SCALE_LABEL, 20),
        Px(P::ID_SCALE, 16),
        Gap(16),
        Nat(P::ID_VIDEO),
        Nat(P::ID_LAYERS),
        Nat(P::ID_SHAPE_NOTE),
        Rest(0),
        End(),
        Stop(),
    };
    return table;
}

}  // namespace

CString AssetFileName(const CAssetToken& token)
{
    CString name;
    if (token.IsEmpty())
        return name;
    if (CAsset* asset = CAssetManager::Instance().GetAsset(token)) {
        asset->GetFileName(name);
        return name;
    }
    // A file that is gone still shows what it was called.
    const CString& path = token.GetPath();
    // Either kind of slash ends a folder name, and the last one counts. Without a slash cut stays
    // -1 and Mid(0) returns the whole path.
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == u'/' || path[i] == u'\\')
            cut = i;
    return path.Mid(cut + 1);
}

IMPLEMENT_DYNAMIC(CWndInspVisual, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndInspVisual, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_WM_HSCROLL()
    ON_CBN_SELENDOK(4096, OnSourceChosen)
END_MESSAGE_MAP()

CWndInspVisual::CWndInspVisual()
    : CExtLayoutWnd(VisualTable()), m_scroller(0, 0, CGlobal::Instance().GetColor(0))
{
}

BOOL CWndInspVisual::Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id)
{
    // Set before CreateEx, because OnCreate already runs inside that call.
    m_reportMessage = reportMessage;
    return CreateEx(0, nullptr, u"CWndInspVisual", style | WS_CLIPCHILDREN, rect, parent, id);
}

int CWndInspVisual::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    // The chain stops at the first control that fails, and -1 then makes the creation of the whole
    // page fail. The shape note alone is created without WS_VISIBLE; Refresh shows it when there
    // is a shape.
    if (!m_source.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_SOURCE) ||
        !m_xLabel.Create(CResString(kXText), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this, ID_X_LABEL) ||
        !m_yLabel.Create(CResString(kYText), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this, ID_Y_LABEL) ||
        !m_x.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_CENTER, empty, this, ID_X) ||
        !m_y.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_CENTER, empty, this, ID_Y) ||
        !m_scaleLabel.Create(u"", WS_CHILD | WS_VISIBLE | SS_CENTER | kSsCenterImage, empty, this, ID_SCALE_LABEL) ||
        !m_scale.Create(WS_CHILD | WS_VISIBLE | TBS_NOTICKS, empty, this, ID_SCALE, 0) ||
        !m_preview.Create(CResString(kPreviewText), this, empty, WS_CHILD | WS_VISIBLE | WS_BORDER, ID_PREVIEW, 0) ||
        !m_shapeNote.Create(CResString(kShapeNoteText), WS_CHILD | SS_CENTER, empty, this, ID_SHAPE_NOTE) ||
        !m_video.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, empty, this, ID_VIDEO) ||
        !m_layers.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, empty, this, ID_LAYERS))
        return -1;
    for (CCtrlEditInteger* edit : {&m_x, &m_y}) {
        // Offsets run in both directions, so the fields must accept a minus sign.
        edit->AllowNegative(true);
        edit->SetIntValue(0);
    }
    // The ends stand for scales 0.5 and 2.0 in ScaleToPosition, with 0 for the original size.
    m_scale.SetRange(-100, 100);
    m_scale.SetColors(kWhite, kSliderEnd, CGlobal::Instance().GetColor(0));
    m_scaleLabel.SetFont(bold);
    m_shapeNote.SetFont(bold);
    // The page scrolls inside its own scroller, which the owner shows as its tab.
    CWnd* parent = GetParent();
    // The scroller is created beside this page under the same parent and then takes the page as
    // its child.
    if (!m_scroller.Create(WS_CHILD | WS_VISIBLE, parent, UINT(-1), 1034))
        return -1;
    m_scroller.SetChild(this);
    // Wide enough for the preview and for an offset label with its edit.
    m_scroller.SetContentSize(kMinWidth, 280 + kUnderPreview, 260, 340 + kUnderPreview);
    EnableToolTips(TRUE);
    // Needs all controls and the scroller, since it also sets the scroller's content size. With no
    // visual bound yet it leaves the page empty and disabled.
    Refresh();
    return 0;
}

// Either pointer may be null. The shape is only tested for presence, to show the note and make
// room for it.
void CWndInspVisual::SetVisual(CMenuVisual* visual, CVisualSource* shape)
{
    m_visual = visual;
    m_shape = shape;
    Refresh();
}

// Maps 0.5 to -100, 0.75 to -50, 1.25 to 25 and 2.0 to 100, so that halving and doubling each take
// half of the slider.
int CWndInspVisual::ScaleToPosition(float scale)
{
    // Below 1 a step is half as large; round half away from zero so that
    // the smallest scale reaches the slider's end.
    const double position = scale >= 1.0f ? (scale - 1.0) * 100.0 : (scale - 1.0) * 200.0;
    return int(std::lround(position));
}

// The inverse of ScaleToPosition, and to be changed only together with it: -50 gives 0.75 and 25
// gives 1.25.
float CWndInspVisual::PositionToScale(int position)
{
    return position < 0 ? 1.0f + float(position) * 0.005f : 1.0f + float(position) * 0.01f;
}

void CWndInspVisual::ShowScale(float scale)
{
    CString text;
    text.Format(u"%d%%", int(std::lround(scale * 100.0)));
    m_scaleLabel.SetWindowText(text);
}

void CWndInspVisual::ShowStill(CVisualSource* source)
{
    auto* image = source ? dynamic_cast<CImageSource*>(source->GetInterface()) : nullptr;
    PLBmp picture;
    // A null source, one that offers no image, a failed load and an empty picture all end in a
    // cleared preview.
    if (image && image->GetImage(picture) == 0 && !picture.IsEmpty())
        m_preview.SetImage(&picture, CGlobal::Instance().GetColor(0));
    else
        m_preview.SetImage(nullptr, CGlobal::Instance().GetColor(0));
}

void CWndInspVisual::Refresh()
{
    if (!m_hWnd)
        return;
    CVisualSource* source = m_visual ? m_visual->GetSource() : nullptr;
    // An empty visual keeps its fields disabled even though it is bound.
    const bool hasSource = m_visual && !m_visual->IsEmpty();
    m_x.SetIntValue(m_visual ? int(m_visual->GetOffsetX()) : 0);
    m_y.SetIntValue(m_visual ? int(m_visual->GetOffsetY()) : 0);
    // Without a source the scale counts as 1, which puts the slider at 0 and the label at 100%.
    const float scale = hasSource ? m_visual->GetScale() : 1.0f;
    m_scale.SetPos(ScaleToPosition(scale));
    ShowScale(scale);
    m_x.EnableWindow(hasSource);
    m_y.EnableWindow(hasSource);
    m_scale.EnableWindow(hasSource);

    const int kind = source ? source->GetKind() : 0;
    if (kind == CVisualSource::KIND_MOTION) {
        // Has to be set before RecalcLayout below, because OnLayoutRequest reads it to decide
        // which panel gets any height.
        m_panelMode = PANEL_VIDEO;
        m_contentHeight = 280;
        m_layers.SetValue(nullptr);
        // The cast is unchecked and relies on the kind tested above; the same holds for the
        // layers.
        m_video.SetValue(static_cast<CVisualMotion*>(source));
    } else if (kind == CVisualSource::KIND_LAYERS) {
        m_panelMode = PANEL_LAYERS;
        m_contentHeight = 200;
        m_video.SetValue(nullptr);
        m_layers.SetValue(static_cast<CVisualLayers*>(source));
    } else {
        m_panelMode = PANEL_NONE;
        m_contentHeight = 160;
        m_video.SetValue(nullptr);
        m_layers.SetValue(nullptr);
        ShowStill(kind == CVisualSource::KIND_STILL ? source : nullptr);
    }

    m_source.ResetContent();
    m_source.AddString(CResString(kNoneText, RESSTR_PARENS));
    // Remembered before the list is filled, so that the name added next is that of the current
    // source.
    if (hasSource)
        m_own.Assign(*m_visual);
    if (!m_own.IsEmpty())
        m_source.AddString(AssetFileName(m_own.GetToken()));
    m_source.AddString(CResString(kBrowseText, RESSTR_ELLIPSIS));
    // The list holds none, the remembered file if there is one, and browse last. A visual with a
    // source has just been copied into m_own, so item 1 is its file.
    m_source.SetCurSel(hasSource ? 1 : 0);

    m_shapeNote.ShowWindow(m_shape ? SW_SHOW : SW_HIDE);
    CRect client;
    GetClientRect(&client);
    RecalcLayout(0, client.Width(), client.Height());
    // The height is the panel's share plus the rows under the preview: a video with a shape needs
    // 280 + 96 + 60 = 436, without one 376.
    m_scroller.SetContentSize(kMinWidth, m_contentHeight + kUnderPreview + (m_shape ? kShapeExtra : 0), 260,
                              400 + kUnderPreview);
}

void CWndInspVisual::PostChange(int flag)
{
    ReportPageChange(*this, m_reportMessage, WPARAM(flag), 0);
}

void CWndInspVisual::OnSourceChosen()
{
    const int chosen = m_source.GetCurSel();
    if (!m_visual || chosen < 0)
        return;
    // Browse is the last item, at index 2 with a remembered file and at index 1 without. In the
    // second case no index lies between none and browse, so an empty m_own is not assigned.
    const int last = m_source.GetCount() - 1;
    if (chosen == 0) {
        // The source is saved before it is cleared, which is what lets the list offer it again.
        if (!m_visual->IsEmpty())
            m_own.Assign(*m_visual);
        m_visual->SetSourceAndNotify(CAssetToken());
    } else if (chosen < last) {
        m_visual->Assign(m_own);
    } else {
        CString path;
        if (BrowseVideoOrImageFile(path)) {
            CAssetToken token;
            int code = CAssetManager::Instance().MakeToken(path, token);
            // A video cut inside its first picture would show that picture
            // smeared, as a menu of no length: refused as the video row does.
            if (code == 0)
                code = UnusableVideoCode(token);
            // Each step runs only if the one before returned 0, so the first failure is the one
            // shown. The new file is tried on m_own, not on the visual.
            if (code == 0)
                code = m_own.SetSourceAndNotify(token);
            if (code != 0) {
                // The visual has not been touched and keeps its source; Refresh below copies that
                // back into m_own if there is one.
                m_own.SetSourceAndNotify(CAssetToken());
                ShowMediaLoadError(code, path);
            } else {
                m_visual->Assign(m_own);
                // A video of which only a part is used says so, as on the
                // track's video row: the menu plays that part alone. Indexed
                // first, as the menu's length asks, so the answer is whole.
                CAssetPinHolder pin;
                CAsset* asset = CAssetManager::Instance().GetAsset(token, &pin);
                // An index is requested only if none was requested before. If the request fails,
                // the damage notice is left out but the new source stays.
                if (auto* video = asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO))
                                        : nullptr;
                    video && (video->IsIndexRequested() || video->SetIndexRequested(true) == 0))
                    ShowVideoDamage(*video, path);
            }
        }
    }
    PostChange(0);
    // Rebuilds the list for the new file. After a cancelled or failed browse it also moves the
    // selection from the browse item back to what the visual holds.
    Refresh();
}

LRESULT CWndInspVisual::OnEditEnter(WPARAM, LPARAM id)
{
    if (id != LPARAM(ID_X) && id != LPARAM(ID_Y))
        return 0;
    CCtrlEditInteger& edit = id == LPARAM(ID_X) ? m_x : m_y;
    // Selects the whole text, so that the next number typed replaces it.
    edit.SetSel(0, -1);
    if (!m_visual || m_visual->IsEmpty())
        return 0;
    // Both fields are read whichever one was confirmed, because the visual takes its offset as a
    // pair.
    const int x = m_x.GetIntValue();
    const int y = m_y.GetIntValue();
    const int limit = CMenuVisual::kMaxOffset;
    // The limit itself is allowed. One value out of range refuses both, so a valid x is not stored
    // beside an invalid y.
    if (x < -limit || x > limit || y < -limit || y > limit) {
        // A refused pair is not kept on screen: the stored pair shows again.
        m_x.SetIntValue(int(m_visual->GetOffsetX()));
        m_y.SetIntValue(int(m_visual->GetOffsetY()));
        return 0;
    }
    m_visual->SetOffset(x, y);
    PostChange(0);
    return 0;
}

void CWndInspVisual::OnHScroll(UINT code, UINT, CScrollBar* bar)
{
    // Only the addresses are compared, so the cast is harmless for a sender that is no scroll bar.
    if (reinterpret_cast<CWnd*>(bar) != &m_scale)
        return;
    const float scale = PositionToScale(m_scale.GetPos());
    // The label follows the slider even when there is no visual to scale.
    ShowScale(scale);
    if (!m_visual || m_visual->IsEmpty())
        return;
    m_visual->SetScale(scale);
    // The steps of a drag report 1 and its end 0, which lets the receiver tell passing values from
    // the final one.
    PostChange(CCtrlSlider::IsGestureEnd(code) ? 0 : 1);
}

LRESULT CWndInspVisual::OnPanelPreview(WPARAM id, LPARAM)
{
    PLBmp* picture = nullptr;
    if (id == ID_VIDEO)
        picture = m_video.GetPreview();
    else if (id == ID_LAYERS)
        picture = m_layers.GetPreview();
    else
        return 0;
    // Both panels and ShowStill draw into this one preview, so the last of them to report decides
    // what is seen.
    m_preview.SetImage(picture, CGlobal::Instance().GetColor(0));
    return 0;
}

LRESULT CWndInspVisual::OnPanelChanged(WPARAM, LPARAM dragging)
{
    // The panel says in lParam whether a drag is still going on; it is reduced to the same 1 or 0
    // that the slider reports.
    PostChange(dragging ? 1 : 0);
    return 0;
}

LRESULT CWndInspVisual::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request || request->kind != LayoutRequest::kSizeQuery)
        return CExtLayoutWnd::OnLayoutRequest(id, request);
    switch (id) {
    case ID_X_LABEL:
    case ID_Y_LABEL:
        // Measured once, when the labels exist. The wider caption sets the width of both, so the
        // two offset edits start at the same place.
        if (m_offsetLabelWidth < 0 && m_xLabel.m_hWnd)
            m_offsetLabelWidth =
                std::max<int>(GetWindowTextExtent(&m_xLabel).cx, GetWindowTextExtent(&m_yLabel).cx);
        // While nothing has been measured the width is still -1, and max turns that into 0.
        return AnswerSize(request, std::max(m_offsetLabelWidth, 0), 20);
    case ID_PREVIEW:
        return AnswerSize(request, -1, kPreviewHeight, -1, kPreviewHeight);
    case ID_VIDEO:
        // A panel that is not in use answers a height of 0 and so takes no room; the layers panel
        // below follows the same rule.
        return AnswerSize(request, -1, m_panelMode == PANEL_VIDEO ? 120 : 0, -1, m_panelMode == PANEL_VIDEO ? 120 : 0);
    case ID_LAYERS:
        return AnswerSize(request, -1, m_panelMode == PANEL_LAYERS ? 40 : 0, -1, m_panelMode == PANEL_LAYERS ? 40 : 0);
    case ID_SHAPE_NOTE:
        return AnswerSize(request, -1, -1, -1, m_shape ? 60 : 0);
    default:
        return CExtLayoutWnd::OnLayoutRequest(id, request);
    }
}

HBRUSH CWndInspVisual::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    // Only static and edit controls are coloured here; for the others no brush is supplied.
    if (!dc || (ctlType != kInspCtlColorStatic && ctlType != kInspCtlColorEdit))
        return nullptr;
    dc->SetTextColor(ctlType == kInspCtlColorStatic ? kRed : 0);
    dc->SetBkColor(CGlobal::Instance().GetColor(0));
    // The shared background brush is returned and not a new one, so nothing has to be freed after
    // painting.
    return CGlobal::Instance().GetBkBrush();
}

LRESULT CWndInspVisual::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The panels' messages and the edit fields' Enter message are caught here, before the base
    // class; the rest goes on to it.
    if (message == CWndVideoCtrl::WM_PREVIEW)
        return OnPanelPreview(wParam, lParam);
    if (message == CWndVideoCtrl::WM_CHANGED)
        return OnPanelChanged(wParam, lParam);
    if (message == CCtrlEdit::EditEnterMessage())
        return OnEditEnter(wParam, lParam);
    return CExtLayoutWnd::WindowProc(message, wParam, lParam);
}
