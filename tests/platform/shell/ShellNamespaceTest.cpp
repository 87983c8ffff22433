// The shell namespace: item lists, the mount table and its volumes, the
// desktop's roots, attributes and the item order.

#include "platform/shell/ShellNamespace.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lets a unique_ptr free item lists through ILFree. The pointer skips its deleter when null, so a
// null result needs no special care.
struct ListFree {
    void operator()(LPITEMIDLIST list) const { ILFree(list); }
};
using List = std::unique_ptr<BYTE, ListFree>;

// An item is a two-byte count, which includes itself, followed by the text; a zero count ends the
// list. "/home/u" therefore takes 2 + 7 = 9 bytes.
TEST(ShellNamespaceTest, ConcatAndLastItem)
{
    const List ab(ILFromItems({"/home/u", "b"}));
    const List c(ILFromItems({"cc"}));
    const List empty(ILFromItems({}));
    struct Case {
        const char* name;
        LPCITEMIDLIST first;
        LPCITEMIDLIST second;
        std::vector<std::string> items;  // empty: null result
    };
    const Case cases[] = {
        {"both", ab.get(), c.get(), {"/home/u", "b", "cc"}},
        {"copy", ab.get(), nullptr, {"/home/u", "b"}},
        {"second only", empty.get(), c.get(), {"cc"}},
        {"both empty", empty.get(), nullptr, {}},
        {"both null", nullptr, nullptr, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const List joined(ConcatPidls(k.first, k.second));
        if (k.items.empty()) {
            EXPECT_EQ(joined, nullptr);
            continue;
        }
        ASSERT_NE(joined, nullptr);
        EXPECT_EQ(ILItems(joined.get()), k.items);
        // Start with the two bytes of the end mark. For "/home/u", "b" and "cc" the sum is 2 + 9 +
        // 3 + 4 = 18.
        std::size_t bytes = 2;
        for (const std::string& item : k.items)
            bytes += item.size() + 2;
        EXPECT_EQ(ILGetSize(joined.get()), bytes);
    }
    EXPECT_EQ(LastItemId(nullptr), nullptr);
    // With no items the result points at the end mark, which is the start of the list, and not at
    // null.
    EXPECT_EQ(LastItemId(empty.get()), empty.get());
    EXPECT_EQ(LastItemId(c.get()), c.get());
    // The last item is found inside the list and not copied: it starts after the two count bytes
    // and seven characters of "/home/u".
    EXPECT_EQ(LastItemId(ab.get()), ab.get() + 2 + 7);

    // A count below 2 or past the block ends a walk.
    const BYTE damaged[] = {5, 0, 'a', 'b', 'c', 1, 0, 'x'};
    // The first item covers five bytes. The next count is 1, less than its own two bytes, so the
    // walk stops after one item.
    EXPECT_EQ(ILGetCount(damaged, sizeof damaged), 1);
    const BYTE overlong[] = {4, 0, 'a', 'b', 40, 0, 'x'};
    // After "ab" the next item claims 40 bytes, but only three are left in the block, so it is
    // dropped.
    EXPECT_EQ(ILItems(overlong, sizeof overlong), std::vector<std::string>{"ab"});
}

// Replaces the system's mount table and block device tree with files in a temporary directory, so
// that the volumes do not depend on the machine running the test.
struct MountFixture : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override
    {
        const QString sys = dir.path() + QStringLiteral("/sys");
        QDir().mkpath(sys + QStringLiteral("/sdb"));
        QDir().mkpath(sys + QStringLiteral("/sda"));
        // The table has sdb1 as the stick and sda2 as /data, so these two flags make one removable
        // and the other fixed.
        Write(sys + QStringLiteral("/sdb/removable"), "1\n");
        Write(sys + QStringLiteral("/sda/removable"), "0\n");
        Write(dir.path() + QStringLiteral("/mountinfo"),
              "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
              "23 22 0:5 / /proc rw - proc proc rw\n"
              "24 22 0:20 / /run rw - tmpfs tmpfs rw\n"
              "30 22 11:0 / /media/u/DVD\\040Video ro - iso9660 /dev/sr0 ro\n"
              "31 22 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw\n"
              "32 22 0:50 / /mnt/share rw - nfs4 server:/export rw\n"
              "33 22 8:2 / /data rw - ext4 /dev/sda2 rw\n"
              "broken line\n");
        SetShellSources((dir.path() + QStringLiteral("/mountinfo")).toStdString(), sys.toStdString());
    }
    // Runs before dir is destroyed, so the shell code lets go of these paths while the files still
    // exist.
    void TearDown() override { SetShellSources({}, {}); }
    static void Write(const QString& path, const char* text)
    {
        // The file is closed, and so flushed, when this object goes out of scope, before
        // SetShellSources is called.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(MountFixture, VolumesDriveKindsAndDescriptions)
{
    const std::vector<ShellVolume> volumes = MountedVolumes();
    // The DVD, the stick, the share and /data count. The root, proc and tmpfs mounts and the
    // broken line do not.
    ASSERT_EQ(volumes.size(), 4u);
    // The table writes a space as the octal escape \040, which must be decoded.
    EXPECT_EQ(volumes[0].mountPoint, "/media/u/DVD Video");
    EXPECT_EQ(volumes[0].name, "DVD Video");

    const std::vector<ShellRoot> roots = DesktopChildren();
    // The home directory and the file system root come first, then the four volumes, which puts
    // STICK at index 3.
    ASSERT_EQ(roots.size(), 6u);
    EXPECT_EQ(roots[0].path, QDir::homePath().toStdString());
    EXPECT_EQ(roots[1].path, "/");
    EXPECT_EQ(roots[1].name, "File System");
    EXPECT_EQ(roots[3].name, "STICK");

    struct Case {
        const char* path;
        UINT kind;
        UINT description;
    };
    // A path takes the kind of the mount it lies on. /media/u/STICKER is on no listed volume but
    // the root, which is on the fixed disk sda.
    const Case cases[] = {
        {"/media/u/DVD Video/VIDEO_TS", DRIVE_CDROM, 7},
        {"/media/u/STICK", DRIVE_REMOVABLE, 10},
        {"/mnt/share/a/b.mpg", DRIVE_REMOTE, 9},
        {"/data/x", DRIVE_FIXED, 0},
        {"/media/u/STICKER", DRIVE_FIXED, 0},  // a prefix of a name is not the volume
        {"relative", DRIVE_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetDriveType(c.path), c.kind);
        EXPECT_EQ(DriveDescriptionId(GetDriveType(c.path)), c.description);
    }

    // Paths map to lists under the longest root and back.
    const List list(IDListFromPath("/media/u/STICK/clips/a.mpg"));
    ASSERT_NE(list, nullptr);
    // The first item is the whole root path, not one item per directory. "/" would match too, but
    // the longer root wins.
    EXPECT_EQ(ILItems(list.get()), (std::vector<std::string>{"/media/u/STICK", "clips", "a.mpg"}));
    EXPECT_EQ(PathFromIDList(list.get()), "/media/u/STICK/clips/a.mpg");
    // None of these may become a path: an item "..", a root with ".." inside, a root that is not
    // absolute, and an item that holds a slash.
    for (const std::vector<std::string>& items :
         {std::vector<std::string>{"/data", ".."}, {"/h/../", "x"}, {"relative", "x"}, {"/data", "a/b"}}) {
        const List escape(ILFromItems(items));
        EXPECT_EQ(PathFromIDList(escape.get()), "") << items[0] << " " << items[1];
    }
}

TEST(ShellNamespaceTest, AttributesAndOrder)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    QDir(dir.path()).mkpath(QStringLiteral("with/sub"));
    QDir(dir.path()).mkpath(QStringLiteral("without"));
    // Opening for writing creates an empty file, and the temporary closes it at the end of the
    // statement.
    QFile(dir.path() + QStringLiteral("/file10.mpg")).open(QIODevice::WriteOnly);
    QFile(dir.path() + QStringLiteral("/File9.mpg")).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink((root + "/with").c_str(), (root + "/link").c_str()), 0);

    const ULONG with = ShellAttributesOf(root + "/with", true);
    EXPECT_TRUE(with & SFGAO_FOLDER);
    EXPECT_TRUE(with & SFGAO_HASSUBFOLDER);
    EXPECT_TRUE(with & SFGAO_FILESYSTEM);
    EXPECT_FALSE(ShellAttributesOf(root + "/without", true) & SFGAO_HASSUBFOLDER);
    const ULONG link = ShellAttributesOf(root + "/link", false);
    // A link to a directory carries both flags, so it can be opened like a folder and still be
    // shown as a link.
    EXPECT_TRUE(link & SFGAO_LINK);
    EXPECT_TRUE(link & SFGAO_FOLDER);
    EXPECT_FALSE(ShellAttributesOf(root + "/file10.mpg", false) & SFGAO_FOLDER);
    EXPECT_TRUE(IsHiddenName(".d.mpg"));
    EXPECT_FALSE(IsHiddenName("d.mpg"));

    // Digits compare as numbers and case is ignored, so 9 comes before 10. Compared byte by byte,
    // '1' would come before '9'.
    EXPECT_EQ(CompareNatural("File9.mpg", "file10.mpg"), -1);
    // Leading zeros do not count, so two different names can compare equal.
    EXPECT_EQ(CompareNatural("a007", "a7"), 0);
    // Without regard to case B follows a, although its character code is the lower one (66 against
    // 97).
    EXPECT_EQ(CompareNatural("B", "a"), 1);
    const List f9(IDListFromPath(root + "/File9.mpg"));
    const List f10(IDListFromPath(root + "/file10.mpg"));
    const List folder(IDListFromPath(root + "/without"));
    ASSERT_TRUE(f9 && f10 && folder);
    EXPECT_EQ(CompareIDs(f9.get(), f10.get()), -1);
    // By name alone file10.mpg would come before "without".
    EXPECT_EQ(CompareIDs(f10.get(), folder.get()), 1);  // folders first
    const List home(ILFromItems({QDir::homePath().toStdString()}));
    const List fileSystem(ILFromItems({"/"}));
    // As plain paths "/" would come first, but DesktopChildren lists the home directory ahead of
    // it.
    EXPECT_EQ(CompareIDs(fileSystem.get(), home.get()), 1);  // the desktop keeps its order
}

