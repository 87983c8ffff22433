/*
 * Shows one line of a text file at a time as a tip and remembers how far the reading has come. The
 * constructor opens the file, goes to the stored position and reads the first tip, so DoModal
 * knows before any window exists whether there is something to show. Each press of Next reads on
 * through NextTip, which starts over at the end of the file, and hands the text to the panel,
 * which wraps it into a fixed array of lines and paints them. The start-up choice is stored when
 * the dialog is cancelled, the reading position when the object is destroyed.
 */
#include "app/CDlgTipOfDay.h"

#include "core/state/CGlobal.h"
#include "platform/lang/CLangModule.h"
#include "platform/mfc/CString.h"
#include "platform/win/WinDC.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CExtLayoutWnd.h"
#include "ui/controls/CWndDropMenu.h"

#include <string>

#include <sys/stat.h>

namespace {

using E = ExtLayoutEntry;
// V 8,8:rest [ 4096:rest ; gap 10 ; H:nat [ 4097:rest ; gap 10 ; 4098:nat ; gap 10 ; 2:nat ] ]
const ExtLayoutEntry kTipLayout[] = {
    E(E::kVertical | E::kRest, 0, 0x00080008),
    E(E::kRest, 4096, 0),
    E(E::kFixed, -1, 10),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kRest, 4097, 0),
    E(E::kFixed, -1, 10),
    E(E::kNatural, 4098, 0),
    E(E::kFixed, -1, 10),
    E(E::kNatural, 2, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

// A tip line longer than this is read up to here; the rest of it is passed over.
constexpr std::size_t kMaxLineBytes = 4096;

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

}  // namespace

// ---- The panel ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWndTipText, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CWndTipText::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, nullptr, nullptr, style, rect, parent, id);
}

void CWndTipText::ReloadIcon()
{
    m_icon = ::LoadIcon(nullptr, MAKEINTRESOURCE(kIconId));
}

// Fills the lines greedily, counting each word with the space after it, and breaks when the count
// reaches 50. Words of 9 letters count 10 each: four make 40, and the fifth would make 50 and
// opens the next line.
void CWndTipText::SetText(const CString& text)
{
    for (CString& line : m_lines)
        line.Empty();
    int running = 0;
    int line = 0;
    int last = -1;
    const int length = text.GetLength();
    for (int i = 0; i < length;) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        int end = i;
        while (end < length && !IsBlank(text[end]) && end - i < kMaxWord)
            ++end;
        const CString word = text.Mid(i, end - i);
        i = end;
        running += word.GetLength() + 1;
        if (running >= kWrapWidth) {
            // running is not reset here, so it stays above the limit and every later word is
            // dropped too, even a short one.
            if (line == kMaxLines - 1)
                continue;  // the tenth line is in use: what does not fit is dropped
            ++line;
            running = word.GetLength() + 1;
        }
        m_lines[line] += word + u" ";
        last = line;
    }
    // For an empty or blank text last is still -1 and the count becomes 0.
    m_lineCount = last + 1;
    if (::IsWindow(m_hWnd))
        Invalidate();
}

BOOL CWndTipText::OnEraseBkgnd(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    // TRUE reports the background as erased. The white laid down here is what OnPaint's
    // transparent text stands on.
    return TRUE;
}

void CWndTipText::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(0, 0, kSideWidth, client.bottom, kSideColor);
    // Zero width and height without DI_DEFAULTSIZE draw the icon in its own size.
    if (m_icon)
        ::DrawIconEx(dc.GetSafeHdc(), 9, 6, m_icon, 0, 0, 0, nullptr, DI_NORMAL);
    dc.FillSolidRect(kSideWidth, kRuleTop, client.right - kSideWidth, kRuleHeight, kSideColor);
    dc.SetBkColor(RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    // The original font is kept from this first call only; the next SelectObject would return the
    // bold one. It is put back at the end, before the device context goes away.
    CFont* previous = dc.SelectObject(CGlobal::Instance().GetFont(1, 9, true, false));
    dc.TextOut(55, 5, CLangModule::Get().LoadString(kHeadingText));
    dc.SelectObject(CGlobal::Instance().GetFont(1, 9, false, false));
    for (int i = 0; i < m_lineCount; ++i) {
        if (m_lines[i].IsEmpty())
            continue;
        RECT clip{55, 38 + 16 * i, client.right - 5, 38 + 16 * (i + 1)};
        dc.DrawText(m_lines[i], &clip, DT_LEFT | DT_TOP | DT_SINGLELINE);
    }
    dc.SelectObject(previous);
}

