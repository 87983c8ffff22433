/*
 * Runs a five-page wizard that collects settings and applies them to the current project.
 * CDlgWizProj hands one WizProjSettings object by reference to all its pages: the start, tracks
 * and finish pages write into it as the user works, while the choices of the two menu pages are
 * gathered in Finish. All pages are created hidden along with the dialog, and ShowPage makes one
 * of them visible at a time. The tracks page keeps typed chapter values in its fields until
 * StoreFields moves them into the shown entry, so StoreFields must run before the selection or the
 * settings are used. Finish closes the dialog only on success.
 */
#include "app/CDlgWizProj.h"

#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/objects/CDvdProject.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CStringQt.h"
#include "platform/win/CWinApp.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/controls/TargetMenus.h"
#include "ui/shell/CDlgFolder.h"
#include "ui/shell/FileCommands.h"

#include <QImage>

#include <algorithm>

namespace {

constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Automatic radio buttons check themselves and clear the others of their group. The first button
// of each pair adds WS_GROUP to start that group.
constexpr DWORD kRadio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;
constexpr RECT kNone{0, 0, 0, 0};
// 4 in each 16-bit half, written as 4,4 in the layout notes below.
constexpr DWORD kMargins = 0x00040004;
// Jump targets offered on the pages: menus and their buttons only.
constexpr UINT kTargetExclusions = TARGETS_NO_TRACKS | TARGETS_NO_PLAYLISTS;

namespace text {
constexpr UINT AUDIO = 136;
constexpr UINT CANCEL = 140;
constexpr UINT SECONDS = 194;
constexpr UINT VIDEO = 213;
constexpr UINT REMOVE = 313;
constexpr UINT CHOOSE_OUTPUT = 339;
constexpr UINT ADD = 344;
constexpr UINT DOWN = 346;
constexpr UINT UP = 347;
constexpr UINT VIDEOS = 201;
constexpr UINT EMPTY_PICTURE = 173;
constexpr UINT CHAPTER_COUNT = 534;
constexpr UINT COUNT_MODE = 535;
constexpr UINT INTERVAL_MODE = 536;
constexpr UINT PAGE_START = 551;
constexpr UINT PAGE_TRACKS = 552;
constexpr UINT PAGE_FINISH = 553;
constexpr UINT PAGE_FAILED = 554;
constexpr UINT APPLY_ALL = 555;
constexpr UINT START_TITLE = 556;
constexpr UINT COUNT_LINE = 557;
constexpr UINT APPLY_ALL_QUESTION = 558;
constexpr UINT PAGE_MAIN_MENU = 561;
constexpr UINT PAGE_CHAPTER_MENUS = 562;
constexpr UINT NEW_PROJECT = 563;
constexpr UINT APPEND = 564;
constexpr UINT LINK_TO = 565;
constexpr UINT FINISH_TITLE = 566;
constexpr UINT FINISH_ONLY = 567;
constexpr UINT FINISH_BUILD = 568;
constexpr UINT OUTPUT_FOLDER = 569;
constexpr UINT OUTPUT_NOTE = 570;
constexpr UINT BACK = 540;
constexpr UINT NEXT = 598;
constexpr UINT FINISH = 599;
}  // namespace text

using E = ExtLayoutEntry;

// V 4,4:rest [ 4096:100 ; gap 20 ; H:rest [ gap 10 ; V:rest [ 4098:20 ; gap 20 ; 4099:20 ; gap 8 ;
//              H:nat [ 4097:nat ; gap 8 ; 4100:nat ; gap:rest ] ] ] ]
const ExtLayoutEntry kStartLayout[] = {
    E(E::kVertical | E::kRest, 0, kMargins),
    E(E::kFixed, 4096, 100),
    E(E::kFixed, -1, 20),
    E(E::kHorizontal | E::kRest, 0, 0),
    E(E::kFixed, -1, 10),
    E(E::kVertical | E::kRest, 0, 0),
    E(E::kFixed, 4098, 20),
    E(E::kFixed, -1, 20),
    E(E::kFixed, 4099, 20),
    E(E::kFixed, -1, 8),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, 4097, 0),
    E(E::kFixed, -1, 8),
    E(E::kNatural, 4100, 0),
    E(E::kRest, -1, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

// V 4,4:rest [ H:nat [ 4096:nat ; 4097:rest ] ;
//   H:rest [ 4098:rest ; gap 8 ; V:nat [ 4099:nat ; gap 10 ; 4100:nat ; gap:rest ; 4101:nat ; gap 10 ; 4102:nat ] ] ;
//   gap 24 ;
//   H:nat [ 4103:128 ; gap 30 ; V:rest [ H:nat [ 4104:nat ; gap -10 ; 4105:40 ] ; gap 4 ; 4108:20 ; gap 4 ;
//           H:nat [ 4109:nat ; 4106:50 ; gap 5 ; 4107:rest ] ; gap 8 ; H:nat [ 4110:nat ; gap:rest ] ] ] ]
const ExtLayoutEntry kTracksLayout[] = {
    E(E::kVertical | E::kRest, 0, kMargins),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, 4096, 0),
    E(E::kRest, 4097, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kHorizontal | E::kRest, 0, 0),
    E(E::kRest, 4098, 0),
    E(E::kFixed, -1, 8),
    E(E::kVertical | E::kNatural, 0, 0),
    E(E::kNatural, 4099, 0),
    E(E::kFixed, -1, 10),
    E(E::kNatural, 4100, 0),
    E(E::kRest, -1, 0),
    E(E::kNatural, 4101, 0),
    E(E::kFixed, -1, 10),
    E(E::kNatural, 4102, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 24),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kFixed, 4103, 128),
    E(E::kFixed, -1, 30),
    E(E::kVertical | E::kRest, 0, 0),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, 4104, 0),
    E(E::kFixed, -1, DWORD(-10)),
    E(E::kFixed, 4105, 40),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 4),
    E(E::kFixed, 4108, 20),
    E(E::kFixed, -1, 4),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, 4109, 0),
    E(E::kFixed, 4106, 50),
    E(E::kFixed, -1, 5),
    E(E::kRest, 4107, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 8),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, 4110, 0),
    E(E::kRest, -1, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

// V 4,4:rest [ 4096:rest ]
const ExtLayoutEntry kMenuLayout[] = {
    E(E::kVertical | E::kRest, 0, kMargins),
    E(E::kRest, 4096, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

// V 4,4:rest [ 4096:40 ; H:nat [ gap 10 ; V:rest [ 4099:20 ; gap 4 ; 4100:20 ] ; gap 10 ] ; gap 30 ;
//              4097:20 ; gap 4 ; H:nat [ 4102:rest ; gap 8 ; 4103:nat ] ; 4098:20 ]
const ExtLayoutEntry kFinishLayout[] = {
    E(E::kVertical | E::kRest, 0, kMargins),
    E(E::kFixed, 4096, 40),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kFixed, -1, 10),
    E(E::kVertical | E::kRest, 0, 0),
    E(E::kFixed, 4099, 20),
    E(E::kFixed, -1, 4),
    E(E::kFixed, 4100, 20),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 10),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 30),
    E(E::kFixed, 4097, 20),
    E(E::kFixed, -1, 4),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kRest, 4102, 0),
    E(E::kFixed, -1, 8),
    E(E::kNatural, 4103, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, 4098, 20),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

