#pragma once
// CBuildPathMap: a project object of the build's copy -> the file made for
// it. The track step fills one with "Track%d.vob" per track, the menu step
// one with "Menu%d.vob" per menu, and the authoring reads both; the track
// step keeps a private one for subtitle files. Never written to a file.

#include "platform/mfc/CString.h"

#include <unordered_map>

class CBuildPathMap {
public:
    void SetAt(const void* object, const CString& path) { m_paths[object] = path; }
    /// False (path untouched) when the object has no entry.
    bool Lookup(const void* object, CString& path) const
    {
        const auto found = m_paths.find(object);
        if (found == m_paths.end())
            return false;
        path = found->second;
        return true;
    }
    /// The object's path; empty without an entry.
    CString Get(const void* object) const
    {
        CString path;
        Lookup(object, path);
        return path;
    }
    int GetCount() const { return static_cast<int>(m_paths.size()); }
    bool IsEmpty() const { return m_paths.empty(); }
    void RemoveAll() { m_paths.clear(); }

private:
    std::unordered_map<const void*, CString> m_paths;
};