// ---- The dialog ---------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgTipOfDay, CDialog)
    ON_COMMAND(ID_NEXT, OnNext)
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_REGISTERED_MESSAGE(WM_LAYOUTMGR(), OnLayoutMgr)
END_MESSAGE_MAP()

CDlgTipOfDay::CDlgTipOfDay(CWnd* parent) : CDialog(11, parent), m_layout(kTipLayout)
{
    CGlobal& global = CGlobal::Instance();
    m_showAtStartUp = global.GetSettingInt(CGlobal::SETTING_TIP_STARTUP) != 0;
    long position = global.GetSettingInt(CGlobal::SETTING_TIP_FILEPOS);
    CString path;
    if (!global.GetFilePath(CGlobal::FILE_TIPS, path) || !(m_file = std::fopen(CStringToAnsi(path).c_str(), "rb"))) {
        m_tip = CLangModule::Get().LoadString(kNoTipsText);
        return;
    }
    struct stat status {};
    if (fstat(fileno(m_file), &status) != 0)
        return;  // the tip stays empty
    CString stamp;
    stamp.Format(u"%ld", long(status.st_mtime));
    // The modification time identifies the file's content. Once it differs, the old offset may
    // point into the middle of a line, so reading restarts at 0 and the new stamp is stored at
    // once.
    if (stamp != global.GetSetting(CGlobal::SETTING_TIP_TIMESTAMP)) {
        position = 0;
        global.SetSetting(CGlobal::SETTING_TIP_TIMESTAMP, stamp);
    }
    // A place before the start or past the end cannot be reached.
    if (position < 0 || position > long(status.st_size) || std::fseek(m_file, position, SEEK_SET) != 0) {
        m_tip = CLangModule::Get().LoadString(kUnreachableText);
        m_unreachable = true;
        CloseFile();
        return;
    }
    // A position equal to the file size is accepted above: the first read then meets the end of
    // the file and NextTip continues from the top.
    NextTip(m_tip);
}

CDlgTipOfDay::~CDlgTipOfDay()
{
    // The offset now lies behind the tip shown last, so the next run begins with the one after it.
    // If the file was never opened or has been closed, the stored position stays as it was.
    if (m_file) {
        const long position = std::ftell(m_file);
        if (position >= 0)
            CGlobal::Instance().SetSettingInt(CGlobal::SETTING_TIP_FILEPOS, int(position));
    }
    CloseFile();
}

void CDlgTipOfDay::CloseFile()
{
    if (m_file)
        std::fclose(m_file);
    // The null pointer makes a repeated call harmless and is what disables Next.
    m_file = nullptr;
}

bool CDlgTipOfDay::ReadLine(CString& line)
{
    std::string bytes;
    // Reading one character ahead tells the end of the file from an empty line, which returns true
    // with an empty text.
    int c = std::fgetc(m_file);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::fgetc(m_file)) {
        // Bytes beyond the limit are still read, so the file position ends up behind the newline
        // and the next call starts on a fresh line.
        if (bytes.size() < kMaxLineBytes)
            bytes.push_back(char(c));
    }
    // The file is opened in binary mode, so the carriage return of a CR LF line end has to be
    // removed by hand.
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    line = AnsiToCString(bytes);
    return true;
}

void CDlgTipOfDay::NextTip(CString& tip)
{
    if (!m_file)
        return;
    // Tries once from the current place and once from the start. A file without any line therefore
    // ends in the fallback text and not in an endless loop.
    if (ReadLine(tip))
        return;
    std::rewind(m_file);
    if (ReadLine(tip))
        return;
    CloseFile();
    tip = CLangModule::Get().LoadString(kNoTipsText);
}

INT_PTR CDlgTipOfDay::DoModal()
{
    // Without a tips file nothing is shown; a stored place that cannot be
    // reached is said (text 481, Next disabled).
    if (!m_file && !m_unreachable)
        return IDCANCEL;
    return CDialog::DoModal();
}

