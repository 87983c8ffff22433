/*
 * Edits one subtitle item of a track, as text or as a picture. The pane stacks a tool bar, an area
 * that swaps the text editor with the picture page, a sizer, and tabs for times and colours; the
 * item's mode decides which editor and which colour page show. Update binds the current item to
 * all pages, which write straight into it and then send kSubpicReport to their owner, the pane,
 * and the pane turns that into a TRACK_CHANGED notice. The pages keep plain pointers to the item,
 * so Unbind has to run before an item is deleted.
 */
#include "ui/inspector/CWndInspSubpic.h"

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdColorPalette.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/mfc/CObList.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/inspector/CWndInspTxt.h"
#include "ui/inspector/InspLayout.h"
#include "ui/shell/CDlgPaletteWnd.h"
#include "ui/shell/FileCommands.h"

#include <algorithm>
#include <climits>
#include <vector>

using namespace insplayout;

namespace {

constexpr UINT kTitleText = 200;
constexpr int kUpdateMask = ChangeHint::TRACK_CHANGED;
constexpr UINT kGeneralTab = 159;
constexpr UINT kColorsTab = 143;
constexpr UINT kFontQuestion = 271;
constexpr UINT kForcedQuestion = 583;
constexpr UINT kColorsQuestion = 73;
constexpr UINT kToAllText = 134;
constexpr UINT kTimeRangeText = 653;
constexpr UINT kTimeLowText = 654;
constexpr UINT kNoRoomText = 655;
constexpr UINT kNoneText = 173;
constexpr UINT kClearTip = 261;
constexpr UINT kImagesText = 501;  // "Pictures", as the other picture dialogs
constexpr UINT kPaletteEditText = 88;
// Below the text editor's bar: its gap and three lines of the subtitle's text.
constexpr int kEditorTextRoom = 4 + 3 * 16;
// Window height given to the contrast combos. For a combo box this sets how far the list drops,
// not how tall the closed box is.
constexpr int kDropHeight = 150;

// RunCommand carries these out and IsCommandEnabled gives their state. CMD_FONT_TO_STREAM also
// gets a button on the text editor's bar, added in the pane's OnCreate.
enum : UINT {
    CMD_FONT_TO_STREAM = 32775,
    CMD_DELETE = 32818,
    CMD_DELETE_SELECTED = 32819,
    CMD_PICTURE_MODE = 32820,
    CMD_NEXT = 32821,
    CMD_PREVIOUS = 32822,
    CMD_TEXT_MODE = 32823,
};

// The items of the item's stream, in order.
std::vector<CDvdTrackSubpic*> StreamItems(const CDvdTrackSubpic* item)
{
    // Returns a copy of the list, so a caller may delete items while it walks the result. A null
    // item, or one without a stream list, gives an empty vector.
    std::vector<CDvdTrackSubpic*> items;
    const CPtrList* list = item ? item->GetStreamList() : nullptr;
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;)
        items.push_back(static_cast<CDvdTrackSubpic*>(list->GetNext(pos)));
    return items;
}

double RateOf(const CDvdTrackSubpic* item)
{
    // An item without a track, and no item at all, fall back to the default rate, so callers can
    // convert times without a check of their own.
    const CDvdTrack* track = item ? item->GetTrack() : nullptr;
    return track ? track->GetFrameRate() : CDvdTrack::GetDefaultFrameRate();
}

int WholeRate(double rate)
{
    // Rounds to the nearest whole rate for the time fields: 29.97 + 0.5 = 30.47 gives 30, and 25
    // stays 25. Conversions between frames and time use the exact rate instead.
    return int(rate + 0.5);
}

// The widest text of the labels, measured once into width.
int WidestLabel(int& width, std::initializer_list<CWnd*> labels)
{
    // A negative width means not measured yet. The first call stores 0 or more, and later calls
    // return that without looking at the labels, so the first call belongs after the labels have
    // their windows and fonts.
    if (width < 0) {
        width = 0;
        for (CWnd* label : labels)
            if (label && label->m_hWnd)
                width = std::max<int>(width, GetWindowTextExtent(label).cx);
    }
    return width;
}

}  // namespace

// ---- Shared page pieces ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWndInspSubpicPage, CExtLayoutWnd)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

void CWndInspSubpicPage::Report()
{
    // Call this after the item has been written. SendMessage waits for the answer, so the pane has
    // passed the change on by the time this returns. The owner is the pane, set at the end of its
    // OnCreate.
    CWnd* owner = GetOwner();
    if (owner && owner->m_hWnd)
        owner->SendMessage(kSubpicReport, 0, 0);
}

bool CWndInspSubpicPage::AskYes(UINT textId)
{
    // Only an explicit Yes counts; any other result leaves the items alone.
    return AppMessageBoxId(textId, MB_YESNO | MB_ICONQUESTION, 0) == IDYES;
}

HBRUSH CWndInspSubpicPage::OnCtlColor(CDC* dc, CWnd*, UINT ctlType)
{
    return InspectorCtlColor(dc, ctlType, nullptr);
}

// ---- General page ------------------------------------------------------------------------------

namespace {

using Gen = CWndInspSubpicGen;

// Every V or H group needs its own End, and Stop closes the table. The third row pairs a blank
// label with the forced check box and, below it, the button that applies the box to the whole
// stream.
const ExtLayoutEntry* GeneralTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest, 4, 4),
        H(kNat), Nat(Gen::ID_START_LABEL), Gap(4), Rest(Gen::ID_START), End(),
        Gap(-10),
        H(kNat), Nat(Gen::ID_LENGTH_LABEL), Gap(4), Rest(Gen::ID_LENGTH), End(),
        Gap(-10),
        H(kNat), Nat(Gen::ID_FORCED_LABEL), Gap(4),
            V(kRest), Px(Gen::ID_FORCED, 20), Gap(4), H(kRest), Nat(Gen::ID_FORCED_ALL), GapRest(), End(), End(),
        End(),
        End(),
        Stop(),
    };
    return table;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndInspSubpicGen, CWndInspSubpicPage)
    ON_WM_CREATE()
    ON_BN_CLICKED(CWndInspSubpicGen::ID_FORCED, OnForced)
    ON_BN_CLICKED(CWndInspSubpicGen::ID_FORCED_ALL, OnForcedToAll)
END_MESSAGE_MAP()

CWndInspSubpicGen::CWndInspSubpicGen() : CWndInspSubpicPage(GeneralTable()) {}

BOOL CWndInspSubpicGen::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"CWndInspSubpicGen", style, rect, parent, id);
}

