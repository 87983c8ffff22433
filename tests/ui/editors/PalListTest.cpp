// The palette lists: which files give rows and in what order, zip archives,
// the template lists' shared thumbnails, the thumbnail size, and the
// shipped definitions.

#include "ControlsTestSupport.h"
#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "model/menus/CWidget.h"
#include "model/styles/CStyleDropZone.h"
#include "model/styles/CStyleMenu.h"
#include "platform/msg/MsgCore.h"
#include "tests/assets/AssetTestSupport.h"
#include "ui/editors/CCtrlPalList.h"
#include "ui/editors/CWndPalWidget.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

std::string PngBytes(QColor color, int width = 24, int height = 16)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void WriteFile(const QString& path, const std::string& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
}

std::string ButtonDef(const char* name, const char* icon)
{
    return std::string("[BTNDEF]\nname=") + name + "\n[ICON]\nasset=" + icon + "\n[SIZE]\nwidth=40\nheight=20\n";
}

std::string MenuDef(const char* name, const char* icon)
{
    return std::string("[MENUDEF]\nname=") + name + "\nwidth=720\nheight=540\n[ICON]\nasset=" + icon + "\n";
}

// Points the program folder at a folder of the test's own and resets the
// asset aliases there; both come back afterwards.
struct ProgramFolder {
    CString saved = CGlobal::Instance().GetProgramFolder();
    explicit ProgramFolder(const QString& folder)
    {
        CGlobal::Instance().SetProgramFolder(FromQt(folder + "/"));
        CAssetManager::Instance().Purge(true, true);
    }
    ~ProgramFolder()
    {
        CGlobal::Instance().SetProgramFolder(saved);
        CAssetManager::Instance().Purge(true, true);
    }
    static CString FromQt(const QString& s) { return CString(s.toStdU16String().c_str()); }
};

// Runs posted messages and Qt events until done() holds (at most 10 s).
bool PumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        PumpPendingMessages();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct PalListFixture : ::testing::Test {
    QTemporaryDir dir;
    TestParent parent;
    void SetUp() override { ASSERT_TRUE(parent.Make(400, 300)); }

    CString Folder(const char* sub) { return ProgramFolder::FromQt(dir.path() + "/" + sub + "/"); }
    static CString TokenOf(CCtrlPalList& list, int row)
    {
        auto* object = reinterpret_cast<CObject*>(list.GetItemData(row));
        if (auto* style = dynamic_cast<CStyle*>(object))
            return style->GetDefinition().GetPath();
        return CString();
    }
    // Whether the row's thumbnail has a pixel that is not the background.
    static bool HasPicture(CCtrlPalList& list, int row)
    {
        LVITEM item;
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        if (!list.SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
            return false;
        const QImage* image = list.GetThumbnails()->Image(item.iImage);
        if (!image || image->width() != list.GetThumbWidth() || image->height() != list.GetThumbHeight())
            return false;
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                if (qAlpha(image->pixel(x, y)) != 0)
                    return true;
        return false;
    }
};

TEST_F(PalListFixture, ZipMembersAndFilesInNameOrder)
{
    ProgramFolder program(dir.path());
    const QString buttons = dir.path() + "/buttons/";
    ASSERT_TRUE(assettest::WriteZip((buttons + "pack.zip").toStdString(),
                                    {{"b.dbu", ButtonDef("B", "b.png")},
                                     {"a.dbu", ButtonDef("A", "a.png")},
                                     {"broken.dbu", "[BTNDEF]\nname=Broken\n"},
                                     {"a.png", PngBytes(Qt::red)},
                                     {"b.png", PngBytes(Qt::blue)}}));
    WriteFile(buttons + "pack.dbu", ButtonDef("Loose", "loose.png"));
    WriteFile(buttons + "loose.png", PngBytes(Qt::green));
    WriteFile(buttons + "Alpha.DBU", ButtonDef("Upper", "loose.png"));
    WriteFile(buttons + "notes.txt", "not a definition");
    QDir().mkpath(buttons + "folder.dbu");

    CCtrlPalButtonList list;
    ASSERT_TRUE(list.Create(u"Buttons", &parent, RECT{0, 0, 300, 200}, WS_CHILD, 1));
    const int added = list.Fill(Folder("buttons"), CString(), false);
    std::vector<CString> tokens;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        tokens.push_back(TokenOf(list, row));
        EXPECT_TRUE(HasPicture(list, row)) << row;
        EXPECT_TRUE(list.GetItemText(row, 0).IsEmpty());
    }
    // Files by name across both masks (the upper-case extension matches
    // too); the zip's members as the asset manager lists them, the one
    // without an icon left out.
    ASSERT_EQ(added, 4);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], CString(u"\\buttons\\Alpha.DBU"));
    EXPECT_EQ(tokens[1], CString(u"\\buttons\\pack.dbu"));
    for (int row : {2, 3})
        EXPECT_EQ(tokens[std::size_t(row)].Left(9), CString(u"\\buttons\\")) << tokens[std::size_t(row)].ToUtf8();
    EXPECT_NE(tokens[2], tokens[3]);

    // Appending keeps the rows; refilling starts again.
    EXPECT_EQ(list.Fill(Folder("buttons"), CString(), true), 4);
    EXPECT_EQ(list.GetItemCount(), 8);
    EXPECT_EQ(list.Fill(Folder("buttons"), CString(), false), 4);
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetThumbnails()->GetImageCount(), 4);
}

