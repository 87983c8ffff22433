#pragma once
// Styles: reusable looks for menu items and whole menus, each read from a
// definition file (INI text in a template folder or a zip archive there)
// through the asset layer. CStyle holds what every kind shares: the
// definition it came from, its display name, its palette icon, loading and
// the archive form in which styles travel in drag payloads. Styles are not
// part of the project file.

#include "assets/core/CAssetToken.h"
#include "model/menus/CVisualSource.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

#include <memory>

class CArchive;
class CDefinitionText;
class CDvdMenu;
class CDvdMenuButton;
class CDvdMenuDropZone;
class CDvdMenuText;
class PLBmp;

class CStyle : public CObject {
    DECLARE_SERIAL(CStyle)
public:
    /// Empty definition and name, no icon.
    CStyle();
    /// Copies definition and name and clones the icon.
    CStyle(const CStyle& other);
    CStyle& operator=(const CStyle&) = delete;
    ~CStyle() override;

    /// The definition token, then the name as an archive string.
    void Serialize(CArchive& ar) override;

    /// Reads the kind's definition section and its icon.
    virtual int LoadDefinition(CDefinitionText* definition, const CAssetToken& token);
    /// Reads the sections of one prefix (empty: the plain section names;
    /// else "<prefix>:<name>").
    virtual int LoadSection(CDefinitionText* definition, const CString& prefix, const CAssetToken& token);
    virtual int ApplyTo(CDvdMenu* menu);
    virtual int ApplyToButton(CDvdMenuButton* button);
    virtual int ApplyToDropZone(CDvdMenuDropZone* dropZone);
    virtual int ApplyToText(CDvdMenuText* text);

    /// Copies definition and name and clones the icon (nothing for itself).
    void Assign(const CStyle& other);
    /// Loads the style from its definition file: 0, 406 when the token names
    /// no definition, else the status of the kind's definition or sections.
    /// Keys the file does not name keep the values the style held.
    int Load(const CAssetToken& token);
    /// The icon from the definition's "ICON" section: 0, or 402 when there
    /// is none or it is not a picture (the old icon is gone either way).
    int LoadIcon(CDefinitionText* definition, const CAssetToken& token);
    /// The icon fitted into width x height for the palette, owned by the
    /// caller; null without a usable icon.
    std::unique_ptr<PLBmp> GetIconImage(int width, int height) const;

    const CAssetToken& GetDefinition() const { return m_definition; }
    const CString& GetName() const { return m_strName; }
    CVisualSource* GetIcon() const { return m_icon.get(); }

    /// The definition interface of the token's asset, or null.
    static CDefinitionText* FindDefinition(const CAssetToken& token);
    /// prefix + ":" + name, or name alone for an empty prefix.
    static CString SectionName(const CString& prefix, LPCTSTR name);

protected:
    /// After loading from an archive: fetches the definition file again and
    /// reads its definition section (status ignored), so a style whose file
    /// is gone keeps its archived fields and has no icon.
    void ReloadDefinition();
    void ClearBase();

    CAssetToken m_definition;
    CString m_strName;
    std::unique_ptr<CVisualSource> m_icon;
};
