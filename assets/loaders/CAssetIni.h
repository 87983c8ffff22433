#pragma once
// Definition assets: shapes, menu templates, button and drop-zone styles
// ("dsh", "dmn", "dms", "dbu", "ddz"), INI text read through CDefinitionText
// (capability 0x200000). CAssetIniZip parses its text from a zip member.

#include "assets/core/AssetZipMember.h"
#include "assets/core/CAsset.h"
#include "core/files/CIniFile.h"

class CAssetIni;

/// Sections and values of a definition. Each call pins its asset and answers
/// the empty value (false, "", 0, 0.0) when that fails.
class CDefinitionText : public CAssetInterface {
public:
    explicit CDefinitionText(CAssetIni& asset) : m_asset(asset) {}
    CAsset* GetAsset() const override;
    virtual bool HasSection(LPCTSTR section);
    virtual CString GetString(LPCTSTR section, LPCTSTR key);
    virtual int GetInt(LPCTSTR section, LPCTSTR key);
    virtual double GetDouble(LPCTSTR section, LPCTSTR key);

private:
    CAssetIni& m_asset;
};

class CAssetIni : public CAsset {
public:
    CAssetIni(CAssetManager& manager, const CAssetToken& token);
    ~CAssetIni() override;

    CAssetInterface* GetInterface(DWORD id) override;
    /// 0, or 200 READ_FILE_ERR when the file cannot be read.
    int Load() override;
    void Unload() override;

protected:
    CDefinitionText m_definition;
    CIniFile m_ini;

    friend class CDefinitionText;
};

class CAssetIniZip : public CAssetZipPacked<CAssetIni> {
public:
    using CAssetZipPacked::CAssetZipPacked;
    /// 0, a zip reader code, or 200 when the text cannot be parsed.
    int Load() override;
};
