#pragma once
// What every zip-packed asset kind shares: reading its member into memory and
// the file name it shows ("archive.zip : member.png").

#include "assets/core/CAssetToken.h"
#include "core/files/CZipArchive.h"
#include "platform/mfc/CString.h"

#include <cstdint>
#include <vector>

class CAssetManager;

/// Largest member read into memory; a larger size in the archive's directory
/// is refused before anything is allocated.
inline constexpr long long kMaxZipMemberBytes = 1LL << 30;

/// Opens the archive, reads the whole member into buffer and closes the
/// archive again. 0, or the zip reader's code (210 for a missing member,
/// 208 for an unreadable archive, 209 for a damaged member); 102 OUT_OF_MEM
/// for a member above kMaxZipMemberBytes.
int ReadZipMember(CZipArchive& zip, const CString& archivePath, const CString& member,
                  std::vector<std::uint8_t>& buffer);

/// The archive's file name, " : " and the member's file name.
CString ZipAssetFileName(const CString& archivePath, const CString& member);

/// The zip-packed form of an asset kind: its path is the archive's, it
/// remembers its member and owns a zip reader that is open only while the
/// member is read.
template <class Base>
class CAssetZipPacked : public Base {
public:
    CAssetZipPacked(CAssetManager& manager, const CAssetToken& token, const CString& member)
        : Base(manager, token), m_member(member)
    {
    }

    void GetFileName(CString& name) const override { name = ZipAssetFileName(this->GetPath(), m_member); }
    const CString& GetMember() const { return m_member; }

protected:
    /// ReadZipMember on this asset's archive and member.
    int ReadMember(std::vector<std::uint8_t>& buffer)
    {
        return ReadZipMember(m_zip, this->GetPath(), m_member, buffer);
    }

private:
    CString m_member;
    CZipArchive m_zip;
};
