#pragma once
// Path texts and the folder helpers. Paths are native POSIX paths: '/' separates the parts.
// Paths in the system's stored forms may still carry '\', so every construction and
// assignment turns '\' into '/'; the operations that name a "backslash" work on the native
// separator.

#include "platform/mfc/CDWordArray.h"
#include "platform/mfc/CString.h"

#include <vector>

class CPathString : public CString {
public:
    CPathString() = default;
    CPathString(LPCTSTR text);
    CPathString(const CString& text);
    CPathString(std::u16string_view text);
    CPathString& operator=(LPCTSTR text);
    CPathString& operator=(const CString& text);

    // The text before the last separator, without it; empty when there is none.
    CPathString GetFolder() const;
    // The text after the last separator (all of it when there is none); with the flag, cut
    // before the last '.' of that name.
    CPathString GetFileName(bool withoutExtension = false) const;
    // The text after the last '.' of the file name; empty when the name has no '.'.
    CString GetExtension() const;
    // The path up to, not including, the last '.' of the file name.
    CPathString RemoveExtension() const;
    // The path up to and including the last '.' of the file name, then `extension`; without a
    // '.' in the file name, the path, '.' and `extension`. Dots in folder names never count.
    CPathString ChangeExtension(LPCTSTR extension) const;
    // Adds `element` with exactly one separator between the path and it (an empty path gives
    // "/element"; an empty element appends one separator).
    CPathString& Append(LPCTSTR element);
    // Append, then a separator at the end when there is none.
    CPathString& AppendFolder(LPCTSTR element);
    // Adds a separator at the end (or, with the flag, at the start) when there is none there.
    // Without the flag an empty path is an invalid argument: throws CInvalidArgException.
    CPathString& AddBackslash(bool atStart = false);
    // Removes every separator at the end (or, with the flag, at the start).
    CPathString& TrimBackslash(bool atStart = false);
    // True when the extension is one of the ';'-separated entries of `list`, without regard to
    // case; an empty list matches every path, and a path without extension matches only a list
    // with an empty entry.
    bool HasExtension(LPCTSTR list) const;
    // True when the path names a regular file (links followed) that can be opened for reading;
    // folders, pipes and devices are no files.
    bool FileExists() const;
    // What the path names (links followed): a regular file that can be opened for reading,
    // one that cannot, something that is no file (a folder, pipe or device), nothing, or a
    // path longer than the system takes.
    enum class Kind { File, Unreadable, NotAFile, Missing, TooLong };
    Kind GetKind() const;
    // DeleteFolderTree, then CreateFolderPath; answers the second.
    bool RecreateFolder() const;

private:
    int FileNameStart() const;
    int ExtensionDot() const;
};

// Every character but 0-9, A-Z, a-z, '.', '_' and '-' becomes '_'; then a leading and a
// trailing '.' become '_'.
void SanitizeFileName(CString& text);
// Creates every missing level of the folder path; true when the folder exists afterwards.
bool CreateFolderPath(LPCTSTR path);
// Deletes a folder with all its contents; symbolic links inside are removed, not followed.
// An empty path is an invalid argument (CInvalidArgException); the root folder and paths of
// kMaxPath units or more are refused with false.
bool DeleteFolderTree(LPCTSTR path);
// True for an absolute native path: one that starts with '/'.
bool IsAbsolutePath(LPCTSTR text);
// Sorts by plain 16-bit unit comparison; safe to run from several threads at once.
void SortStringArray(CStringArray& array, bool ascending);
void SortStringArray(std::vector<CString>& array, bool ascending);

// Longest path the folder helpers accept, in 16-bit units (the native PATH_MAX).
inline constexpr int kMaxPath = 4096;
