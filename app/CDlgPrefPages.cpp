/*
 * Builds three preference pages out of child controls and moves their values between those
 * controls and the settings held by CGlobal. A static table per page describes the arrangement by
 * control ID, so the children are created with empty rectangles and get their places from the
 * layout; the general and folder pages answer its size queries in OnLayoutRequest. Each OnCreate
 * runs the base class first, creates the children and ends with Load, because Load writes straight
 * into the controls. Edits stay in the controls and the two text style objects until Apply stores
 * them. Deleting index files is the exception: it acts at once after a confirmation.
 */
#include "app/CDlgPrefPages.h"

#include "app/PageControls.h"
#include "ui/controls/CMsgBoxHook.h"
#include "ui/shell/CDlgFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

namespace {

using E = ExtLayoutEntry;

CString InParentheses(UINT id)
{
    return CString(u"(") + CResString(id) + u")";
}

// Both the browse buttons and the width measurement in CDlgPrefDir::OnLayoutRequest take the
// caption from here, so the measured text is the text shown.
CString BrowseCaption()
{
    return CString(CResString(138)) + u"...";
}

// ---- General page --------------------------------------------------------

using G = CDlgPrefGen;
// V 4,4:rest [ H:nat [ 4096:nat ; gap -20 ; 4103:nat ; gap 20 ; 4102:rest ] ; gap 20 ;
//   H:nat [ 4097:nat ; gap -20 ; 4109:50 ; gap 5 ; 4110:rest ] ; H:nat [ 4111:nat ; gap -20 ; gap:rest ] ;
//   gap 10 ; H:nat [ 4098:nat ; gap -20 ; 4107:rest ] ; gap 20 ;
//   H:nat [ 4099:nat ; gap -20 ; 4104:50 ; gap 5 ; 4105:rest ] ; H:nat [ 4106:nat ; gap -20 ; gap:rest ] ;
//   gap 10 ; H:nat [ 4100:nat ; gap -20 ; 4108:rest ] ]
const ExtLayoutEntry kGenLayout[] = {
    E(E::kVertical | E::kRest, 0, 0x00040004),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, G::ID_STANDARD_LABEL, 0),
    E(E::kFixed, -1, DWORD(-20)),
    E(E::kNatural, G::ID_NTSC, 0),
    E(E::kFixed, -1, 20),
    E(E::kRest, G::ID_PAL, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 20),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, G::ID_MENU_DELAY_LABEL, 0),
    E(E::kFixed, -1, DWORD(-20)),
    E(E::kFixed, G::ID_MENU_DELAY, 50),
    E(E::kFixed, -1, 5),
    E(E::kRest, G::ID_MENU_DELAY_UNIT, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, G::ID_MENU_DELAY_NOTE, 0),
    E(E::kFixed, -1, DWORD(-20)),
    E(E::kRest, -1, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 10),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, G::ID_MENU_STYLE_LABEL, 0),
    E(E::kFixed, -1, DWORD(-20)),
    E(E::kRest, G::ID_MENU_STYLE, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 20),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, G::ID_SUB_DELAY_LABEL, 0),
    E(E::kFixed, -1, DWORD(-20)),
    E(E::kFixed, G::ID_SUB_DELAY, 50),
    E(E::kFixed, -1, 5),
    E(E::kRest, G::ID_SUB_DELAY_UNIT, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, G::ID_SUB_DELAY_NOTE, 0),
    E(E::kFixed, -1, DWORD(-20)),
    E(E::kRest, -1, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 10),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, G::ID_SUB_STYLE_LABEL, 0),
    E(E::kFixed, -1, DWORD(-20)),
    E(E::kRest, G::ID_SUB_STYLE, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

// String IDs of the five row labels. Entry i goes to control ID_STANDARD_LABEL + i, so the order
// must follow the consecutive label IDs: entry 2, string 512, lands on 4098, ID_MENU_STYLE_LABEL.
constexpr UINT kGenLabelTexts[5] = {333, 422, 512, 342, 513};

// ---- Folders page ----------------------------------------------------------

using D = CDlgPrefDir;
// V 4,4:rest [ H:nat [ 4096:nat ; gap -20 ; V:rest [ 4098:nat ; gap 8 ; H:nat [ 4099:nat ; gap:rest ] ] ] ;
//   gap 30 ; H:nat [ 4097:nat ; gap -20 ; V:rest [ 4100:nat ; gap 8 ; H:nat [ 4101:nat ; gap 10 ;
//   4102:nat ; gap:rest ] ] ] ]
const ExtLayoutEntry kDirLayout[] = {
    E(E::kVertical | E::kRest, 0, 0x00040004),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, D::ID_OUTPUT_LABEL, 0),
    E(E::kFixed, -1, DWORD(-20)),
    E(E::kVertical | E::kRest, 0, 0),
    E(E::kNatural, D::ID_OUTPUT, 0),
    E(E::kFixed, -1, 8),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, D::ID_OUTPUT_BROWSE, 0),
    E(E::kRest, -1, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kFixed, -1, 30),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, D::ID_CACHE_LABEL, 0),
    E(E::kFixed, -1, DWORD(-20)),
    E(E::kVertical | E::kRest, 0, 0),
    E(E::kNatural, D::ID_CACHE, 0),
    E(E::kFixed, -1, 8),
    E(E::kHorizontal | E::kNatural, 0, 0),
    E(E::kNatural, D::ID_CACHE_BROWSE, 0),
    E(E::kFixed, -1, 10),
    E(E::kNatural, D::ID_DELETE_INDEX, 0),
    E(E::kRest, -1, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

// ---- Palette page ----------------------------------------------------------

// V:rest [ 4096:rest ]
const ExtLayoutEntry kPalLayout[] = {
    E(E::kVertical | E::kRest, 0, 0),
    E(E::kRest, CDlgPrefPal::ID_PALETTE, 0),
    E(E::kGroupEnd, 0, 0),
    E(0, 0, 0),
};

}  // namespace

