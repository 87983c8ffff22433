#include "ui/inspector/CWndInspMenu.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetLayered.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuBackgnd.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CVisualSource.h"
#include "model/objects/CDvdProject.h"
#include "platform/kit/CExtPaintManager.h"
#include "platform/win/CFileDialog.h"
#include "ui/controls/CCtrlEdit.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/controls/TargetMenus.h"
#include "ui/inspector/CWndInspTxt.h"
#include "ui/inspector/InspLayout.h"
#include "ui/shell/FileCommands.h"
#include "ui/shell/MessageHelpers.h"

#include <algorithm>

using namespace insplayout;

namespace {

constexpr UINT kNoneText = 173;
constexpr UINT kBrowseText = 138;
constexpr UINT kUnitText = 194;
// The labels 4104 .. 4112.
constexpr UINT kLabelTexts[9] = {135, 254, 255, 357, 356, 153, 209, kUnitText, kUnitText};
constexpr UINT kNtscText = 176;
constexpr UINT kPalText = 181;
constexpr UINT kTooManyButtonsText = 53;
constexpr UINT kTooManyButtonsCaption = 54;
constexpr UINT kAllMenusText = 133;
constexpr int kLabelHeight = 20;
constexpr int kBandHeight = 16;
constexpr UINT kLayeredText = 514;
constexpr const char16_t* kLayeredPattern = u"*.psd";

using G = CWndInspMenuGen;

const ExtLayoutEntry* GeneralTable()
{
    static const ExtLayoutEntry table[] = {
        // Narrow insets and a duration edit as wide as its values, so that
        // the unit after it shows whole at the properties pane's width.
        V(kRest, 6, 8),
        Gap(20),
        H(kNat), Nat(4104), Gap(4), Rest(G::ID_DISPLAY_MODE), End(),
        Gap(16),
        H(kNat), Nat(G::ID_VIDEO_LABEL), Gap(4), Nat(G::ID_NTSC), Gap(4), Rest(G::ID_PAL), End(),
        Gap(30),
        H(kNat), Nat(4105), Gap(4), Rest(G::ID_FORCED_SELECT), End(),
        Gap(20),
        H(kNat), Nat(4106), Gap(4), Rest(G::ID_RETURN_TARGET), End(),
        Gap(20),
        H(kNat), Nat(4107), Gap(4), Rest(G::ID_AUDIO), End(),
        Gap(20),
        H(kNat), Nat(4108), Gap(4), Px(G::ID_DURATION, 40), Gap(4), Nat(G::ID_DURATION_UNIT), End(),
        Gap(20),
        H(kNat), Nat(4109), Gap(4), Px(G::ID_STILL_TIME, 30), Gap(4), Nat(G::ID_STILL_UNIT), End(),
        End(),
        Stop(),
    };
    return table;
}

using O = CWndInspOverlay;

const ExtLayoutEntry* OverlayTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest, 4, 4),
        H(kNat), Gap(2), Nat(O::ID_FILE_LABEL), Gap(4), Rest(O::ID_FILE), End(),
        Gap(6),
        H(kNat), Gap(3), Nat(O::ID_LAYER_LABEL), Gap(4), Rest(O::ID_LAYER), End(),
        Gap(6),
        Rest(O::ID_COLORS),
        End(),
        Stop(),
    };
    return table;
}

CDvdProject* OpenProject()
{
    return dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
}

/// Every menu of the open project, in order.
std::vector<CDvdMenu*> ProjectMenus()
{
    std::vector<CDvdMenu*> menus;
    if (CDvdProject* project = OpenProject())
        for (POSITION pos = project->GetFirstMenuPosition(); pos;)
            if (auto* menu = dynamic_cast<CDvdMenu*>(project->GetNext(CDvdProject::TYPE_MENU, pos)))
                menus.push_back(menu);
    return menus;
}

}  // namespace