// Natural and minimum size are set alike, so the control is not laid out smaller than this. It
// returns true in every case, which lets callers use it inside a condition; the request must not
// be null.
bool Answer(LayoutRequest* request, int width, int height)
{
    request->size.naturalWidth = request->size.minWidth = width;
    request->size.naturalHeight = request->size.minHeight = height;
    return true;
}

CString WithColon(UINT id)
{
    return CString(CResString(id)) + u":";
}

}  // namespace

// ---- CWizProjPage ---------------------------------------------------------

CWizProjPage::CWizProjPage(const ExtLayoutEntry* table, WizProjSettings& settings)
    : CExtLayoutWnd(table), m_settings(settings)
{
}

BOOL CWizProjPage::Create(CWnd* parent, UINT id)
{
    // WS_VISIBLE is left out on purpose: a page stays hidden until ShowPage turns to it.
    return CreateEx(0, nullptr, u"CDlgWizProjPg", WS_CHILD | WS_CLIPCHILDREN, kNone, parent, id);
}

void CWizProjPage::SetFont(CWnd& wnd, bool bold, int points)
{
    // When no such font is available the control keeps the one it has.
    if (CFont* font = CGlobal::Instance().GetFont(1, points, bold, false))
        wnd.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(font->GetSafeHandle())), TRUE);
}

// ---- Start page -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CWizProjStartPage, CWizProjPage)
ON_WM_CREATE()
ON_BN_CLICKED(CWizProjStartPage::ID_NEW, OnMode)
ON_BN_CLICKED(CWizProjStartPage::ID_APPEND, OnMode)
ON_MESSAGE(CWizProjStartPage::WM_TARGET_PICKED, OnTargetPicked)
END_MESSAGE_MAP()

CWizProjStartPage::CWizProjStartPage(WizProjSettings& settings) : CWizProjPage(kStartLayout, settings) {}

int CWizProjStartPage::OnCreate(LPCREATESTRUCT)
{
    // The default handling of WM_CREATE runs first; if it refuses, the page must refuse too.
    if (Default() == -1)
        return -1;
    // Each step runs only if all before it succeeded, so one test at the end is enough. Returning
    // -1 then makes the creation of the page fail, and with it that of the dialog.
    bool ok = m_title.Create(CResString(text::START_TITLE), kChild, kNone, this, ID_TITLE);
    ok = ok && m_new.Create(CResString(text::NEW_PROJECT), kRadio | WS_GROUP, kNone, this, ID_NEW);
    ok = ok && m_append.Create(CResString(text::APPEND), kRadio, kNone, this, ID_APPEND);
    ok = ok && m_targetLabel.Create(WithColon(text::LINK_TO), kChild, kNone, this, ID_TARGET_LABEL);
    m_target.SetExcludeFlags(kTargetExclusions);
    // The last argument is the message by which the control reports a pick to this page;
    // OnTargetPicked receives it.
    ok = ok && m_target.Create(kChild | WS_TABSTOP, kNone, this, ID_TARGET, WM_TARGET_PICKED);
    if (!ok)
        return -1;
    m_title.SetFormat(DT_WORDBREAK);
    for (CWnd* wnd : {static_cast<CWnd*>(&m_title), static_cast<CWnd*>(&m_new), static_cast<CWnd*>(&m_append),
                      static_cast<CWnd*>(&m_targetLabel)})
        SetFont(*wnd, false);
    // The buttons are set from the settings, since SetCheck sends no click that would run OnMode.
    m_new.SetCheck(m_settings.append ? 0 : 1);
    m_append.SetCheck(m_settings.append ? 1 : 0);
    ShowLinkTarget();
    return 0;
}

