/*
 * Holds one subtitle's data between the reader that fills it and the code that queries it. Setters
 * store values without checking them, apart from the slot number, and the getters decide what is
 * visible: once SetImage has run, text and style are hidden even if they were set. Optional fields
 * start at kNotGiven, so a caller can tell an absent value from zero.
 */
#include "model/import/CSubtitleEntry.h"

#include "model/menus/CDvdText.h"

namespace {

bool IsSlot(int slot)
{
    return slot >= 0 && slot < CSubtitleEntry::kSlots;
}

} // namespace

CSubtitleEntry::CSubtitleEntry() = default;

// Defined here, where CDvdText is a complete type, because the unique_ptr member must be able to
// delete it.
CSubtitleEntry::~CSubtitleEntry() = default;

void CSubtitleEntry::GetTimes(double& start, double& end) const
{
    start = m_dStart;
    end = m_dEnd;
}

void CSubtitleEntry::SetTimes(double start, double end)
{
    m_dStart = start;
    m_dEnd = end;
}

bool CSubtitleEntry::GetRect(RECT& rect) const
{
    // Written even when the answer is false, so callers must test the result and not the
    // rectangle.
    rect = m_rect;
    return m_rect.left != m_rect.right && m_rect.top != m_rect.bottom;
}

bool CSubtitleEntry::IsImage() const
{
    return m_bImage != FALSE;
}

int CSubtitleEntry::GetColorIndex(int slot) const
{
    return IsSlot(slot) ? m_colorIndex[slot] : kNotGiven;
}

int CSubtitleEntry::GetContrast(int slot) const
{
    return IsSlot(slot) ? m_contrast[slot] : kNotGiven;
}

int CSubtitleEntry::GetRGB(int slot) const
{
    return IsSlot(slot) ? m_rgb[slot] : kNotGiven;
}

CString CSubtitleEntry::GetText() const
{
    return m_bImage ? CString() : m_strText;
}

const CDvdText* CSubtitleEntry::GetTextStyle(DWORD* mask) const
{
    const CDvdText* style = m_bImage ? nullptr : m_pTextStyle.get();
    // The mask is written on every path, so a caller never reads a stale one when there is no
    // style.
    if (mask)
        *mask = style ? m_dwStyleMask : 0;
    return style;
}

const CAssetToken& CSubtitleEntry::GetImageToken() const
{
    return m_imageToken;
}

int CSubtitleEntry::GetForced() const
{
    return m_nForced;
}

bool CSubtitleEntry::GetSecondInterval(double& start, double& end) const
{
    start = m_dSecondStart;
    end = m_dSecondEnd;
    // Both times start at -1.0, which makes an untouched interval answer false.
    return m_dSecondStart >= 0.0 && m_dSecondEnd >= 0.0;
}

void CSubtitleEntry::SetColorIndex(int slot, int index)
{
    if (IsSlot(slot))
        m_colorIndex[slot] = index;
}

void CSubtitleEntry::SetContrast(int slot, int contrast)
{
    if (IsSlot(slot))
        m_contrast[slot] = contrast;
}

void CSubtitleEntry::SetRGB(int slot, int color)
{
    if (IsSlot(slot))
        m_rgb[slot] = color;
}

void CSubtitleEntry::SetTextStyle(std::unique_ptr<CDvdText> style, DWORD mask)
{
    m_pTextStyle = std::move(style);
    m_dwStyleMask = m_pTextStyle ? mask : 0;
}

void CSubtitleEntry::SetImage(const CAssetToken& token)
{
    m_bImage = TRUE;
    m_imageToken = token;
}

CSubtitleEntry* GetSubtitleEntry(CTextList& list, int index, int* status)
{
    // The cast yields null both for a missing entry and for one of another type; the list keeps
    // ownership.
    return dynamic_cast<CSubtitleEntry*>(list.GetEntry(index, status));
}
