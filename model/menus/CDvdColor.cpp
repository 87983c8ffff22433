/*
 * Holds, copies, saves and digests the four slots of one subpicture colour set. Copy construction
 * and assignment both go through Assign, and the slot accessors share one range check. Serialize
 * limits the indexes and contrasts it reads, while the setters and the palette constructor store
 * what they are given, so a caller must keep to 0..15 itself.
 */
#include "model/menus/CDvdColor.h"

#include "core/md5/MD5.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>

IMPLEMENT_SERIAL(CDvdColor, CObject, 0)

namespace {

bool IsSlot(int slot)
{
    return slot >= 0 && slot < CDvdColor::kSlots;
}

} // namespace

CDvdColor::CDvdColor() = default;

CDvdColor::CDvdColor(CDvdColorPalette* palette, const BYTE* indexes, const BYTE* contrasts) : m_pPalette(palette)
{
    if (indexes)
        std::copy(indexes, indexes + kSlots, m_index);
    if (contrasts)
        std::copy(contrasts, contrasts + kSlots, m_contrast);
}

CDvdColor::CDvdColor(const CDvdColor& other) : CObject()
{
    Assign(other);
}

CDvdColor& CDvdColor::operator=(const CDvdColor& other)
{
    Assign(other);
    return *this;
}

void CDvdColor::Assign(const CDvdColor& other)
{
    if (&other == this)
        return;
    // The palette pointer is copied along with the slots, so a set taken from another owner still
    // refers to that owner's palette until SetColorPalette is called.
    std::copy(other.m_index, other.m_index + kSlots, m_index);
    std::copy(other.m_contrast, other.m_contrast + kSlots, m_contrast);
    std::copy(other.m_rgb, other.m_rgb + kSlots, m_rgb);
    m_pPalette = other.m_pPalette;
}

void CDvdColor::Serialize(CArchive& ar)
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (ar.IsStoring()) {
            ar << m_index[slot];    // palette index
            ar << m_contrast[slot]; // contrast
            ar << static_cast<DWORD>(m_rgb[slot]); // colour 0x00BBGGRR
        } else {
            BYTE index = 0;
            BYTE contrast = 0;
            DWORD rgb = 0;
            // The values pass through locals so that the limit applies before a member changes: an
            // index byte of 0x1F is stored as 15, not masked to its low bits.
            ar >> index >> contrast >> rgb;
            // Indexes address a 16-entry palette and contrasts are 4-bit
            // values on the disc: a damaged file must not reach past either.
            m_index[slot] = std::min(index, kMaxIndex);
            m_contrast[slot] = std::min(contrast, kMaxIndex);
            m_rgb[slot] = rgb;
        }
    }
}

void CDvdColor::AddToDigest(MD5& digest) const
{
    // The palette binding stays out of the digest: two sets with equal slots digest alike
    // whichever palette they refer to.
    digest.AddBytes(m_index, kSlots);
    digest.AddBytes(m_contrast, kSlots);
    for (const COLORREF rgb : m_rgb)
        digest.AddInt(static_cast<std::int32_t>(rgb));
}

BYTE CDvdColor::GetColorIndex(int slot) const
{
    return IsSlot(slot) ? m_index[slot] : 0;
}

void CDvdColor::SetColorIndex(int slot, BYTE index)
{
    if (IsSlot(slot))
        m_index[slot] = index;
}

BYTE CDvdColor::GetContrast(int slot) const
{
    return IsSlot(slot) ? m_contrast[slot] : 0;
}

void CDvdColor::SetContrast(int slot, BYTE contrast)
{
    if (IsSlot(slot))
        m_contrast[slot] = contrast;
}

COLORREF CDvdColor::GetRGB(int slot) const
{
    return IsSlot(slot) ? m_rgb[slot] : 0;
}

void CDvdColor::SetRGB(int slot, COLORREF color)
{
    if (IsSlot(slot))
        m_rgb[slot] = color;
}