TEST_F(PalListFixture, TemplateListsShareThumbnailsAndKeepCollidingTokensApart)
{
    ProgramFolder program(dir.path());
    const QString templates = dir.path() + "/templates/";
    // Two names whose tokens share the 32-bit hash ("Ab" and "BA" hash alike).
    WriteFile(templates + "Ab.dmn", MenuDef("First", "ab.png"));
    WriteFile(templates + "BA.dmn", MenuDef("Second", "ba.png"));
    WriteFile(templates + "ab.png", PngBytes(Qt::red));
    WriteFile(templates + "ba.png", PngBytes(Qt::blue));
    WriteFile(templates + "scene.dms", MenuDef("Scene", "ab.png"));
    EXPECT_EQ(CAssetToken::HashText(u"\\templates\\Ab.dmn"), CAssetToken::HashText(u"\\templates\\BA.dmn"));

    auto palette = std::make_unique<CCtrlPalTemplateList>(CCtrlPalTemplateList::FLAG_MENUS | CCtrlPalTemplateList::FLAG_SCENES);
    auto wizard = std::make_unique<CCtrlPalTemplateList>(CCtrlPalTemplateList::FLAG_MENUS);
    ASSERT_TRUE(palette->Create(u"Templates", &parent, RECT{0, 0, 300, 200}, WS_CHILD, 1));
    ASSERT_TRUE(wizard->Create(u"Templates", &parent, RECT{0, 0, 300, 200}, WS_CHILD, 2));
    EXPECT_EQ(palette->GetThumbnails(), wizard->GetThumbnails());
    EXPECT_EQ(palette->Fill(Folder("templates"), CString(), false), 3);
    EXPECT_EQ(wizard->Fill(Folder("templates"), CString(), false), 2);
    EXPECT_EQ(CCtrlPalTemplateList::SharedImageCount(), 3);
    EXPECT_EQ(CCtrlPalTemplateList::SharedStyleCount(), 3);

    // The two colliding templates keep their own styles and pictures.
    ASSERT_EQ(TokenOf(*palette, 0), CString(u"\\templates\\Ab.dmn"));
    ASSERT_EQ(TokenOf(*palette, 1), CString(u"\\templates\\BA.dmn"));
    EXPECT_NE(palette->GetItemData(0), palette->GetItemData(1));
    EXPECT_EQ(reinterpret_cast<CStyleMenu*>(palette->GetItemData(1))->GetName(), CString(u"Second"));
    EXPECT_EQ(wizard->GetItemData(0), palette->GetItemData(0));  // one style for both lists

    // Destroying one list keeps the other's thumbnails and styles.
    palette.reset();
    EXPECT_EQ(CCtrlPalTemplateList::SharedImageCount(), 3);
    ASSERT_EQ(wizard->GetItemCount(), 2);
    EXPECT_EQ(reinterpret_cast<CStyleMenu*>(wizard->GetItemData(1))->GetName(), CString(u"Second"));
    EXPECT_TRUE(HasPicture(*wizard, 0));
    wizard.reset();
    EXPECT_EQ(CCtrlPalTemplateList::SharedStyleCount(), 0);
    EXPECT_EQ(CCtrlPalTemplateList::SharedImageCount(), 0);
}

