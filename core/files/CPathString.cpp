/*
 * Keeps paths with '/' as the only separator: constructors and assignments convert backslashes, so
 * the splitting methods search for one character. Those methods return new strings, while
 * appending, adding and trimming separators change the object in place. The folder functions take
 * plain text, convert it themselves and work on the disk, reporting most failures through their
 * result.
 */
#include "core/files/CPathString.h"

#include "platform/mfc/CException.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

constexpr char16_t kSep = u'/';

CString Native(CString text)
{
    text.Replace(u'\\', kSep);
    return text;
}

std::filesystem::path FsPath(const CString& path)
{
    const std::string bytes = CStringToAnsi(path);
    return std::filesystem::path(bytes);
}

bool IsFolder(const CString& path)
{
    // The error_code overload makes an inaccessible path count as no folder instead of throwing.
    std::error_code ec;
    return std::filesystem::is_directory(FsPath(path), ec);
}

// The direction travels in the comparison itself, so sorts may run side by side.
void SortStrings(CString* first, CString* last, bool ascending)
{
    // Compares by code unit, so "B" sorts before "a"; equal strings keep their order in both
    // directions.
    std::stable_sort(first, last, [ascending](const CString& a, const CString& b) {
        return ascending ? a.View() < b.View() : b.View() < a.View();
    });
}

} // namespace

CPathString::CPathString(LPCTSTR text) : CString(Native(CString(text))) {}

CPathString::CPathString(const CString& text) : CString(Native(text)) {}

CPathString::CPathString(std::u16string_view text) : CString(Native(CString(text))) {}

CPathString& CPathString::operator=(LPCTSTR text)
{
    CString::operator=(Native(CString(text)));
    return *this;
}

CPathString& CPathString::operator=(const CString& text)
{
    CString::operator=(Native(text));
    return *this;
}

int CPathString::FileNameStart() const
{
    // Without a separator ReverseFind gives -1 and the name starts at 0. After a trailing
    // separator the start equals the length, so the name is empty.
    return ReverseFind(kSep) + 1;
}

int CPathString::ExtensionDot() const
{
    const int dot = ReverseFind(u'.');
    // A dot in a folder name does not count: in "/a.b/c" the dot is at 2 but the name starts at 5.
    // A leading dot does count, so ".profile" has the extension "profile" and an empty name
    // without it.
    return dot >= FileNameStart() ? dot : -1;
}

CPathString CPathString::GetFolder() const
{
    const int sep = ReverseFind(kSep);
    return sep < 0 ? CPathString() : CPathString(Left(sep));
}

CPathString CPathString::GetFileName(bool withoutExtension) const
{
    const int start = FileNameStart();
    if (withoutExtension) {
        const int dot = ExtensionDot();
        if (dot >= 0)
            return CPathString(Mid(start, dot - start));
    }
    return CPathString(Mid(start));
}

CString CPathString::GetExtension() const
{
    const int dot = ExtensionDot();
    return dot < 0 ? CString() : Mid(dot + 1);
}

CPathString CPathString::RemoveExtension() const
{
    const int dot = ExtensionDot();
    return dot < 0 ? *this : CPathString(Left(dot));
}

CPathString CPathString::ChangeExtension(LPCTSTR extension) const
{
    const int dot = ExtensionDot();
    // The dot is kept or added here, so the extension is passed without one: "a.txt" with "md"
    // gives "a.md".
    CString result = dot < 0 ? CString(*this) + u'.' : Left(dot + 1);
    result += extension;
    return CPathString(result);
}

// Joins with one separator when either side or both already have one: "a/" and "/b" give "a/b". An
// empty path also gets the separator, so appending "b" to it gives "/b".
CPathString& CPathString::Append(LPCTSTR element)
{
    CString part = Native(CString(element));
    if (!IsEmpty() && GetAt(GetLength() - 1) == kSep)
        part.TrimLeft(kSep);
    else if (part.IsEmpty() || part.GetAt(0) != kSep)
        part.Insert(0, kSep);
    CString::operator+=(part);
    return *this;
}

CPathString& CPathString::AppendFolder(LPCTSTR element)
{
    Append(element);
    // Append leaves at least a separator in the string, so the last index exists.
    if (GetAt(GetLength() - 1) != kSep)
        CString::operator+=(kSep);
    return *this;
}

CPathString& CPathString::AddBackslash(bool atStart)
{
    if (atStart) {
        if (IsEmpty() || GetAt(0) != kSep)
            Insert(0, kSep);
        return *this;
    }
    // An empty path would turn into "/", the root, so it is refused at this end.
    if (IsEmpty())
        throw CInvalidArgException();
    if (GetAt(GetLength() - 1) != kSep)
        CString::operator+=(kSep);
    return *this;
}

