// The shell folder tree: the desktop root, fills on expansion, buttons of
// empty and removable folders, and the busy worker's ticks.

#include "ControlsTestSupport.h"
#include "ui/controls/CCtrlShellTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Runs the folder tree against a temporary directory, with a mount table and device folder written
// by the fixture, so that the volumes it lists are known. This subclass counts fills, inspects the
// snapshot shown during a fill and records the ticks of the busy worker. Fills and ticks run on
// different threads: the tick list is shared under a mutex, and a condition variable lets a fill
// wait for the worker. The fixture must redirect the shell sources before it creates the tree and
// puts them back afterwards.
class CountingTree : public CCtrlShellTree {
public:
    // Setting the root may itself cause fills, so tests compare differences and not totals.
    int populated = 0;
    // Set just before the fill that should wait; each fill waits while it is true.
    bool waitForTwoTicks = false;
    std::mutex lock;
    std::condition_variable ticked;
    std::vector<int> ticks;  // timerFired of each tick
    // During a fill: the snapshot's size, and a pixel of it next to what
    // erasing the frozen tree paints there.
    SIZE snapshotSize{};
    COLORREF snapshotPixel = 0;
    COLORREF erasedPixel = 0;
    BOOL PopulateChildren(HTREEITEM item) override
    {
        ++populated;
        BITMAP info{};
        // The size test limits this to the first fill with an active snapshot; later fills leave
        // the recorded values alone.
        if (m_snapshotActive && m_snapshot.GetBitmap(&info) && snapshotSize.cx == 0) {
            snapshotSize = SIZE{info.bmWidth, info.bmHeight};
            CDC picture;
            CDC erased;
            CBitmap target;
            picture.CreateCompatibleDC(nullptr);
            erased.CreateCompatibleDC(nullptr);
            target.CreateCompatibleBitmap(&erased, info.bmWidth, info.bmHeight);
            CBitmap* oldErased = erased.SelectObject(&target);
            // The tree erases into a separate bitmap of the same size, so the result can be
            // compared without touching the snapshot.
            EXPECT_TRUE(SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.GetSafeHdc()), 0));
            CBitmap* oldPicture = picture.SelectObject(&m_snapshot);
            // Three pixels in from the bottom right corner, away from the rows at the top left, so
            // plain background is expected.
            snapshotPixel = picture.GetPixel(info.bmWidth - 3, info.bmHeight - 3);
            erasedPixel = erased.GetPixel(info.bmWidth - 3, info.bmHeight - 3);
            // A bitmap can be selected into one device context at a time, so the snapshot is
            // released before the base class goes on using it.
            picture.SelectObject(oldPicture);
            erased.SelectObject(oldErased);
        }
        if (waitForTwoTicks) {
            // The fill waits (bounded) until the worker has ticked twice, so the
            // stop at its end cannot race the two starting ticks.
            std::unique_lock guard(lock);
            // Waiting gives up the lock, which lets the worker add its ticks. The predicate also
            // covers ticks that came before the wait and wake-ups without a new one. After ten
            // seconds the fill goes on, so a missing tick fails the test's size check instead of
            // hanging it.
            ticked.wait_for(guard, std::chrono::seconds(10), [this] { return ticks.size() >= 2; });
        }
        return CCtrlShellTree::PopulateChildren(item);
    }
    void OnBusyTick(int timerFired, int, int) override
    {
        {
            // The inner block frees the lock before the notification, so the woken fill can take
            // it at once.
            std::lock_guard guard(lock);
            ticks.push_back(timerFired);
        }
        ticked.notify_all();
    }
};

struct ShellTreeFixture : ::testing::Test {
    QTemporaryDir dir;
    TestParent parent;
    CountingTree tree;
    std::string root;

    void SetUp() override
    {
        root = dir.path().toStdString();
        QDir top(dir.path());
        // mkpath also creates the folders in between, such as "fixed" and "fixed/full".
        for (const char* sub : {"fixed/empty", "fixed/full/inner", "dvd", "stick", "sys/sdb"})
            top.mkpath(QString::fromLatin1(sub));
        QFile removable(dir.path() + QStringLiteral("/sys/sdb/removable"));
        ASSERT_TRUE(removable.open(QIODevice::WriteOnly));
        // Marks the disk sdb as removable; the stick's partition sdb1 in the mount table belongs
        // to it.
        removable.write("1\n");
        removable.close();
        QFile table(dir.path() + QStringLiteral("/mountinfo"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        // Two lines in the Linux mountinfo format: the mount point is the fifth field, and the
        // file system type and device follow the dash. They make "dvd" an optical volume and
        // "stick" a partition of sdb.
        table.write(("30 22 11:0 / " + root + "/dvd ro - iso9660 /dev/sr0 ro\n" +
                     "31 22 8:17 / " + root + "/stick rw - vfat /dev/sdb1 rw\n").c_str());
        table.close();
        // Must come before the tree is created and filled, or it would list the machine's real
        // volumes.
        SetShellSources(root + "/mountinfo", root + "/sys");
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, RECT{0, 0, 300, 300}, &parent, 4));
    }
    // The setting outlives the fixture, while the files it names vanish with the temporary
    // directory.
    void TearDown() override { SetShellSources({}, {}); }
    // Searches direct children only, by exact text, and returns null if there is none.
    HTREEITEM Child(HTREEITEM item, const CString& text)
    {
        for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c))
            if (tree.GetItemText(c) == text)
                return c;
        return nullptr;
    }
    // Both halves of an expansion are needed; the fill happens between the start and the end of
    // this pair.
    void Open(HTREEITEM item)
    {
        tree.BeginExpand(item);
        tree.EndExpand(item);
    }
};