int CWndInspSubpicGen::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    // A text id of 0 makes an empty caption. The third label is blank and holds the first column
    // open, so that the check box lines up under the time fields.
    const UINT texts[3] = {197, 165, 0};
    for (int i = 0; i < 3; ++i) {
        // The label ids run on from ID_START_LABEL in array order; OnLayoutRequest relies on that
        // when it tests for a range of ids.
        if (!m_labels[i].Create(texts[i] ? CString(CResString(texts[i])) : CString(), WS_CHILD | WS_VISIBLE | kSsCenterImage,
                                empty, this, ID_START_LABEL + UINT(i)))
            return -1;
        m_labels[i].SetFont(bold);
    }
    // The fields begin with the default frame rate because no item is bound yet; ShowTimes
    // replaces it with the rate of the item's own track.
    for (CCtrlEditTime* edit : {&m_start, &m_length}) {
        edit->Set24HourFormat(true);
        edit->ShowSeconds(true);
        edit->SetFrameRate(WholeRate(CDvdTrack::GetDefaultFrameRate()));
        if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_CENTER, empty, this,
                          edit == &m_start ? ID_START : ID_LENGTH))
            return -1;
        edit->SetFont(CGlobal::Instance().GetFont(1, 9, false, false));
    }
    if (!m_forced.Create(CResString(264), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | kBsFlat, empty, this,
                         ID_FORCED) ||
        !m_forcedAll.Create(CResString(kToAllText), WS_CHILD | WS_VISIBLE | WS_TABSTOP, empty, this, ID_FORCED_ALL))
        return -1;
    return 0;
}

void CWndInspSubpicGen::ShowTimes()
{
    if (!m_item || !m_hWnd)
        return;
    // The fields take the rounded rate, while the conversion from frames uses the exact one, so
    // long times do not drift at rates such as 29.97.
    const double rate = RateOf(m_item);
    int h = 0, m = 0, s = 0, f = 0;
    m_start.SetFrameRate(WholeRate(rate));
    m_length.SetFrameRate(WholeRate(rate));
    FramesToTimeCode(rate, m_item->GetStart(), h, m, s, f);
    m_start.SetTime(h, m, s, f);
    FramesToTimeCode(rate, m_item->GetLength(), h, m, s, f);
    m_length.SetTime(h, m, s, f);
}

void CWndInspSubpicGen::SetItem(CDvdTrackSubpic* item)
{
    m_item = item;
    // Without an item the fields keep their last contents. That does no harm, since the handlers
    // of this page test m_item before they write.
    if (!item || !m_hWnd)
        return;
    ShowTimes();
    m_forced.SetCheck(item->GetForced() ? BST_CHECKED : BST_UNCHECKED);
}

// Turns the time typed into one field into frames and tries it on the item. Both times go to
// SetTimeRange together, with the untouched one as the item holds it. The field is refilled from
// the item whether the time is taken, refused or unchanged.
void CWndInspSubpicGen::CommitTime(UINT id)
{
    CCtrlEditTime& edit = id == ID_START ? m_start : m_length;
    edit.SetSel(0, -1);
    edit.ScrollCaret();
    if (!m_item)
        return;
    // Frames come from the exact rate, with a half added for rounding: 0:01:00:10 at 29.97 is 60 *
    // 29.97 + 10 + 0.5 = 1808.7, so 1808 frames.
    const double seconds = double(edit.GetHour()) * 3600.0 + edit.GetMinute() * 60.0 + edit.GetSecond();
    const double exact = seconds * RateOf(m_item) + edit.GetFrame() + 0.5;
    // A product beyond the range of int is held at INT_MAX, since casting such a double to int is
    // undefined.
    const int frames = exact < double(INT_MAX) ? int(exact) : INT_MAX;
    int start = m_item->GetStart();
    int length = m_item->GetLength();
    (id == ID_START ? start : length) = frames;
    // Entering the same time again changes nothing, so no report goes out.
    if (start == m_item->GetStart() && length == m_item->GetLength()) {
        ShowTimes();
        return;
    }
    // A subtitle shorter than a frame would vanish from the timeline:
    // refused like an overlap.
    if (length < 1 || !m_item->SetTimeRange(start, length)) {
        // The old times are put back first, so that the field already shows what the item holds
        // when the message box opens.
        ShowTimes();
        edit.SetSel(0, -1);
        RefuseTime(id);
        return;
    }
    ShowTimes();
    Report();
}

void CWndInspSubpicGen::RefuseTime(UINT id) const
{
    // What the field may hold: the item stays at least a frame long and
    // between the end of the one before it and the start of the one after.
    const CDvdTrackSubpic* prev = m_item->GetPrev();
    const CDvdTrackSubpic* next = m_item->GetNext();
    const int start = m_item->GetStart();
    const int length = m_item->GetLength();
    // Limits for the length: with a start of 100 and the next item starting at 250, it may run
    // from 1 to 150 frames. The caller has already checked that m_item is set.
    int low = 1;
    int high = next ? next->GetStart() - start : 0;
    // Limits for the start, with the length kept: if the previous item runs from 40 for 30 frames,
    // this one is 50 long and the next starts at 250, the start may lie between 70 and 200.
    // Without a previous item the low limit is 0.
    if (id == ID_START) {
        low = prev ? prev->GetStart() + prev->GetLength() : 0;
        high = next ? next->GetStart() - length : 0;
    }
    const double rate = RateOf(m_item);
    CString text;
    // The last item of a stream has no upper limit to name, so only the low one is shown and high
    // is not used. If high falls below low, no value fits, and the text says so instead of giving
    // a reversed range.
    if (!next)
        text.Format(static_cast<LPCTSTR>(CResString(kTimeLowText)), static_cast<LPCTSTR>(TimeCodeText(rate, low)));
    else if (high >= low)
        text.Format(static_cast<LPCTSTR>(CResString(kTimeRangeText)), static_cast<LPCTSTR>(TimeCodeText(rate, low)),
                    static_cast<LPCTSTR>(TimeCodeText(rate, high)));
    else
        text = CResString(kNoRoomText);
    AppMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CWndInspSubpicGen::OnForced()
{
    if (!m_item)
        return;
    // An automatic check box has already flipped when the click arrives, so GetCheck gives the new
    // state.
    m_item->SetForced(m_forced.GetCheck() == BST_CHECKED);
    Report();
}

void CWndInspSubpicGen::OnForcedToAll()
{
    if (!m_item || !AskYes(kForcedQuestion))
        return;
    // The state of the box is read once, after the user has agreed, and written to the items of
    // the stream, the bound one among them.
    const BOOL forced = m_forced.GetCheck() == BST_CHECKED;
    for (CDvdTrackSubpic* item : StreamItems(m_item))
        item->SetForced(forced);
    Report();
}

LRESULT CWndInspSubpicGen::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery) {
        // The three labels share the widest text's width, so the fields beside them start in one
        // column.
        if (id >= int(ID_START_LABEL) && id <= int(ID_FORCED_LABEL))
            return AnswerSize(request, WidestLabel(m_labelWidth, {&m_labels[0], &m_labels[1], &m_labels[2]}), 20);
        if (id == int(ID_FORCED_ALL))
            return AnswerSize(request, 100, 28);
    }
    return CWndInspSubpicPage::OnLayoutRequest(id, request);
}