// Sizes the target label and the target control; every other id and request is left to the base.
LRESULT CWizProjStartPage::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery) {
        if (id == ID_TARGET_LABEL && Answer(request, 120, 20))
            return 1;
        if (id == ID_TARGET && Answer(request, 120, 24))
            return 1;
    }
    return CWizProjPage::OnLayoutRequest(id, request);
}

void CWizProjStartPage::ShowLinkTarget()
{
    // Also called from CDlgWizProj::Finish, because the settings' target can change there without
    // the user picking anything.
    m_target.ShowTarget(m_settings.linkTarget);
}

void CWizProjStartPage::OnMode()
{
    // Serves both radio buttons. They have switched already when the click is reported, so the
    // state of one tells the mode whichever was pressed.
    m_settings.append = m_new.GetCheck() == 0;
}

LRESULT CWizProjStartPage::OnTargetPicked(WPARAM wParam, LPARAM)
{
    // The pointer refers to an object of the project and is only borrowed; it must not be used
    // after the project has been read anew.
    m_settings.linkTarget = reinterpret_cast<CDvdTgtProjObj*>(wParam);
    return 0;
}

// ---- Tracks page ----------------------------------------------------------

namespace {
const UINT g_editEnter = CCtrlEdit::EditEnterMessage();
}  // namespace

BEGIN_MESSAGE_MAP(CWizProjTracksPage, CWizProjPage)
ON_WM_CREATE()
ON_BN_CLICKED(CWizProjTracksPage::ID_ADD, OnAdd)
ON_BN_CLICKED(CWizProjTracksPage::ID_REMOVE, OnRemove)
ON_BN_CLICKED(CWizProjTracksPage::ID_UP, OnUp)
ON_BN_CLICKED(CWizProjTracksPage::ID_DOWN, OnDown)
ON_BN_CLICKED(CWizProjTracksPage::ID_COUNT_MODE, OnCountMode)
ON_BN_CLICKED(CWizProjTracksPage::ID_INTERVAL_MODE, OnIntervalMode)
ON_BN_CLICKED(CWizProjTracksPage::ID_APPLY_ALL, OnApplyToAll)
ON_NOTIFY(LVN_ITEMCHANGED, CWizProjTracksPage::ID_LIST, OnSelectionChange)
ON_REGISTERED_MESSAGE(g_editEnter, OnEditEnter)
END_MESSAGE_MAP()

CWizProjTracksPage::CWizProjTracksPage(WizProjSettings& settings) : CWizProjPage(kTracksLayout, settings) {}

int CWizProjTracksPage::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    constexpr DWORD kButton = kChild | WS_TABSTOP;
    bool ok = m_label.Create(WithColon(text::VIDEO), kChild, kNone, this, ID_LABEL);
    ok = ok && m_countLine.Create(u"", kChild, kNone, this, ID_COUNT_LINE);
    ok = ok && m_list.Create(kChild | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                 LVS_NOCOLUMNHEADER,
                             kNone, this, ID_LIST);
    ok = ok && m_add.Create(CResString(text::ADD), kButton, kNone, this, ID_ADD);
    ok = ok && m_remove.Create(CResString(text::REMOVE), kButton, kNone, this, ID_REMOVE);
    ok = ok && m_up.Create(CResString(text::UP), kButton, kNone, this, ID_UP);
    ok = ok && m_down.Create(CResString(text::DOWN), kButton, kNone, this, ID_DOWN);
    // Every control gets an empty rectangle here and its real place from the layout table later.
    ok = ok && m_thumbnail.Create(CResString(text::EMPTY_PICTURE), this, kNone, kChild | WS_BORDER, ID_THUMBNAIL, 0);
    ok = ok && m_chaptersLabel.Create(CResString(text::CHAPTER_COUNT), kChild, kNone, this, ID_CHAPTERS_LABEL);
    ok = ok && m_chapters.Create(kChild | WS_TABSTOP | WS_BORDER, kNone, this, ID_CHAPTERS);
    ok = ok && m_countMode.Create(CResString(text::COUNT_MODE), kRadio | WS_GROUP, kNone, this, ID_COUNT_MODE);
    ok = ok && m_intervalMode.Create(CResString(text::INTERVAL_MODE), kRadio, kNone, this, ID_INTERVAL_MODE);
    ok = ok && m_interval.Create(kChild | WS_TABSTOP | WS_BORDER, kNone, this, ID_INTERVAL);
    ok = ok && m_secondsLabel.Create(CResString(text::SECONDS), kChild, kNone, this, ID_SECONDS_LABEL);
    ok = ok && m_applyAll.Create(CResString(text::APPLY_ALL), kButton, kNone, this, ID_APPLY_ALL);
    if (!ok)
        return -1;
    // The column must exist before rows are added. Its header is hidden, so it needs no title.
    m_list.InsertColumn(0, u"", LVCFMT_LEFT, 600);
    m_chapters.AllowNegative(false);
    m_interval.AllowNegative(false);
    SetFont(m_label, true);
    for (CWnd* wnd : std::initializer_list<CWnd*>{&m_countLine, &m_list, &m_add, &m_remove, &m_up, &m_down,
                                                  &m_chaptersLabel, &m_chapters, &m_countMode, &m_intervalMode,
                                                  &m_interval, &m_secondsLabel, &m_applyAll})
        SetFont(*wnd, false);
    // Row i of the list stands for tracks[i]. All methods of this page use one index for both, so
    // each change to one has to be made to the other.
    for (const auto& entry : m_settings.tracks)
        m_list.AppendItem(entry->videoPath);
    RefreshCount();
    ShowSelection();
    return 0;
}