// ---- General page ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspMenuGen, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndInspMenuGen, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(CWndInspMenuGen::ID_PAL, OnVideoSystem)
    ON_BN_CLICKED(CWndInspMenuGen::ID_NTSC, OnVideoSystem)
    ON_CBN_SELENDOK(CWndInspMenuGen::ID_DISPLAY_MODE, OnDisplayModeChosen)
    ON_CBN_SELENDOK(CWndInspMenuGen::ID_FORCED_SELECT, OnForcedSelectChosen)
    ON_CBN_SELENDOK(CWndInspMenuGen::ID_AUDIO, OnAudioChosen)
    ON_MESSAGE(WM_USER, OnReturnTargetPicked)
END_MESSAGE_MAP()

CWndInspMenuGen::CWndInspMenuGen() : CExtLayoutWnd(GeneralTable()), m_duration(3, 2) {}

BOOL CWndInspMenuGen::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"CWndInspMenuGen", style, rect, parent, id);
}

int CWndInspMenuGen::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CGlobal& global = CGlobal::Instance();
    CFont* bold = global.GetFont(1, 9, true, false);
    CFont* courier = global.GetFont(0, 9, false, false);
    for (int i = 0; i < 9; ++i) {
        if (!m_labels[i].Create(CResString(kLabelTexts[i]), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this,
                                ID_FIRST_LABEL + UINT(i)))
            return -1;
        // The units after the two fields use the kit's plain font.
        m_labels[i].SetFont(i < 7 ? bold : &PaintManager().m_FontNormal);
    }
    if (!m_displayMode.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_DISPLAY_MODE) ||
        !m_ntsc.Create(CResString(kNtscText), WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON | kBsFlat, empty,
                       this, ID_NTSC) ||
        !m_pal.Create(CResString(kPalText), WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | kBsFlat, empty, this, ID_PAL) ||
        !m_forcedSelect.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_FORCED_SELECT) ||
        !m_returnTarget.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_RETURN_TARGET, WM_USER) ||
        !m_audio.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_AUDIO) ||
        !m_duration.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_CENTER, empty, this, ID_DURATION) ||
        !m_stillTime.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, empty, this, ID_STILL_TIME))
        return -1;
    FillChoiceCombo(m_displayMode);
    m_ntsc.SetFont(courier);
    m_pal.SetFont(courier);
    m_duration.SetRange(0.0, kMaxDuration);
    m_duration.SetFont(courier);
    m_stillTime.SetRange(0, kMaxStillTime);
    m_stillTime.SetFont(courier);
    SetMenu(nullptr);
    return 0;
}

void CWndInspMenuGen::SetMenu(CDvdMenu* menu)
{
    m_menu = menu;
    if (!m_hWnd)
        return;
    if (!menu) {
        m_returnTarget.SetOwnerObject(nullptr);
        UpdateDuration();
        return;
    }
    m_displayMode.SetCurSel(menu->GetDisplayMode());
    m_pal.SetCheck(menu->GetPAL() ? BST_CHECKED : BST_UNCHECKED);
    m_ntsc.SetCheck(menu->GetPAL() ? BST_UNCHECKED : BST_CHECKED);
    FillMenuButtonCombo(m_forcedSelect.m_list, menu, nullptr);
    const int forced = m_forcedSelect.GetCurSel();
    m_forcedSelect.Rebuild();
    m_forcedSelect.SetCurSel(forced);
    m_returnTarget.SetOwnerObject(menu);
    m_returnTarget.ShowTarget(menu->GetReturnTarget());
    FillAudioCombo();
    UpdateDuration();
    ShowStillTime();
}

void CWndInspMenuGen::ShowStillTime()
{
    const LONG still = m_menu ? m_menu->GetStillTime() : -1;
    m_stillTime.EnableWindow(still >= 0);
    m_stillTime.SetIntValue(still >= 0 ? int(still) : 0);
}

void CWndInspMenuGen::FillAudioCombo()
{
    m_audio.ResetContent();
    m_audio.AddString(CResString(kNoneText, RESSTR_PARENS));
    const bool hasAudio = m_menu && !m_menu->GetAudio().IsEmpty();
    if (hasAudio)
        m_audioFile = m_menu->GetAudio();
    // A file that is gone still shows its name.
    if (!m_audioFile.IsEmpty())
        m_audio.AddString(AssetFileName(m_audioFile));
    m_audio.AddString(CResString(kBrowseText, RESSTR_ELLIPSIS));
    m_audio.SetCurSel(hasAudio ? 1 : 0);
}