LRESULT CWndInspSubpicGen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The edit sends this message with its control id in lParam. Only the two time fields are
    // taken here; other senders go on to the base class.
    if (message == CCtrlEdit::EditEnterMessage() && (UINT(lParam) == ID_START || UINT(lParam) == ID_LENGTH)) {
        CommitTime(UINT(lParam));
        return 0;
    }
    return CWndInspSubpicPage::WindowProc(message, wParam, lParam);
}

// ---- Picture page ------------------------------------------------------------------------------

namespace {

using Pic = CWndInspSubpicPic;

// A position edit shows "-720" whole.
constexpr int kPositionWidth = 44;

const ExtLayoutEntry* PictureTable()
{
    static const ExtLayoutEntry table[] = {
        // The position edits keep their width and the preview takes what is
        // left: a preview of fixed width left the edits a few pixels in the
        // properties pane.
        H(kRest, 6, 6),
        V(kRest), Rest(Pic::ID_PREVIEW), End(),
        Gap(6),
        V(kNat),
            H(kNat), Nat(Pic::ID_X_LABEL), Gap(4), Px(Pic::ID_X, kPositionWidth), End(),
            Gap(6),
            H(kNat), Nat(Pic::ID_Y_LABEL), Gap(4), Px(Pic::ID_Y, kPositionWidth), End(),
            Gap(6),
            H(kNat), Rest(Pic::ID_BROWSE), Gap(4), Nat(Pic::ID_CLEAR), End(),
        End(),
        End(),
        Stop(),
    };
    return table;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndInspSubpicPic, CWndInspSubpicPage)
    ON_WM_CREATE()
    ON_BN_CLICKED(CWndInspSubpicPic::ID_BROWSE, OnBrowse)
    ON_BN_CLICKED(CWndInspSubpicPic::ID_CLEAR, OnClear)
END_MESSAGE_MAP()

CWndInspSubpicPic::CWndInspSubpicPic() : CWndInspSubpicPage(PictureTable()) {}

BOOL CWndInspSubpicPic::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"CWndInspSubpicPic", style, rect, parent, id);
}

int CWndInspSubpicPic::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    // The preview gets WM_PREVIEW_DROP as its message for dropped files; WindowProc turns that
    // into a call of TakeImage.
    if (!m_preview.Create(CResString(kNoneText), this, empty, WS_CHILD | WS_VISIBLE | WS_BORDER, ID_PREVIEW,
                          WM_PREVIEW_DROP) ||
        !m_browse.Create(CResString(138), WS_CHILD | WS_VISIBLE | WS_TABSTOP, empty, this, ID_BROWSE) ||
        !m_clear.Create(u"X", WS_CHILD | WS_VISIBLE | WS_TABSTOP, empty, this, ID_CLEAR))
        return -1;
    // There is nothing to clear until an item with an image is bound or an image is taken, and
    // SetItem and TakeImage then enable the button.
    m_clear.EnableWindow(FALSE);
    const UINT texts[2] = {220, 221};
    for (int i = 0; i < 2; ++i) {
        if (!m_labels[i].Create(CResString(texts[i]), WS_CHILD | WS_VISIBLE | kSsCenterImage, empty, this,
                                ID_X_LABEL + UINT(i)))
            return -1;
    }
    for (CCtrlEditInteger* edit : {&m_x, &m_y}) {
        if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_CENTER, empty, this,
                          edit == &m_x ? ID_X : ID_Y))
            return -1;
        edit->SetIntValue(0);
    }
    // Turns on the tool tip requests that arrive as WM_NOTIFY and are answered by FillToolTip.
    EnableToolTips(TRUE);
    return 0;
}

void CWndInspSubpicPic::ShowImage()
{
    const PLDIBSection* thumbnail = m_item ? m_item->GetThumbnail() : nullptr;
    if (!thumbnail) {
        m_preview.SetImage(nullptr, CGlobal::Instance().GetColor(0));
        return;
    }
    // The thumbnail belongs to the item and is const here, while SetImage is given a pointer it
    // may write through, so it gets a copy.
    PLDIBSection copy;
    copy = *thumbnail;
    m_preview.SetImage(&copy, CGlobal::Instance().GetColor(0));
}

void CWndInspSubpicPic::SetItem(CDvdTrackSubpic* item)
{
    m_item = item;
    // With no item the path for the tool tip is dropped; the controls are not touched, and this
    // branch also works before the window exists.
    if (!item) {
        m_path.Empty();
        return;
    }
    if (!m_hWnd)
        return;
    ShowImage();
    int x = 0, y = 0;
    item->GetPosition(x, y);
    m_x.SetIntValue(x);
    m_y.SetIntValue(y);
    const CAssetToken token = item->GetImageToken();
    m_clear.EnableWindow(!token.IsEmpty());
    // Emptied before the lookup, so that an item without an image does not show the path of the
    // item bound before it.
    m_path.Empty();
    if (!token.IsEmpty())
        CAssetManager::Instance().GetFilePath(token, m_path, CAssetManager::PATH_FILE);
}

// The shared end of browsing and dropping. The path becomes an asset token, the token goes to the
// item, and only when both steps return 0 are the preview, the clear button and the tool tip path
// brought up to date and the change reported. A failure at either step returns false without a
// report.
bool CWndInspSubpicPic::TakeImage(const CString& path)
{
    m_path.Empty();
    if (!m_item || path.IsEmpty())
        return false;
    CAssetToken token;
    if (CAssetManager::Instance().MakeToken(path, token) != 0 || token.IsEmpty())
        return false;
    if (m_item->SetImage(token) != 0)
        return false;
    ShowImage();
    m_clear.EnableWindow(TRUE);
    m_path = path;
    Report();
    return true;
}

void CWndInspSubpicPic::OnBrowse()
{
    if (!m_item)
        return;
    CString path;
    // TakeImage runs only when the dialog returns true, so cancelling leaves the item as it is.
    if (BrowseFileOfType(path, kImageExtensions, CResString(kImagesText)))
        TakeImage(path);
}