LRESULT CWizProjTracksPage::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery) {
        switch (id) {
        case ID_LABEL:
            Answer(request, 100, 20);
            return 1;
        case ID_COUNT_LINE:
        case ID_SECONDS_LABEL:
            // Measures the text the label shows at the moment, as the count line changes with the
            // number of tracks.
            Answer(request, GetWindowTextExtent(GetDlgItem(id)).cx + 4, 20);
            return 1;
        case ID_ADD:
        case ID_REMOVE:
        case ID_UP:
        case ID_DOWN:
            Answer(request, 80, 24);
            return 1;
        case ID_THUMBNAIL:
            Answer(request, 128, 96);
            return 1;
        case ID_CHAPTERS_LABEL:
            // The layout puts a gap of -10 behind this label, so of the 14 extra pixels 4 remain:
            // a text 100 wide gives a label of 114, and the field starts at 104.
            Answer(request, GetWindowTextExtent(&m_chaptersLabel).cx + 14, 20);
            return 1;
        case ID_INTERVAL_MODE:
            // The radio's box and its text.
            Answer(request, GetWindowTextExtent(&m_intervalMode).cx + 24, 20);
            return 1;
        case ID_CHAPTERS:
        case ID_INTERVAL:
            Answer(request, id == ID_CHAPTERS ? 40 : 50, 20);
            return 1;
        case ID_APPLY_ALL:
            Answer(request, 210, 24);
            return 1;
        default:
            break;
        }
    }
    return CWizProjPage::OnLayoutRequest(id, request);
}