CPathString& CPathString::TrimBackslash(bool atStart)
{
    // Removes the whole run of separators, so "/" becomes empty.
    if (atStart)
        TrimLeft(kSep);
    else
        TrimRight(kSep);
    return *this;
}

// Matches a semicolon-separated list of extensions without dots, ignoring case. An empty list
// accepts everything.
bool CPathString::HasExtension(LPCTSTR list) const
{
    CString entries(list);
    if (entries.IsEmpty())
        return true;
    CString ext = GetExtension();
    ext.MakeLower();
    entries.MakeLower();
    // The added semicolons force whole entries to match: ";mp3;flac;" contains ";mp3;" but not
    // ";mp;". A path without an extension searches for ";;" and matches only if the list has an
    // empty entry.
    return (u';' + entries + u';').Find((u';' + ext + u';')) >= 0;
}

bool CPathString::FileExists() const
{
    return GetKind() == Kind::File;
}

CPathString::Kind CPathString::GetKind() const
{
    if (IsEmpty())
        return Kind::Missing;
    // Links are followed. Folders, pipes, sockets and devices are not files here: opening a
    // pipe for reading waits for a writer that may never come.
    const std::string bytes = CStringToAnsi(*this);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(bytes), ec);
    // Must come before the general error test, which would report Missing.
    if (ec == std::errc::filename_too_long)
        return Kind::TooLong;
    if (ec || !std::filesystem::exists(status))
        return Kind::Missing;
    if (!std::filesystem::is_regular_file(status))
        return Kind::NotAFile;
    // Opening the file is the actual test for read access.
    std::FILE* file = std::fopen(bytes.c_str(), "rb");
    if (file == nullptr)
        return Kind::Unreadable;
    std::fclose(file);
    return Kind::File;
}

bool CPathString::RecreateFolder() const
{
    // The result is ignored because it is also false when the folder did not exist yet. An empty
    // path throws here.
    DeleteFolderTree(*this);
    return CreateFolderPath(*this);
}

// Replaces unit for unit, so the length stays the same, but different names can become equal: "a
// b" and "a?b" both give "a_b".
void SanitizeFileName(CString& text)
{
    const int length = text.GetLength();
    for (int i = 0; i < length; ++i) {
        const char16_t c = text.GetAt(i);
        const bool keep = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                          (c >= u'a' && c <= u'z') || c == u'.' || c == u'_' || c == u'-';
        if (!keep)
            text.SetAt(i, u'_');
    }
    // Together with the check of the last unit this turns "." into "_" and ".." into "__", so
    // neither folder reference survives.
    if (length > 0 && text.GetAt(0) == u'.')
        text.SetAt(0, u'_');
    if (length > 0 && text.GetAt(length - 1) == u'.')
        text.SetAt(length - 1, u'_');
}

bool CreateFolderPath(LPCTSTR path)
{
    const CString native = Native(CString(path));
    if (native.IsEmpty())
        return false;
    // The search begins at index 1 to pass over a leading separator: "/a/b/c" creates "/a", then
    // "/a/b", and the full path last.
    std::error_code ec;
    // Level by level; failures of single levels (the root, folders that exist) do not matter.
    for (int sep = native.Find(kSep, 1); sep >= 0; sep = native.Find(kSep, sep + 1))
        std::filesystem::create_directory(FsPath(native.Left(sep)), ec);
    std::filesystem::create_directory(FsPath(native), ec);
    if (IsFolder(native))
        return true;
    // A folder made by another process may take a moment to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return IsFolder(native);
}

bool DeleteFolderTree(LPCTSTR path)
{
    CString native = Native(CString(path));
    if (native.IsEmpty())
        throw CInvalidArgException();
    // With a separator at the end, a link would be resolved to its target; trimmed, the path names
    // the link itself.
    native.TrimRight(kSep);
    // "/" (or "///") trims to nothing: never delete the root folder.
    if (native.IsEmpty() || native.GetLength() >= kMaxPath)
        return false;
    std::error_code ec;
    const std::filesystem::path fsPath = FsPath(native);
    // symlink_status does not follow links, so a dangling link still counts as existing and can be
    // removed.
    if (!std::filesystem::exists(std::filesystem::symlink_status(fsPath, ec)))
        return false;
    // Removes a link but not what it points to. On failure, part of the tree may already be gone.
    std::filesystem::remove_all(fsPath, ec);
    return !ec;
}

bool IsAbsolutePath(LPCTSTR text)
{
    // Backslashes are not converted here, so raw text starting with one is not absolute.
    return text != nullptr && text[0] == kSep;
}

void SortStringArray(std::vector<CString>& array, bool ascending)
{
    // Plain pointers serve as iterators, which lets both array types share one sort; an empty
    // array is an empty range.
    SortStrings(array.data(), array.data() + array.size(), ascending);
}

void SortStringArray(CStringArray& array, bool ascending)
{
    SortStrings(array.GetData(), array.GetData() + array.GetSize(), ascending);
}