void CWndInspSubpicPic::OnClear()
{
    // An item that has no image is left alone, so that no empty change is reported.
    if (!m_item || m_item->GetImageToken().IsEmpty())
        return;
    m_item->ClearImage();
    m_preview.SetImage(nullptr, CGlobal::Instance().GetColor(0));
    m_clear.EnableWindow(FALSE);
    m_path.Empty();
    Report();
}

void CWndInspSubpicPic::CommitPosition(UINT id)
{
    CCtrlEditInteger& edit = id == ID_X ? m_x : m_y;
    edit.SetSel(0, -1);
    if (!m_item)
        return;
    // SetPosition takes both coordinates, so the current pair is read first and only the edited
    // one replaced: at 10, 20 an entry of 35 in the y field writes 10, 35. An unchanged value
    // returns early without a report.
    int x = 0, y = 0;
    m_item->GetPosition(x, y);
    const int value = edit.GetIntValue();
    if ((id == ID_X ? x : y) == value)
        return;
    (id == ID_X ? x : y) = value;
    m_item->SetPosition(x, y);
    Report();
}

void CWndInspSubpicPic::FillToolTip(NMTTDISPINFOW* info)
{
    if (!info)
        return;
    CString text;
    // With the tool tips that EnableToolTips turns on, idFrom holds the window handle of the child
    // under the mouse, not its control id, hence the comparison with m_hWnd.
    const HWND child = reinterpret_cast<HWND>(info->hdr.idFrom);
    if (child == m_preview.m_hWnd)
        text = m_path.IsEmpty() ? CString(CResString(kNoneText, RESSTR_PARENS)) : m_path;
    else if (child == m_clear.m_hWnd)
        text = CResString(kClearTip);
    // Children without a text of their own leave the request untouched, so no tip text is set for
    // them.
    if (text.IsEmpty())
        return;
    // The tip's own buffer holds 80 characters: a longer text is cut.
    const int count = std::min(text.GetLength(), kTipChars - 1);
    // Copies at most kTipChars - 1 characters and adds the closing zero itself: of a path of 100
    // characters the first 79 are kept and the zero lands at index 79.
    std::copy_n(text.GetString(), count, info->szText);
    info->szText[count] = 0;
    info->lpszText = info->szText;
}

LRESULT CWndInspSubpicPic::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery) {
        if (id == int(ID_PREVIEW))
            return AnswerSize(request, 48, 75);
        if (id == int(ID_CLEAR))
            return AnswerSize(request, 22, 22);
        if (id == int(ID_X_LABEL) || id == int(ID_Y_LABEL))
            return AnswerSize(request, WidestLabel(m_labelWidth, {&m_labels[0], &m_labels[1]}), 20);
    }
    return CWndInspSubpicPage::OnLayoutRequest(id, request);
}

LRESULT CWndInspSubpicPic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PREVIEW_DROP) {
        // wParam carries a pointer to the path of the dropped file. A null pointer leaves the
        // item's image alone.
        const auto* path = reinterpret_cast<LPCTSTR>(wParam);
        m_path.Empty();
        if (path)
            TakeImage(CString(path));
        return 0;
    }
    if (message == CCtrlEdit::EditEnterMessage() && (UINT(lParam) == ID_X || UINT(lParam) == ID_Y)) {
        CommitPosition(UINT(lParam));
        return 0;
    }
    // Of the notifications only the request for a tip text is answered here; the others go on to
    // the base class.
    if (message == WM_NOTIFY && lParam) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == TTN_NEEDTEXTW) {
            FillToolTip(reinterpret_cast<NMTTDISPINFOW*>(lParam));
            return 0;
        }
    }
    return CWndInspSubpicPage::WindowProc(message, wParam, lParam);
}

// ---- Text colour page --------------------------------------------------------------------------

namespace {

using Txt = CWndInspSubpicTxtClr;

// The ids 4096 to 4103 are the labels made in OnCreate. The first entry of each row is a label
// that takes the spare width; 4102 and 4103 are the headings above the colour and contrast
// columns. The outline check box, 4109, stands above the row it switches.
const ExtLayoutEntry* TextColorTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest),
        H(kNat), Rest(4096), Gap(10), Nat(4102), Gap(20), Nat(4103), End(),
        Gap(2),
        H(kNat), Rest(4099), Gap(10), Nat(4104), Gap(20), Nat(4106), End(),
        Gap(6),
        H(kNat), Rest(4097), Gap(20), Nat(4109), End(),
        Gap(20),
        H(kNat), Rest(4100), Gap(10), Nat(4105), Gap(20), Nat(4107), End(),
        Gap(6),
        H(kNat), Rest(4098), Gap(10),
            V(kNat), H(kNat), Nat(4101), Gap(20), Nat(4108), End(), Gap(20), Nat(4110), End(),
        End(),
        End(),
        Stop(),
    };
    return table;
}

// Row 0 edits colour entry 3 (the text), row 1 entry 1 (the outline).
constexpr int kRowEntry[2] = {3, 1};

}  // namespace

BEGIN_MESSAGE_MAP(CWndInspSubpicTxtClr, CWndInspSubpicPage)
    ON_WM_CREATE()
    ON_CBN_SELENDOK(CWndInspSubpicTxtClr::ID_TEXT_CONTRAST, OnContrast)
    ON_CBN_SELENDOK(CWndInspSubpicTxtClr::ID_OUTLINE_CONTRAST, OnContrast)
    ON_BN_CLICKED(CWndInspSubpicTxtClr::ID_OUTLINE, OnOutline)
    ON_BN_CLICKED(CWndInspSubpicTxtClr::ID_TO_ALL, OnToAll)
END_MESSAGE_MAP()

CWndInspSubpicTxtClr::CWndInspSubpicTxtClr() : CWndInspSubpicPage(TextColorTable()) {}

BOOL CWndInspSubpicTxtClr::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"CWndInspSubpicTxtClr", style, rect, parent, id);
}