void CWndInspMenuGen::UpdateDuration()
{
    if (!m_menu) {
        m_duration.EnableWindow(FALSE);
        m_duration.SetValue(0.0);
        return;
    }
    m_duration.EnableWindow(m_menu->GetAudio().IsEmpty());
    m_duration.SetValue(m_menu->GetDuration());
}

void CWndInspMenuGen::PostChange(bool resized)
{
    ReportPageChange(*this, m_reportMessage, ChangeHint::MENU_CHANGED, resized ? MenuChange::WHOLE : 0);
}

void CWndInspMenuGen::OnVideoSystem()
{
    if (!m_menu)
        return;
    const BOOL pal = m_pal.GetCheck() == BST_CHECKED;
    if ((pal != FALSE) == (m_menu->GetPAL() != FALSE))
        return;
    for (CDvdMenu* menu : ProjectMenus())
        menu->SetPAL(pal);
    PostChange(true);
}

void CWndInspMenuGen::OnDisplayModeChosen()
{
    const int mode = m_displayMode.GetCurSel();
    if (!m_menu || mode < 0 || mode == m_menu->GetDisplayMode())
        return;
    const int limit = m_menu->GetMaxButtons(mode);
    const std::vector<CDvdMenu*> menus = ProjectMenus();
    for (CDvdMenu* menu : menus) {
        if (menu->GetButtonCount() <= limit)
            continue;
        CString text;
        text.Format(CString(CResString(kTooManyButtonsText)), static_cast<LPCTSTR>(menu->GetName()));
        AppMessageBoxEx(this, text, CResString(kTooManyButtonsCaption), MB_OK | MB_ICONEXCLAMATION);
        m_displayMode.SetCurSel(m_menu->GetDisplayMode());
        return;
    }
    for (CDvdMenu* menu : menus)
        menu->SetDisplayMode(mode);
    PostChange(true);
}

void CWndInspMenuGen::OnForcedSelectChosen()
{
    const int item = m_forcedSelect.GetCurSel();
    if (!m_menu || item < 0)
        return;
    auto* button = reinterpret_cast<CDvdMenuButton*>(m_forcedSelect.GetItemData(item));
    if (button == m_menu->GetForcedSelectButton())
        return;
    m_menu->SetForcedSelectButton(button);
    PostChange(false);
}

LRESULT CWndInspMenuGen::OnReturnTargetPicked(WPARAM target, LPARAM)
{
    auto* picked = reinterpret_cast<CDvdTgtProjObj*>(target);
    if (!m_menu || picked == m_menu->GetReturnTarget())
        return 0;
    m_menu->SetReturnTarget(picked);
    PostChange(false);
    return 0;
}

void CWndInspMenuGen::OnAudioChosen()
{
    const int item = m_audio.GetCurSel();
    if (!m_menu || item < 0)
        return;
    const CAssetToken current = m_menu->GetAudio();
    CAssetToken chosen;
    const int last = m_audio.GetCount() - 1;
    if (item == last) {
        chosen = current;
        CString path;
        if (BrowseAudioFile(path)) {
            CAssetToken token;
            const int code = CAssetManager::Instance().MakeToken(path, token);
            if (code != 0)
                ShowMediaLoadError(code, path);
            else
                chosen = token;
        }
    } else if (item > 0) {
        chosen = m_audioFile;
    }
    if (!(chosen == current)) {
        const int code = m_menu->SetAudio(chosen);
        if (code != 0) {
            ShowAudioCompatErrorFor(code, chosen);
            m_menu->SetAudio(current);
        } else {
            UpdateDuration();
            PostChange(false);
        }
    }
    FillAudioCombo();
}

