// The file list of the asset explorer: sizes, the extension filter, column
// sorting, type order and file names into short buffers.

#include "ControlsTestSupport.h"
#include "model/menus/CMenuItemDropSite.h"
#include "platform/win/CModalResponder.h"
#include "ui/controls/CCtrlShellList.h"
#include "ui/controls/CWndDrop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fills the file list from a real temporary directory and reads the rows back as text. MakeFile
// creates the files, Fill turns the directory into an item ID list and passes it to FillFolder,
// and Click imitates a header click through the parent. ID lists are owned by a smart pointer that
// releases them with ILFree, so they must stay in scope during the call that uses them. The last
// test drags selected rows to a drop window, where a handler made by the registered creator copies
// the paths out.
struct ListFree {
    void operator()(LPITEMIDLIST list) const { ILFree(list); }
};
using List = std::unique_ptr<BYTE, ListFree>;

struct ShellListFixture : ::testing::Test {
    // Declared first and so destroyed last: the directory outlives the list that shows it.
    QTemporaryDir dir;
    TestParent parent;
    CCtrlShellList list;
    std::string root;

    void SetUp() override
    {
        root = dir.path().toStdString();
        ASSERT_TRUE(parent.Make());
        // Click must use the same control ID, 7.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 400, 300}, &parent, 7));
    }
    // Resizing sets the length without writing data, so the gigabyte cases stay cheap. The folder
    // in the name must already exist.
    void MakeFile(const std::string& name, long long size)
    {
        QFile file(QString::fromStdString(root + "/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));  // sparse
    }
    // With no filter given, files of every extension are listed.
    void Fill(const CString& filter = CString())
    {
        const List folder(IDListFromPath(root));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(list.FillFolder(folder.get(), filter), 1);
    }
    std::vector<CString> Names()
    {
        std::vector<CString> names;
        for (int row = 0; row < list.GetItemCount(); ++row)
            names.push_back(list.GetItemText(row, 0));
        return names;
    }
    // The notification goes to the parent, as a real one would, and the list sorts only if it is
    // passed back from there.
    void Click(int column)
    {
        NMLISTVIEW click{};
        click.hdr.hwndFrom = list.m_hWnd;
        click.hdr.idFrom = 7;
        click.hdr.code = LVN_COLUMNCLICK;
        click.iSubItem = column;
        parent.SendMessage(WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&click));
    }
};

TEST_F(ShellListFixture, SizesRoundUp)
{
    struct Case {
        const char* name;
        long long size;
        const char16_t* text;
    };
    const Case cases[] = {
        {"one", 1, u"1 KB"},          {"kb", 1024, u"1 KB"},
        {"kb1", 1025, u"2 KB"},       {"mb", 1048576, u"1 MB"},
        {"gb", 1073741824, u"1 GB"},  {"gb1", 1073741825, u"2 GB"},
    };
    for (const Case& c : cases)
        MakeFile(c.name, c.size);
    Fill();
    ASSERT_EQ(list.GetItemCount(), int(std::size(cases)));
    // Rows are sorted by name, not in the order of the cases, so each row is matched to its case
    // by name.
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const CString name = list.GetItemText(row, 0);
        for (const Case& c : cases) {
            if (name == CString(QString::fromLatin1(c.name).toStdU16String().c_str())) {
                EXPECT_EQ(list.GetItemText(row, 1), CString(c.text)) << c.name;
            }
        }
    }
    // GB is the largest unit: 5 * 1024 = 5120. The unsigned 64-bit literal is needed because the
    // shift exceeds 32 bits.
    EXPECT_EQ(CCtrlShellList::SizeText(5ULL << 40), CString(u"5120 GB"));
}

TEST_F(ShellListFixture, FilterKeepsFoldersLinksAndMatchingFiles)
{
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    ASSERT_EQ(::symlink((root + "/sub").c_str(), (root + "/link").c_str()), 0);
    // The upper-case extension must match the lower-case filter, and the dot-file matches the
    // filter but must stay hidden.
    for (const char* name : {"a.MPG", "b.mpv", "c.txt", ".d.mpg"})
        MakeFile(name, 10);
    Fill(CString(u"mpg;mpv"));
    // The link leads to a folder, so it sorts with the folders.
    EXPECT_EQ(Names(), (std::vector<CString>{u"link", u"sub", u"a.MPG", u"b.mpv"}));
    Fill();
    EXPECT_EQ(list.GetItemCount(), 5);  // dot-files stay hidden
    EXPECT_TRUE(list.GetItemText(0, 1).IsEmpty()) << "no size for a folder";
}

TEST_F(ShellListFixture, ColumnClicksAndTypeOrder)
{
    MakeFile("big.mpg", 5000);
    MakeFile("small.txt", 10);
    MakeFile("mid.wav", 2000);
    QDir(dir.path()).mkdir(QStringLiteral("zfolder"));
    Fill();
    // Starts as FALSE so that a TRUE read back proves the call wrote it.
    BOOL ascending = FALSE;
    EXPECT_EQ(list.GetFlatHeader().GetSortColumn(&ascending), 0);
    EXPECT_TRUE(ascending);
    // Column 1 sorts by the size in bytes: 10, 2000, 5000, with the folder ahead of the files.
    Click(1);
    EXPECT_EQ(Names(), (std::vector<CString>{u"zfolder", u"small.txt", u"mid.wav", u"big.mpg"}));
    EXPECT_EQ(list.GetFlatHeader().GetSortColumn(&ascending), 1);
    EXPECT_TRUE(ascending);
    // A second click on the same column reverses the order, which also moves the folder to the
    // end.
    Click(1);
    EXPECT_EQ(list.GetFlatHeader().GetSortColumn(&ascending), 1);
    EXPECT_FALSE(ascending);
    EXPECT_EQ(Names().front(), CString(u"big.mpg"));
    // A click on another column starts ascending again instead of keeping the reversed direction.
    Click(0);
    EXPECT_EQ(list.GetFlatHeader().GetSortColumn(&ascending), 0);
    EXPECT_TRUE(ascending);
    EXPECT_EQ(Names(), (std::vector<CString>{u"zfolder", u"big.mpg", u"mid.wav", u"small.txt"}));

    list.SortByColumn(2, TRUE);
    EXPECT_EQ(Names().front(), CString(u"zfolder"));
    list.SortByColumn(2, FALSE);
    EXPECT_EQ(Names().back(), CString(u"zfolder"));
}