int CWndInspSubpicTxtClr::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    CFont* bold = CGlobal::Instance().GetFont(1, 9, true, false);
    const CString texts[8] = {CString(), CString(), CString(), CString(CResString(204)), CString(CResString(179)),
                              CString(CResString(219, RESSTR_COLON)), CString(CResString(231)),
                              CString(CResString(178))};
    // Captions go to the ids from 4096 up in array order, so moving one in the array moves it to
    // another cell of the layout table. The first three are blank and only fill the first column.
    for (int i = 0; i < 8; ++i) {
        if (!m_labels[i].Create(texts[i], WS_CHILD | WS_VISIBLE | SS_CENTER | kSsCenterImage, empty, this, 4096 + UINT(i)))
            return -1;
        m_labels[i].SetFont(bold);
    }
    // Both rows are built alike, with ids that follow each other; kRowEntry later says which
    // colour entry a row stands for.
    for (int row = 0; row < 2; ++row) {
        if (!m_colors[row].Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, empty, this, ID_TEXT_COLOR + UINT(row)))
            return -1;
        if (!m_contrast[row].Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                                    RECT{0, 0, 50, kDropHeight}, this, ID_TEXT_CONTRAST + UINT(row)))
            return -1;
        FillContrastCombo(m_contrast[row]);
    }
    if (!m_outline.Create(CResString(180), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | kBsFlat, empty, this,
                          ID_OUTLINE) ||
        !m_width.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, empty, this, ID_OUTLINE_WIDTH) ||
        !m_toAll.Create(CResString(kToAllText), WS_CHILD | WS_VISIBLE | WS_TABSTOP, empty, this, ID_TO_ALL))
        return -1;
    // The width cannot be set to 0 here, because having no outline is the business of the check
    // box. The field starts with the remembered width even before an item is bound.
    m_width.AllowNegative(false);
    m_width.SetRange(1, 99);
    m_width.SetIntValue(m_rememberedWidth);
    return 0;
}

void CWndInspSubpicTxtClr::FillRows()
{
    // Needs a bound item, since the colour record is read from it below; the callers check that
    // first. Without a track the palette stays zero, which is black in every entry.
    CDvdTrack* track = m_item ? m_item->GetTrack() : nullptr;
    COLORREF palette[CDvdColorPalette::kColors] = {};
    if (track)
        track->GetPalette(palette);
    const CDvdColor& color = m_item->GetColor();
    for (int row = 0; row < 2; ++row) {
        const int entry = kRowEntry[row];
        m_colors[row].SetColorGrid(4, 4, palette);
        m_colors[row].SetPopupOptions(color.GetContrast(entry));
        m_contrast[row].SetCurSel(color.GetContrast(entry));
        // The index is held within the palette, so a larger stored one shows the last colour
        // instead of reading past the array. The record itself is not changed.
        m_colors[row].m_clrSelected = palette[std::min<int>(color.GetColorIndex(entry), CDvdColorPalette::kColors - 1)];
        m_colors[row].Invalidate();
    }
}

void CWndInspSubpicTxtClr::EnableOutlineRow()
{
    // Switches the label, colour and contrast of the outline row and the label and field of its
    // width. The check box is not among them, or it could never be ticked again.
    const BOOL on = m_outline.GetCheck() == BST_CHECKED;
    for (UINT id : {4100u, 4105u, 4107u, 4101u, 4108u})
        if (CWnd* control = GetDlgItem(int(id)))
            control->EnableWindow(on);
}

void CWndInspSubpicTxtClr::SetItem(CDvdTrackSubpic* item)
{
    m_item = item;
    if (!item || !m_hWnd)
        return;
    FillRows();
    const int width = item->GetText().GetOutlineWidth();
    m_outline.SetCheck(width > 0 ? BST_CHECKED : BST_UNCHECKED);
    // Only a real outline updates the remembered width. An item without one therefore shows the
    // width seen last, and ticking its box uses that: after an item with width 4, it gets 4.
    if (width > 0)
        m_rememberedWidth = width;
    m_width.SetIntValue(m_rememberedWidth);
    EnableOutlineRow();
}

LRESULT CWndInspSubpicTxtClr::OnColorChosen(WPARAM, LPARAM)
{
    if (!m_item)
        return 0;
    COLORREF palette[CDvdColorPalette::kColors] = {};
    if (CDvdTrack* track = m_item->GetTrack())
        track->GetPalette(palette);
    CDvdColor& color = m_item->GetColor();
    // The notice is not traced to one button: both rows are read back and looked up in the
    // palette. FillRows then redraws them from the record, so a colour that matched no entry gives
    // way to the stored one.
    for (int row = 0; row < 2; ++row) {
        // A colour that is in no palette entry leaves the index as it was.
        const int index = PaletteIndexOf(palette, CDvdColorPalette::kColors, m_colors[row].m_clrSelected);
        if (index >= 0)
            color.SetColorIndex(kRowEntry[row], BYTE(index));
    }
    FillRows();
    Report();
    return 0;
}

LRESULT CWndInspSubpicTxtClr::OnEditPalette(WPARAM, LPARAM)
{
    CDvdTrack* track = m_item ? m_item->GetTrack() : nullptr;
    // The palette belongs to the track, so without one there is nothing to edit, and the buttons
    // are only set back to the stored colours.
    if (!track) {
        if (m_item)
            FillRows();
        return 0;
    }
    COLORREF palette[CDvdColorPalette::kColors] = {};
    track->GetPalette(palette);
    // The dialog works with this local array; the track gets the new palette only after OK. Since
    // the palette is the track's, the change can show in its other items as well.
    CDlgPalettePopup dialog(palette, this);
    const bool edited = dialog.DoModal() == IDOK;
    if (edited) {
        dialog.GetPalette(palette);
        track->SetPalette(palette, dialog.GetStoreAsDefault() != 0);
    }
    // Runs after a cancel too, so that the buttons return to the colours of the record. Only an
    // accepted palette is reported.
    FillRows();
    if (edited)
        Report();
    return 0;
}

void CWndInspSubpicTxtClr::OnContrast()
{
    if (!m_item)
        return;
    for (int row = 0; row < 2; ++row) {
        // GetCurSel gives -1 when nothing is selected. Skipping that keeps the cast to BYTE from
        // storing 255 as a contrast.
        const int selected = m_contrast[row].GetCurSel();
        if (selected >= 0)
            m_item->GetColor().SetContrast(kRowEntry[row], BYTE(selected));
    }
    Report();
}

void CWndInspSubpicTxtClr::OnOutline()
{
    EnableOutlineRow();
    if (!m_item)
        return;
    // A width of 0 stands for no outline. Unticking writes 0 but leaves m_rememberedWidth alone,
    // so with a remembered 4 the item goes from 4 to 0 and back to 4 when the box is ticked again.
    m_item->GetText().SetOutlineWidth(m_outline.GetCheck() == BST_CHECKED ? m_rememberedWidth : 0);
    Report();
}

void CWndInspSubpicTxtClr::OnToAll()
{
    if (!m_item || !m_item->GetStreamList() || !AskYes(kColorsQuestion))
        return;
    // Negative widths count as no outline, so -1 is handed on as 0.
    const int width = std::max(m_item->GetText().GetOutlineWidth(), 0);
    for (CDvdTrackSubpic* item : StreamItems(m_item)) {
        // The bound item is the source and needs no copy. Picture items are left out because their
        // colours are edited on the graphic page, which has its own command for them.
        if (item == m_item || item->GetMode() == CDvdTrackSubpic::MODE_PICTURE)
            continue;
        item->GetColor().Assign(m_item->GetColor());
        item->GetText().SetOutlineWidth(width);
    }
    Report();
}