// ---- CDlgPrefGen -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDlgPrefGen, CDlgPropTabPage)

BEGIN_MESSAGE_MAP(CDlgPrefGen, CDlgPropTabPage)
END_MESSAGE_MAP()

// Taller than 200: seven label rows of 22 pixels, the text style bars and the
// gaps between them would not fit in 200.
CDlgPrefGen::CDlgPrefGen() : CDlgPropTabPage(kGenLayout) { SetPageSize(400, kPageHeight, 400, kPageHeight); }

int CDlgPrefGen::OnCreate(LPCREATESTRUCT create)
{
    // Returning -1 from OnCreate makes MFC abandon the window, so a failed base creation stops
    // here before any child is made.
    if (CDlgPropTabPage::OnCreate(create) == -1)
        return -1;
    const RECT none{0, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
        pagectl::CreateLabel(m_labels[i], CResString(kGenLabelTexts[i]), this, ID_STANDARD_LABEL + UINT(i));
    // WS_GROUP stands only on the first of the two radio buttons, which puts both in one group: a
    // click on either clears the other. Keep them created one after the other, since the group
    // follows the creation order.
    m_ntsc.Create(CResString(176), WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, none, this,
                  ID_NTSC);
    m_pal.Create(CResString(181), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, none, this, ID_PAL);
    const DWORD field = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    m_menuDelay.Create(field, none, this, ID_MENU_DELAY);
    m_menuDelay.AllowNegative(false);
    m_menuDelay.SetMaxDecimalPlaces(2);
    // Zero is a valid menu delay, and Apply stores it. The subtitle delay below starts at 0.1
    // instead, in line with Apply, which stores that one only when it is above 0.
    m_menuDelay.SetRange(0.0, 300.0);
    m_subDelay.Create(field, none, this, ID_SUB_DELAY);
    m_subDelay.AllowNegative(false);
    m_subDelay.SetMaxDecimalPlaces(2);
    m_subDelay.SetRange(0.1, 99.99);
    for (CCtrlEditNumeric* edit : {&m_menuDelay, &m_subDelay})
        pagectl::SetFont(*edit, pagectl::FieldFont());
    pagectl::CreateLabel(m_menuUnit, CResString(421), this, ID_MENU_DELAY_UNIT);
    pagectl::CreateLabel(m_menuNote, InParentheses(337), this, ID_MENU_DELAY_NOTE);
    pagectl::CreateLabel(m_subUnit, CResString(343), this, ID_SUB_DELAY_UNIT);
    pagectl::CreateLabel(m_subNote, InParentheses(337), this, ID_SUB_DELAY_NOTE);
    for (CCtrlLabelFormat* label : {&m_menuUnit, &m_menuNote, &m_subUnit, &m_subNote})
        pagectl::SetFont(*label, pagectl::FieldFont());

    // The styles are read before the editors receive the objects, so the bars start from the
    // stored values. The editors get the addresses of these members, and Apply later saves the
    // same members without asking the editors for anything.
    m_menuText.LoadStyle(CGlobal::SETTING_MENUTXTSTYLE);
    m_subText.LoadStyle(CGlobal::SETTING_SUBPTXTSTYLE);
    m_menuStyle.Create(this, none, CWndTextEditor::OPT_COLOR | CWndTextEditor::OPT_NOEDIT, WS_CHILD | WS_VISIBLE,
                       WM_USER, ID_MENU_STYLE);
    m_menuStyle.SetTextObject(&m_menuText);
    m_subStyle.Create(this, none, CWndTextEditor::OPT_VALIGN | CWndTextEditor::OPT_NOEDIT, WS_CHILD | WS_VISIBLE,
                      WM_USER, ID_SUB_STYLE);
    m_subStyle.SetTextObject(&m_subText);
    // Comes last because it sets the radio buttons and both delay fields, which must exist by now.
    // The text styles are not part of Load; they were read above.
    Load();
    return 0;
}

namespace {

// The height a text style's bar needs at the width it has (one row before
// it has any).
int StyleHeight(CWndTextEditor& editor)
{
    CRect client(0, 0, 0, 0);
    // A size query may arrive before the bar has a window. The rectangle then stays empty and the
    // answer falls back to one row.
    if (editor.m_hWnd)
        editor.GetClientRect(&client);
    return client.Width() > 0 ? editor.BarHeightFor(client.Width()) : CWndTextEditor::kBarRowHeight;
}

}  // namespace

LRESULT CDlgPrefGen::OnLayoutRequest(int id, LayoutRequest* request)
{
    // The null test must come first, as everything below writes through the request. Queries other
    // than size queries are left to the base class.
    if (!request || request->kind != LayoutRequest::kSizeQuery)
        return CDlgPropTabPage::OnLayoutRequest(id, request);
    switch (id) {
    case ID_STANDARD_LABEL:
    case ID_MENU_DELAY_LABEL:
    case ID_MENU_STYLE_LABEL:
    case ID_SUB_DELAY_LABEL:
    case ID_SUB_STYLE_LABEL:
    case ID_SUB_DELAY_NOTE:
    case ID_MENU_DELAY_NOTE:
        // All seven entries of the label column report one shared width. Every row is a separate
        // horizontal group in the layout table, so equal label widths are what makes the fields
        // line up below each other. The width is measured once and kept, with -1 meaning not
        // measured yet; a widest text of 120 pixels gives a column of 124.
        if (m_labelWidth < 0) {
            m_labelWidth = pagectl::WidestText({CResString(333), CResString(422), CResString(512), CResString(342),
                                                CResString(513), CResString(511)});
        }
        return pagectl::AnswerMinimum(request, m_labelWidth + 4, 22);
    case ID_NTSC:
    case ID_PAL:
        request->size.naturalWidth = 60;
        request->size.naturalHeight = 20;
        return 1;
    case ID_MENU_STYLE:
    case ID_SUB_STYLE: {
        // The style's bar in as many rows as its width needs, every button
        // in sight.
        const int height = StyleHeight(id == ID_MENU_STYLE ? m_menuStyle : m_subStyle);
        // The minimum equals the natural height, so the bar asks for its full rows and not for
        // less. The width is left alone, because the table gives the bar the rest of its row.
        request->size.minHeight = height;
        request->size.naturalHeight = height;
        return 1;
    }
    default:
        return 0;
    }
}

void CDlgPrefGen::RecalcLayout(UINT type, int cx, int cy)
{
    CDlgPropTabPage::RecalcLayout(type, cx, cy);
    // A bar's height depends on its width, which is known only after a layout. If the first layout
    // ran while a bar had no width, it was given one row; should its new width need two, the
    // heights differ here and the page is laid out again with the right answer. The limit of two
    // repeats, three layouts in all, ends the loop even if a bar never gets the height it asks
    // for.
    for (int pass = 0; pass < 2; ++pass) {
        bool changed = false;
        for (CWndTextEditor* editor : {&m_menuStyle, &m_subStyle}) {
            CRect client(0, 0, 0, 0);
            if (editor->m_hWnd)
                editor->GetClientRect(&client);
            // A bar without width is skipped: StyleHeight would answer one row for it whatever it
            // needs later, and the comparison would mean nothing.
            changed = changed || (client.Width() > 0 && client.Height() != StyleHeight(*editor));
        }
        if (!changed)
            break;
        CDlgPropTabPage::RecalcLayout(type, cx, cy);
    }
}

void CDlgPrefGen::Load()
{
    // Any nonzero value counts as PAL, while Apply writes back exactly 0 or 1.
    const bool pal = CGlobal::Instance().GetSettingInt(CGlobal::SETTING_ISPAL) != 0;
    // Both buttons are set explicitly, since the automatic clearing of the other button happens on
    // a click and not on SetCheck.
    m_pal.SetCheck(pal ? BST_CHECKED : BST_UNCHECKED);
    m_ntsc.SetCheck(pal ? BST_UNCHECKED : BST_CHECKED);
    m_menuDelay.SetValue(CGlobal::Instance().GetSettingDouble(CGlobal::SETTING_MENUDELAY));
    m_subDelay.SetValue(CGlobal::Instance().GetSettingDouble(CGlobal::SETTING_SUBDELAY));
}

void CDlgPrefGen::Apply()
{
    CGlobal& global = CGlobal::Instance();
    global.SetSettingInt(CGlobal::SETTING_ISPAL, m_pal.GetCheck() == BST_CHECKED ? 1 : 0);
    // A value that fails its test is not written, so the earlier setting stays in force. The
    // limits differ on purpose of range: 0 passes for the menu delay but not for the subtitle
    // delay.
    const double menuDelay = m_menuDelay.GetValue();
    if (menuDelay >= 0.0)
        global.SetSettingDouble(CGlobal::SETTING_MENUDELAY, menuDelay);
    const double subDelay = m_subDelay.GetValue();
    if (subDelay > 0.0)
        global.SetSettingDouble(CGlobal::SETTING_SUBDELAY, subDelay);
    m_menuText.SaveStyle(CGlobal::SETTING_MENUTXTSTYLE);
    m_subText.SaveStyle(CGlobal::SETTING_SUBPTXTSTYLE);
}

LRESULT CDlgPrefGen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handles the edit controls' enter message, whose lParam is compared with the control IDs. The
    // whole text of the delay field is selected, so that typing replaces it, and the caret is
    // scrolled into view. The message ends here for any sender and does not reach the base class.
    if (message == CCtrlEdit::EditEnterMessage()) {
        if (lParam == LPARAM(ID_SUB_DELAY) || lParam == LPARAM(ID_MENU_DELAY)) {
            CCtrlEditNumeric& edit = lParam == LPARAM(ID_SUB_DELAY) ? m_subDelay : m_menuDelay;
            edit.SetSel(0, -1);
            edit.SendMessage(EM_SCROLLCARET);
        }
        return 0;
    }
    return CDlgPropTabPage::WindowProc(message, wParam, lParam);
}

