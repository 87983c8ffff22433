// The asset explorer: marking a folder as a favourite and removing it again
// in either tree, and the favourites kept across two explorers in fav.cfg.

#include "ControlsTestSupport.h"
#include "core/state/CGlobal.h"
#include "ui/editors/CWndPalExplorer.h"
#include "ui/editors/FavouritesFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Drives a real explorer window through WM_COMMAND messages and reads the results back from its
// two trees, its set of favourites and the stored file. The fixture makes the parent window and
// deletes that file before each test, so an explorer starts without favourites. Adding and
// removing act on the selected item, so a test first shows the tree it needs, selects, and only
// then sends the command. Icons are compared as image indexes, with -2 for an item that could not
// be read.
int ImageOf(CTreeCtrl& tree, HTREEITEM item)
{
    TVITEM record;
    record.mask = TVIF_IMAGE;
    record.hItem = item;
    return tree.GetItem(&record) ? record.iImage : -2;
}

void Command(CWnd& wnd, UINT id)
{
    // SendMessage returns only after the handler has run, so the caller can check the outcome on
    // its next line.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}

struct PalExplorerFixture : ::testing::Test {
    TestParent parent;
    CString favFile;
    // The home folder needs no setup, and this one string is looked up in the folder tree, the set
    // and the file.
    CString home = CString(QDir::homePath().toStdU16String().c_str());

    void SetUp() override
    {
        ASSERT_TRUE(parent.Make(320, 560));
        ASSERT_TRUE(CGlobal::Instance().GetFilePath(CGlobal::FILE_FAVOURITES, favFile));
        // The file outlives an explorer; a leftover would give the favourites root children at the
        // start. There may be no file yet, so the result is ignored.
        QFile::remove(QString::fromStdU16String(std::u16string(favFile.View())));
    }
};

TEST_F(PalExplorerFixture, FavouritesMarkedInOneTreeShowInTheOther)
{
    auto explorer = std::make_unique<CWndPalExplorer>();
    ASSERT_TRUE(explorer->Create(&parent, RECT{0, 0, 300, 540}, WS_CHILD | WS_VISIBLE));
    const int favourite = explorer->GetFavouriteImage();
    ASSERT_GE(favourite, 0);
    CCtrlPalFolderTree& folders = explorer->GetFolderTree();
    CCtrlPalFavTree& favs = explorer->GetFavTree();
    ASSERT_NE(favs.GetFavouritesRoot(), nullptr);
    EXPECT_EQ(favs.GetItemText(favs.GetFavouritesRoot()), CString(u"Favourites"));
    EXPECT_EQ(favs.GetChildItem(favs.GetFavouritesRoot()), nullptr);

    HTREEITEM homeItem = folders.FindItemByPath(home);
    ASSERT_NE(homeItem, nullptr);
    // Removing the favourite must bring back exactly this icon, and the checks mean something only
    // if it differs from the favourite one.
    const int own = ImageOf(folders, homeItem);
    ASSERT_NE(own, favourite);
    folders.SelectItem(homeItem);
    Command(*explorer, CWndPalExplorer::ID_ADD_FAVOURITE);
    EXPECT_EQ(ImageOf(folders, homeItem), favourite);
    ASSERT_EQ(explorer->GetFavourites().count(home), 1u);
    HTREEITEM child = favs.FindFavourite(home);
    ASSERT_NE(child, nullptr);
    // The item shows only the last part of the path: /home/user appears as user.
    EXPECT_EQ(favs.GetItemText(child), CString(QDir(QDir::homePath()).dirName().toStdU16String().c_str()));

    // Removed in the favourites tree: the child goes, the folder shows its own icon.
    Command(*explorer, CWndPalExplorer::ID_SHOW_FAVOURITES);
    EXPECT_EQ(explorer->GetShownTree(), &favs);
    EXPECT_EQ(explorer->GetToggle().GetShown(), &favs);
    favs.SelectItem(child);
    Command(*explorer, CWndPalExplorer::ID_REMOVE_FAVOURITE);
    EXPECT_EQ(favs.FindFavourite(home), nullptr);
    EXPECT_EQ(explorer->GetFavourites().count(home), 0u);
    EXPECT_EQ(ImageOf(folders, homeItem), own);

    // Marked again and kept: the next explorer reads it from fav.cfg.
    Command(*explorer, CWndPalExplorer::ID_SHOW_FOLDERS);
    EXPECT_EQ(explorer->GetShownTree(), &folders);
    folders.SelectItem(homeItem);
    Command(*explorer, CWndPalExplorer::ID_ADD_FAVOURITE);
    // The explorer is gone before the file is read, so the check covers what remains after
    // closing.
    explorer.reset();
    std::vector<CString> stored;
    ASSERT_TRUE(ReadFavouritesFile(favFile, stored));
    EXPECT_EQ(stored, std::vector<CString>{home});

    CWndPalExplorer again;
    ASSERT_TRUE(again.Create(&parent, RECT{0, 0, 300, 540}, WS_CHILD | WS_VISIBLE));
    EXPECT_NE(again.GetFavTree().FindFavourite(home), nullptr);
    HTREEITEM shown = again.GetFolderTree().FindItemByPath(home);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(ImageOf(again.GetFolderTree(), shown), again.GetFavouriteImage());
}

TEST_F(PalExplorerFixture, AFolderWithoutAPathIsNoFavourite)
{
    CWndPalExplorer explorer;
    ASSERT_TRUE(explorer.Create(&parent, RECT{0, 0, 300, 540}, WS_CHILD | WS_VISIBLE));
    // The favourites root stands for no folder.
    Command(explorer, CWndPalExplorer::ID_SHOW_FAVOURITES);
    explorer.GetFavTree().SelectItem(explorer.GetFavTree().GetFavouritesRoot());
    Command(explorer, CWndPalExplorer::ID_ADD_FAVOURITE);
    EXPECT_TRUE(explorer.GetFavourites().empty());
}

}  // namespace