void CWndInspSubpicTxtClr::RecalcLayout(UINT type, int cx, int cy)
{
    // The layout resizes the combos along with the other controls, which would also shorten their
    // lists, so the drop height has to be restored after each pass and not before it.
    CWndInspSubpicPage::RecalcLayout(type, cx, cy);
    for (CExtComboBox& combo : m_contrast)
        KeepDropHeight(*this, combo, kDropHeight);
}

LRESULT CWndInspSubpicTxtClr::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery) {
        if (id >= 4096 && id <= 4100) {
            // The width is at least 30 plus 4 of spare room: a text 20 wide gives 34, one 50 wide
            // gives 54.
            const int text = m_labels[0].m_hWnd ? int(GetWindowTextExtent(&m_labels[0]).cx) : 0;
            return AnswerSize(request, std::max(text, 30) + 4, 24, 40, 20);
        }
        switch (id) {
        case 4101: case 4102: case 4104: case 4105: return AnswerSize(request, -1, -1, 40, 20);
        case 4103: case 4106: case 4107: case 4108: return AnswerSize(request, -1, -1, 50, -1);
        case 4109: return AnswerSize(request, -1, -1, 110, 20);
        case 4110: return AnswerSize(request, -1, -1, 110, 28);
        default: break;
        }
    }
    return CWndInspSubpicPage::OnLayoutRequest(id, request);
}

LRESULT CWndInspSubpicTxtClr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally())
        return OnColorChosen(wParam, lParam);
    if (message == CExtPopupColorMenuWnd::g_nMsgNotifyCustColor())
        return OnEditPalette(wParam, lParam);
    if (message == CCtrlEdit::EditEnterMessage() && UINT(lParam) == ID_OUTLINE_WIDTH) {
        m_width.SetSel(0, -1);
        // Held within 1 to 99, so an entry of 150 counts as 99. The width is remembered even while
        // the outline is off and is used when the box is next ticked; the item is written and
        // reported only if the outline is on and the width differs.
        const int width = std::clamp(m_width.GetIntValue(), 1, 99);
        m_rememberedWidth = width;
        if (m_item && m_outline.GetCheck() == BST_CHECKED && m_item->GetText().GetOutlineWidth() != width) {
            m_item->GetText().SetOutlineWidth(width);
            Report();
        }
        return 0;
    }
    return CWndInspSubpicPage::WindowProc(message, wParam, lParam);
}

// ---- Graphic colour page -----------------------------------------------------------------------

namespace {

const ExtLayoutEntry* GraphicColorTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest),
        Rest(CWndInspSubpicGraphClr::ID_COLORS),
        Gap(10),
        H(kNat), GapRest(), Nat(CWndInspSubpicGraphClr::ID_TO_ALL), End(),
        End(),
        Stop(),
    };
    return table;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndInspSubpicGraphClr, CWndInspSubpicPage)
    ON_WM_CREATE()
    ON_BN_CLICKED(CWndInspSubpicGraphClr::ID_TO_ALL, OnToAll)
    ON_MESSAGE(kSubpicReport, OnColorsReport)
END_MESSAGE_MAP()

CWndInspSubpicGraphClr::CWndInspSubpicGraphClr() : CWndInspSubpicPage(GraphicColorTable()) {}

BOOL CWndInspSubpicGraphClr::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, u"CWndInspSubpicGraphClr", style, rect, parent, id);
}

int CWndInspSubpicGraphClr::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    // The colour control reports to this page with kSubpicReport, the same message that the page
    // then sends to the pane. A change therefore passes through OnColorsReport before it reaches
    // the pane.
    if (!m_colors.Create(WS_CHILD | WS_VISIBLE, empty, this, ID_COLORS, kSubpicReport) ||
        !m_toAll.Create(CResString(kToAllText), WS_CHILD | WS_VISIBLE | WS_TABSTOP, empty, this, ID_TO_ALL))
        return -1;
    return 0;
}

void CWndInspSubpicGraphClr::SetItem(CDvdTrackSubpic* item)
{
    m_item = item;
    // The control gets a pointer to the item's own colour record and writes into it directly, so
    // it must be given null before the item goes away.
    m_colors.SetColor(item ? &item->GetColor() : nullptr);
}

LRESULT CWndInspSubpicGraphClr::OnColorsReport(WPARAM, LPARAM)
{
    // The colour page wrote the record; the pane reports the change.
    Report();
    return 0;
}

void CWndInspSubpicGraphClr::OnToAll()
{
    if (!m_item || !AskYes(kColorsQuestion))
        return;
    // The counterpart of the command on the text colour page: only the other picture items of the
    // stream take the colours, and text items keep theirs.
    for (CDvdTrackSubpic* item : StreamItems(m_item))
        if (item != m_item && item->GetMode() == CDvdTrackSubpic::MODE_PICTURE)
            item->GetColor().Assign(m_item->GetColor());
    Report();
}

LRESULT CWndInspSubpicGraphClr::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (request && request->kind == LayoutRequest::kSizeQuery && id == int(ID_TO_ALL))
        return AnswerSize(request, 110, 25);
    return CWndInspSubpicPage::OnLayoutRequest(id, request);
}

// ---- Pane --------------------------------------------------------------------------------------

namespace {

using S = CWndInspSubpic;

// The tool bar and the sizer have fixed heights and the tabs take the rest. The height of the
// editor area is not in the table: the layout asks for it, and the pane's OnLayoutRequest answers.
const ExtLayoutEntry* PaneTable()
{
    static const ExtLayoutEntry table[] = {
        V(kRest, 2, 0),
        Px(S::ID_TOOLBAR, 22),
        Gap(4),
        Nat(S::ID_EDITOR_TOGGLE),
        Px(S::ID_SIZER, 4),
        Rest(S::ID_TABS),
        End(),
        Stop(),
    };
    return table;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWndInspSubpic, CWndInspector)

BEGIN_MESSAGE_MAP(CWndInspSubpic, CWndInspector)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CWndInspSubpic::CWndInspSubpic()
    : CWndInspector(kKind, kTitleText, kUpdateMask),
      m_layout(PaneTable()),
      m_generalScroll(0, 0, CGlobal::Instance().GetColor(0)),
      m_textColorScroll(0, 0, CGlobal::Instance().GetColor(0)),
      m_graphicColorScroll(0, 0, CGlobal::Instance().GetColor(0))
{
}

int CWndInspSubpic::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    const RECT empty{0, 0, 0, 0};
    if (!m_toolBar.Create(IDR_TOOLBAR, WS_CHILD | WS_VISIBLE, this, ID_TOOLBAR, 0, 0))
        return -1;
    // The editor and the picture page are made without WS_VISIBLE as children of the toggle, which
    // shows one of them at a time. As the pane is not their parent, the owner set at the end of
    // this method is what brings their reports here.
    if (!m_editorToggle.Create(this, empty, WS_CHILD | WS_VISIBLE | WS_BORDER, ID_EDITOR_TOGGLE) ||
        !m_editor.Create(&m_editorToggle, empty, 0, WS_CHILD, kSubpicReport, ID_EDITOR) ||
        !m_picture.Create(WS_CHILD, empty, &m_editorToggle, ID_PICTURE))
        return -1;
    // The bar has no picture for this command: its caption says what it does.
    m_editor.AddButton(CMD_FONT_TO_STREAM, 1);
    m_editorToggle.SetWindows(&m_editor, &m_picture, &m_editor);
    if (!m_sizer.Create(WS_CHILD | WS_VISIBLE, this, &m_layout, ID_SIZER, FALSE, empty))
        return -1;
    if (!m_tabs.Create(this, empty, ID_TABS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS))
        return -1;
    m_tabs.OrientationSet(0);
    // The pane is narrow: its tabs keep their whole captions and scroll.
    m_tabs.TabStripStyleModify(0, CExtTabWnd::STYLE_SCROLL_TABS);

