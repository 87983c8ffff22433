/*
 * Presents folders and files as item lists and converts between these lists and plain paths. A
 * list is a packed run of length-prefixed items closed by a zero length; its first item is an
 * absolute root path, each later one a single name below it. The roots and drive kinds come from
 * the system's mount table, which is read anew when asked for, while attributes and sort order are
 * worked out from the paths on disk. Icons are collected in one shared, mutex-guarded store, where
 * a single index names both the small and the large picture. Lists built here are allocated with
 * malloc and belong to the caller, who releases them with ILFree.
 */
#include "platform/shell/ShellNamespace.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// Guards the two source paths below. Their accessors return references, so the lock must be held
// for as long as those are used.
std::mutex& SourcesLock()
{
    static std::mutex lock;
    return lock;
}
// Empty means the system's own mount table; MountedVolumes fills in the default.
std::string& MountInfoPath()
{
    static std::string path;
    return path;
}
std::string& SysBlockPath()
{
    static std::string path;
    return path;
}

std::size_t CountAt(LPCITEMIDLIST p)
{
    // The size is stored low byte first and counts its own two bytes: a name of 5 bytes has the
    // prefix 07 00. Reading byte by byte makes alignment irrelevant.
    return std::size_t(p[0]) | std::size_t(p[1]) << 8;
}

// Calls visit(item, count) for each whole item; answers the bytes walked
// (without the terminator).
template <typename Visit>
std::size_t Walk(LPCITEMIDLIST list, std::size_t maxBytes, Visit visit)
{
    if (!list)
        return 0;
    std::size_t at = 0;
    while (true) {
        // A maxBytes of 0 means no bound, and the list must then have its terminator. With a
        // bound, both prefix bytes must lie inside it before they are read.
        if (maxBytes && at + 2 > maxBytes)
            break;
        const std::size_t count = CountAt(list + at);
        // A size of 0 is the terminator, and 1 could not even cover the prefix; stopping on both
        // also ensures that the walk advances. An item reaching past the bound is not visited. For
        // the items "/" and "ab" the sizes are 3 and 4, so the answer is 7.
        if (count < 2 || (maxBytes && at + count > maxBytes))
            break;
        visit(list + at, count);
        at += count;
    }
    return at;
}

LPITEMIDLIST Allocate(std::size_t bytes)
{
    // malloc, because ILFree releases with free.
    return static_cast<LPITEMIDLIST>(std::malloc(bytes));
}