LRESULT CWndInspMenuGen::OnEditEnter(WPARAM, LPARAM id)
{
    if (id != LPARAM(ID_DURATION) && id != LPARAM(ID_STILL_TIME))
        return 0;
    CCtrlEditNumeric& edit = id == LPARAM(ID_DURATION) ? m_duration : m_stillTime;
    edit.SetSel(0, -1);
    edit.ScrollCaret();
    if (!m_menu)
        return 0;
    if (id == LPARAM(ID_DURATION)) {
        if (!m_duration.IsWindowEnabled())
            return 0;
        const double seconds = m_duration.GetValue();
        if (!m_duration.IsValid() || seconds < 0) {
            UpdateDuration();
            m_duration.SetSel(0, -1);
            m_duration.ShowErrorMessage();
            return 0;
        }
        if (seconds == m_menu->GetDuration())
            return 0;
        m_menu->SetDuration(seconds);
        PostChange(false);
        return 0;
    }
    LONG still = -1;
    if (m_stillTime.IsWindowEnabled()) {
        if (!m_stillTime.IsValid()) {
            ShowStillTime();
            m_stillTime.SetSel(0, -1);
            m_stillTime.ShowErrorMessage();
            return 0;
        }
        still = m_stillTime.GetIntValue();
    }
    if (still == m_menu->GetStillTime())
        return 0;
    m_menu->SetStillTime(still);
    PostChange(false);
    return 0;
}

LRESULT CWndInspMenuGen::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request || request->kind != LayoutRequest::kSizeQuery)
        return CExtLayoutWnd::OnLayoutRequest(id, request);
    if (id == int(ID_PAL) || id == int(ID_NTSC))
        return AnswerSize(request, -1, -1, 50);
    if (m_labelWidth < 0 && m_labels[0].m_hWnd) {
        m_labelWidth = 0;
        for (int i = 0; i < 8; ++i)
            m_labelWidth = std::max<int>(m_labelWidth, GetWindowTextExtent(&m_labels[i]).cx);
        const CSize duration = GetWindowTextExtent(&m_labels[4]);
        m_labelHeight = duration.cy;
    }
    if (id >= int(ID_FIRST_LABEL) && id <= int(ID_VIDEO_LABEL))
        return AnswerSize(request, std::max(m_labelWidth, 0) + 4, kLabelHeight);
    if (id == int(ID_STILL_UNIT) || id == int(ID_DURATION_UNIT))
        return AnswerSize(request, m_labels[4].m_hWnd ? GetWindowTextExtent(&m_labels[4]).cx : 0,
                          std::max(m_labelHeight, 0) + 4);
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

CRect CWndInspMenuGen::GetFrameBox() const
{
    CRect box;
    bool first = true;
    for (const CWnd* control : {static_cast<const CWnd*>(&m_labels[0]), static_cast<const CWnd*>(&m_labels[6]),
                                static_cast<const CWnd*>(&m_displayMode), static_cast<const CWnd*>(&m_ntsc),
                                static_cast<const CWnd*>(&m_pal)}) {
        if (!control->m_hWnd)
            continue;
        CRect rect;
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
        if (first)
            box = rect;
        else
            box.UnionRect(CRect(box), rect);
        first = false;
    }
    box.left -= 6;
    box.right += 6;
    box.top -= 10;
    box.bottom += 6;
    return box;
}

BOOL CWndInspMenuGen::EraseBackground(CDC* dc)
{
    CExtLayoutWnd::EraseBackground(dc);
    if (!dc || !m_pal.m_hWnd)
        return TRUE;
    // The first two rows apply to every menu: a frame around them under a
    // band that says so.
    CGlobal& global = CGlobal::Instance();
    const CRect box = GetFrameBox();
    CBrush frame(global.GetColor(3));
    dc->FrameRect(&box, &frame);
    CRect band(box.left, box.top - kBandHeight, box.right, box.top);
    dc->FillSolidRect(&band, global.GetColor(3));
    CFont* old = dc->SelectObject(&PaintManager().m_FontNormal);
    const int mode = dc->SetBkMode(TRANSPARENT);
    const COLORREF color = dc->SetTextColor(global.GetColor(1));
    dc->DrawText(CString(CResString(kAllMenusText)), &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(color);
    dc->SetBkMode(mode);
    dc->SelectObject(old);
    return TRUE;
}

HBRUSH CWndInspMenuGen::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

LRESULT CWndInspMenuGen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CCtrlEdit::EditEnterMessage())
        return OnEditEnter(wParam, lParam);
    return CExtLayoutWnd::WindowProc(message, wParam, lParam);
}