TEST(ShellNamespaceTest, TypeNamesAndSharedIcons)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (const char* name : {"/a.mpg", "/b.mpg", "/c.txt"})
        QFile(dir.path() + QString::fromLatin1(name)).open(QIODevice::WriteOnly);
    // The expected text comes from the same MIME database at run time, because the description
    // varies with the language and the installed data.
    EXPECT_EQ(ShellTypeName(root + "/a.mpg"),
              CString(QMimeDatabase().mimeTypeForName(QStringLiteral("video/mpeg")).comment().toStdU16String().c_str()));
    EXPECT_EQ(ShellTypeName(root + "/c.txt"),
              CString(QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment().toStdU16String().c_str()));
    EXPECT_FALSE(ShellTypeName(root).IsEmpty());
    const int a = ShellIconIndex(root + "/a.mpg");
    ASSERT_GE(a, 0);
    // Files of one type share an icon, so the second file must get the index of the first.
    EXPECT_EQ(ShellIconIndex(root + "/b.mpg"), a);
    EXPECT_EQ(ShellIcon(a, false).width(), 16);
    EXPECT_EQ(ShellIcon(a, true).width(), 32);
    // Valid indexes end at the count less one, so the count itself gives a null image.
    EXPECT_TRUE(ShellIcon(ShellIconCount(), false).isNull());
}

