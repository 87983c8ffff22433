/*
 * Checks, starts from and finishes file conversions on three dialog pages: a Video-CD file
 * unwrapped, one stream taken out of a multiplexed MPEG file, and a sound file converted. The base
 * page makes the controls, checks both paths in Prepare and ends the jobs; each derived page adds
 * its own Run. TakeFields has to come before Run, which works from the m_job members and not from
 * the controls. The output is written under a working name first and takes its real name only
 * after success.
 */
#include "app/CConvertPage.h"

#include "app/PageControls.h"
#include "assets/audio/CAudioSource.h"
#include "assets/audio/ConvertAudioStream.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/loaders/CAudioInfoParsers.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/StreamScanner.h"
#include "core/files/CPathString.h"
#include "core/files/WorkingFile.h"
#include "core/text/DvdErr.h"
#include "core/text/MediaReasons.h"
#include "platform/fileio/RawFile.h"
#include "platform/mfc/CFile.h"
#include "platform/win/CFileDialog.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/shell/CDlgSaveAs.h"
#include "ui/shell/MessageHelpers.h"

#include <algorithm>
#include <iterator>

namespace {

using E = ExtLayoutEntry;
using P = CConvertPage;

// V 4,4:rest [ 4098:40 ; gap 40 ; H:nat [ 4096:nat ; gap -20 ; V:rest [ 4099:nat ; gap 8 ;
//   H:nat [ 4100:nat ; gap:rest ] ] ] ; gap 30 ; H:nat [ 4097:nat ; gap -20 ; V:rest [ 4101:nat ;
//   gap 8 ; H:nat [ 4102:nat ; gap:rest ] ] ] ]
// The demux and audio pages end the last row with "; 4103:nat".
#define TQ_CONVERT_LAYOUT_HEAD                                                                                   \
    E(E::kVertical | E::kRest, 0, 0x00040004), E(E::kFixed, P::ID_TEXT, 40), E(E::kFixed, -1, 40),               \
        E(E::kHorizontal | E::kNatural, 0, 0), E(E::kNatural, P::ID_INPUT_LABEL, 0), E(E::kFixed, -1, DWORD(-20)), \
        E(E::kVertical | E::kRest, 0, 0), E(E::kNatural, P::ID_INPUT, 0), E(E::kFixed, -1, 8),                  \
        E(E::kHorizontal | E::kNatural, 0, 0), E(E::kNatural, P::ID_INPUT_BROWSE, 0), E(E::kRest, -1, 0),        \
        E(E::kGroupEnd, 0, 0), E(E::kGroupEnd, 0, 0), E(E::kGroupEnd, 0, 0), E(E::kFixed, -1, 30),                \
        E(E::kHorizontal | E::kNatural, 0, 0), E(E::kNatural, P::ID_OUTPUT_LABEL, 0),                            \
        E(E::kFixed, -1, DWORD(-20)), E(E::kVertical | E::kRest, 0, 0), E(E::kNatural, P::ID_OUTPUT, 0),          \
        E(E::kFixed, -1, 8), E(E::kHorizontal | E::kNatural, 0, 0), E(E::kNatural, P::ID_OUTPUT_BROWSE, 0),       \
        E(E::kRest, -1, 0)

// The shared head stops inside the output's button row with four groups still open, so each table
// closes four groups and then ends with the zero entry.
const ExtLayoutEntry kDatLayout[] = {
    TQ_CONVERT_LAYOUT_HEAD,
    E(E::kGroupEnd, 0, 0), E(E::kGroupEnd, 0, 0), E(E::kGroupEnd, 0, 0), E(E::kGroupEnd, 0, 0), E(0, 0, 0),
};

// The combo comes before the first group end, which puts it on the button's row; the stretching
// gap in front of it pushes it to the right edge.
const ExtLayoutEntry kStreamLayout[] = {
    TQ_CONVERT_LAYOUT_HEAD,
    E(E::kNatural, P::ID_COMBO, 0),
    E(E::kGroupEnd, 0, 0), E(E::kGroupEnd, 0, 0), E(E::kGroupEnd, 0, 0), E(E::kGroupEnd, 0, 0), E(0, 0, 0),
};

#undef TQ_CONVERT_LAYOUT_HEAD

constexpr int kComboDropHeight = 150;
constexpr UINT kReplaceText = 130;       // "%s already exists. Replace it?"
constexpr UINT kOutputIsInputText = 429; // the output names the input file
constexpr DWORD OFN_CONVERT = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
// WriteOutput's own reason: the input changed while the job ran. Not a
// code of the engine's (it ends the thread as READ_FILE_ERR).
constexpr int kInputChanged = -1;

CString BrowseCaption()
{
    return CString(CResString(138)) + u"...";
}

// Asks for all bits of flags, not for equality, so a type with further bits set still matches.
// With flags 6, type 14 passes (14 & 6 is 6) and type 2 fails (2 & 6 is 2). Type 0 matches no
// format that has a bit set.
bool IsFormat(int type, int flags)
{
    return (type & flags) == flags;
}

// The asset of a file with its audio capability; the pin keeps it loaded.
CAudioInfo* AudioOf(const CAssetToken& token, CAssetPinHolder& pin, CAsset** asset = nullptr)
{
    if (token.IsEmpty())
        return nullptr;
    CAsset* found = CAssetManager::Instance().GetAsset(token, &pin);
    // The asset is handed out even when it has no audio interface. An empty token returns before
    // this point and leaves the pointer untouched, so callers start it at null.
    if (asset)
        *asset = found;
    return found ? dynamic_cast<CAudioInfo*>(found->GetInterface(ASSET_CAP_AUDIO_INFO)) : nullptr;
}

}  // namespace