// ---- Overlay page ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWndInspOverlay, CExtLayoutWnd)

BEGIN_MESSAGE_MAP(CWndInspOverlay, CExtLayoutWnd)
    ON_WM_CREATE()
    ON_WM_CTLCOLOR()
    ON_CBN_SELENDOK(CWndInspOverlay::ID_FILE, OnFileChosen)
    ON_CBN_SELENDOK(CWndInspOverlay::ID_LAYER, OnLayerChosen)
    ON_MESSAGE(CWndInspOverlay::WM_COLORS_CHANGED, OnColorsChanged)
END_MESSAGE_MAP()

CWndInspOverlay::CWndInspOverlay() : CExtLayoutWnd(OverlayTable()) {}

BOOL CWndInspOverlay::Create(CWnd* parent, const RECT& rect, DWORD style, UINT reportMessage, UINT id)
{
    m_reportMessage = reportMessage;
    return CreateEx(0, nullptr, u"CWndInspOverlay", style, rect, parent, id);
}

int CWndInspOverlay::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CGlobal& global = CGlobal::Instance();
    CFont* bold = global.GetFont(1, 9, true, false);
    CFont* courier = global.GetFont(0, 9, false, false);
    const DWORD labelStyle = WS_CHILD | WS_VISIBLE | kSsCenterImage;
    if (!m_fileLabel.Create(CResString(354, RESSTR_COLON), labelStyle, empty, this, ID_FILE_LABEL) ||
        !m_layerLabel.Create(CResString(355, RESSTR_COLON), labelStyle, empty, this, ID_LAYER_LABEL) ||
        !m_file.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_FILE) ||
        !m_layer.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_LAYER) ||
        !m_colors.Create(this, empty, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, ID_COLORS, WM_COLORS_CHANGED))
        return -1;
    m_fileLabel.SetFont(bold);
    m_layerLabel.SetFont(bold);
    m_file.SetFont(courier);
    m_layer.SetFont(courier);
    FillCombos();
    return 0;
}

void CWndInspOverlay::SetMenu(CDvdMenu* menu)
{
    m_menu = menu;
    m_colors.SetMenu(menu);
    if (m_hWnd)
        FillCombos();
}

int CWndInspOverlay::ChooseOverlayLayer(const CStringArray& names)
{
    const int count = int(names.GetSize());
    for (int i = 0; i < count; ++i) {
        const CString& name = names[i];
        if (name.CompareNoCase(u"overlay") == 0 || name.CompareNoCase(u"highlight") == 0)
            return i;
    }
    return count - 1;
}

void CWndInspOverlay::FillCombos()
{
    m_file.ResetContent();
    m_layer.ResetContent();
    m_file.AddString(CResString(kNoneText, RESSTR_PARENS));
    m_layer.AddString(CResString(kNoneText, RESSTR_PARENS));
    int fileSelection = 0;
    int layerSelection = 0;
    m_overlay = nullptr;
    CMenuVisual* overlay = m_menu ? m_menu->GetBackground()->GetOverlay() : nullptr;
    if (overlay && overlay->GetSource() && overlay->GetSource()->GetKind() == CVisualSource::KIND_LAYERS) {
        m_own.Assign(*overlay);
        m_overlay = dynamic_cast<CVisualLayers*>(overlay->GetSource());
    } else if (overlay && !overlay->GetSource()) {
        // A file that is gone or cannot be read still shows its name; it
        // offers no layers.
        m_own.Assign(*overlay);
        fileSelection = m_file.AddString(AssetFileName(overlay->GetToken()));
    }
    if (m_overlay) {
        fileSelection = m_file.AddString(AssetFileName(overlay->GetToken()));
        const CString chosen = m_overlay->m_layerNames.empty() ? CString() : m_overlay->m_layerNames.front();
        CStringArray names;
        auto* image = dynamic_cast<CLayeredImage*>(m_overlay->GetInterface());
        if (image && image->GetLayerNames(names) == 0) {
            for (int i = 0; i < int(names.GetSize()); ++i) {
                const int row = m_layer.AddString(names[i]);
                if (names[i] == chosen && !chosen.IsEmpty())
                    layerSelection = row;
            }
        }
    }
    if (m_file.GetCount() == 1 && !m_own.IsEmpty())
        m_file.AddString(AssetFileName(m_own.GetToken()));
    m_file.AddString(CResString(kBrowseText, RESSTR_ELLIPSIS));
    m_file.SetCurSel(fileSelection);
    m_layer.SetCurSel(layerSelection);
    m_layerLabel.EnableWindow(fileSelection > 0);
    m_layer.EnableWindow(fileSelection > 0);
}