TEST(ShellNamespaceTest, AnAppendedIconKeepsBothListsInStep)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    QFile(dir.path() + QStringLiteral("/x.mpg")).open(QIODevice::WriteOnly);
    // The comparison with icon 0 further down needs that icon to exist, even when this test runs
    // alone.
    ShellIconIndex(root + "/x.mpg");  // at least one shell icon exists
    // A null image is refused. The count is read after this call, so the next checks measure the
    // red icon alone.
    EXPECT_EQ(ShellAppendIcon(QImage()), -1);
    const int count = ShellIconCount();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    const int index = ShellAppendIcon(red);
    EXPECT_EQ(index, count);
    EXPECT_EQ(ShellIconCount(), count + 1);
    EXPECT_EQ(ShellIcon(index, false).pixel(8, 8), QColor(255, 0, 0).rgb());
    // Only a small image was given, so the large list takes a copy of its icon 0 in that place.
    // Without an entry there, later indexes would name different icons in the two lists.
    EXPECT_EQ(ShellIcon(index, true), ShellIcon(0, true));
    // The next icon the shell hands out takes the index after it.
    QFile(dir.path() + QStringLiteral("/y.odt")).open(QIODevice::WriteOnly);
    const int next = ShellIconIndex(root + "/y.odt");
    // A lower index means that the type already had an icon or shares one; a new icon must come
    // directly after the red one.
    EXPECT_TRUE(next < index || next == index + 1) << next;
}

}  // namespace