TEST_F(PalListFixture, ThumbSizeSettingIsHeldInRange)
{
    const CString saved = CGlobal::Instance().GetSetting(CGlobal::SETTING_THUMBSIZE);
    struct Row {
        const char16_t* setting;
        int width, height;
    };
    const Row rows[] = {{u"96,96,", 96, 96}, {u"64,48,", 64, 48}, {u"1000,4,", 256, 16}, {u"-5,0,", 16, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.setting).ToUtf8());
        CGlobal::Instance().SetSetting(CGlobal::SETTING_THUMBSIZE, row.setting);
        CCtrlPalShapeList list;
        EXPECT_EQ(list.GetThumbWidth(), row.width);
        EXPECT_EQ(list.GetThumbHeight(), row.height);
    }
    CGlobal::Instance().SetSetting(CGlobal::SETTING_THUMBSIZE, saved);
}

// Every definition the program ships gives a row with a picture.
TEST_F(PalListFixture, EveryShippedDefinitionGivesARow)
{
    const char* bin = std::getenv("TQ_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    ProgramFolder program(QString::fromUtf8(bin));
    struct Row {
        const char* folder;
        QStringList masks;
        std::unique_ptr<CCtrlPalList> list;
    };
    Row rows[] = {
        {"shapes", {"*.dsh", "*.psd", "*.zip"}, std::make_unique<CCtrlPalShapeList>()},
        {"buttons", {"*.dbu", "*.zip"}, std::make_unique<CCtrlPalButtonList>()},
        {"templates", {"*.dmn", "*.dms", "*.zip"}, std::make_unique<CCtrlPalTemplateList>(3)},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.folder);
        const QString folder = QString::fromUtf8(bin) + "/" + row.folder + "/";
        const int files = int(QDir(folder).entryList(row.masks, QDir::Files).size());
        ASSERT_GT(files, 0);
        ASSERT_TRUE(row.list->Create(u"", &parent, RECT{0, 0, 300, 200}, WS_CHILD, 1));
        EXPECT_EQ(row.list->Fill(ProgramFolder::FromQt(folder), CString(), false), files);
        for (int i = 0; i < row.list->GetItemCount(); ++i) {
            EXPECT_TRUE(HasPicture(*row.list, i)) << i;
            EXPECT_EQ(row.list->GetThumbWidth(), 96);
        }
    }
    // Shapes show their names; rows carry their objects for dragging.
    CObList objects;
    rows[0].list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_TRUE(rows[0].list->GetDragObjects(objects));
    auto* widget = dynamic_cast<CWidget*>(objects.GetHead());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(rows[0].list->GetItemText(0, 0), widget->GetName());
}