int CWizProjTracksPage::SelectedRow() const
{
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

void CWizProjTracksPage::RefreshCount()
{
    CString line;
    // To be called after every change to the number of tracks; the line does not follow the vector
    // by itself.
    line.Format(CResString(text::COUNT_LINE), int(m_settings.tracks.size()));
    m_countLine.SetWindowText(line);
}

void CWizProjTracksPage::StoreFields()
{
    // Writes to the entry whose values are in the fields, which need not be the selected row any
    // more. Without such an entry there is nothing to store.
    if (!m_shown)
        return;
    m_shown->chapterCount = WizardChapterCount(m_chapters.GetIntValue());
    // An interval of 0.0 means that the chapters are given by count; any other value means
    // interval mode. The count is stored in both modes.
    m_shown->chapterInterval = m_countMode.GetCheck() ? 0.0 : WizardChapterInterval(m_interval.GetValue());
}

void CWizProjTracksPage::ShowSelection()
{
    const int row = SelectedRow();
    // The check against the vector matters as well as the one for -1. When the last of 3 tracks is
    // removed, the vector holds 2 while row 2 may still be selected, and such a row must give no
    // entry.
    m_shown = row >= 0 && row < int(m_settings.tracks.size()) ? m_settings.tracks[std::size_t(row)].get() : nullptr;
    const BOOL any = m_shown != nullptr;
    for (CWnd* wnd : std::initializer_list<CWnd*>{&m_chaptersLabel, &m_chapters, &m_countMode, &m_intervalMode,
                                                  &m_interval, &m_secondsLabel, &m_applyAll, &m_remove, &m_up,
                                                  &m_down})
        wnd->EnableWindow(any);
    // Without an entry the fields keep their old text but are disabled, and since m_shown is null,
    // StoreFields will not save it.
    if (!m_shown) {
        m_thumbnail.SetImage(nullptr, CGlobal::Instance().GetColor(0));
        return;
    }
    m_chapters.SetIntValue(m_shown->chapterCount);
    const bool interval = m_shown->chapterInterval != 0.0;
    m_intervalMode.SetCheck(interval ? 1 : 0);
    m_countMode.SetCheck(interval ? 0 : 1);
    // The field gets the value from WizardShownInterval and not chapterInterval itself, which is
    // 0.0 in count mode.
    m_interval.SetValue(WizardShownInterval(*m_shown), false);
    m_thumbnail.SetImage(m_shown->thumbnail.get(), CGlobal::Instance().GetColor(0));
}

void CWizProjTracksPage::OnSelectionChange(NMHDR*, LRESULT*)
{
    // m_shown still points to the entry being left, so its values are saved before the fields are
    // refilled. Selection changes made by this page's own code come through here too.
    StoreFields();
    ShowSelection();
}

void CWizProjTracksPage::OnAdd()
{
    const CResString description(text::VIDEOS);
    CStringList chosen;
    // Zero or less means that no file was chosen.
    if (BrowseFilesOfType(kVideoExtensions, description, chosen) <= 0)
        return;
    std::vector<CString> paths;
    for (POSITION pos = chosen.GetHeadPosition(); pos;)
        paths.push_back(chosen.GetNext(pos));
    // Saves the fields while they still belong to m_shown. The entries are held by pointer, so
    // m_shown stays valid when the vector grows.
    StoreFields();
    // Marks where the new tracks begin, so only those get rows. If none were added, the loop does
    // not run and the selection stays.
    const std::size_t before = m_settings.tracks.size();
    AddWizardTracks(m_settings, paths);
    for (std::size_t i = before; i < m_settings.tracks.size(); ++i) {
        const int row = m_list.AppendItem(m_settings.tracks[i]->videoPath);
        // In a single-selection list each call moves the selection on, so the last track added
        // ends up selected.
        m_list.SelectItem(row);
    }
    m_list.Invalidate();
    RefreshCount();
    ShowSelection();
}

void CWizProjTracksPage::OnRemove()
{
    // The size check also protects the erase below, which needs a valid position.
    const int row = SelectedRow();
    if (row < 0 || row >= int(m_settings.tracks.size()))
        return;
    // The entry goes: nothing may be stored into it any more.
    m_shown = nullptr;
    // The entry is erased before its row, so a selection notice sent during DeleteItem already
    // meets the shortened vector and cannot reach the erased entry.
    m_settings.tracks.erase(m_settings.tracks.begin() + row);
    m_list.DeleteItem(row);
    // Keeps the same index, or takes the last row if the last was removed: with 3 rows left after
    // removing row 3, min(3, 2) selects row 2.
    if (const int count = m_list.GetItemCount(); count > 0)
        m_list.SelectItem(std::min(row, count - 1));
    RefreshCount();
    ShowSelection();
}

// Both indexes must be valid; OnUp and OnDown check them.
void CWizProjTracksPage::Swap(int row, int other)
{
    StoreFields();
    // Only the pointers change places, so m_shown still refers to the same track, now at the other
    // index.
    std::swap(m_settings.tracks[std::size_t(row)], m_settings.tracks[std::size_t(other)]);
    m_list.SetItemText(row, 0, m_settings.tracks[std::size_t(row)]->videoPath);
    m_list.SetItemText(other, 0, m_settings.tracks[std::size_t(other)]->videoPath);
    // The old row is deselected first and the moved track selected in its new row. Notices in
    // between may set m_shown to null, which loses nothing, as the fields were stored at the
    // start.
    m_list.SetItemState(row, 0, LVIS_SELECTED);
    m_list.SelectItem(other);
    ShowSelection();
}

void CWizProjTracksPage::OnUp()
{
    // Greater than 0 rules out both the first row and the -1 of an empty selection.
    if (const int row = SelectedRow(); row > 0 && row < int(m_settings.tracks.size()))
        Swap(row, row - 1);
}

void CWizProjTracksPage::OnDown()
{
    // With 3 tracks, row 1 may move because 1 + 1 < 3, while row 2 may not.
    if (const int row = SelectedRow(); row >= 0 && row + 1 < int(m_settings.tracks.size()))
        Swap(row, row + 1);
}

void CWizProjTracksPage::OnCountMode()
{
    // The interval field keeps its text, so going back to interval mode takes the same number up
    // again.
    if (m_shown)
        m_shown->chapterInterval = 0.0;
}

void CWizProjTracksPage::OnIntervalMode()
{
    if (m_shown)
        m_shown->chapterInterval = WizardChapterInterval(m_interval.GetValue());
}

LRESULT CWizProjTracksPage::OnEditEnter(WPARAM code, LPARAM id)
{
    // 13 is the carriage return, the code of the Enter key; other codes are ignored.
    if (code != 13)
        return 0;
    if (UINT(id) == ID_CHAPTERS) {
        // The accepted value is written back first, so that field and entry agree on what was
        // stored.
        m_chapters.SetIntValue(WizardChapterCount(m_chapters.GetIntValue()));
        m_chapters.SetSel(0, -1);
        if (m_shown)
            m_shown->chapterCount = WizardChapterCount(m_chapters.GetIntValue());
    } else if (UINT(id) == ID_INTERVAL) {
        m_interval.SetValue(WizardChapterInterval(m_interval.GetValue()), false);
        m_interval.SetSel(0, -1);
        // Stored only in interval mode: a value other than 0.0 in chapterInterval would turn an
        // entry that uses a count into one that uses an interval.
        if (m_shown && m_intervalMode.GetCheck())
            m_shown->chapterInterval = WizardChapterInterval(m_interval.GetValue());
    }
    return 0;
}

void CWizProjTracksPage::OnApplyToAll()
{
    // With no entry shown the question is not even asked. Any answer but Yes leaves all tracks as
    // they are.
    if (!m_shown || AppMessageBoxId(text::APPLY_ALL_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Brings the shown entry up to date first, since the loop copies from the entry and not from
    // the fields.
    StoreFields();
    for (const auto& entry : m_settings.tracks) {
        entry->chapterCount = m_shown->chapterCount;
        entry->chapterInterval = m_shown->chapterInterval;
    }
}

// ---- Menu pages -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CWizProjMenuPage, CWizProjPage)
ON_WM_CREATE()
END_MESSAGE_MAP()

CWizProjMenuPage::CWizProjMenuPage(WizProjSettings& settings, int templateFlags)
    : CWizProjPage(kMenuLayout, settings), m_menu(templateFlags)
{
}

int CWizProjMenuPage::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    // A failure is reported here and passed on as -1, which fails this page and then
    // CDlgWizProj::OnCreate, so the wizard does not open.
    if (!m_menu.Create(this, kNone, ID_MENU)) {
        AppMessageBoxId(text::PAGE_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    return 0;
}

// ---- Finish page ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CWizProjFinishPage, CWizProjPage)
ON_WM_CREATE()
ON_BN_CLICKED(CWizProjFinishPage::ID_FINISH_ONLY, OnMode)
ON_BN_CLICKED(CWizProjFinishPage::ID_FINISH_BUILD, OnMode)
ON_BN_CLICKED(CWizProjFinishPage::ID_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CWizProjFinishPage::CWizProjFinishPage(WizProjSettings& settings) : CWizProjPage(kFinishLayout, settings) {}

int CWizProjFinishPage::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    bool ok = m_title.Create(CResString(text::FINISH_TITLE), kChild, kNone, this, ID_TITLE);
    ok = ok && m_finishOnly.Create(CResString(text::FINISH_ONLY), kRadio | WS_GROUP, kNone, this, ID_FINISH_ONLY);
    ok = ok && m_finishBuild.Create(CResString(text::FINISH_BUILD), kRadio, kNone, this, ID_FINISH_BUILD);
    ok = ok && m_folderLabel.Create(CResString(text::OUTPUT_FOLDER), kChild, kNone, this, ID_FOLDER_LABEL);
    ok = ok && m_folderNote.Create(CResString(text::OUTPUT_NOTE), kChild, kNone, this, ID_FOLDER_NOTE);
    // Read-only, so the path changes only through the browse button.
    ok = ok && m_folder.Create(kChild | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, kNone, this, ID_FOLDER);
    ok = ok && m_browse.Create(u"...", kChild | WS_TABSTOP, kNone, this, ID_BROWSE);
    if (!ok)
        return -1;
    m_title.SetFormat(DT_WORDBREAK);
    // The folder note is not in this list because it gets a smaller font of 8 points.
    for (CWnd* wnd : std::initializer_list<CWnd*>{&m_title, &m_finishOnly, &m_finishBuild, &m_folderLabel, &m_folder})
        SetFont(*wnd, false);
    SetFont(m_folderNote, false, 8);
    m_finishOnly.SetCheck(m_settings.startBuild ? 0 : 1);
    m_finishBuild.SetCheck(m_settings.startBuild ? 1 : 0);
    CString folder;
    // The folder comes from the global settings and not from m_settings, so the page starts with
    // the path in use at present.
    CGlobal::Instance().GetFolder(CGlobal::FOLDER_OUTPUT, folder);
    m_folder.SetWindowText(folder);
    return 0;
}

LRESULT CWizProjFinishPage::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery && id == ID_BROWSE && Answer(request, 24, 24))
        return 1;
    return CWizProjPage::OnLayoutRequest(id, request);
}

void CWizProjFinishPage::OnMode()
{
    // As on the start page, one handler reads the resulting state instead of asking which button
    // was clicked.
    m_settings.startBuild = m_finishBuild.GetCheck() != 0;
}

void CWizProjFinishPage::OnBrowse()
{
    CString folder;
    m_folder.GetWindowText(folder);
    CDlgFolder dialog(CResString(text::CHOOSE_OUTPUT), folder, this, CDlgFolder::kOnlyFileSystem);
    if (dialog.DoModal() != IDOK)
        return;
    m_folder.SetWindowText(dialog.GetPath());
    // Stored globally at once: the new folder remains even if the wizard is cancelled afterwards.
    CGlobal::Instance().SetFolderPath(CGlobal::FOLDER_OUTPUT, dialog.GetPath());
}

// ---- CDlgWizProj ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgWizProj, CExtResizableDialog)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_LBN_SELCHANGE(CDlgWizProj::ID_PAGE_LIST, OnPageSelected)
ON_BN_CLICKED(CDlgWizProj::ID_BACK, OnBack)
ON_BN_CLICKED(CDlgWizProj::ID_NEXT, OnNext)
END_MESSAGE_MAP()

CDlgWizProj::CDlgWizProj(CWnd* parent)
    : CExtResizableDialog(kTemplate, parent),
      m_start(m_settings),
      m_tracks(m_settings),
      m_mainMenu(m_settings, CCtrlPalTemplateList::FLAG_MENUS),
      m_chapterMenu(m_settings, CCtrlPalTemplateList::FLAG_SCENES),
      m_finish(m_settings)
{
}

CDlgWizProj::~CDlgWizProj()
{
    // Destroys a window that is still open while the page and control members exist; by the time
    // the base destructor runs they are gone.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

CWizProjPage* CDlgWizProj::PageAt(int index)
{
    // The order must match the PAGE_ constants and the kEntries table in OnInitDialog. An index
    // out of range, such as the -1 of a list without selection, gives null.
    CWizProjPage* pages[PAGE_COUNT] = {&m_start, &m_tracks, &m_mainMenu, &m_chapterMenu, &m_finish};
    return index >= 0 && index < PAGE_COUNT ? pages[index] : nullptr;
}

int CDlgWizProj::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    // Trades the fixed modal frame for a sizing border, which the anchors set in OnInitDialog rely
    // on to be of use. WS_CLIPCHILDREN keeps the dialog from painting over its pages.
    ModifyStyle(DS_MODALFRAME, WS_CLIPCHILDREN | WS_THICKFRAME);
    // The pages are made hidden; each takes the page area once the
    // template's controls exist.
    for (int i = 0; i < PAGE_COUNT; ++i) {
        // The id ID_FIRST_PAGE + i is used again in OnInitDialog to anchor the page. If one page
        // fails, the whole dialog is given up.
        if (!PageAt(i)->Create(this, ID_FIRST_PAGE + UINT(i)))
            return -1;
    }
    return 0;
}

void CDlgWizProj::CreateControls()
{
    // The template holds the page area and the divider; the page list and
    // the kit buttons are placed around them.
    CRect area;
    CRect divider;
    CRect client;
    GetClientRect(&client);
    // GetWindowRect returns screen coordinates, while the children are placed in client
    // coordinates.
    if (CWnd* wnd = GetDlgItem(ID_PAGE_AREA)) {
        wnd->GetWindowRect(&area);
        ScreenToClient(&area);
    }
    if (CWnd* wnd = GetDlgItem(ID_DIVIDER)) {
        wnd->GetWindowRect(&divider);
        ScreenToClient(&divider);
    }
    // The distance of the page area from the top serves as the margin at the sides as well.
    const int margin = area.top;
    constexpr int kButtonWidth = 80;
    constexpr int kButtonHeight = 24;
    constexpr int kButtonGap = 6;
    // Centres the buttons in the strip below the divider. With the divider ending at 400 and the
    // client area at 440, they start at 400 + (40 - 24) / 2 = 408.
    const int buttonTop = divider.bottom + (client.bottom - divider.bottom - kButtonHeight) / 2;
    // Placed from right to left, with a double gap before Cancel. For a client width of 600 and a
    // margin of 8, Cancel starts at 512, Next at 512 - 12 - 80 = 420 and Back at 420 - 6 - 80 =
    // 334.
    const int cancelLeft = client.right - margin - kButtonWidth;
    const int nextLeft = cancelLeft - 2 * kButtonGap - kButtonWidth;
    const int backLeft = nextLeft - kButtonGap - kButtonWidth;
    const auto button = [&](int left) { return RECT{left, buttonTop, left + kButtonWidth, buttonTop + kButtonHeight}; };
    // LBS_NOTIFY is needed for the selection message that turns the page. LBS_NOINTEGRALHEIGHT
    // keeps the list as tall as the page area instead of cutting it to whole items.
    m_pageList.Create(kChild | WS_TABSTOP | WS_BORDER | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                      RECT{margin, area.top, area.left - margin, area.bottom}, this, ID_PAGE_LIST);
    m_back.Create(CResString(text::BACK), kChild | WS_TABSTOP, button(backLeft), this, ID_BACK);
    m_next.Create(CResString(text::NEXT), kChild | WS_TABSTOP, button(nextLeft), this, ID_NEXT);
    m_cancel.Create(CResString(text::CANCEL), kChild | WS_TABSTOP, button(cancelLeft), this, IDCANCEL);
    for (CWnd* wnd : std::initializer_list<CWnd*>{&m_pageList, &m_back, &m_next, &m_cancel}) {
        if (CFont* font = CGlobal::Instance().GetFont(1, 9, false, false))
            wnd->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(font->GetSafeHandle())), TRUE);
    }
}

