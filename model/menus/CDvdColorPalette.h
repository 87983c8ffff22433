#pragma once
// An object's own 16-colour subpicture palette, or, without one, a stand-in
// for the application palette (the "Palette" setting) read and written
// through the bound project. Written in place: a 32-bit flag, then the 16
// colours when the flag is 1 (4 or 68 bytes).

#include "platform/mfc/CObject.h"
#include "platform/mfc/WinTypes.h"

#include <array>
#include <memory>

class MD5;

class CDvdColorPalette : public CObject {
    DECLARE_SERIAL(CDvdColorPalette)
public:
    static constexpr int kColors = 16;
    static constexpr int kRecordSizeEmpty = 4;
    static constexpr int kRecordSizeOwn = 4 + kColors * 4;
    static_assert(kRecordSizeOwn == 68);

    /// Follows the application palette.
    CDvdColorPalette() = default;
    CDvdColorPalette(const CDvdColorPalette& other);
    CDvdColorPalette& operator=(const CDvdColorPalette& other);
    ~CDvdColorPalette() override;

    void Serialize(CArchive& ar) override;
    /// 64 bytes: the own colours or the application palette's.
    virtual void AddToDigest(MD5& digest) const;

    /// Takes the other's own colours, or frees this one's when it has none.
    void Assign(const CDvdColorPalette& other);
    /// The own colours, or the application palette: the "Palette" setting
    /// while a project is bound, its default text otherwise.
    void GetPalette(COLORREF colors[kColors]) const;
    /// With toSettings, frees the own colours and writes the values to the
    /// "Palette" setting, which this object follows from then on; without
    /// it, the values become the object's own.
    void SetPalette(const COLORREF colors[kColors], bool toSettings);
    /// Frees the own colours.
    void Clear();
    bool HasOwnPalette() const { return m_pColors != nullptr; }

    /// The application palette as this object would read it without colours
    /// of its own.
    static void GetApplicationPalette(COLORREF colors[kColors]);

private:
    std::unique_ptr<std::array<COLORREF, kColors>> m_pColors;
};