std::string DecodeEscapes(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound keeps all three digits inside the field; a backslash not followed by three
        // digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size() + 0 && std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
            // The mount table writes a space as \040, which gives 0 * 64 + 4 * 8 + 0 = 32.
            out.push_back(char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

bool IsPseudo(const std::string& type)
{
    static const std::set<std::string> pseudo = {
        "proc",      "sysfs",     "tmpfs",    "devtmpfs",  "devpts",    "cgroup",      "cgroup2",  "mqueue",
        "debugfs",   "tracefs",   "securityfs", "pstore",  "bpf",       "configfs",    "fusectl",  "hugetlbfs",
        "autofs",    "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",   "ramfs",       "overlay",  "squashfs",
        "fuse.portal", "fuse.gvfsd-fuse", "selinuxfs", "nfsd"};
    // The whole type name must match, so "fuse.sshfs" is not caught by "fuse.portal" and goes on
    // to IsNetwork.
    return pseudo.count(type) != 0;
}

bool IsNetwork(const std::string& type)
{
    static const std::set<std::string> network = {"nfs",  "nfs4", "cifs",        "smb3",    "smbfs",
                                                  "ncpfs", "afs", "fuse.sshfs", "sshfs",   "9p",
                                                  "davfs", "fuse.davfs2", "ceph", "glusterfs", "fuse.rclone"};
    return network.count(type) != 0;
}

// The block device's own name under /sys/block: "sdb1" -> "sdb",
// "mmcblk0p1" -> "mmcblk0", "nvme0n1p2" -> "nvme0n1".
std::string BlockOf(const std::string& device)
{
    // A source outside /dev, such as a network share, has no block name; the empty answer makes
    // IsRemovable say no.
    if (device.rfind("/dev/", 0) != 0)
        return {};
    std::string name = device.substr(5);
    if (name.find('/') != std::string::npos)
        return {};
    const auto p = name.rfind('p');
    // The "p" separates a partition only when nothing but digits follows it. In "nvme0n1p2" the
    // rest is "2", so the name is cut to "nvme0n1".
    if ((name.rfind("mmcblk", 0) == 0 || name.rfind("nvme", 0) == 0) && p != std::string::npos && p + 1 < name.size() &&
        std::all_of(name.begin() + long(p) + 1, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return name.substr(0, p);
    // On these devices the trailing digits belong to the disk's own name, so they must not reach
    // the loop below: "mmcblk0" stays whole.
    if (name.rfind("mmcblk", 0) == 0 || name.rfind("nvme", 0) == 0)
        return name;
    // Also turns "sr0" into "sr", the prefix ParseMountInfo looks for in optical drives.
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
        name.pop_back();
    return name;
}

bool IsRemovable(const std::string& device, const std::string& sysBlock)
{
    const std::string block = BlockOf(device);
    if (block.empty())
        return false;
    QFile file(QString::fromStdString(sysBlock + "/" + block + "/removable"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The flag is followed by a line end, which trimming removes before the comparison. A flag
    // file that cannot be opened has already counted as not removable.
    return file.read(8).trimmed() == "1";
}

// The non-empty elements of a path.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> steps;
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t slash = path.find('/', at);
        const std::size_t stop = slash == std::string::npos ? path.size() : slash;
        if (stop > at)
            steps.push_back(path.substr(at, stop - at));
        // Steps over the slash, or past the end after the last element, which ends the loop.
        // "/a//b/" gives "a" and "b".
        at = stop + 1;
    }
    return steps;
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HomePath()
{
    return QDir::homePath().toStdString();
}

bool UnderRoot(const std::string& path, const std::string& root)
{
    // The general test below wants a slash right after the root, but in "/home" the character
    // after "/" is "h", so this root needs its own rule.
    if (root == "/")
        return !path.empty() && path[0] == '/';
    // The slash check keeps "/mnt/usb2" from counting as being below "/mnt/usb".
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

}  // namespace

std::size_t ILGetSize(LPCITEMIDLIST list, std::size_t maxBytes)
{
    if (!list)
        return 0;
    // The 2 is the terminator, which Walk leaves out: an empty list has size 2, a null one 0.
    return Walk(list, maxBytes, [](LPCITEMIDLIST, std::size_t) {}) + 2;
}

int ILGetCount(LPCITEMIDLIST list, std::size_t maxBytes)
{
    int count = 0;
    Walk(list, maxBytes, [&](LPCITEMIDLIST, std::size_t) { ++count; });
    return count;
}

LPITEMIDLIST ILFromItems(const std::vector<std::string>& items)
{
    std::size_t total = 2;
    for (const std::string& item : items) {
        // The 16-bit size includes its own two bytes, so an item holds at most 65533 bytes. One
        // longer item fails the whole list, before anything is allocated.
        if (item.size() + 2 > 0xFFFF)
            return nullptr;
        total += item.size() + 2;
    }
    LPITEMIDLIST list = Allocate(total);
    if (!list)
        return nullptr;
    std::size_t at = 0;
    for (const std::string& item : items) {
        const std::size_t count = item.size() + 2;
        // Low byte first, as CountAt reads it: an item of 300 bytes has size 302, or 0x012E,
        // stored as 2E 01.
        list[at] = BYTE(count);
        list[at + 1] = BYTE(count >> 8);
        std::memcpy(list + at + 2, item.data(), item.size());
        at += count;
    }
    list[at] = 0;
    list[at + 1] = 0;
    return list;
}

std::vector<std::string> ILItems(LPCITEMIDLIST list, std::size_t maxBytes)
{
    std::vector<std::string> items;
    Walk(list, maxBytes, [&](LPCITEMIDLIST item, std::size_t count) {
        // Built from the length, not up to a NUL, so embedded NUL bytes survive and PathFromIDList
        // can refuse them.
        items.emplace_back(reinterpret_cast<const char*>(item + 2), count - 2);
    });
    return items;
}

void ILFree(LPITEMIDLIST list)
{
    std::free(list);
}

LPITEMIDLIST ConcatPidls(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    // The terminator is left off, because one in the middle would end the joined list early. Sizes
    // 5 and 6 give 3 + 4 + 2 = 9 bytes. A null list counts as empty.
    const std::size_t a = first ? ILGetSize(first) - 2 : 0;
    const std::size_t b = second ? ILGetSize(second) - 2 : 0;
    // Two empty lists give null, not a list with just a terminator.
    if (a + b == 0)
        return nullptr;
    LPITEMIDLIST list = Allocate(a + b + 2);
    if (!list)
        return nullptr;
    if (a)
        std::memcpy(list, first, a);
    if (b)
        std::memcpy(list + a, second, b);
    list[a + b] = 0;
    list[a + b + 1] = 0;
    return list;
}

LPCITEMIDLIST LastItemId(LPCITEMIDLIST list)
{
    if (!list)
        return nullptr;
    LPCITEMIDLIST last = list;
    Walk(list, 0, [&](LPCITEMIDLIST item, std::size_t) { last = item; });
    // Points into the caller's list, so it lives as long as that list and must not be freed by
    // itself. For an empty list it is the terminator.
    return last;
}

void SetShellSources(const std::string& mountInfo, const std::string& sysBlock)
{
    // Both paths change under one lock, so a reader gets a matching pair. An empty string brings
    // back the default.
    std::lock_guard guard(SourcesLock());
    MountInfoPath() = mountInfo;
    SysBlockPath() = sysBlock;
}

std::vector<ShellVolume> ParseMountInfo(const std::string& text, const std::string& sysBlock)
{
    std::vector<ShellVolume> volumes;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::vector<std::string> fields;
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t space = line.find(' ', at);
            const std::size_t stop = space == std::string::npos ? line.size() : space;
            if (stop > at)
                fields.push_back(line.substr(at, stop - at));
            at = stop + 1;
        }
        // The number of optional fields varies, so the type and the source are found by counting
        // from the dash, not from the start of the line.
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        // Six fields must come before the dash, and the type and source after it. In "36 35 8:17 /
        // /media/usb rw shared:1 - vfat /dev/sdb1 rw" the dash is at index 7, the type at 8 and
        // the source at 9. Other lines are skipped.
        if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 3 || dash - fields.begin() < 6)
            continue;
        ShellVolume volume;
        // Decoded after the line was split, so a space inside a mount point cannot break the field
        // in two.
        volume.mountPoint = DecodeEscapes(fields[4]);
        volume.fsType = *(dash + 1);
        volume.device = DecodeEscapes(*(dash + 2));
        // "/" is left out because DesktopChildren adds it itself and GetDriveType starts from it.
        if (IsPseudo(volume.fsType) || volume.mountPoint == "/" || volume.mountPoint.empty() ||
            volume.mountPoint[0] != '/')
            continue;
        // The first match wins. Optical discs come before the removable test, which would
        // otherwise get to judge them, and the flag file is read just for what the tests on names
        // leave over.
        if (volume.fsType == "iso9660" || volume.fsType == "udf" || BlockOf(volume.device).rfind("sr", 0) == 0)
            volume.kind = DRIVE_CDROM;
        else if (IsNetwork(volume.fsType))
            volume.kind = DRIVE_REMOTE;
        else if (IsRemovable(volume.device, sysBlock))
            volume.kind = DRIVE_REMOVABLE;
        else
            volume.kind = DRIVE_FIXED;
        volume.name = BaseName(volume.mountPoint);
        volumes.push_back(volume);
    }
    return volumes;
}

std::vector<ShellVolume> MountedVolumes()
{
    std::string mountInfo;
    std::string sysBlock;
    {
        // The paths are copied under the lock and the file is read after its release, so slow
        // reading does not hold up SetShellSources.
        std::lock_guard guard(SourcesLock());
        mountInfo = MountInfoPath().empty() ? "/proc/self/mountinfo" : MountInfoPath();
        sysBlock = SysBlockPath().empty() ? "/sys/block" : SysBlockPath();
    }
    QFile file(QString::fromStdString(mountInfo));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 4 MiB are read; a table that cannot be opened gave no volumes above.
    const QByteArray text = file.read(4 << 20);
    return ParseMountInfo(text.toStdString(), sysBlock);
}

UINT GetDriveType(const std::string& path)
{
    UINT kind = DRIVE_UNKNOWN;
    std::size_t longest = 0;
    // An absolute path starts as fixed, with "/" as a match of length 1. Other paths match no
    // mount point and stay DRIVE_UNKNOWN.
    if (!path.empty() && path[0] == '/') {
        kind = DRIVE_FIXED;
        longest = 1;
    }
    for (const ShellVolume& volume : MountedVolumes()) {
        // The deepest mount point decides: with "/media" and "/media/usb" mounted, "/media/usb/a"
        // takes the kind of the second. Of two equal mount points the first listed counts.
        if (UnderRoot(path, volume.mountPoint) && volume.mountPoint.size() > longest) {
            longest = volume.mountPoint.size();
            kind = volume.kind;
        }
    }
    return kind;
}

UINT DriveDescriptionId(UINT kind)
{
    switch (kind) {
    case DRIVE_CDROM:
        return 7;
    case DRIVE_REMOVABLE:
        return 10;
    case DRIVE_REMOTE:
        return 9;
    default:
        return 0;
    }
}

std::vector<ShellRoot> DesktopChildren()
{
    // The order matters: CompareIDs sorts the roots by their position in this list.
    std::vector<ShellRoot> roots = {{HomePath(), "Home"}, {"/", "File System"}};
    for (const ShellVolume& volume : MountedVolumes())
        roots.push_back({volume.mountPoint, volume.name});
    return roots;
}

std::string PathFromIDList(LPCITEMIDLIST list, std::size_t maxBytes)
{
    const std::vector<std::string> items = ILItems(list, maxBytes);
    // A list without items has no path. The empty string is the answer to every refusal here; a
    // partial path is not returned.
    if (items.empty())
        return {};
    std::string path = items[0];
    // The root is an absolute path without steps up or in place.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return {};
    for (const std::string& step : SplitPath(path))
        if (step == "." || step == "..")
            return {};
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::string& name = items[i];
        // A name is one path element: never empty, never a separator or a
        // step outside its folder.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos)
            return {};
        // The root "/" already ends in a slash: "/" and "etc" give "/etc", while "/home/u" and "a"
        // need one added for "/home/u/a".
        if (path.back() != '/')
            path += '/';
        path += name;
    }
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return {};
    return path;
}

LPITEMIDLIST IDListFromPath(const std::string& path)
{
    std::string best;
    for (const ShellRoot& root : DesktopChildren())
        if (UnderRoot(path, root.path) && root.path.size() > best.size())
            best = root.path;
    // A relative path lies under no root and gives null.
    if (best.empty())
        return nullptr;
    std::vector<std::string> items = {best};
    // With "/home/u" as home, "/home/u/docs/a" becomes the items "/home/u", "docs" and "a". The
    // slash left at the front of the rest is skipped by SplitPath.
    for (const std::string& step : SplitPath(path.substr(best == "/" ? 1 : best.size())))
        items.push_back(step);
    return ILFromItems(items);
}

ULONG ShellAttributesOf(const std::string& path, bool askSubFolders, bool askRemovable)
{
    struct stat link {};
    // lstat describes the link itself, so a link whose target is missing still exists here and
    // keeps its attributes; a missing path gives 0.
    if (::lstat(path.c_str(), &link) != 0)
        return 0;
    ULONG attributes = SFGAO_FILESYSTEM;
    struct stat target {};
    const bool resolved = ::stat(path.c_str(), &target) == 0;
    if (S_ISLNK(link.st_mode))
        attributes |= SFGAO_LINK;
    // A link to a folder counts as a folder. Without a reachable target the entry's own mode
    // decides.
    const bool folder = resolved ? S_ISDIR(target.st_mode) : S_ISDIR(link.st_mode);
    if (folder) {
        attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
        // Asked for separately because it lists the whole folder; the removable question likewise
        // reads the mount table.
        if (askSubFolders) {
            QDir dir(QString::fromStdString(path));
            const QStringList subs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& sub : subs) {
                // Folders with a leading dot do not count, so a folder that holds no others
                // reports no sub-folders.
                if (!IsHiddenName(sub.toStdString())) {
                    attributes |= SFGAO_HASSUBFOLDER;
                    break;
                }
            }
        }
    }
    if (askRemovable && GetDriveType(path) == DRIVE_REMOVABLE)
        attributes |= SFGAO_REMOVABLE;
    return attributes;
}