BOOL CDlgWizProj::OnInitDialog()
{
    // The base runs first, because the anchors and the page list below need the controls to be
    // there.
    CExtResizableDialog::OnInitDialog();
    CRect area;
    if (CWnd* wnd = GetDlgItem(ID_PAGE_AREA)) {
        wnd->GetWindowRect(&area);
        ScreenToClient(&area);
    }
    // Each anchor gives the top left and the bottom right corner as percentages of the dialog. The
    // list keeps its width and grows in height, the buttons travel with the lower right corner,
    // the divider widens along the bottom, and the page area and the pages grow both ways.
    AddAnchor(ID_PAGE_LIST, SIZE{0, 0}, SIZE{0, 100});
    for (UINT id : {UINT(IDCANCEL), UINT(ID_NEXT), UINT(ID_BACK)})
        AddAnchor(id, SIZE{100, 100}, SIZE{100, 100});
    AddAnchor(ID_DIVIDER, SIZE{0, 100}, SIZE{100, 100});
    AddAnchor(ID_PAGE_AREA, SIZE{0, 0}, SIZE{100, 100});
    // One entry per page, in the order of PageAt.
    static constexpr struct {
        UINT text;
        UINT icon;
    } kEntries[PAGE_COUNT] = {{text::PAGE_START, 392},
                              {text::PAGE_TRACKS, 391},
                              {text::PAGE_MAIN_MENU, 393},
                              {text::PAGE_CHAPTER_MENUS, 394},
                              {text::PAGE_FINISH, 390}};
    for (int i = 0; i < PAGE_COUNT; ++i) {
        CWizProjPage* page = PageAt(i);
        page->MoveWindow(area, FALSE);
        AddAnchor(ID_FIRST_PAGE + UINT(i), SIZE{0, 0}, SIZE{100, 100});
        CBitmap icon;
        // A picture that cannot be read gives a null image; the entry then appears with its text
        // alone.
        const QImage picture(QString::fromStdString(CLangModule::Get().GetIconPath(kEntries[i].icon)));
        if (!picture.isNull())
            icon.CreateFromImage(picture.convertToFormat(QImage::Format_ARGB32));
        m_pageList.AddItem(icon.m_hObject ? &icon : nullptr, CResString(kEntries[i].text), page->m_hWnd);
    }
    ShowPage(PAGE_START);
    // Makes Next the default button, so Enter turns the page when no edit field takes the key.
    SetDefID(ID_NEXT);
    return TRUE;
}

