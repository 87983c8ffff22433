#pragma once
// CAssetToken: the name of a media file as the project stores it. The path is
// a folder alias ("\shapes\", "\proj\3\") followed by the path below that
// folder, always with backslashes, never a drive path, so a project stays
// valid when its media folders move. Only the resolver turns a token into a
// file; the token itself never touches the file system.

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

class CArchive;

class CAssetToken : public CObject {
    DECLARE_SERIAL(CAssetToken)
public:
    CAssetToken() = default;
    // Every '/' of the path becomes '\'.
    CAssetToken(LPCTSTR path);
    CAssetToken(const CString& path);
    // A path written inside the base token's file (an "asset" value of a
    // definition file): a path starting with '\' is a token path as it
    // stands; any other is taken relative to the base token's folder.
    CAssetToken(const CAssetToken& base, LPCTSTR path);
    CAssetToken(const CAssetToken& other) = default;
    CAssetToken(CAssetToken&& other) noexcept = default;
    CAssetToken& operator=(const CAssetToken& other) = default;
    CAssetToken& operator=(CAssetToken&& other) noexcept = default;
    ~CAssetToken() override = default;

    bool IsEmpty() const { return m_path.IsEmpty(); }
    void Empty() { m_path.Empty(); }
    const CString& GetPath() const { return m_path; }
    // h = h * 33 + unit over the UTF-16 units, wrapping at 32 bits; the key of
    // the asset cache and the resolver's token map, so letter case matters.
    UINT Hash() const { return HashText(m_path); }
    static UINT HashText(const CString& text);

    // Unit by unit, case-sensitive.
    friend bool operator==(const CAssetToken& a, const CAssetToken& b) { return a.m_path == b.m_path; }

    // The path alone, as an archive string; nothing else is written.
    void Serialize(CArchive& ar) override;

private:
    CString m_path;
};