bool IsHiddenName(const std::string& name)
{
    return !name.empty() && name[0] == '.';
}

int CompareNatural(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    while (i < a.size() && j < b.size()) {
        // Runs of digits compare as numbers, so "file2" comes before "file10".
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && digit(a[ei]))
                ++ei;
            while (ej < b.size() && digit(b[ej]))
                ++ej;
            std::size_t si = i;
            std::size_t sj = j;
            // Leading zeros are skipped, but the last digit stays, so "000" still compares as "0".
            while (si + 1 < ei && a[si] == '0')
                ++si;
            while (sj + 1 < ej && b[sj] == '0')
                ++sj;
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // digit by digit. Nothing is converted, so a run of any length cannot overflow.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            const int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0)
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        // Letters compare byte by byte without regard to case. A result of 0 therefore does not
        // mean equal spelling: "A01" and "a1" give 0.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name runs out first, the shorter one sorts first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

int CompareIDs(LPCITEMIDLIST a, LPCITEMIDLIST b)
{
    const int depthA = ILGetCount(a);
    const int depthB = ILGetCount(b);
    // Two roots keep the order of DesktopChildren, so Home stays ahead of File System; a path that
    // is not a root goes after them.
    if (depthA == 1 && depthB == 1) {
        const std::string pa = PathFromIDList(a);
        const std::string pb = PathFromIDList(b);
        const std::vector<ShellRoot> roots = DesktopChildren();
        const auto index = [&](const std::string& p) {
            for (std::size_t k = 0; k < roots.size(); ++k)
                if (roots[k].path == p)
                    return int(k);
            return int(roots.size());
        };
        const int ia = index(pa);
        const int ib = index(pb);
        return ia < ib ? -1 : ia > ib ? 1 : 0;
    }
    const std::string pa = PathFromIDList(a);
    const std::string pb = PathFromIDList(b);
    // Folders sort before files, and links to folders go with the folders. Each comparison asks
    // the file system about both paths.
    const bool fa = (ShellAttributesOf(pa, false, false) & SFGAO_FOLDER) != 0;
    const bool fb = (ShellAttributesOf(pb, false, false) & SFGAO_FOLDER) != 0;
    if (fa != fb)
        return fa ? -1 : 1;
    const std::vector<std::string> ia = ILItems(a);
    const std::vector<std::string> ib = ILItems(b);
    // Just the last names are compared, which orders entries of the same folder.
    return CompareNatural(ia.empty() ? std::string() : ia.back(), ib.empty() ? std::string() : ib.back());
}

namespace {

QMimeType MimeOf(const std::string& path)
{
    static QMimeDatabase database;
    const QString name = QString::fromStdString(path);
    if (QFileInfo(name).isDir())
        return database.mimeTypeForName(QStringLiteral("inode/directory"));
    // The extension is tried first because that does not open the file; the content is consulted
    // when the name leads to no more than the default type.
    const QMimeType byName = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!byName.isDefault())
        return byName;
    return database.mimeTypeForFile(name, QMimeDatabase::MatchDefault);
}

// small and large run in parallel: one index names the same icon in both, and the two maps hold
// such indices. Pictures are appended and not removed, so an index once given out stays valid.
// Access needs lock.
struct IconLists {
    std::mutex lock;
    std::map<QString, int> byName;
    std::map<QString, int> byMime;  // the answer for each MIME type, so the theme is asked once
    std::vector<QImage> small;
    std::vector<QImage> large;
};

IconLists& Icons()
{
    static IconLists lists;
    return lists;
}

}  // namespace