// A list of the palette fills from this installation's folder whatever
// folders an opened project names for it, and fills again whenever the user
// looks at it after its folder's definitions changed: its tab chosen again,
// the palette shown again (its pane, or its page of the pane), a new project.
// Driven through the palette as the program makes and shows it: the tabs
// show and hide the pages around the lists, never the lists themselves.
TEST_F(PalListFixture, ListsFillFromThisInstallationAndAgainWhenTheFolderChanges)
{
    ProgramFolder program(dir.path());
    WriteFile(dir.path() + "/buttons/one.dbu", ButtonDef("One", "one.png"));
    WriteFile(dir.path() + "/buttons/one.png", PngBytes(Qt::red));
    WriteFile(dir.path() + "/templates/one.dmn", MenuDef("One", "one.png"));
    WriteFile(dir.path() + "/templates/one.png", PngBytes(Qt::blue));
    // The folder aliases of a project saved by a copy installed elsewhere.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteCount(2);
        ar << CString(u"/elsewhere/buttons/") << CString(u"\\buttons\\");
        ar << CString(u"/elsewhere/templates/") << CString(u"\\templates\\");
        ar.WriteCount(2);
        ar << CString(u"\\buttons\\") << CString(u"/elsewhere/buttons/");
        ar << CString(u"\\templates\\") << CString(u"/elsewhere/templates/");
        ar.Close();
    }
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        CAssetManager::Instance().Serialize(ar);
    }
    CWndPalWidget palette;
    ASSERT_TRUE(palette.Create(&parent, RECT{0, 0, 200, 380}, WS_CHILD | WS_VISIBLE));
    CExtTabPane& tabs = palette.GetTabs();
    struct Row {
        const char* folder;
        const char* extension;
        std::function<std::string(const char*)> definition;
        int page;
        CCtrlPalList& list;
    };
    const Row rows[] = {
        {"templates", "dmn", [](const char* name) { return MenuDef(name, "one.png"); }, 0, palette.GetTemplateList()},
        {"buttons", "dbu", [](const char* name) { return ButtonDef(name, "one.png"); }, 1, palette.GetButtonList()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        CCtrlPalList& list = row.list;
        const auto add = [&](const char* name) {
            WriteFile(dir.path() + "/" + row.folder + "/" + name + "." + row.extension, row.definition(name));
        };
        tabs.PageSelectionSet(row.page);
        EXPECT_TRUE(PumpUntil([&] { return list.GetItemCount() == 1; }));
        ASSERT_EQ(list.GetItemCount(), 1);
        EXPECT_TRUE(HasPicture(list, 0));

        // Another tab chosen meanwhile, then this one again.
        tabs.PageSelectionSet(2);
        PumpPendingMessages();
        QApplication::processEvents();
        add("Two");
        tabs.PageSelectionSet(row.page);
        EXPECT_TRUE(PumpUntil([&] { return list.GetItemCount() == 2; })) << "after its tab was chosen again";
        EXPECT_TRUE(HasPicture(list, 1));

        // The palette hidden meanwhile (its pane closed, another page of
        // the pane chosen), then shown again.
        palette.ShowWindow(SW_HIDE);
        add("Three");
        palette.ShowWindow(SW_SHOW);
        EXPECT_TRUE(PumpUntil([&] { return list.GetItemCount() == 3; })) << "after the palette showed again";

        // A new project while the list shows.
        add("Four");
        palette.LookAgain();
        EXPECT_EQ(list.GetItemCount(), 4) << "after a new project";
    }
}

// Making the palette loads nothing: each list fills once it has painted on
// the screen, a page not chosen when its page is first chosen.
TEST_F(PalListFixture, PaletteFillsItsPagesWhenShown)
{
    const char* bin = std::getenv("TQ_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    ProgramFolder program(QString::fromUtf8(bin));
    CWndPalWidget palette;
    ASSERT_TRUE(palette.Create(&parent, RECT{0, 0, 200, 380}, WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(palette.GetTemplateList().GetItemCount(), 0);
    EXPECT_TRUE(PumpUntil([&] { return palette.GetTemplateList().GetItemCount() > 0; }));
    EXPECT_EQ(palette.GetTabs().PageGetCount(), 3);
    EXPECT_EQ(palette.GetTabs().PageSelectionGet(), 0);
    CCtrlPalList& buttons = palette.GetButtonList();
    EXPECT_EQ(buttons.GetItemCount(), 0);
    palette.GetTabs().PageSelectionSet(1);
    EXPECT_TRUE(PumpUntil([&] { return buttons.GetItemCount() > 0; }));
    // Taller than wide: tabs at the side; wider than high: on top.
    EXPECT_EQ(palette.GetTabs().SetTabOrientation(2), 2);
    palette.MoveWindow(0, 0, 380, 200);
    EXPECT_EQ(palette.GetTabs().SetTabOrientation(0), 0);
}

}  // namespace