CString CDlgTipOfDay::DialogCaption() const
{
    return CLangModule::Get().LoadString(487);
}

void CDlgTipOfDay::CreateControls()
{
    CLangModule& texts = CLangModule::Get();
    m_panel.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{8, 8, 392, 250}, this, ID_PANEL);
    // The height of 150 includes the drop-down list, not just the closed box.
    m_startUp.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{8, 264, 212, 414}, this, ID_STARTUP);
    // Index 0 stands for showing tips and index 1 for not showing them; OnInitDialog and
    // StoreChoice depend on this order.
    m_startUp.AddString(texts.LoadString(483));
    m_startUp.AddString(texts.LoadString(484));
    m_startUp.SetCurSel(0);
    m_startUp.SetFont(CGlobal::Instance().GetFont(1, 9, false, false));
    m_next.Create(texts.LoadString(485), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{222, 264, 292, 288}, this, ID_NEXT);
    m_close.Create(texts.LoadString(435), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{302, 264, 372, 288}, this, IDCANCEL);
    SetWindowTransparency(m_hWnd, 95);
}

BOOL CDlgTipOfDay::OnInitDialog()
{
    // The base runs first, since the calls below need the controls to exist.
    CDialog::OnInitDialog();
    m_next.EnableWindow(m_file != nullptr);
    m_panel.SetText(m_tip);
    m_panel.ReloadIcon();
    m_panel.Invalidate();
    m_startUp.SetCurSel(m_showAtStartUp ? 0 : 1);
    RECT client;
    GetClientRect(&client);
    m_layout.LayoutWindow(this, client.right, client.bottom);
    return TRUE;
}

void CDlgTipOfDay::OnNext()
{
    NextTip(m_tip);
    m_panel.SetText(m_tip);
    // NextTip may have closed the file, and then Next has nothing more to read.
    m_next.EnableWindow(m_file != nullptr);
}

void CDlgTipOfDay::StoreChoice()
{
    m_showAtStartUp = m_startUp.GetCurSel() == 0;
    CGlobal::Instance().SetSetting(CGlobal::SETTING_TIP_STARTUP, m_showAtStartUp ? u"1" : u"0");
}

void CDlgTipOfDay::OnCancel()
{
    // The choice must be read before the base ends the dialog, while the combo box still exists.
    StoreChoice();
    CDialog::OnCancel();
}

void CDlgTipOfDay::OnClose()
{
    // Sends the close box through the same path as the Close button, so the choice is stored
    // either way.
    OnCancel();
}

void CDlgTipOfDay::OnSize(UINT, int cx, int cy)
{
    m_layout.LayoutWindow(this, cx, cy);
    // A size message can arrive before the combo box is created. Afterwards the layout has given
    // it the height of its row, so the 150 pixels for the drop-down list are set again.
    if (::IsWindow(m_startUp.m_hWnd)) {
        RECT r;
        m_startUp.GetWindowRect(&r);
        ScreenToClient(&r);
        m_startUp.MoveWindow(r.left, r.top, r.right - r.left, 150);
    }
}

BOOL CDlgTipOfDay::OnEraseBkgnd(CDC* dc)
{
    return FillWindowBackground(this, dc);
}

LRESULT CDlgTipOfDay::OnLayoutMgr(WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<LayoutRequest*>(lParam);
    const int id = int(wParam);
    // Only the two buttons get a fixed size here, 70 by 24; returning 1 marks the query as
    // answered.
    if (request && request->kind == LayoutRequest::kSizeQuery && (id == IDCANCEL || id == int(ID_NEXT))) {
        request->size.naturalWidth = request->size.minWidth = 70;
        request->size.naturalHeight = request->size.minHeight = 24;
        return 1;
    }
    // When a control asks for a new size, its entry is adjusted and the whole layout applied
    // again; an id without an entry is ignored.
    if (request && request->kind == LayoutRequest::kResize) {
        if (ExtLayoutEntry* row = m_layout.FindEntry(id)) {
            m_layout.ResizeEntry(row, request->resize.dx, request->resize.dy, this);
            m_layout.ApplyLayout(this);
        }
    }
    return 0;
}