TEST_F(ShellListFixture, FileNamesNeverCut)
{
    MakeFile("x.mpg", 1);
    std::string deep = root;
    // Each turn adds 41 characters, so the path ends between 300 and 340 long while each folder
    // name stays at 40.
    while (deep.size() < 300)
        deep += "/" + std::string(40, 'd');
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(deep)));
    Fill();
    ASSERT_EQ(list.GetItemCount(), 2);
    // The other row is the first folder of the deep path, so the file's row is looked up by name.
    int file = Names()[0] == CString(u"x.mpg") ? 0 : 1;
    std::vector<TCHAR> buffer(4096);
    // A refused call reports FALSE instead of handing back a shortened path; the same row succeeds
    // with the larger buffer.
    EXPECT_FALSE(list.GetItemFileName(file, buffer.data(), 100));
    ASSERT_TRUE(list.GetItemFileName(file, buffer.data(), 4096));
    EXPECT_EQ(CString(buffer.data()), CString(QString::fromStdString(root + "/x.mpg").toStdU16String().c_str()));

    const List deepList(IDListFromPath(deep));
    // An empty folder is still a successful fill: the result is 1 with no rows.
    ASSERT_EQ(list.FillFolder(deepList.get(), CString()), 1);
    EXPECT_EQ(list.GetItemCount(), 0);
    // Cutting at the last slash gives the folder one level up, whose single row has the long path.
    const List parentOfDeep(IDListFromPath(deep.substr(0, deep.rfind('/'))));
    list.FillFolder(parentOfDeep.get(), CString());
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_FALSE(list.GetItemFileName(0, buffer.data(), 260)) << "a 300-character path does not fit 260";
    EXPECT_TRUE(list.GetItemFileName(0, buffer.data(), 4096));
}

TEST_F(ShellListFixture, DesktopListsItsRoots)
{
    // A null folder stands for the desktop. Further rows depend on the machine's volumes, so only
    // the first two are fixed.
    list.FillFolder(nullptr, CString());
    ASSERT_GE(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), CString(u"Home"));
    EXPECT_EQ(list.GetItemText(1, 0), CString(u"File System"));
    // Together the two columns fill the width of 400 given in SetUp.
    EXPECT_EQ(list.GetColumnWidth(0) + list.GetColumnWidth(1), 400);
}

// Rows dragged onto a generic drop window reach its handler's
// DropOnImageControl with their paths in row order.
class PathsHandler : public CDropHandler {
public:
    // The paths are copied because the string list is a local of the creator and is gone before
    // the drop. The output vector is only pointed to and must outlive the handler.
    PathsHandler(std::vector<CString>* out, CStringList& files) : m_out(out)
    {
        for (POSITION p = files.GetHeadPosition(); p;)
            m_paths.push_back(files.GetNext(p));
    }
    // Tests the same bit that ImageTarget reports as its drop kind; without a common bit the
    // handler refuses.
    BOOL Accepts(DWORD kinds) override { return (kinds & 512) != 0; }
    // The result is written only here, so it stays empty if the drop never gets this far.
    BOOL DropOnImageControl(CWnd*) override
    {
        *m_out = m_paths;
        return TRUE;
    }

private:
    std::vector<CString>* m_out;
    std::vector<CString> m_paths;
};

class ImageTarget : public CWndDropGeneric {
public:
    void OnDropItem(CObject*) override {}
    BOOL IsDropEnabled() override { return TRUE; }
    DWORD GetDropKinds() override { return 512; }
};

TEST_F(ShellListFixture, RowsDroppedOnAGenericWindowReachTheHandler)
{
    for (const char* name : {"a.mpg", "b.png", "c.wav"})
        MakeFile(name, 3);
    Fill();
    std::vector<CString> delivered;
    // The creator holds a reference to a local vector and is therefore removed before the test
    // ends. Data without files yields no handler.
    CDropHandlerFactory::SetCreator([&delivered](COleDataObject* data) -> CDropHandler* {
        CStringList files;
        return GetDropFiles(data, files) ? new PathsHandler(&delivered, files) : nullptr;
    });
    ImageTarget target;
    ASSERT_TRUE(target.CreateEx(0, nullptr, u"image", WS_CHILD | WS_VISIBLE, RECT{410, 0, 500, 90}, &parent, 9));
    std::vector<CString> expected;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        // Expected paths are collected while selecting from the top down, so the final comparison
        // also checks row order.
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        expected.push_back(CString(QString::fromStdString(root + "/").toStdU16String().c_str()) +
                           list.GetItemText(row, 0));
    }
    POINT drop{20, 20};
    target.ClientToScreen(&drop);
    // The drop point is loaded before the drag starts, since DoDragDrop returns only when the drag
    // is over. The paths are compared right afterwards, with no event processing in between.
    CModalResponder::Get().LoadDrop(target.m_hWnd, drop);
    EXPECT_EQ(list.DoDragDrop(DROPEFFECT_COPY), DROPEFFECT_COPY);
    CDropHandlerFactory::SetCreator(nullptr);
    EXPECT_EQ(delivered, expected);
}

}  // namespace
