/*
 * Resolves sixteen subpicture colours from one of three sources: the object's own array, the
 * setting of the bound project, or the setting's default text. A null m_pColors is what marks an
 * object as following the application palette, so assigning, clearing, loading and writing to the
 * settings all work by freeing or filling that pointer. GetPalette makes the choice for readers,
 * and the digest goes through it too.
 */
#include "model/menus/CDvdColorPalette.h"

#include "core/md5/MD5.h"
#include "core/state/CGlobal.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

IMPLEMENT_SERIAL(CDvdColorPalette, CObject, 0)

namespace {

// Reads a number list the way the settings table does ("0x" hex, leading
// "0" octal, "-" negates, blanks skipped, each value ends with a comma).
void ParsePaletteText(const CString& text, COLORREF colors[CDvdColorPalette::kColors])
{
    const std::string narrow = text.ToUtf8();
    std::size_t at = 0;
    for (int i = 0; i < CDvdColorPalette::kColors; ++i) {
        const std::size_t comma = narrow.find(',', at);
        // An entry counts only when a comma ends it, and reading stops at the first that lacks
        // one. The text "1,0x10,7" sets the first two colours to 1 and 16, ignores the 7 and
        // leaves the other colours as the caller filled them.
        if (comma == std::string::npos)
            return;
        const std::string entry = narrow.substr(at, comma - at);
        colors[i] = static_cast<COLORREF>(std::strtoul(entry.c_str(), nullptr, 0));
        at = comma + 1;
    }
}

} // namespace

CDvdColorPalette::CDvdColorPalette(const CDvdColorPalette& other) : CObject()
{
    Assign(other);
}

CDvdColorPalette& CDvdColorPalette::operator=(const CDvdColorPalette& other)
{
    Assign(other);
    return *this;
}

CDvdColorPalette::~CDvdColorPalette() = default;

void CDvdColorPalette::Assign(const CDvdColorPalette& other)
{
    if (&other == this)
        return;
    // Having no colours is copied as well: the target then follows the application palette instead
    // of keeping its old array.
    if (!other.m_pColors) {
        m_pColors.reset();
        return;
    }
    if (!m_pColors)
        m_pColors = std::make_unique<std::array<COLORREF, kColors>>();
    *m_pColors = *other.m_pColors;
}

void CDvdColorPalette::GetApplicationPalette(COLORREF colors[kColors])
{
    // The text parser may stop early, so the zeros are what remains for colours it does not reach.
    std::fill(colors, colors + kColors, COLORREF(0));
    CGlobal& global = CGlobal::Instance();
    // The project forwards to the application settings; with no project
    // bound there is nobody to ask, and the setting's default stands in.
    if (global.GetProject()) {
        int values[kColors] = {};
        global.GetSettingIntArray(CGlobal::SETTING_PALETTE, values, kColors);
        for (int i = 0; i < kColors; ++i)
            colors[i] = static_cast<COLORREF>(values[i]);
        return;
    }
    ParsePaletteText(CString(global.GetSettingDefault(CGlobal::SETTING_PALETTE)), colors);
}

void CDvdColorPalette::GetPalette(COLORREF colors[kColors]) const
{
    if (m_pColors) {
        std::copy(m_pColors->begin(), m_pColors->end(), colors);
        return;
    }
    GetApplicationPalette(colors);
}

void CDvdColorPalette::SetPalette(const COLORREF colors[kColors], bool toSettings)
{
    if (toSettings) {
        // The own colours have to go, or GetPalette would keep returning them instead of the
        // setting written below.
        m_pColors.reset();
        int values[kColors];
        for (int i = 0; i < kColors; ++i)
            values[i] = static_cast<int>(colors[i]);
        CGlobal::Instance().SetSettingIntArray(CGlobal::SETTING_PALETTE, values, kColors);
        return;
    }
    if (!m_pColors)
        m_pColors = std::make_unique<std::array<COLORREF, kColors>>();
    std::copy(colors, colors + kColors, m_pColors->begin());
}

void CDvdColorPalette::Clear()
{
    m_pColors.reset();
}

void CDvdColorPalette::AddToDigest(MD5& digest) const
{
    COLORREF colors[kColors];
    // The digest covers the colours in effect. An object following the application palette digests
    // like one that owns the same colours, and its digest changes when the setting does.
    GetPalette(colors);
    for (const COLORREF c : colors)
        digest.AddInt(static_cast<std::int32_t>(c));
}

void CDvdColorPalette::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_pColors ? 1 : 0); // own-palette flag
        if (m_pColors) {
            for (const COLORREF c : *m_pColors)
                ar << static_cast<DWORD>(c); // colour 0x00BBGGRR
        }
        return;
    }
    DWORD flag = 0;
    ar >> flag;
    // Zero alone means no own palette; any other flag value is followed by sixteen colours.
    if (flag == 0) {
        m_pColors.reset();
        return;
    }
    // Read into a scratch array so a truncated record leaves the old colours.
    std::array<COLORREF, kColors> colors{};
    for (COLORREF& c : colors) {
        DWORD v = 0;
        ar >> v;
        c = v;
    }
    if (!m_pColors)
        m_pColors = std::make_unique<std::array<COLORREF, kColors>>();
    *m_pColors = colors;
}
