#pragma once
// One colour set of a subpicture (button highlight or subtitle): four slots,
// each with an index into a 16-entry palette, a contrast from 0
// (transparent) to 15 (opaque) and the colour shown in the program's views.
// Written in place inside its owner's record: 24 bytes.

#include "platform/mfc/CObject.h"
#include "platform/mfc/WinTypes.h"

class CDvdColorPalette;
class MD5;

class CDvdColor : public CObject {
    DECLARE_SERIAL(CDvdColor)
public:
    static constexpr int kSlots = 4;
    /// Bytes of the archive record: per slot index, contrast and colour.
    static constexpr int kRecordSize = kSlots * (1 + 1 + 4);
    static_assert(kRecordSize == 24);
    /// Palette indexes and contrasts run from 0 to this.
    static constexpr BYTE kMaxIndex = 15;

    /// Indexes 0, contrasts 15, colours white, red, blue, black; no palette.
    CDvdColor();
    /// The given palette; indexes and contrasts when given (four each),
    /// else the defaults.
    explicit CDvdColor(CDvdColorPalette* palette, const BYTE* indexes = nullptr, const BYTE* contrasts = nullptr);
    CDvdColor(const CDvdColor& other);
    CDvdColor& operator=(const CDvdColor& other);

    /// Per slot 0 to 3: index (8 bits), contrast (8 bits), colour (32 bits).
    /// Indexes and contrasts read from a file are limited to 0..15.
    void Serialize(CArchive& ar) override;
    /// The four index bytes, the four contrast bytes, then the four colours
    /// (4 bytes each, least significant first).
    virtual void AddToDigest(MD5& digest) const;

    /// Copies indexes, contrasts, colours and the palette binding.
    void Assign(const CDvdColor& other);

    // Slots 0 to 3; values are stored as given. A slot outside 0..3 reads 0
    // and is not written.
    BYTE GetColorIndex(int slot) const;
    void SetColorIndex(int slot, BYTE index);
    BYTE GetContrast(int slot) const;
    void SetContrast(int slot, BYTE contrast);
    COLORREF GetRGB(int slot) const;
    void SetRGB(int slot, COLORREF color);

    /// The palette the indexes refer to; not owned, not saved.
    void SetColorPalette(CDvdColorPalette* palette) { m_pPalette = palette; }
    CDvdColorPalette* GetColorPalette() const { return m_pPalette; }

private:
    BYTE m_index[kSlots] = {0, 0, 0, 0};
    BYTE m_contrast[kSlots] = {15, 15, 15, 15};
    COLORREF m_rgb[kSlots] = {0x00FFFFFF, 0x000000FF, 0x00FF0000, 0x00000000};
    CDvdColorPalette* m_pPalette = nullptr;
};
