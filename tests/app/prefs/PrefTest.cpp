// The preferences: the commands' start pages, the general, folders and
// palette pages against the settings (what OK and Apply write, what Cancel
// leaves), deleting the cache's index files, and the button-colour page's
// records.

#include "app/AppRoles.h"
#include "app/CDlgPref.h"
#include "core/state/CGlobal.h"
#include "platform/kit/CExtPopupColorMenuWnd.h"
#include "platform/registry/CRegStore.h"
#include "platform/win/CModalResponder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace {

using Values = std::map<std::u16string, std::u16string>;

// Takes a snapshot of the settings as a name-to-text map. Each value is read back as a string
// whatever its type, so two snapshots can be compared with Changed().
Values SettingsValues()
{
    Values values;
    std::vector<CRegValueInfo> infos;
    const CString key = CGlobal::Instance().GetSettingsKey();
    CRegStore::Instance().EnumValues(key, &infos);
    for (const CRegValueInfo& info : infos) {
        std::u16string text;
        CRegStore::Instance().GetString(key, info.name.c_str(), &text);
        values[info.name] = text;
    }
    return values;
}

// The names whose values differ between two snapshots.
std::vector<std::u16string> Changed(const Values& before, const Values& after)
{
    // Added and altered names come first, in the map's order, and removed names follow. The list
    // as a whole is therefore not sorted when something was removed.
    std::vector<std::u16string> names;
    for (const auto& [name, value] : after) {
        const auto old = before.find(name);
        if (old == before.end() || old->second != value)
            names.push_back(name);
    }
    for (const auto& [name, value] : before) {
        if (!after.count(name))
            names.push_back(name);
    }
    return names;
}

// Every byte of the settings files.
std::string SettingsFiles()
{
    std::string all;
    // XDG_CONFIG_HOME must be set, because building a std::string from a null pointer is
    // undefined. A folder that does not exist yet gives the empty string, which still compares
    // correctly with a later snapshot.
    const std::filesystem::path folder = std::string(std::getenv("XDG_CONFIG_HOME"));
    if (!std::filesystem::exists(folder))
        return all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        QFile file(QString::fromStdString(entry.path().string()));
        if (file.open(QIODevice::ReadOnly))
            all += entry.path().string() + "\n" + file.readAll().toStdString();
    }
    return all;
}

// QString::utf16() gives a null-terminated buffer of 16-bit units, so only the pointer type has to
// change.
CString Text(const QString& path)
{
    return CString(reinterpret_cast<const char16_t*>(path.utf16()));
}

// Acts as a click on control id by sending the parent's WM_COMMAND directly. SendMessage returns
// only after the handler has run, so the result can be checked on the next line. Pass the window
// that handles the id: the page for a page's own button, the dialog for OK, Cancel and Apply.
void Press(CWnd& wnd, UINT id)
{
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), 0);
}

// Runs the preferences on a start page; drive acts, then the button ends.
void RunPrefs(int start, const std::function<void(CDlgPref&)>& drive)
{
    // The driver has to be loaded before DoModal(), which does not return until the dialog ends.
    // For that reason drive must finish by pressing IDOK or IDCANCEL. It is captured by reference,
    // which holds because it outlives the modal loop.
    CDlgPref dialog(nullptr);
    dialog.SetStartPage(start);
    CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog,
                                      [&](CWnd* d) { drive(*static_cast<CDlgPref*>(d)); });
    dialog.DoModal();
}

// Starts every test from an empty settings key and an empty responder, so values read afterwards
// are either defaults or written by the test itself.
class PrefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CRegStore::Instance().DeleteKey(u"Software\\Mirolan\\Thornquaile", true);
        CModalResponder::Get().Clear();
    }
    void TearDown() override
    {
        // A prepared answer that no dialog or message box consumed makes the test fail here. This
        // is how the tests prove that an expected prompt really appeared.
        EXPECT_EQ(CModalResponder::Get().Clear(), 0u);
        CGlobal::Instance().ReleaseToolList();
    }
};

}  // namespace