BOOL CDlgWizProj::PreTranslateMessage(MSG* msg)
{
    // The field has taken Enter already (its owner was told): the key goes
    // no further, so confirming a chapter count does not turn the page.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        // Comparing the window class covers the edit fields of all pages without naming them; case
        // is ignored, as Windows does for class names.
        const CWnd* target = CWnd::FromHandle(msg->hwnd);
        if (target && target->GetClassName().CompareNoCase(u"Edit") == 0)
            return TRUE;
    }
    return CExtResizableDialog::PreTranslateMessage(msg);
}

BOOL CDlgWizProj::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}

void CDlgWizProj::ShowPage(int index)
{
    // Ignores an index without a page, for example when the list reports no selection.
    if (!PageAt(index))
        return;
    // When the user clicked in the list the selection is right already; after Back or Next it has
    // to follow. SetCurSel sends no selection message, so this does not call back into ShowPage.
    if (m_pageList.GetCurSel() != index)
        m_pageList.SetCurSel(index);
    // All pages share one area, so the others are hidden before the new one appears.
    for (int i = 0; i < PAGE_COUNT; ++i) {
        if (i != index)
            PageAt(i)->ShowWindow(SW_HIDE);
    }
    PageAt(index)->ShowWindow(SW_SHOW);
    m_shownPage = index;
    // Only the text changes on the last page; OnNext decides by m_shownPage what the button does.
    m_next.SetWindowText(CResString(index == PAGE_COUNT - 1 ? text::FINISH : text::NEXT));
}

