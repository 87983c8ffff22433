#pragma once
// The shell namespace over the file system.
//
// An item identifier list is a block of items, each a 16-bit little-endian
// byte count (counting itself) followed by count - 2 bytes, ended by a count
// of 0. The desktop is the empty list. A desktop child's item holds its
// root's absolute path (UTF-8); each later item holds one raw file name. A
// walk stops at a count below 2 or one that runs past the block.
//
// The desktop ("Computer") lists the home folder, "/" ("File System") and
// the mounted volumes of the mount table (pseudo file systems left out), by
// label or mount-point name. A volume is optical, removable, network or
// fixed. Tests point the mount table and the block-device folder at
// fixtures.

#include "platform/mfc/CString.h"

#include <cstddef>
#include <string>
#include <vector>

using LPITEMIDLIST = BYTE*;
using LPCITEMIDLIST = const BYTE*;

/// Size of a list in bytes with its terminator; 0 for null. maxBytes bounds
/// the walk (0: unbounded, for lists this process made).
std::size_t ILGetSize(LPCITEMIDLIST list, std::size_t maxBytes = 0);
/// Number of items.
int ILGetCount(LPCITEMIDLIST list, std::size_t maxBytes = 0);
/// A new list (free with ILFree) of the given raw items.
LPITEMIDLIST ILFromItems(const std::vector<std::string>& items);
/// The raw items of a list.
std::vector<std::string> ILItems(LPCITEMIDLIST list, std::size_t maxBytes = 0);
void ILFree(LPITEMIDLIST list);

/// A new list holding first's items then second's; null when both are empty
/// (or null) or memory runs out.
LPITEMIDLIST ConcatPidls(LPCITEMIDLIST first, LPCITEMIDLIST second);
/// The last item (the list itself with one item, the terminator when empty);
/// null for null.
LPCITEMIDLIST LastItemId(LPCITEMIDLIST list);

// Drive kinds.
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;

struct ShellVolume {
    std::string mountPoint;
    std::string fsType;
    std::string device;
    std::string name;  // label or mount-point name
    UINT kind = DRIVE_FIXED;
};

/// Where the mount table and the block devices are read (tests use
/// fixtures); empty restores /proc/self/mountinfo and /sys/block.
void SetShellSources(const std::string& mountInfo, const std::string& sysBlock);
/// The volumes of a mount table's text (escapes decoded, pseudo file systems
/// and "/" left out), in table order.
std::vector<ShellVolume> ParseMountInfo(const std::string& text, const std::string& sysBlock);
/// The volumes of the current mount table.
std::vector<ShellVolume> MountedVolumes();

/// The kind of the volume holding path (longest mount-point prefix).
UINT GetDriveType(const std::string& path);
/// The description text id of a drive kind: 7 optical, 10 removable,
/// 9 network, 0 otherwise.
UINT DriveDescriptionId(UINT kind);

struct ShellRoot {
    std::string path;
    std::string name;
};
/// The desktop's children in order: home, "/", then the volumes.
std::vector<ShellRoot> DesktopChildren();

/// The path of a list (empty for the desktop or a damaged list).
std::string PathFromIDList(LPCITEMIDLIST list, std::size_t maxBytes = 0);
/// The absolute list of a path under one of the desktop's roots (the
/// longest); null when none holds it.
LPITEMIDLIST IDListFromPath(const std::string& path);

// Attributes.
constexpr ULONG SFGAO_LINK = 0x00010000;
constexpr ULONG SFGAO_REMOVABLE = 0x02000000;
constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr ULONG SFGAO_FOLDER = 0x20000000;
constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;
/// The attributes of a path (HASSUBFOLDER only when asked: it reads the
/// folder until its first sub-folder).
ULONG ShellAttributesOf(const std::string& path, bool askSubFolders, bool askRemovable = true);
/// Dot-files are hidden.
bool IsHiddenName(const std::string& name);

/// Case-insensitive comparison with runs of digits compared as numbers;
/// -1, 0 or 1.
int CompareNatural(const std::string& a, const std::string& b);
/// The order of two items of one folder: the desktop keeps its order; in
/// other folders folders come first, then names (CompareNatural).
int CompareIDs(LPCITEMIDLIST a, LPCITEMIDLIST b);

class QImage;

/// The type name of a path: its MIME type's comment (by name first, then by
/// content); folders give the folder type's comment.
CString ShellTypeName(const std::string& path);
/// The icon index of a path in the two shared icon lists (one index per icon
/// name): the MIME type's theme icon, else its generic icon, else the file
/// icon provider's. -1 when no picture could be made.
int ShellIconIndex(const std::string& path);
/// The shared lists, 16 and 32 pixels, indexed by ShellIconIndex.
int ShellIconCount();
/// Appends a picture of the program's own to the small list and, only then, a copy
/// of the large list's first picture to the large list, so both lists keep the same
/// indices and the shell's own icons never take it; the new index, or -1 for a null
/// picture.
int ShellAppendIcon(const QImage& small);
QImage ShellIcon(int index, bool large);