void CWndInspOverlay::Report(WPARAM inProgress)
{
    if (CWnd* target = PageReportTarget(*this))
        target->SendMessage(m_reportMessage, inProgress, 0);
}

void CWndInspOverlay::OnFileChosen()
{
    const int item = m_file.GetCurSel();
    if (!m_menu || item < 0)
        return;
    CDvdMenuBackgnd* background = m_menu->GetBackground();
    const int last = m_file.GetCount() - 1;
    if (item == 0) {
        background->SetOverlay(nullptr);
    } else if (item < last) {
        background->SetOverlay(&m_own);
    } else {
        // Only layered pictures are offered.
        CString filter;
        filter.Format(u"%s (%s)|%s||", static_cast<LPCTSTR>(CString(CResString(kLayeredText))), kLayeredPattern,
                      kLayeredPattern);
        CFileDialog dialog(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, this);
        CAssetToken token;
        CMenuVisual* present = background->GetOverlay();
        if (dialog.DoModal() != IDOK || CAssetManager::Instance().MakeToken(dialog.GetPathName(), token) != 0 ||
            (present && present->GetToken() == token)) {
            FillCombos();
            return;
        }
        // Loaded aside first: a file that fails leaves the overlay and the
        // page's last file as they were.
        CMenuVisual loaded;
        const int code = loaded.SetSourceAndNotify(token);
        if (code != 0) {
            ShowMediaLoadError(code);
            FillCombos();
            return;
        }
        if (auto* layers = dynamic_cast<CVisualLayers*>(loaded.GetSource())) {
            layers->m_layerNames.clear();
            CStringArray names;
            auto* image = dynamic_cast<CLayeredImage*>(layers->GetInterface());
            if (image && image->GetLayerNames(names) == 0) {
                const int chosen = ChooseOverlayLayer(names);
                if (chosen >= 0)
                    layers->m_layerNames.push_back(names[chosen]);
            }
        }
        m_own.Assign(loaded);
        background->SetOverlay(&m_own);
    }
    FillCombos();
    Report();
}

void CWndInspOverlay::OnLayerChosen()
{
    if (!m_overlay)
        return;
    const int item = m_layer.GetCurSel();
    m_overlay->m_layerNames.clear();
    if (item > 0)
        m_overlay->m_layerNames.push_back(m_layer.GetItemText(item));
    // The copy the file combo offers after a removal keeps the choice.
    if (CMenuVisual* overlay = m_menu ? m_menu->GetBackground()->GetOverlay() : nullptr)
        m_own.Assign(*overlay);
    Report();
}

LRESULT CWndInspOverlay::OnColorsChanged(WPARAM dragging, LPARAM)
{
    // A colour edit is the page's own change.
    if (m_menu)
        Report(dragging);
    return 0;
}

LRESULT CWndInspOverlay::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery && (id == int(ID_FILE_LABEL) || id == int(ID_LAYER_LABEL))) {
        // Measured once for the life of the program.
        static int widths[2] = {-1, -1};
        int& width = widths[id == int(ID_FILE_LABEL) ? 0 : 1];
        CExtLabel& label = id == int(ID_FILE_LABEL) ? m_fileLabel : m_layerLabel;
        if (width < 0 && label.m_hWnd)
            width = GetWindowTextExtent(&label).cx;
        return AnswerSize(request, std::max(width, 0), kLabelHeight);
    }
    return CExtLayoutWnd::OnLayoutRequest(id, request);
}