TEST_F(ShellTreeFixture, DesktopRootOpensWithHomeSelected)
{
    EXPECT_EQ(tree.GetCount(), 0u);
    // No call to Open follows: setting the root alone must expand it and select Home.
    tree.SetRootFolder(nullptr, 0);
    HTREEITEM computer = tree.GetRootItem();
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(tree.GetItemText(computer), CString(u"Computer"));
    EXPECT_TRUE(tree.GetItemState(computer, TVIS_EXPANDED) & TVIS_EXPANDED);
    ASSERT_NE(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), CString(u"Home"));
    // The fill showed a picture of the client area taken before it.
    CRect client;
    tree.GetClientRect(&client);
    EXPECT_EQ(tree.snapshotSize.cx, client.Width());
    EXPECT_EQ(tree.snapshotSize.cy, client.Height());
    EXPECT_NE(tree.snapshotPixel, RGB(0, 0, 0)) << "the tree's background, not an empty bitmap";
    EXPECT_EQ(tree.erasedPixel, tree.snapshotPixel);

    // An optical volume without a disc keeps its button and stays collapsed.
    HTREEITEM dvd = Child(computer, CString(u"dvd"));
    ASSERT_NE(dvd, nullptr);
    EXPECT_TRUE(tree.ItemHasChildren(dvd));
    // The folder behind this volume exists but is empty, so opening it finds nothing to show.
    Open(dvd);
    EXPECT_EQ(tree.GetChildItem(dvd), nullptr);
    EXPECT_FALSE(tree.GetItemState(dvd, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_TRUE(tree.ItemHasChildren(dvd));
    // With the busy icon shown (none set: its place is cleared) a fill ends
    // the same way; the tree's image list is the small system list.
    EXPECT_NE(tree.GetImageList(TVSIL_NORMAL), nullptr);
    tree.m_showBusyIcon = 1;
    HTREEITEM home = Child(computer, CString(u"Home"));
    ASSERT_NE(home, nullptr);
    Open(home);
    EXPECT_EQ(Child(home, CString(u"Loading...")), nullptr) << "the placeholder is gone after the fill";
    // A removable volume shows a button before it is opened.
    HTREEITEM stick = Child(computer, CString(u"stick"));
    ASSERT_NE(stick, nullptr);
    EXPECT_TRUE(tree.ItemHasChildren(stick));
}

TEST_F(ShellTreeFixture, ExpandingTwiceEnumeratesOnceReloadAgain)
{
    const std::unique_ptr<BYTE, void (*)(LPITEMIDLIST)> folder(IDListFromPath(root + "/fixed"), ILFree);
    ASSERT_NE(folder, nullptr);
    tree.SetRootFolder(folder.get(), 0);
    HTREEITEM top = tree.GetRootItem();
    ASSERT_NE(top, nullptr);
    // Taken after the root is set, so that only the fills caused below are counted.
    const int before = tree.populated;
    Open(top);
    // The second expansion must reuse the children that are already there.
    Open(top);
    EXPECT_EQ(tree.populated, before + 1);
    HTREEITEM empty = Child(top, CString(u"empty"));
    HTREEITEM full = Child(top, CString(u"full"));
    ASSERT_TRUE(empty && full);
    EXPECT_FALSE(tree.ItemHasChildren(empty)) << "a fixed folder without sub-folders has no button";
    EXPECT_TRUE(tree.ItemHasChildren(full));
    tree.Reload(top);
    EXPECT_EQ(tree.populated, before + 2);
    // The item is looked up again because Reload rebuilds the children, so handles from before it
    // should not be used.
    EXPECT_NE(Child(top, CString(u"full")), nullptr);
}

TEST_F(ShellTreeFixture, WorkerTicksTwiceAtOnceWithoutATimer)
{
    const std::unique_ptr<BYTE, void (*)(LPITEMIDLIST)> folder(IDListFromPath(root + "/fixed"), ILFree);
    tree.SetRootFolder(folder.get(), 1);
    {
        std::lock_guard guard(tree.lock);
        // Drops ticks left from setting the root, so that index 0 is the first tick of the next
        // fill. The lock is needed as the worker may still be adding.
        tree.ticks.clear();
    }
    // Set only now, so that the fills caused by setting the root do not wait.
    tree.waitForTwoTicks = true;
    Open(tree.GetRootItem());
    // With no timer running, both ticks must come from events that were already signalled when the
    // worker started.
    EXPECT_FALSE(tree.m_timerStarted);
    std::lock_guard guard(tree.lock);
    ASSERT_GE(tree.ticks.size(), 2u);
    EXPECT_EQ(tree.ticks[0], 1) << "the timer event starts signalled";
    EXPECT_EQ(tree.ticks[1], 0) << "so does the progress event";
}

}  // namespace