TEST_F(PrefTest, CommandsOpenTheirPage)
{
    RegisterAppRoles();
    struct Row {
        const char* name;
        AppCommand command;
        int page;
    };
    const Row rows[] = {{"preferences", AppCommand::Preferences, 0},
                        {"folders", AppCommand::Folders, 1},
                        {"user tools", AppCommand::UserTools, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts at -1, not 0, so that a command which opens no dialog cannot pass for one that
        // opened page 0.
        int shown = -1;
        CModalResponder::Get().LoadDriver(CModalResponder::Kind::Dialog, [&](CWnd* d) {
            shown = static_cast<CDlgPref*>(d)->GetTabContainer().PageSelectionGet();
            Press(*d, IDCANCEL);
        });
        EXPECT_TRUE(RunAppCommand(row.command, nullptr));
        EXPECT_EQ(shown, row.page);
    }
}

TEST_F(PrefTest, GeneralPageWritesExactlyWhatItShows)
{
    CGlobal& global = CGlobal::Instance();
    // The 7 is a non-zero value other than 1, so a rewrite by Apply shows up as a change from 7 to
    // 1. The 2.5 lets the later check tell a kept subtitle delay from a stored zero.
    global.SetSetting(CGlobal::SETTING_ISPAL, u"7");
    global.SetSetting(CGlobal::SETTING_SUBDELAY, u"2.5");

    // Cancel after editing leaves the files byte for byte.
    const std::string files = SettingsFiles();
    RunPrefs(0, [](CDlgPref& dialog) {
        dialog.GetGeneralPage().GetMenuDelay().SetValue(12.0);
        dialog.GetGeneralPage().GetNtscButton().SetCheck(BST_CHECKED);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(SettingsFiles(), files);

    // Any non-zero standard shows PAL and is written back as 1; a menu delay
    // of 0 is stored, a subtitle delay of 0 is not.
    const Values before = SettingsValues();
    // Apply does the writing here and Cancel only closes the dialog, so the checks below also show
    // that Cancel does not take back what Apply stored.
    RunPrefs(0, [](CDlgPref& dialog) {
        CDlgPrefGen& page = dialog.GetGeneralPage();
        EXPECT_EQ(page.GetPalButton().GetCheck(), BST_CHECKED);
        EXPECT_EQ(page.GetNtscButton().GetCheck(), BST_UNCHECKED);
        EXPECT_DOUBLE_EQ(page.GetSubDelay().GetValue(), 2.5);
        page.GetMenuDelay().SetWindowText(u"0");
        page.GetSubDelay().SetWindowText(u"0");
        Press(dialog, CDlgPropTab::ID_APPLY);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(global.GetSetting(CGlobal::SETTING_ISPAL), CString(u"1"));
    EXPECT_DOUBLE_EQ(global.GetSettingDouble(CGlobal::SETTING_MENUDELAY), 0.0);
    // The 0 typed into the subtitle delay was dropped, so the earlier 2.5 is still there.
    EXPECT_EQ(global.GetSetting(CGlobal::SETTING_SUBDELAY), CString(u"2.5"));
    std::vector<std::u16string> changed = Changed(before, SettingsValues());
    // Sorted so that the comparison does not depend on the order in which Changed() lists names.
    // The two text style values count as changed as well, although the driver never touched them,
    // while the subtitle delay must be missing from the list.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::u16string>{u"IsPAL", u"MenuDelay", u"MenuTxtStyle", u"SubpTxtStyle"}));
}

TEST_F(PrefTest, FoldersAreWrittenOnlyWhenTheirTextChanged)
{
    CString output;
    ASSERT_TRUE(CGlobal::Instance().GetFolder(CGlobal::FOLDER_OUTPUT, output));
    // The folder text ends in a separator, and bare is the same path without that last character.
    const CString bare = output.Left(output.GetLength() - 1);
    struct Row {
        const char* name;
        CString chosen;
        bool written;
    };
    // The third row swaps the last three characters of bare for "ILE/". With an output of n
    // characters, bare has n-1, the cut leaves n-4 and the suffix brings it back to n, so for a
    // folder ending in "ile/" only the case differs. The comparison being tested is thus one of
    // exact text, not of equivalent paths.
    const Row rows[] = {{"the same folder", output, false},
                        {"without the final separator", bare, true},
                        {"another case", bare.Left(bare.GetLength() - 3) + u"ILE/", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A first OK writes every page's values; the second OK changes
        // exactly what was edited.
        CRegStore::Instance().DeleteKey(u"Software\\Mirolan\\Thornquaile", true);
        RunPrefs(1, [](CDlgPref& dialog) { Press(dialog, IDOK); });
        const Values before = SettingsValues();
        RunPrefs(1, [&](CDlgPref& dialog) {
            // The answer must be waiting before the click, since the browse button's handler asks
            // for the folder while Press() is still running.
            CModalResponder::Get().LoadFolder(row.chosen);
            Press(dialog.GetFoldersPage(), CDlgPrefDir::ID_OUTPUT_BROWSE);
            EXPECT_EQ(dialog.GetFoldersPage().GetOutput().GetText(), row.chosen);
            Press(dialog, IDOK);
        });
        const std::vector<std::u16string> changed = Changed(before, SettingsValues());
        if (row.written)
            EXPECT_EQ(changed, std::vector<std::u16string>{u"Path_output"});
        else
            EXPECT_TRUE(changed.empty()) << changed.size();
        // The "-" is the fallback for a missing value. Getting it back shows that neither the
        // first nor the second OK stored the unchanged folder.
        EXPECT_EQ(CGlobal::Instance().ReadProfileText(u"Path_output", u"-"), row.written ? row.chosen : CString(u"-"));
    }
}

TEST_F(PrefTest, DeletingIndexFilesTakesOnlyTheSideFiles)
{
    QTemporaryDir cache;
    QTemporaryDir elsewhere;
    // 32 hex digits in mixed case. Together with the ".ANF" name below, this checks that neither
    // the digits nor the extension are matched by case.
    const QString side = QStringLiteral("0123456789abcdef0123456789ABCDEF");
    const QStringList go = {side + ".vnf", side + ".inf", side + ".ANF"};
    // Each name breaks one part of the pattern: the first two are not hex digits, the third has
    // another extension, and the last has 4 digits where 32 are needed.
    const QStringList stay = {"notes.inf", "driver.inf", side + ".txt", "0123.vnf"};
    for (const QString& name : go + stay) {
        QFile file(cache.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Directories with matching extensions must survive too, as must the link created below.
    ASSERT_TRUE(QDir(cache.path()).mkdir(side + "0.vnf"));
    ASSERT_TRUE(QDir(cache.path()).mkdir("ffffffffffffffffffffffffffffffff.inf"));
    // The link's target lies outside the cache and really exists, so the test can tell whether
    // deletion followed the link. An existing target also keeps the link in QDir's default
    // listing, which the count below relies on.
    QFile target(elsewhere.filePath(side + ".vnf"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    const QString link = cache.filePath("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee.vnf");
    ASSERT_TRUE(QFile::link(target.fileName(), link));

    RunPrefs(1, [&](CDlgPref& dialog) {
        CDlgPrefDir& page = dialog.GetFoldersPage();
        // An empty folder text: asked, then nothing happens.
        page.GetCache().SetText(u"");
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
        Press(page, CDlgPrefDir::ID_DELETE_INDEX);
        // 3 files to delete, 4 to keep, 3 for the two directories and the link, and 2 for "." and
        // "..", which QDir::count() includes: 12 entries, so nothing was removed.
        EXPECT_EQ(QDir(cache.path()).count(), uint(go.size() + stay.size() + 3 + 2));
        // The folder shown is used before Apply.
        page.GetCache().SetText(Text(cache.path() + "/"));
        // Answering No must leave the files alone. The same click is then repeated with Yes, so
        // the answer is the only difference.
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDNO);
        Press(page, CDlgPrefDir::ID_DELETE_INDEX);
        EXPECT_TRUE(QFile::exists(cache.filePath(go[0])));
        CModalResponder::Get().LoadButton(CModalResponder::Kind::MessageBox, IDYES);
        Press(page, CDlgPrefDir::ID_DELETE_INDEX);
        // Cancel discards the edited folder text but does not bring back deleted files.
        Press(dialog, IDCANCEL);
    });
    for (const QString& name : go)
        EXPECT_FALSE(QFile::exists(cache.filePath(name))) << name.toStdString();
    for (const QString& name : stay)
        EXPECT_TRUE(QFile::exists(cache.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(cache.filePath(side + "0.vnf")).isDir());
    EXPECT_TRUE(QFileInfo(cache.filePath("ffffffffffffffffffffffffffffffff.inf")).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(target.fileName()));
    // The cache folder in use was never changed.
    EXPECT_EQ(CGlobal::Instance().ReadProfileText(u"Path_cache", u"-"), CString(u"-"));
}

TEST_F(PrefTest, PaletteApplyReachesTheColourPageAtOnce)
{
    // A stored palette of fewer than 16 values: the rest from the default.
    CGlobal::Instance().SetSetting(CGlobal::SETTING_PALETTE, u"255,");
    int defaults[16];
    // The key is emptied first so that the filled array holds pure defaults. The short palette is
    // then stored again for the dialog to load.
    CRegStore::Instance().DeleteKey(u"Software\\Mirolan\\Thornquaile", true);
    CGlobal::Instance().GetSettingIntArrayFilled(CGlobal::SETTING_PALETTE, defaults, 16);
    CGlobal::Instance().SetSetting(CGlobal::SETTING_PALETTE, u"255,");
    RunPrefs(2, [&](CDlgPref& dialog) {
        CDlgPaletteWnd& palette = dialog.GetPalettePage().GetPalette();
        COLORREF shown[16];
        palette.GetPalette(shown);
        // A COLORREF keeps red in its low byte, so the stored 255 is pure red in entry 0.
        EXPECT_EQ(shown[0], COLORREF(255));
        for (int i = 1; i < 16; ++i)
            EXPECT_EQ(shown[i], COLORREF(defaults[i])) << i;

        shown[3] = RGB(1, 2, 3);
        palette.SetPalette(shown);
        Press(dialog, CDlgPropTab::ID_APPLY);
        // Lets pending events run before the other page is read, while the dialog is still open.
        QApplication::processEvents();
        COLORREF seen[16];
        dialog.GetColorsPage().GetPalette().GetPalette(seen);
        EXPECT_EQ(seen[3], RGB(1, 2, 3));
        // The colour page's palette buttons offer the new colours.
        COLORREF grid[16];
        ASSERT_EQ(dialog.GetColorsPage().GetColorPage().GetPaletteButton(0).GetColorGrid(grid, 16), 16);
        EXPECT_EQ(grid[3], RGB(1, 2, 3));
        Press(dialog, IDCANCEL);
    });
    int stored[16];
    // Read without default filling, so the palette in the settings must now supply the values
    // itself. It also shows that the Cancel after Apply did not undo the write.
    ASSERT_TRUE(CGlobal::Instance().GetSettingIntArray(CGlobal::SETTING_PALETTE, stored, 16));
    EXPECT_EQ(COLORREF(stored[3]), RGB(1, 2, 3));
}

TEST_F(PrefTest, ColourPageShowsTheRecordOfStateAndGroup)
{
    CGlobal& global = CGlobal::Instance();
    // Record 1 holds 0x1F in entry 0 (shown and written as 15); records 3
    // and 6, never shown, carry values that must come back as they were.
    global.SetSetting(CGlobal::SETTING_COLORMAP, u"0x03020100, 0x0706051F, 0x0F0E0D0C, 0x01010101, 0x0B0A0908, "
                                                 u"0x07060504, 0x02020202, 0x0F0E0D0C, 0x0B0A0908,");
    // Only two of the nine contrast records are stored; the others have to come from the defaults.
    global.SetSetting(CGlobal::SETTING_CONTRMAP, u"0x08080800, 0x08080800,");
    RunPrefs(3, [&](CDlgPref& dialog) {
        CDlgPrefClr& page = dialog.GetColorsPage();
        // Each record packs four entries, one per byte, with entry 0 lowest. 0x0706051F therefore
        // gives 0x1F, 5, 6 and 7, and only the low four bits of 0x1F count as an index: 15.
        EXPECT_EQ(page.GetRecord(1).GetColorIndex(0), 15);
        EXPECT_EQ(page.GetRecord(1).GetColorIndex(1), 5);
        EXPECT_EQ(page.GetRecord(2).GetContrast(1), 8);  // from the default list

        // Setting the selection from code does not notify the parent, as usual for a combo box, so
        // the notification is sent by hand. Without it the page would keep showing the old record.
        auto state = [&](int s) {
            page.GetStateCombo().SetCurSel(s);
            page.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgPrefClr::ID_STATE, CBN_SELENDOK),
                             LPARAM(page.GetStateCombo().m_hWnd));
        };
        auto checked = [&](int g) { return page.GetGroupButton(g).GetCheck() == BST_CHECKED; };
        // State 0: groups and their label disabled, "1" checked, record 0.
        EXPECT_EQ(page.GetShownRecord(), 0);
        EXPECT_FALSE(page.GetGroupButton(1).IsWindowEnabled());
        EXPECT_FALSE(page.GetDlgItem(CDlgPrefClr::ID_GROUP_LABEL)->IsWindowEnabled());
        EXPECT_TRUE(checked(0));
        state(2);
        // The record numbers checked here fit 3 * group + state: state 2 with group 2 gives 8, and
        // state 1 with group 0 gives 1. Records 3 and 6 would be groups 1 and 2 in state 0, where
        // the group buttons are disabled, which is why they are never shown.
        Press(page, CDlgPrefClr::ID_FIRST_GROUP + 2);
        EXPECT_EQ(page.GetShownRecord(), 8);
        EXPECT_TRUE(page.GetGroupButton(1).IsWindowEnabled());
        state(0);
        EXPECT_TRUE(checked(0));
        EXPECT_FALSE(checked(2));
        // Back to state 1: group 0, whichever was checked before.
        state(1);
        EXPECT_EQ(page.GetShownRecord(), 1);

        // The embedded page shows record 1 (0x1F as entry 15) over fixed key swatches.
        CWndPrefClr_Color& colors = page.GetColorPage();
        // Compares addresses, not contents: the embedded page edits the dialog page's own record,
        // so a picked colour needs no copying back.
        EXPECT_EQ(colors.GetColor(), &page.GetRecord(1));
        COLORREF palette[16];
        page.GetPalette().GetPalette(palette);
        EXPECT_EQ(colors.GetPaletteButton(0).m_clrSelected, palette[15]);
        const COLORREF keys[4] = {RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 0)};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_FALSE(colors.GetKeyButton(k).IsWindowVisible());
            // Control ids advance by three per entry, so the swatch of entry 2 is ID_FIRST_ENTRY +
            // 6.
            EXPECT_EQ(colors.GetSwatch(k).GetDlgCtrlID(), int(CWndInspCommon_Color::ID_FIRST_ENTRY) + 3 * k);
            EXPECT_EQ(colors.GetSwatch(k).m_fillColor, keys[k]);
            EXPECT_FALSE(colors.GetPaletteButton(k).IsCustomColorEnabled());
            CRect swatch, key;
            colors.GetSwatch(k).GetWindowRect(&swatch);
            colors.GetKeyButton(k).GetWindowRect(&key);
            // The swatch takes exactly the place of the hidden key button.
            EXPECT_EQ(swatch, key);
        }
        // Picking palette entry 7 for entry 2 writes the record on show.
        colors.GetPaletteButton(2).m_clrSelected = palette[7];
        // Stands in for the popup's final notification, which goes to the page holding the button.
        // The button's selected colour is set beforehand so that button and message agree.
        colors.SendMessage(CExtPopupColorMenuWnd::g_nMsgNotifyColorChangedFinally(), palette[7], 0);
        EXPECT_EQ(page.GetRecord(1).GetColorIndex(2), 7);
        // The pick changes the palette index only; the key colour of entry 2 stays blue.
        EXPECT_EQ(page.GetRecord(1).GetRGB(2), keys[2]);
        Press(dialog, IDOK);
    });
    int colors[9];
    ASSERT_TRUE(global.GetSettingIntArray(CGlobal::SETTING_COLORMAP, colors, 9));
    // From 0x0706051F, byte 0 went from 1F to 0F, byte 2 from 06 to the picked 07, and bytes 1 and
    // 3 stayed 05 and 07.
    EXPECT_EQ(colors[1], 0x0707050F);
    EXPECT_EQ(colors[3], 0x01010101);
    EXPECT_EQ(colors[6], 0x02020202);
    int contrasts[9];
    ASSERT_TRUE(global.GetSettingIntArray(CGlobal::SETTING_CONTRMAP, contrasts, 9));
    // The setting began with two records, so finding the ninth shows that OK wrote the full list,
    // defaults included.
    EXPECT_EQ(contrasts[8], 0x08080800);
}