    if (!m_generalScroll.Create(WS_CHILD | WS_VISIBLE, this, UINT(-1), WM_FORWARD_CHANGE) ||
        !m_general.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, empty, this, UINT(-1)))
        return -1;
    m_generalScroll.SetContentSize(150, 96, 230, 300);
    m_generalScroll.SetChild(&m_general);
    m_tabs.PageInsert(&m_generalScroll, CResString(kGeneralTab, RESSTR_PAD), -1, true);

    // The same arrangement for the colours tab: one toggle holds two scrolling areas, one for each
    // kind of item, and both start hidden. ShowMode switches this toggle together with that of the
    // editor.
    if (!m_colorToggle.Create(this, empty, WS_CHILD | WS_VISIBLE, ID_COLOR_TOGGLE) ||
        !m_textColorScroll.Create(WS_CHILD, &m_colorToggle, UINT(-1), WM_FORWARD_CHANGE) ||
        !m_graphicColorScroll.Create(WS_CHILD, &m_colorToggle, UINT(-1), WM_FORWARD_CHANGE) ||
        !m_textColors.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, empty, this, UINT(-1)) ||
        !m_graphicColors.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, empty, this, UINT(-1)))
        return -1;
    m_textColorScroll.SetContentSize(195, 200, 230, 300);
    m_textColorScroll.SetChild(&m_textColors);
    m_graphicColorScroll.SetContentSize(195, 200, 230, 240);
    m_graphicColorScroll.SetChild(&m_graphicColors);
    m_colorToggle.SetWindows(&m_textColorScroll, &m_graphicColorScroll, &m_textColorScroll);
    m_tabs.PageInsert(&m_colorToggle, CResString(kColorsTab, RESSTR_PAD), -1, false);

    // Every page reports to the pane.
    for (CWnd* page : {static_cast<CWnd*>(&m_editor), static_cast<CWnd*>(&m_picture), static_cast<CWnd*>(&m_general),
                       static_cast<CWnd*>(&m_textColors), static_cast<CWnd*>(&m_graphicColors)})
        page->SetOwner(this);
    return 0;
}

void CWndInspSubpic::OnSize(UINT, int cx, int cy)
{
    m_layout.LayoutWindow(this, cx, cy);
}

CDvdTrackSubpic* CWndInspSubpic::Item() const
{
    return GetCurrentAs<CDvdTrackSubpic>();
}

void CWndInspSubpic::ShowMode(const CDvdTrackSubpic* item)
{
    // Everything that is not in picture mode, no item included, counts as text. Both toggles are
    // set from this one test, so the editor and the colours tab always match.
    const bool text = !item || item->GetMode() != CDvdTrackSubpic::MODE_PICTURE;
    m_editorToggle.ShowWnd(text ? static_cast<CWnd*>(&m_editor) : &m_picture);
    m_colorToggle.ShowWnd(text ? static_cast<CWnd*>(&m_textColorScroll) : &m_graphicColorScroll);
}

void CWndInspSubpic::Unbind()
{
    // Run this before the bound item is deleted. The editor holds a pointer to the item's text,
    // the pages hold the item and the colour control its record, and a later event would otherwise
    // use freed memory.
    m_editor.SetTextObject(nullptr);
    m_picture.SetItem(nullptr);
    m_general.SetItem(nullptr);
    m_textColors.SetItem(nullptr);
    m_graphicColors.SetItem(nullptr);
}

void CWndInspSubpic::Update(UINT hint, LPARAM parameter)
{
    // Track changes that concern something other than subpictures are skipped. Under any other
    // hint the pages are bound again, even to the same item, which refreshes their values.
    if (hint == ChangeHint::TRACK_CHANGED && parameter != TrackChange::SUBPICTURES)
        return;
    CDvdTrackSubpic* item = Item();
    if (!item) {
        Unbind();
        return;
    }
    m_editor.SetTextObject(&item->GetText());
    m_picture.SetItem(item);
    m_general.SetItem(item);
    m_textColors.SetItem(item);
    m_graphicColors.SetItem(item);
    ShowMode(item);
}

LRESULT CWndInspSubpic::OnPageReport(WPARAM wParam, LPARAM)
{
    // A report that arrives when nothing is current is dropped.
    if (!GetCurrentObject())
        return 0;
    // The text editor says 1 while the user types.
    if (wParam == 1)
        NotifyOwnerWhileTyping(*this, ChangeHint::TRACK_CHANGED, TrackChange::SUBPICTURES);
    else
        NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::SUBPICTURES, FALSE);
    return 0;
}

