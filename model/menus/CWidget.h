#pragma once
// The shape of a menu button or drop zone: pictures in five roles (icon,
// highlight, mask, shape mask, shape), loaded from a widget definition, a
// layered picture whose layers carry the roles by name, or a plain picture.
// Only the token is saved; everything else comes from the file at load time.
// A sub-part of its item: Assign and Load tell the owner.

#include "assets/core/CAssetToken.h"
#include "model/menus/CPart.h"
#include "model/menus/CVisualSource.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

#include <memory>

class MD5;
class PLBmp;

class CWidget : public CObject, public CPart {
    DECLARE_SERIAL(CWidget)
public:
    /// Roles in load and digest order.
    enum Role : int { ROLE_ICON = 0, ROLE_HIGHLIGHT, ROLE_MASK, ROLE_SHAPEMASK, ROLE_SHAPE, ROLE_COUNT };
    static constexpr LPCTSTR kDefinitionSection = u"SHAPEDEF";
    /// Percentage of near-black pixels from which a mask counts as blank.
    static constexpr int kBlankPercent = 99;
    /// Red, green and blue at or below this count as black.
    static constexpr int kBlackLevel = 8;

    CWidget() = default;
    /// Copies token, name, mask colour and mask blank, clones the pictures;
    /// no owner.
    CWidget(const CWidget& other);
    CWidget& operator=(const CWidget&) = delete;
    ~CWidget() override;

    /// The token only; reading loads the widget from it (status dropped).
    void Serialize(CArchive& ar) override;
    /// Token path, mask colour, then each present picture in role order.
    virtual void AddToDigest(MD5& digest) const;

    /// Copies another widget (nothing for itself) and notifies the owner.
    void Assign(const CWidget& other);
    /// Loads from token; 0, 101 empty token, 407 no asset, 406 a definition
    /// without "SHAPEDEF" or a layered file with a foreign layer, 402 or 406
    /// from a definition's role, 404 for another kind of file. Always
    /// notifies the owner.
    int Load(const CAssetToken& token);

    void GetToken(CAssetToken& token) const { token = m_token; }
    const CAssetToken& GetToken() const { return m_token; }
    bool IsEmpty() const { return m_token.IsEmpty(); }
    const CString& GetName() const { return m_strName; }
    CVisualSource* GetRole(int role) const;
    CVisualSource* GetIcon() const { return GetRole(ROLE_ICON); }
    CVisualSource* GetHighlight() const { return GetRole(ROLE_HIGHLIGHT); }
    CVisualSource* GetMask() const { return GetRole(ROLE_MASK); }
    CVisualSource* GetShapeMask() const { return GetRole(ROLE_SHAPEMASK); }
    CVisualSource* GetShape() const { return GetRole(ROLE_SHAPE); }
    /// 0x00BBGGRR.
    COLORREF GetMaskColor() const { return m_maskColor; }
    bool IsMaskBlank() const { return m_bMaskBlank != FALSE; }

    /// The icon fitted into width x height, owned by the caller; null for a
    /// missing icon, a video icon, a layered icon of several layers and a
    /// failing copy.
    std::unique_ptr<PLBmp> GetIconBitmap(int width, int height) const;

    /// True when at least kBlankPercent % of the picture's channel values are
    /// near black; an empty picture is never blank.
    static bool IsPictureBlank(const PLBmp& picture);
    /// Reads "AARRGGBB" into 0x00BBGGRR; false when four hex pairs are not there.
    static bool ParseMaskColor(const CString& text, COLORREF& color);
    /// Reads count numbers of one or two hex digits each ("%2x" one after
    /// another, blanks allowed before each); false, with values partly
    /// written, when fewer are there.
    static bool ParseHexPairs(const CString& text, unsigned* values, int count);

private:
    void DropPictures();
    int LoadDefinition(class CDefinitionText& definition);
    int LoadRole(CDefinitionText& definition, int role);
    bool ComputeMaskBlank() const;

    CAssetToken m_token;
    CString m_strName;
    std::unique_ptr<CVisualSource> m_roles[ROLE_COUNT];
    COLORREF m_maskColor = 0;
    BOOL m_bMaskBlank = FALSE;
};