void CDlgWizProj::OnPageSelected()
{
    ShowPage(m_pageList.GetCurSel());
}

void CDlgWizProj::OnBack()
{
    if (m_shownPage > 0)
        ShowPage(m_shownPage - 1);
}

void CDlgWizProj::OnNext()
{
    // Pages 0 to 3 move on by one, and page 4, the last, finishes the wizard.
    if (m_shownPage < PAGE_COUNT - 1)
        ShowPage(m_shownPage + 1);
    else
        Finish();
}

bool CDlgWizProj::Finish()
{
    // A value typed without Enter or a change of selection is still only in the fields and would
    // be missing from the result.
    m_tracks.StoreFields();
    CWndWizMenu& main = m_mainMenu.GetMenu();
    CWndWizMenu& chapters = m_chapterMenu.GetMenu();
    // The menu pages do not write to the settings themselves, so their style, option and enabled
    // state are collected here.
    m_settings.mainStyle.Assign(main.GetStyle());
    m_settings.mainOption = main.GetOption();
    m_settings.mainEnabled = main.IsPageEnabled();
    m_settings.chapterStyle.Assign(chapters.GetStyle());
    m_settings.chapterOption = chapters.GetOption();
    m_settings.chapterEnabled = chapters.IsPageEnabled();
    auto* project = dynamic_cast<CDvdProject*>(CGlobal::Instance().GetProject());
    // Returning false before EndDialog leaves the wizard open with its settings intact.
    if (!project)
        return false;
    const WizProjResult result = FinishWizardProject(*project, m_settings);
    // A failed Finish read the project back: the start page's target is gone.
    m_start.ShowLinkTarget();
    // After a failure the dialog stays open, so the user can change something and press Finish
    // again.
    if (result != WizProjResult::Done)
        return false;
    if (m_settings.startBuild) {
        // The command is posted and not sent, so the build does not start inside this handler; it
        // waits in the queue until EndDialog has been called and the handler has returned.
        if (CWnd* frame = AfxGetMainWnd())
            frame->PostMessage(WM_COMMAND, ID_BUILD, 0);
    }
    EndDialog(IDOK);
    return true;
}