// ---- CDlgPrefDir -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDlgPrefDir, CDlgPropTabPage)

BEGIN_MESSAGE_MAP(CDlgPrefDir, CDlgPropTabPage)
ON_BN_CLICKED(CDlgPrefDir::ID_OUTPUT_BROWSE, OnOutputBrowse)
ON_BN_CLICKED(CDlgPrefDir::ID_CACHE_BROWSE, OnCacheBrowse)
ON_BN_CLICKED(CDlgPrefDir::ID_DELETE_INDEX, OnDeleteIndex)
END_MESSAGE_MAP()

CDlgPrefDir::CDlgPrefDir() : CDlgPropTabPage(kDirLayout) { SetPageSize(440, 200, 440, 200); }

int CDlgPrefDir::OnCreate(LPCREATESTRUCT create)
{
    if (CDlgPropTabPage::OnCreate(create) == -1)
        return -1;
    const RECT none{0, 0, 0, 0};
    pagectl::CreateLabel(m_outputLabel, CResString(334), this, ID_OUTPUT_LABEL);
    pagectl::CreateLabel(m_cacheLabel, CResString(335), this, ID_CACHE_LABEL);
    // The fields are read-only, so the user changes a folder only through its browse button.
    const DWORD field = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
    m_output.Create(field, none, this, ID_OUTPUT);
    m_cache.Create(field, none, this, ID_CACHE);
    for (CCtrlEdit* edit : {&m_output, &m_cache})
        pagectl::SetFont(*edit, pagectl::FieldFont());
    m_outputBrowse.Create(BrowseCaption(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, ID_OUTPUT_BROWSE);
    m_cacheBrowse.Create(BrowseCaption(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, ID_CACHE_BROWSE);
    m_deleteIndex.Create(CResString(338), WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, ID_DELETE_INDEX);
    Load();
    return 0;
}

LRESULT CDlgPrefDir::OnLayoutRequest(int id, LayoutRequest* request)
{
    if (!request || request->kind != LayoutRequest::kSizeQuery)
        return CDlgPropTabPage::OnLayoutRequest(id, request);
    switch (id) {
    case ID_OUTPUT_LABEL:
    case ID_CACHE_LABEL:
        // Both labels share the wider text's width, which makes the two folder fields start at the
        // same position. It is measured on the first query and kept.
        if (m_labelWidth < 0)
            m_labelWidth = pagectl::WidestText({CResString(334), CResString(335)});
        return pagectl::AnswerMinimum(request, m_labelWidth + 4, 20);
    case ID_OUTPUT:
    case ID_CACHE:
        request->size.naturalHeight = 20;
        return 1;
    case ID_OUTPUT_BROWSE:
    case ID_CACHE_BROWSE:
    case ID_DELETE_INDEX:
        // Wide enough for the longest caption with the button's frame.
        if (m_buttonWidth < 0)
            m_buttonWidth = std::max(80, pagectl::WidestText({BrowseCaption(), CResString(338)}) + 16);
        request->size.naturalWidth = m_buttonWidth;
        request->size.naturalHeight = 24;
        return 1;
    default:
        return 0;
    }
}

void CDlgPrefDir::Load()
{
    CString folder;
    CGlobal::Instance().GetFolder(CGlobal::FOLDER_OUTPUT, folder);
    m_output.SetText(folder);
    // Clears the output path before the string is used again, so that it cannot carry over into
    // the cache field.
    folder.Empty();
    CGlobal::Instance().GetFolder(CGlobal::FOLDER_CACHE, folder);
    m_cache.SetText(folder);
}

void CDlgPrefDir::Apply()
{
    struct Row {
        CCtrlEdit* edit;
        int kind;
    };
    // GetFolder is asked again for each row instead of relying on what Load saw, so the comparison
    // is with the folder in use at this moment. An untouched field therefore does not turn the
    // current folder into an override.
    for (const Row& row : {Row{&m_output, CGlobal::FOLDER_OUTPUT}, Row{&m_cache, CGlobal::FOLDER_CACHE}}) {
        CString current;
        CGlobal::Instance().GetFolder(row.kind, current);
        const CString text = row.edit->GetText();
        if (text != current)
            CGlobal::Instance().SetFolderPath(row.kind, text);
    }
}

// Opens the folder dialog on the path the field shows. OK changes only the field's text, and the
// setting waits for Apply; any other result leaves the field as it was.
void CDlgPrefDir::Browse(CCtrlEdit& edit, UINT titleId)
{
    CDlgFolder dialog(CResString(titleId), edit.GetText(), this, CDlgFolder::kOnlyFileSystem);
    if (dialog.DoModal() == IDOK)
        edit.SetText(dialog.GetPath());
}

void CDlgPrefDir::OnOutputBrowse() { Browse(m_output, 339); }

void CDlgPrefDir::OnCacheBrowse() { Browse(m_cache, 340); }

void CDlgPrefDir::OnDeleteIndex()
{
    // Every answer but Yes, including closing the box, leaves the files alone.
    if (AppMessageBoxEx(GetTopLevelParent(), CResString(341), CResString(338), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Works on the folder the field shows, which after browsing may be one that Apply has not
    // stored yet.
    DeleteIndexFiles(m_cache.GetText());
}

void CDlgPrefDir::DeleteIndexFiles(const CString& folder)
{
    // QDir takes an empty path as the current directory, so without this test an empty field would
    // clear matching files from wherever the program happens to run.
    if (folder.IsEmpty())
        return;
    // The names the video assets give their side files: an identity digest
    // and the kind. Anything else in the folder is the user's.
    static const QRegularExpression sideFile(QStringLiteral("^[0-9A-Fa-f]{32}\\.(vnf|inf|anf)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QDir dir(QString::fromUtf16(folder.GetString()));
    // The list is complete before the first deletion, so removing files does not disturb the loops
    // below. It covers this folder only and does not descend into subfolders; hidden and system
    // files are asked for explicitly because QDir leaves them out by default.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    // One pass per kind, so all "vnf" files go first, then "inf", then "anf".
    for (const char* kind : {"vnf", "inf", "anf"}) {
        for (const QFileInfo& entry : entries) {
            // compare returns 0 for equal text, so a nonzero result means another kind and skips
            // the entry. The suffix alone is not enough: "movie.vnf" passes that test but fails
            // the pattern, which wants exactly 32 hexadecimal digits before the dot.
            if (entry.isSymLink() || !entry.isFile() || entry.suffix().compare(QLatin1String(kind), Qt::CaseInsensitive)
                || !sideFile.match(entry.fileName()).hasMatch())
                continue;
            QFile::remove(entry.filePath());
        }
    }
}

// ---- CDlgPrefPal -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDlgPrefPal, CDlgPropTabPage)

CDlgPrefPal::CDlgPrefPal() : CDlgPropTabPage(kPalLayout) {}

int CDlgPrefPal::OnCreate(LPCREATESTRUCT create)
{
    if (CDlgPropTabPage::OnCreate(create) == -1)
        return -1;
    // The palette window is the page's only content, so the page is not created without it. The
    // calls below need its window to exist.
    if (!m_palette.Create(this, RECT{0, 0, 0, 0}, WS_CHILD | WS_VISIBLE, ID_PALETTE))
        return -1;
    m_palette.SetTitle(CResString(353));
    Load();
    return 0;
}

void CDlgPrefPal::Load()
{
    // A stored list of fewer than 16 values is completed from the default.
    COLORREF colors[CDlgPaletteWnd::kEntries];
    pagectl::ReadSettingColors(CGlobal::SETTING_PALETTE, colors, CDlgPaletteWnd::kEntries);
    m_palette.SetPalette(colors);
    // Each load, including a later one, puts the selection back on the first entry.
    m_palette.SelectEntry(0);
}

void CDlgPrefPal::Apply()
{
    COLORREF colors[CDlgPaletteWnd::kEntries];
    m_palette.GetPalette(colors);
    int values[CDlgPaletteWnd::kEntries];
    // The settings store plain integers. A COLORREF holds red in its lowest byte, then green, then
    // blue, so RGB(255, 128, 0) is stored as 255 + 128 * 256 = 33023; the top byte is 0 for such
    // colours, which keeps the value positive.
    for (int i = 0; i < CDlgPaletteWnd::kEntries; ++i)
        values[i] = int(colors[i]);
    CGlobal::Instance().SetSettingIntArray(CGlobal::SETTING_PALETTE, values, CDlgPaletteWnd::kEntries);
    // The message is posted after the palette is stored, so a receiver that reads the setting
    // again finds the new colours. No target, or one whose window is gone, is skipped. The handle
    // is read from the target object itself, so that object must live at least as long as this
    // page can be applied.
    if (m_target && ::IsWindow(m_target->m_hWnd))
        m_target->PostMessage(m_message, 0, 0);
}
