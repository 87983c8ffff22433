#pragma once
// A menu style (".dmn", ".dms"): a whole menu layout on a design canvas: a
// background, optional menu audio, optional subpicture palette and highlight
// colours, and lists of drop zones, buttons and texts with their places.
// Applying it replaces a menu's contents with items made from it, scaled
// from the design canvas to the menu's canvas.

#include "model/styles/CStyleDropZone.h"

#include <array>
#include <memory>
#include <vector>

/// What a button made from a menu style is for; the chapter-menu creation
/// reads it back to find the buttons to fill and link.
enum ButtonRole : int {
    BUTTON_ROLE_ENTRY = 0,
    BUTTON_ROLE_PREV = 1,
    BUTTON_ROLE_NEXT = 2,
    BUTTON_ROLE_FIRST = 3,
    BUTTON_ROLE_LAST = 4,
    BUTTON_ROLE_RETURN = 5,
    BUTTON_ROLE_PLAYALL = 6,
};

/// The role of a "role" keyword, compared without regard to case; any other
/// or empty word is an entry.
ButtonRole ButtonRoleFromKeyword(const CString& keyword);

/// A drop zone of a menu style and its place on the design canvas.
class StyleZoneEntry : public CStyleDropZone {
public:
    RECT m_rect{0, 0, 0, 0};
};

/// A button of a menu style, its place, colour scheme (0 to 3) and role.
class StyleButtonEntry : public CStyleButton {
public:
    RECT m_rect{0, 0, 0, 0};
    int m_nScheme = 0;
    int m_nRole = BUTTON_ROLE_ENTRY;
};

/// A free text of a menu style and its position.
class StyleTextEntry : public CStyleText {
public:
    int m_x = 0;
    int m_y = 0;
};

class CStyleMenu : public CStyle {
    DECLARE_SERIAL(CStyleMenu)
public:
    static constexpr int kPaletteSize = 16;
    /// One packed value per (colour group, state) of the menu's 3 x 3 table.
    static constexpr int kColorValues = 9;
    /// The message asked before a menu with items is emptied, and its flags:
    /// Yes and No buttons, a warning icon, No the default.
    static constexpr UINT kReplaceQuestionText = 593;
    static constexpr UINT kReplaceQuestionFlags = 0x134;

    using Palette = std::array<COLORREF, kPaletteSize>;
    using ColorValues = std::array<DWORD, kColorValues>;

    /// Everything empty or 0.
    CStyleMenu();
    /// A deep copy: arrays, icon, background, audio and every entry.
    CStyleMenu(const CStyleMenu& other);
    ~CStyleMenu() override;

    /// Style part, background, audio, design size, palette, colour indices,
    /// contrasts (each a count, 0 or the full size, and the values), then
    /// the drop-zone, button and text entries; reading ends by reloading the
    /// definition (status ignored).
    void Serialize(CArchive& ar) override;
    /// "MENUDEF" (406 without it), the icon and the design size (402 below 1).
    int LoadDefinition(CDefinitionText* definition, const CAssetToken& token) override;
    /// Background, audio, overlay colours and the three entry lists; the
    /// prefix is not used.
    int LoadSection(CDefinitionText* definition, const CString& prefix, const CAssetToken& token) override;
    /// Replaces the menu's contents with the style's, after asking when the
    /// menu has items (No: 0 and nothing changes).
    int ApplyTo(CDvdMenu* menu) override;

    /// Clears, then copies deeply.
    void Assign(const CStyleMenu& other);
    /// Back to the empty state.
    void Clear();
    void SetAudio(const CAssetToken& token) { m_audio = token; }
    const CAssetToken& GetAudio() const { return m_audio; }
    /// Sets the background visual's source; its status.
    int SetBackground(const CAssetToken& token);
    const CAssetToken& GetBackgroundToken() const { return m_background.GetToken(); }

    /// Always 0.
    int LoadOverlayColors(CDefinitionText& definition);
    int LoadDropZones(CDefinitionText& definition, const CAssetToken& token);
    int LoadButtons(CDefinitionText& definition, const CAssetToken& token);
    int LoadTexts(CDefinitionText& definition, const CAssetToken& token);
    /// The background, then every drop zone and text, scaled by sx, sy.
    int AddZonesAndTexts(CDvdMenu& menu, double sx, double sy) const;
    int AddButtons(CDvdMenu& menu, double sx, double sy) const;

    int GetDesignWidth() const { return m_nDesignWidth; }
    int GetDesignHeight() const { return m_nDesignHeight; }
    const Palette* GetPalette() const { return m_palette.get(); }
    const ColorValues* GetColorIndices() const { return m_colorIndices.get(); }
    const ColorValues* GetContrasts() const { return m_contrasts.get(); }
    const CMenuVisual& GetBackground() const { return m_background; }
    const std::vector<std::unique_ptr<StyleZoneEntry>>& GetZoneEntries() const { return m_zones; }
    const std::vector<std::unique_ptr<StyleButtonEntry>>& GetButtonEntries() const { return m_buttons; }
    const std::vector<std::unique_ptr<StyleTextEntry>>& GetTextEntries() const { return m_texts; }

private:
    void CopyFields(const CStyleMenu& other);

    int m_nDesignWidth = 0;
    int m_nDesignHeight = 0;
    std::unique_ptr<Palette> m_palette;
    std::unique_ptr<ColorValues> m_colorIndices;
    std::unique_ptr<ColorValues> m_contrasts;
    CMenuVisual m_background;
    CAssetToken m_audio;
    std::vector<std::unique_ptr<StyleZoneEntry>> m_zones;
    std::vector<std::unique_ptr<StyleButtonEntry>> m_buttons;
    std::vector<std::unique_ptr<StyleTextEntry>> m_texts;
};