HBRUSH CWndInspOverlay::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

// ---- Pane --------------------------------------------------------------------------------------

namespace {

constexpr UINT kTitleText = 167;
constexpr int kUpdateMask = ChangeHint::TRACK_EDITS | ChangeHint::MENU_EDITS;
constexpr UINT kGeneralTab = 159;
constexpr UINT kBackgroundTab = 489;
constexpr UINT kOverlayTab = 354;
constexpr UINT kUopTab = 211;

}  // namespace

IMPLEMENT_DYNAMIC(CWndInspMenu, CWndInspCommon_TargetTab)

CWndInspMenu::CWndInspMenu()
    : CWndInspCommon_TargetTab(ChangeHint::MENU_RENAMED, ChangeHint::MENU_CHANGED, kKind, kTitleText, kUpdateMask,
                               nullptr),
      m_generalScroll(0, 0, CGlobal::Instance().GetColor(0))
{
}

int CWndInspMenu::OnCreate(LPCREATESTRUCT cs)
{
    if (CWndInspCommon_NameTgtTab::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    m_general.SetReportMessage(WM_FORWARD_CHANGE);
    if (!m_general.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, empty, this, UINT(-1)) ||
        !m_generalScroll.Create(WS_CHILD | WS_VISIBLE, this, UINT(-1), WM_FORWARD_CHANGE))
        return -1;
    m_generalScroll.SetChild(&m_general);
    m_generalScroll.SetContentSize(195, 300, 230, 340);
    AddPage(&m_generalScroll, kGeneralTab);
    if (!m_visual.Create(this, empty, WS_CHILD | WS_VISIBLE, WM_INSP_PAGE_REPORT, UINT(-1)))
        return -1;
    AddPage(m_visual.GetPageWindow(), kBackgroundTab);
    if (!m_overlay.Create(this, empty, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WM_INSP_PAGE_REPORT, UINT(-1)))
        return -1;
    AddPage(&m_overlay, kOverlayTab);
    if (!m_uop.Create(WS_CHILD | WS_VISIBLE, empty, this, UINT(-1)))
        return -1;
    m_uop.SetReport(ChangeHint::MENU_CHANGED, 0);
    AddPage(&m_uop, kUopTab);
    // The pages the tab container holds still report to the pane.
    m_overlay.SetOwner(this);
    m_uop.SetOwner(this);
    return 0;
}

void CWndInspMenu::Update(UINT hint, LPARAM parameter)
{
    CWndInspCommon_NameTgtTab::Update(hint, parameter);
    auto* menu = GetCurrentAs<CDvdMenu>();
    if (!menu)
        return;
    m_general.SetMenu(menu);
    m_overlay.SetMenu(menu);
    m_uop.SetObject(menu);
    m_visual.SetVisual(menu->GetBackground()->GetVisual(), nullptr);
}

void CWndInspMenu::Unbind()
{
    CWndInspCommon_TargetTab::Unbind();
    m_general.SetMenu(nullptr);
    m_overlay.SetMenu(nullptr);
    m_uop.SetObject(nullptr);
    m_visual.SetVisual(nullptr, nullptr);
}

LRESULT CWndInspMenu::OnTargetPicked(WPARAM target, LPARAM controlId)
{
    // Setting or clearing the end target also sets the still time.
    const LRESULT result = CWndInspCommon_NameTgtTab::OnTargetPicked(target, controlId);
    m_general.SetMenu(GetCurrentAs<CDvdMenu>());
    return result;
}

LRESULT CWndInspMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INSP_PAGE_REPORT) {
        // The visual and overlay pages have already changed the menu.
        if (GetCurrentObject())
            ForwardPageReport(*this, wParam, ChangeHint::MENU_CHANGED, 0, MenuChange::MENU_IN_PROGRESS);
        return 0;
    }
    return CWndInspCommon_TargetTab::WindowProc(message, wParam, lParam);
}