// ---- CConvertPage ----------------------------------------------------------

BEGIN_MESSAGE_MAP(CConvertPage, CDlgPropTabPage)
END_MESSAGE_MAP()

CConvertPage::CConvertPage(const ExtLayoutEntry* table, UINT textId, UINT inputLabelId, UINT outputLabelId,
                           UINT emptyId, bool withCombo)
    : CDlgPropTabPage(table),
      m_textId(textId),
      m_inputLabelId(inputLabelId),
      m_outputLabelId(outputLabelId),
      m_emptyId(emptyId),
      m_withCombo(withCombo)
{
    SetPageSize(kPageWidth, kPageHeight, kPageWidth, kPageHeight);
}

CConvertPage::~CConvertPage()
{
    // The dialog stops the job before its pages go; this is the last guard.
    Stop(0);
    WaitUntilIdle();
}

int CConvertPage::OnCreate(LPCREATESTRUCT create)
{
    if (CDlgPropTabPage::OnCreate(create) == -1)
        return -1;
    // The controls are made with no size; the layout table finds them by their ids and places them
    // later.
    const RECT none{0, 0, 0, 0};
    m_text.Create(CResString(m_textId), WS_CHILD | WS_VISIBLE, none, this, ID_TEXT);
    pagectl::SetFont(m_text, pagectl::FieldFont());
    m_text.SetFormat(DT_WORDBREAK | DT_LEFT | DT_TOP);
    pagectl::CreateLabel(m_inputLabel, CResString(m_inputLabelId), this, ID_INPUT_LABEL);
    const DWORD field = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    m_input.Create(field | (m_inputReadOnly ? ES_READONLY : 0), none, this, ID_INPUT);
    m_inputBrowse.Create(BrowseCaption(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, ID_INPUT_BROWSE);
    pagectl::CreateLabel(m_outputLabel, CResString(m_outputLabelId), this, ID_OUTPUT_LABEL);
    m_output.Create(field, none, this, ID_OUTPUT);
    m_outputBrowse.Create(BrowseCaption(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, ID_OUTPUT_BROWSE);
    for (CCtrlEdit* edit : {&m_input, &m_output})
        pagectl::SetFont(*edit, pagectl::FieldFont());
    if (m_withCombo) {
        m_combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                       RECT{0, 0, 0, kComboDropHeight}, this, ID_COMBO);
        pagectl::SetFont(m_combo, pagectl::FieldFont());
    }
    return 0;
}

LRESULT CConvertPage::OnLayoutRequest(int id, LayoutRequest* request)
{
    // Only size queries are answered here. Other requests, and a null one, go on to the base page.
    if (!request || request->kind != LayoutRequest::kSizeQuery)
        return CDlgPropTabPage::OnLayoutRequest(id, request);
    switch (id) {
    case ID_INPUT_LABEL:
    case ID_OUTPUT_LABEL:
        // Both labels answer with the width of the wider text, so the two edit fields start at the
        // same x. The width is measured once; a negative value means not measured yet. A widest
        // text of 90 gives 94 with the margin.
        if (m_labelWidth < 0)
            m_labelWidth = pagectl::WidestText({CResString(m_inputLabelId), CResString(m_outputLabelId)});
        return pagectl::AnswerMinimum(request, m_labelWidth + 4, 20);
    case ID_INPUT:
    case ID_OUTPUT:
        request->size.naturalHeight = 20;
        return 1;
    case ID_INPUT_BROWSE:
    case ID_OUTPUT_BROWSE:
        request->size.naturalWidth = 80;
        request->size.naturalHeight = 24;
        return 1;
    case ID_COMBO:
        request->size.naturalWidth = 160;
        request->size.naturalHeight = 24;
        return 1;
    default:
        return 0;
    }
}

void CConvertPage::RecalcLayout(UINT type, int cx, int cy)
{
    CDlgPropTabPage::RecalcLayout(type, cx, cy);
    // A layout pass can come while the combo has no window, and the page without a combo never
    // makes one.
    if (!m_withCombo || !::IsWindow(m_combo.m_hWnd))
        return;
    // The height a drop-down list is given is its list's drop height.
    if (ExtLayoutEntry* row = m_layout.FindEntry(ID_COMBO))
        m_combo.SetWindowPos(nullptr, 0, 0, row->Width(), kComboDropHeight, SWP_NOMOVE | SWP_NOZORDER);
}

void CConvertPage::ShowError(UINT textId)
{
    ShowError(CString(CResString(textId)));
}

void CConvertPage::ShowError(const CString& text)
{
    AppMessageBoxEx(GetTopLevelParent(), text, CResString(398), MB_ICONERROR);
}

// Decides whether a job may start, and tells the user why when it may not. The input is checked
// before the output, and the question about replacing a file comes only after the input has
// passed. The fields are read once, so the checks all concern the same two paths.
BOOL CConvertPage::Prepare()
{
    const CString input = m_input.GetText();
    const CString output = m_output.GetText();
    if (input.IsEmpty() || output.IsEmpty()) {
        ShowError(m_emptyId);
        return FALSE;
    }
    // Denying writers makes this fail while another program holds the input open for writing. The
    // file is closed again at once; the job opens it for itself.
    CFile in;
    if (!in.Open(input, CFile::modeRead | CFile::shareDenyWrite)) {
        ShowFileOpenErrorMsg(input);
        return FALSE;
    }
    in.Close();
    if (!CheckInput(input))
        return FALSE;
    // The finished output takes the output's name: when that is the input
    // under another name (a link, the same path) the input would be lost.
    fileio::FileStamp inStamp;
    // The comparison needs both stamps. When one can't be taken the test is passed over, and the
    // checks below decide.
    fileio::FileStamp outStamp;
    if (fileio::StampOf(input.ToUtf8(), &inStamp) && fileio::StampOf(output.ToUtf8(), &outStamp)
        && inStamp.device == outStamp.device && inStamp.inode == outStamp.inode) {
        CString text;
        text.Format(CResString(kOutputIsInputText), static_cast<LPCTSTR>(output));
        AppMessageBoxEx(GetTopLevelParent(), text, CResString(398), MB_ICONERROR);
        return FALSE;
    }
    // A file of the user's is replaced only when they say so, as the Browse
    // dialog would have asked.
    if (CPathString(output).FileExists()) {
        // No is the default button, and an answer other than Yes stops the job, so a stray Enter
        // does not cost the user a file.
        CString question;
        question.Format(CResString(kReplaceText), static_cast<LPCTSTR>(output));
        if (AppMessageBoxEx(GetTopLevelParent(), question, CResString(m_outputTitleId),
                            MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
            != IDYES)
            return FALSE;
    }
    // The job writes beside the output and gives its file the output's name
    // only when it is whole (WriteOutput), so the output stays as it is until
    // then: the check makes the working file and writes to an existing output
    // without emptying it.
    const CString working = WorkingFileName(output);
    CFile out;
    const bool creatable = out.Open(working, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    if (creatable)
        out.Close();
    // This was only a trial, so the working file goes again before the result is judged, whether
    // or not the output turns out to be writable.
    RemoveWorkingFile(working, output);
    CFile existing;
    // The output itself is opened only when it exists and has a name other than the working
    // file's; otherwise creating the working file has already answered the question.
    const bool writable = working == output || !CPathString(output).FileExists()
                          || existing.Open(output, CFile::modeWrite);
    if (!creatable || !writable) {
        ShowFileCreateErrorMsg(output);
        return FALSE;
    }
    return TRUE;
}

// The default takes every file. An override has to show its own message before it returns FALSE,
// because Prepare then stops without adding one.
BOOL CConvertPage::CheckInput(const CString&)
{
    return TRUE;
}

// Copies the fields for the job, so that later edits on the page don't reach it. The input's
// identity is noted now, for WriteOutput to compare with at the end; if it can't be read, the flag
// stays false and that comparison is left out.
void CConvertPage::TakeFields()
{
    m_jobInput = m_input.GetText();
    m_jobOutput = m_output.GetText();
    m_jobIdentityKnown = GetFileIdentity(m_jobInput, m_jobIdentity);
}

// Runs write on the working name and settles what becomes of the file; write has to return 0 for
// success. Suppose it returns 0 but the input's identity has changed: code becomes kInputChanged,
// nothing is published, the working file is removed, and the caller gets READ_FILE_ERR.
int CConvertPage::WriteOutput(const std::function<int(const CString&)>& write)
{
    const CString working = WorkingFileName(m_jobOutput);
    int code = write(working);
    // Written over or cut short while the job read it: what the job wrote
    // holds parts of two files, or less than the input holds now. Whatever
    // else went wrong, that is the reason to give.
    CFileIdentity now;
    // A cancelled job stays cancelled, whatever happened to the input. An input whose identity was
    // known and can no longer be read counts as changed.
    const bool changed = code != USER_INTERRUPTED && m_jobIdentityKnown &&
                         (!GetFileIdentity(m_jobInput, now) || now != m_jobIdentity);
    if (changed)
        code = kInputChanged;
    // Publishing comes before the clean-up, so that a failure to rename turns into WRITE_FILE_ERR
    // and the working file is still removed below.
    if (code == 0 && !PublishWorkingFile(working, m_jobOutput))
        code = WRITE_FILE_ERR;
    if (code != 0)
        RemoveWorkingFile(working, m_jobOutput);
    return Finish(code);
}

// Sets the outcome that belongs to a code. A Run that fails before it has anything to write calls
// this directly, so that those endings are reported too; only a failure gets an end text.
int CConvertPage::Finish(int code)
{
    if (code == 0) {
        SetOutcome(OUTCOME_DONE);
    } else if (code == USER_INTERRUPTED) {
        SetOutcome(OUTCOME_CANCELLED);
    } else {
        SetOutcome(OUTCOME_FAILED);
        SetEndText(ConversionFailureText(m_jobInput, code));
    }
    // The private code is translated last, since the failure text above still has to tell a
    // changed input from a read error.
    return code == kInputChanged ? READ_FILE_ERR : code;
}

// Builds a first line naming the input and a second one with the reason. The reason is looked for
// in turn: the changed input, the table, the media load codes, and at last a general text that
// shows the number. WRITE_FILE_ERR, for instance, gives text 861 with the path, then text 863.
CString ConversionFailureText(LPCTSTR input, int code)
{
    struct CodeText {
        int code;
        UINT text;
    };
    // The codes the jobs end with: the scanner's, the audio source's and
    // converter's, and the checks of the pages' own Run.
    constexpr CodeText kTexts[] = {
        {READ_FILE_ERR, 862},          {WRITE_FILE_ERR, 863},    {MKDIR_ERR, 863},
        {READ_OR_WRITE_FILE_ERR, 864}, {FILE_WRONG_TYPE, 865},   {END_OF_STREAM, 864},
        {MPEG_INVALID_DATA, 866},      {UNIMPLEMENTED, 867},     {BAD_PARAM, 868},
        {OUT_OF_MEM, 869},             {ASSET_CANNOT_LOAD, 870}, {ASSET_NO_AUDIO, 870},
    };
    constexpr UINT kHeaderText = 861, kOtherText = 871, kChangedText = 872;
    CString text;
    text.Format(CResString(kHeaderText), input ? input : u"");
    text += u"\r\n";
    if (code == kInputChanged)
        return text + CResString(kChangedText);
    const auto row =
        std::find_if(std::begin(kTexts), std::end(kTexts), [code](const CodeText& r) { return r.code == code; });
    if (row != std::end(kTexts)) {
        text += CResString(row->text);
    } else if (IsMediaLoadCode(code)) {
        text += CResString(MediaLoadTextId(code), RESSTR_PERIOD);
    } else {
        CString other;
        other.Format(CResString(kOtherText), code);
        text += other;
    }
    return text;
}

// ---- Video-CD page ---------------------------------------------------------

BEGIN_MESSAGE_MAP(CConvertPageDat, CConvertPage)
ON_BN_CLICKED(CConvertPage::ID_INPUT_BROWSE, OnInputBrowse)
ON_BN_CLICKED(CConvertPage::ID_OUTPUT_BROWSE, OnOutputBrowse)
END_MESSAGE_MAP()

CConvertPageDat::CConvertPageDat() : CConvertPage(kDatLayout, 437, 427, 428, 433, false) {}

void CConvertPageDat::OnInputBrowse()
{
    CFileDialog dialog(TRUE, u"dat", nullptr, OFN_CONVERT, CResString(423), this);
    if (dialog.DoModal() == IDOK)
        m_input.SetText(dialog.GetPathName());
}

void CConvertPageDat::OnOutputBrowse()
{
    CDlgSaveAs dialog(CResString(m_outputTitleId), CResString(424), m_output.GetText(), this);
    if (dialog.DoModal() == IDOK)
        m_output.SetText(dialog.GetPathName());
}

int CConvertPageDat::Run()
{
    // The job is given the working name, not m_jobOutput; its return code alone tells WriteOutput
    // whether to publish the file.
    return WriteOutput([this](const CString& file) { return UnwrapCdxa(m_jobInput, file, this); });
}

// ---- Stream page -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CConvertPageDemux, CConvertPage)
ON_WM_DESTROY()
ON_BN_CLICKED(CConvertPage::ID_INPUT_BROWSE, OnInputBrowse)
ON_BN_CLICKED(CConvertPage::ID_OUTPUT_BROWSE, OnOutputBrowse)
ON_CBN_SELENDOK(CConvertPage::ID_COMBO, OnSelEndOk)
END_MESSAGE_MAP()

CConvertPageDemux::CConvertPageDemux() : CConvertPage(kStreamLayout, 439, 441, 442, 440, true)
{
    // OnCreate reads this flag, so it has to be set before the window is made. With the field
    // read-only, the user can't type a path that the stream list does not belong to.
    m_inputReadOnly = true;
}

// The job is stopped here as well as in the base: m_jobItem and this class's Run are gone once the
// base destructor runs, and a job still running would be using them.
CConvertPageDemux::~CConvertPageDemux()
{
    Stop(0);
    WaitUntilIdle();
}

int CConvertPageDemux::OnCreate(LPCREATESTRUCT create)
{
    if (CConvertPage::OnCreate(create) == -1)
        return -1;
    // This first entry carries no item data, so SelectedItem gives null for it and no output name
    // is derived.
    m_combo.SetCurSel(m_combo.AddString(CResString(444)));
    return 0;
}

// The combo's entries hold plain pointers into m_items, so the list is emptied before the items
// are freed. The window test allows a call when the combo is not there.
void CConvertPageDemux::ClearItems()
{
    if (::IsWindow(m_combo.m_hWnd))
        m_combo.ResetContent();
    m_items.clear();
}

// At this message the child windows still exist, so the combo can let go of its pointers before
// the items are freed.
void CConvertPageDemux::OnDestroy()
{
    ClearItems();
    Default();
}

void CConvertPageDemux::OnInputBrowse()
{
    CFileDialog dialog(TRUE, u"mpg", nullptr, OFN_CONVERT, CResString(424), this);
    if (dialog.DoModal() == IDOK)
        ChooseInput(dialog.GetPathName());
}

// Takes a file only when it is multiplexed, offers both the video and the audio interface, and
// holds video or at least one audio stream. The tests come before the first change to the page, so
// a refused file leaves the earlier path and list as they were.
void CConvertPageDemux::ChooseInput(const CString& path)
{
    CAssetPinHolder pin;
    CAsset* asset = nullptr;
    CAudioInfo* audio = AudioOf(CAssetManager::Instance().TokenFromPath(path), pin, &asset);
    auto* video = asset ? dynamic_cast<CMpegVideo*>(asset->GetInterface(ASSET_CAP_MPEG_VIDEO)) : nullptr;
    const bool hasVideo = video && video->HasVideo();
    if (!video || !audio || !video->IsMultiplexed() || !(audio->GetStreamCount() > 0 || hasVideo)) {
        ShowError(443);
        return;
    }
    m_input.SetText(path);
    ClearItems();
    // The combo gets the raw pointer while m_items keeps the ownership. Moving the unique_ptr does
    // not move the item, so the pointer holds until ClearItems.
    auto add = [this](const CString& text, std::unique_ptr<CConvertStreamItem> item) {
        const int index = m_combo.AddString(text);
        m_combo.SetItemData(index, DWORD_PTR(item.get()));
        m_items.push_back(std::move(item));
    };
    // Video is added ahead of the audio streams, so it is the entry selected below when the file
    // has any.
    if (hasVideo) {
        auto item = std::make_unique<CConvertStreamItem>();
        item->extension = u"mpv";
        add(CResString(445), std::move(item));
    }
    for (int i = 0; i < audio->GetStreamCount(); ++i) {
        const int type = audio->GetType(i);
        const char16_t* extension = IsFormat(type, AUDIO_MPEG)  ? u"mpa"
                                    : IsFormat(type, AUDIO_LPCM) ? u"wav"
                                    : IsFormat(type, AUDIO_AC3)  ? u"ac3"
                                                                 : nullptr;
        // A stream of another format gets no entry, but the numbering still counts it. With three
        // streams and the second skipped, the list shows numbers 1 and 3, and item->stream holds 0
        // and 2.
        if (!extension)
            continue;
        auto item = std::make_unique<CConvertStreamItem>();
        item->extension = extension;
        audio->GetStreamIds(i, item->streamId, item->subId);
        item->sampleRate = audio->GetSampleRate(i);
        item->channels = audio->GetChannels(i);
        item->bits = audio->GetBitsPerSample(i);
        item->length = audio->GetSampleCount(i);
        item->stream = i;
        CString text;
        text.Format(u"%s %d: %s", CString(CResString(136)).GetString(), i + 1, item->extension.GetString());
        add(text, std::move(item));
    }
    m_combo.SetCurSel(0);
    // Emptying the output makes DeriveOutputName start from the new input; otherwise it would keep
    // the name made for the previous file. With nothing in the list there is no selection, and the
    // output stays empty.
    m_output.SetText(u"");
    DeriveOutputName();
}

// The pointer belongs to m_items and is good only until ClearItems; TakeFields copies the item for
// that reason.
const CConvertStreamItem* CConvertPageDemux::SelectedItem() const
{
    const int selected = m_combo.GetCurSel();
    return selected < 0 ? nullptr : reinterpret_cast<const CConvertStreamItem*>(m_combo.GetItemData(selected));
}

void CConvertPageDemux::DeriveOutputName()
{
    const CConvertStreamItem* item = SelectedItem();
    const CString input = m_input.GetText();
    if (input.IsEmpty() || !item)
        return;
    const CString output = m_output.GetText();
    // A name already there keeps its folder and stem and changes only its extension: with
    // D:\out\one.mpv, choosing an ac3 stream gives D:\out\one.ac3.
    m_output.SetText(CPathString(output.IsEmpty() ? input : output).ChangeExtension(item->extension));
}

void CConvertPageDemux::OnSelEndOk()
{
    DeriveOutputName();
}

void CConvertPageDemux::OnOutputBrowse()
{
    CDlgSaveAs dialog(CResString(m_outputTitleId), CResString(424), m_output.GetText(), this);
    if (dialog.DoModal() == IDOK)
        m_output.SetText(dialog.GetPathName());
}

void CConvertPageDemux::TakeFields()
{
    CConvertPage::TakeFields();
    const CConvertStreamItem* item = SelectedItem();
    // The job gets a copy of the item, because choosing another file frees the list's own. Stream
    // -2 marks that nothing was selected, which Run turns into BAD_PARAM.
    m_jobItem = item ? *item : CConvertStreamItem{};
    if (!item)
        m_jobItem.stream = -2;
}

int CConvertPageDemux::Run()
{
    const CConvertStreamItem& item = m_jobItem;
    if (item.stream == -2)
        return Finish(BAD_PARAM);
    // Both ids have to fit: 0xBD with sub id 0xA1 goes to the WAVE branch, while 0xBD with 0x80
    // lies outside the range and is extracted as it stands.
    const bool lpcm = item.streamId == 0xBD && item.subId >= 0xA0 && item.subId <= 0xA9;
    if (!lpcm)
        return WriteOutput([&](const CString& file) {
            return ExtractStreamToFile(m_jobInput, file, item.streamId, item.subId, this);
        });
    // Linear PCM becomes a WAVE file: 16-bit samples swapped to little-endian,
    // 20- and 24-bit ones regrouped, the header's sizes set to what was written.
    CAssetPinHolder pin;
    // The pin has to outlive the WriteOutput call at the end, since source works from the audio
    // object that the pin keeps loaded.
    CAudioInfo* audio = AudioOf(CAssetManager::Instance().TokenFromPath(m_jobInput), pin);
    if (!audio)
        return Finish(ASSET_CANNOT_LOAD);
    CAudioSource source;
    // The source is opened before WriteOutput, so a stream that can't be opened ends the job
    // before a working file is begun.
    const int code = source.Open(audio, item.stream, CAudioSource::FLAG_HEADER);
    if (code != 0)
        return Finish(code);
    return WriteOutput([&](const CString& file) { return source.WriteToFile(file, this); });
}

// ---- Audio page ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CConvertPageAudio, CConvertPage)
ON_BN_CLICKED(CConvertPage::ID_INPUT_BROWSE, OnInputBrowse)
ON_BN_CLICKED(CConvertPage::ID_OUTPUT_BROWSE, OnOutputBrowse)
ON_CBN_SELENDOK(CConvertPage::ID_COMBO, OnSelEndOk)
END_MESSAGE_MAP()

CConvertPageAudio::CConvertPageAudio() : CConvertPage(kStreamLayout, 446, 449, 442, 448, true)
{
    m_inputReadOnly = true;
    m_outputTitleId = 453;
}

// Stops the job while m_jobKind and this class's Run still exist, as the stream page does.
CConvertPageAudio::~CConvertPageAudio()
{
    Stop(0);
    WaitUntilIdle();
}

int CConvertPageAudio::OnCreate(LPCREATESTRUCT create)
{
    if (CConvertPage::OnCreate(create) == -1)
        return -1;
    // Texts 450 to 452 carry the kinds 1 to 3, which leaves 0 free to mean no selection. The
    // entries keep this order because the combo is not made with CBS_SORT; other methods rely on
    // kind 1 being at position 0 when they choose the extension and the file filter.
    for (int kind = 1; kind <= 3; ++kind)
        m_combo.SetItemData(m_combo.AddString(CResString(UINT(449 + kind))), DWORD_PTR(kind));
    m_combo.SetCurSel(0);
    return 0;
}

void CConvertPageAudio::OnInputBrowse()
{
    CFileDialog dialog(TRUE, u"mpa", nullptr, OFN_CONVERT, CResString(456), this);
    if (dialog.DoModal() == IDOK)
        ChooseInput(dialog.GetPathName());
}

void CConvertPageAudio::ChooseInput(const CString& path)
{
    if (!AcceptInput(path))
        return;
    m_input.SetText(path);
    m_output.SetText(u"");
    DeriveOutputName();
}

// A file still identical to the accepted one passes without being read again or asking the user
// twice. If it changed since, or its identity was not known, it goes through the whole of
// AcceptInput, which also replaces the accepted identity.
BOOL CConvertPageAudio::CheckInput(const CString& input)
{
    CFileIdentity now;
    if (m_acceptedIdentityKnown && GetFileIdentity(input, now) && now == m_acceptedIdentity)
        return TRUE;
    return AcceptInput(input);
}

bool CConvertPageAudio::AcceptInput(const CString& path)
{
    // What the program read of the file before (this page's last choice, a
    // track's sound) may describe another file by now.
    CAssetManager& assets = CAssetManager::Instance();
    const CAssetToken token = assets.TokenFromPath(path);
    assets.ReadChangedAsset(token);
    CAssetPinHolder pin;
    CAsset* asset = nullptr;
    CAudioInfo* audio = AudioOf(token, pin, &asset);
    // Only stream 0 is judged, the one Run converts. No audio interface and no streams both become
    // type 0, which fails the format test and leads to the messages below.
    const int type = audio && audio->GetStreamCount() > 0 ? audio->GetType(0) : 0;
    if (!IsFormat(type, AUDIO_MPEG) && !IsFormat(type, AUDIO_LPCM)) {
        // WAVE sound of 8 or 32 bits or floating point, and MPEG-2 audio, load
        // as no audio at all, though they are sound: the user hears what the
        // file holds and what the page takes rather than that it holds none.
        constexpr UINT kNoAudioText = 457, kPcmText = 816, kFloatText = 817, kMpeg2Text = 818;
        CString reason = OtherWaveReason(path, kPcmText, kFloatText);
        // The WAVE reason goes first, the MPEG one is looked for only when that is empty, and the
        // general text is used when neither applies.
        if (reason.IsEmpty())
            reason = OtherMpegAudioReason(path, kMpeg2Text);
        ShowError(reason.IsEmpty() ? CString(CResString(kNoAudioText)) : reason);
        return false;
    }
    // Compares the whole type instead of using IsFormat, so that other MPEG types go on.
    if (type == AUDIO_MPEG_L3) {
        ShowError(458);
        return false;
    }
    // A disc takes up to eight channels of linear PCM, the converter one or
    // two: the job would only fail, so the file is refused here, in words.
    if (const int channels = audio->GetChannels(0); channels > 2) {
        constexpr UINT kChannelsText = 860;
        CString reason;
        reason.Format(CResString(kChannelsText), audio->GetBitsPerSample(0), channels, audio->GetSampleRate(0));
        ShowError(reason);
        return false;
    }
    // A result of 0 does not refuse the file by itself; it puts the question to the user, and an
    // answer other than Yes refuses.
    if (audio->CheckDvdAudio(0) == 0
        && AppMessageBoxEx(GetTopLevelParent(), CResString(460), CResString(459), MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    // The identity is taken under the asset's load lock and after the last refusal, so a rejected
    // file does not replace the one accepted before. It describes the file as the asset read it,
    // not as it may be on disk by now.
    CSingleLock lock(&asset->GetLoadLock(), TRUE);
    m_acceptedIdentityKnown = asset->GetReadIdentity(m_acceptedIdentity);
    return true;
}

void CConvertPageAudio::DeriveOutputName()
{
    const CString input = m_input.GetText();
    if (input.IsEmpty())
        return;
    const char16_t* extension = m_combo.GetCurSel() > 0 ? u"wav" : u"mpa";
    const CString output = m_output.GetText();
    CString name = CPathString(output.IsEmpty() ? input : output).ChangeExtension(extension);
    // Keeps the derived name from being the input's own. For song.mpa with the first kind
    // selected, the new extension gives song.mpa again, so the output becomes song_DVD.mpa.
    if (name == input)
        name = CString(CPathString(input).RemoveExtension()) + u"_DVD." + extension;
    m_output.SetText(name);
}

void CConvertPageAudio::OnOutputBrowse()
{
    // Splits the kinds as DeriveOutputName does: position 0 goes with mpa, the later ones with
    // wav.
    const UINT filter = m_combo.GetCurSel() > 0 ? 454 : 455;
    CDlgSaveAs dialog(CResString(m_outputTitleId), CResString(filter), m_output.GetText(), this);
    if (dialog.DoModal() == IDOK)
        m_output.SetText(dialog.GetPathName());
}

void CConvertPageAudio::TakeFields()
{
    CConvertPage::TakeFields();
    // The job ends checking the input against the file its facts were read
    // from, which CheckInput has just made the file as it is.
    m_jobIdentity = m_acceptedIdentity;
    m_jobIdentityKnown = m_acceptedIdentityKnown;
    const int selected = m_combo.GetCurSel();
    // Without a selection the kind is 0, and Run ends with BAD_PARAM.
    m_jobKind = selected < 0 ? 0 : int(m_combo.GetItemData(selected));
}

// Loads the input again from its path instead of keeping a pointer from the page's checks. The
// failures before WriteOutput go straight to Finish, with no working file made.
int CConvertPageAudio::Run()
{
    if (m_jobKind == 0)
        return Finish(BAD_PARAM);
    CAssetToken token;
    const int code = CAssetManager::Instance().MakeToken(m_jobInput, token);
    if (code != 0)
        return Finish(code);
    // Declared outside the lambda, so the audio object stays loaded until the conversion has
    // returned.
    CAssetPinHolder pin;
    // The file passed the checks when it was chosen; one that no longer
    // loads with audio is a failure, not a job done without output.
    CAudioInfo* audio = AudioOf(token, pin);
    if (!audio)
        return Finish(ASSET_CANNOT_LOAD);
    return WriteOutput([&](const CString& file) { return ConvertAudioStream(audio, 0, m_jobKind, this, file); });
}