LRESULT CWndInspSubpic::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request)
        return 0;
    if (request->kind == LayoutRequest::kSizeQuery && id == int(ID_EDITOR_TOGGLE)) {
        // A height the user has set with the sizer wins over the computed one, for as long as this
        // pane exists.
        const auto remembered = m_heights.find(id);
        if (remembered != m_heights.end())
            return AnswerSize(request, -1, -1, -1, remembered->second);
        // The text editor's bar wraps into rows in the narrow pane: the text
        // keeps a few lines below them, the tabs at least half the pane.
        const int editor = m_editor.BarHeightFor(request->size.availWidth - 2) + kEditorTextRoom;
        // The area gets a quarter of the pane or what the editor needs, whichever is more, but at
        // most half. With 400 available and a bar of 80, that is max(100, 80 + 52) = 132; with
        // only 200 available, the cap makes it 100.
        const int height = std::min(std::max(request->size.availHeight / 4, editor), request->size.availHeight / 2);
        return AnswerSize(request, -1, -1, -1, height);
    }
    if (request->kind == LayoutRequest::kResize) {
        if (ExtLayoutEntry* row = m_layout.FindEntry(id)) {
            // A drag of the sizer arrives here. The entry is changed, and the pane is laid out
            // again at its present size so that the windows follow.
            m_layout.ResizeEntry(row, request->resize.dx, request->resize.dy, this);
            RECT client;
            GetClientRect(&client);
            m_layout.LayoutWindow(this, client.right, client.bottom);
            // Stored after the layout has settled, so that the next size query returns the dragged
            // height. Without this it would fall back to the computed one.
            if (ExtLayoutEntry* editor = m_layout.FindEntry(int(ID_EDITOR_TOGGLE)))
                m_heights[int(ID_EDITOR_TOGGLE)] = editor->Height();
        }
    }
    return 0;
}

BOOL CWndInspSubpic::IsCommandEnabled(UINT id, int* checked) const
{
    CDvdTrackSubpic* item = Item();
    const bool picture = item && item->GetMode() == CDvdTrackSubpic::MODE_PICTURE;
    // -1 means the command has no check mark; OnCmdMsg sets one only for 0 or more.
    if (checked)
        *checked = -1;
    switch (id) {
    case CMD_DELETE:
    case CMD_DELETE_SELECTED: return item != nullptr;
    case CMD_PICTURE_MODE:
        if (checked)
            *checked = picture ? 1 : 0;
        return item != nullptr;
    case CMD_NEXT: return item && item->GetNext() != nullptr;
    case CMD_PREVIOUS: return item && item->GetPrev() != nullptr;
    case CMD_TEXT_MODE:
        // Exactly one of the two mode commands is checked. Without an item it is the text mode,
        // which agrees with what ShowMode displays for null; the command stays enabled then, but
        // SetMode does nothing.
        if (checked)
            *checked = !picture ? 1 : 0;
        return TRUE;
    default: return TRUE;
    }
}

void CWndInspSubpic::SetMode(int mode)
{
    CDvdTrackSubpic* item = Item();
    // Choosing the mode that is already set sends no notice.
    if (!item || item->GetMode() == mode)
        return;
    // The mode has to be stored first, because ShowMode reads it from the item to pick the
    // windows.
    item->SetMode(mode);
    ShowMode(item);
    NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::SUBPICTURES, FALSE);
}

void CWndInspSubpic::Select(CDvdTrackSubpic* item)
{
    if (!item)
        return;
    // Makes the item the current object by its kind tag, then clears the selection of its whole
    // stream before marking this one, so that one item of the stream ends up selected. At either
    // end of the stream the neighbour is null and nothing happens.
    CGlobal::Instance().SetCurrentObject(item->GetKindTag());
    for (CDvdTrackSubpic* other : StreamItems(item))
        other->SetSelected(FALSE);
    item->SetSelected(TRUE);
    NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::SUBPICTURES, FALSE);
}

void CWndInspSubpic::FontToStream()
{
    CDvdTrackSubpic* item = Item();
    if (!item || AppMessageBoxId(kFontQuestion, MB_YESNO | MB_ICONQUESTION, 0) != IDYES)
        return;
    const std::vector<CDvdTrackSubpic*> items = StreamItems(item);
    // With no other item in the stream there is nothing to copy, and no change is announced.
    if (items.size() < 2)
        return;
    const CDvdText& text = item->GetText();
    for (CDvdTrackSubpic* other : items) {
        if (other == item)
            continue;
        // Face, size and style are copied. Words, colours and outline width stay as they are; the
        // last two have their own command on the text colour page.
        other->GetText().SetFaceName(text.GetFaceName());
        other->GetText().SetSize(text.GetSize());
        other->GetText().SetStyle(text.GetStyle());
    }
    NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::SUBPICTURES, FALSE);
}

bool CWndInspSubpic::RunCommand(UINT id)
{
    CDvdTrackSubpic* item = Item();
    switch (id) {
    case CMD_DELETE:
        if (item) {
            // The pages let go of the item before it is deleted; in the other order they would
            // hold a pointer to freed memory until the next Update.
            Unbind();
            item->RemoveAndDelete();
            NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::SUBPICTURES, TRUE);
        }
        return true;
    case CMD_DELETE_SELECTED:
        if (item) {
            Unbind();
            // The loop walks a copy of the stream's list, so removing an item does not upset the
            // iteration. The bound item may be among those deleted, which is why nothing reads it
            // afterwards.
            for (CDvdTrackSubpic* other : StreamItems(item))
                if (other->IsSelected())
                    other->RemoveAndDelete();
            NotifyOwner(ChangeHint::TRACK_CHANGED, TrackChange::SUBPICTURES, TRUE);
        }
        return true;
    // From here on a known id returns true even when there was no item to act on, so OnCmdMsg
    // treats it as handled and does not pass it to the base class.
    case CMD_PICTURE_MODE: SetMode(CDvdTrackSubpic::MODE_PICTURE); return true;
    case CMD_TEXT_MODE: SetMode(CDvdTrackSubpic::MODE_TEXT); return true;
    case CMD_NEXT: Select(item ? item->GetNext() : nullptr); return true;
    case CMD_PREVIOUS: Select(item ? item->GetPrev() : nullptr); return true;
    case CMD_FONT_TO_STREAM: FontToStream(); return true;
    default: return false;
    }
}

BOOL CWndInspSubpic::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // State requests end here for every id, since IsCommandEnabled answers TRUE for those it does
    // not know. Commands behave differently: an id that RunCommand refuses goes on to the base
    // class.
    if (code == CN_UPDATE_COMMAND_UI && extra && !handlerInfo) {
        auto* state = static_cast<CCmdUI*>(extra);
        int checked = -1;
        state->Enable(IsCommandEnabled(id, &checked));
        if (checked >= 0)
            state->SetCheck(checked);
        return TRUE;
    }
    if (code == CN_COMMAND && !handlerInfo && RunCommand(id))
        return TRUE;
    return CWndInspector::OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT CWndInspSubpic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kSubpicReport)
        return OnPageReport(wParam, lParam);
    // The pane keeps its layout in m_layout instead of deriving from CExtLayoutWnd, so it has to
    // take the layout's requests itself: wParam is the id of the entry and lParam points to the
    // request.
    if (message == WM_LAYOUTMGR())
        return OnLayoutRequest(int(wParam), reinterpret_cast<LayoutRequest*>(lParam));
    return CWndInspector::WindowProc(message, wParam, lParam);
}