CString ShellTypeName(const std::string& path)
{
    return CString(MimeOf(path).comment().toStdU16String().c_str());
}

int ShellIconIndex(const std::string& path)
{
    const QMimeType mime = MimeOf(path);
    const bool isFolder = mime.name() == QStringLiteral("inode/directory");
    const QString mimeKey = mime.name() + (isFolder ? QStringLiteral("/d") : QString());
    {
        // The lock is held just for this search and released at the end of the block, so loading
        // an icon does not block other callers.
        IconLists& lists = Icons();
        std::lock_guard guard(lists.lock);
        const auto known = lists.byMime.find(mimeKey);
        if (known != lists.byMime.end())
            return known->second;
    }
    QString name = mime.iconName();
    QIcon icon = QIcon::fromTheme(name);
    // Three sources are tried in turn: the type's own icon, its generic one, then the provider's
    // folder or file picture.
    if (icon.isNull()) {
        name = mime.genericIconName();
        icon = QIcon::fromTheme(name);
    }
    if (icon.isNull()) {
        static QAbstractFileIconProvider provider;
        const bool folder = QFileInfo(QString::fromStdString(path)).isDir();
        // The prefix keeps the provider's pictures apart from theme icon names in byName.
        name = folder ? QStringLiteral("provider:folder") : QStringLiteral("provider:file");
        icon = provider.icon(folder ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }
    IconLists& lists = Icons();
    std::lock_guard guard(lists.lock);
    // Several MIME types can share one icon name, and another thread may have added it while the
    // lock was free. The existing index is reused and noted for this type.
    const auto it = lists.byName.find(name);
    if (it != lists.byName.end()) {
        lists.byMime[mimeKey] = it->second;
        return it->second;
    }
    // A picture of the right size even when the theme offers none.
    QImage small(16, 16, QImage::Format_ARGB32);
    QImage large(32, 32, QImage::Format_ARGB32);
    small.fill(Qt::transparent);
    large.fill(Qt::transparent);
    if (!icon.isNull()) {
        small = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        large = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // Taken before both lists grow by one, so it is the position of the new picture in each.
    const int index = int(lists.small.size());
    lists.small.push_back(small);
    lists.large.push_back(large);
    lists.byName[name] = index;
    lists.byMime[mimeKey] = index;
    return index;
}

int ShellAppendIcon(const QImage& small)
{
    if (small.isNull())
        return -1;
    IconLists& lists = Icons();
    std::lock_guard guard(lists.lock);
    QImage large(32, 32, QImage::Format_ARGB32);
    large.fill(Qt::transparent);
    // Without a large picture of its own the icon borrows the first entry's, or a transparent one,
    // so that both lists stay the same length.
    if (!lists.large.empty())
        large = lists.large.front();
    const int index = int(lists.small.size());
    // Scaled to 16 by 16 whatever its proportions. The picture is not entered in byName, so
    // appending it twice gives two indices.
    lists.small.push_back(small.scaled(16, 16).convertToFormat(QImage::Format_ARGB32));
    lists.large.push_back(large);
    return index;
}

int ShellIconCount()
{
    IconLists& lists = Icons();
    std::lock_guard guard(lists.lock);
    return int(lists.small.size());
}

QImage ShellIcon(int index, bool large)
{
    IconLists& lists = Icons();
    std::lock_guard guard(lists.lock);
    const std::vector<QImage>& images = large ? lists.large : lists.small;
    // An index out of range, such as the -1 from ShellAppendIcon, gives a null image.
    if (index < 0 || index >= int(images.size()))
        return {};
    // Returned by value; QImage shares its pixels until one side changes them, so this is cheap
    // and stays usable after the lock is released.
    return images[std::size_t(index)];
}
