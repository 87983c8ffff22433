#include "model/styles/CStyleMenu.h"

#include "assets/loaders/CAssetIni.h"
#include "core/state/CGlobal.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "model/styles/AppMessageBoxHook.h"
#include "platform/mfc/CArchive.h"

#include <algorithm>

IMPLEMENT_SERIAL(CStyleMenu, CStyle, 0)

namespace {

constexpr LPCTSTR kOverlaySection = u"OVERLAYCLR";
constexpr LPCTSTR kIndexKeys[CDvdMenu::kColorStates] = {u"clrnorm", u"clrsel", u"clract"};
constexpr LPCTSTR kContrastKeys[CDvdMenu::kColorStates] = {u"cntrnorm", u"cntrsel", u"cntract"};

// Least bytes an archived entry can take (its place and the smallest style
// record), to bound a count before anything is allocated for it.
constexpr ULONGLONG kMinZoneEntryBytes = 16 + 12;
constexpr ULONGLONG kMinButtonEntryBytes = 24 + 12 + 16;
constexpr ULONGLONG kMinTextEntryBytes = 8 + 2;

CString Numbered(LPCTSTR word, int number)
{
    CString name;
    name.Format(u"%s%d", word, number);
    return name;
}

// A coordinate on the menu's canvas: the product truncated toward zero and
// held within the range every menu coordinate keeps, so no factor or stored
// value carries it past what an int holds.
LONG Scaled(LONG value, double factor)
{
    const double limit = MenuRect::kMaxStoredCoord;
    return static_cast<LONG>(std::clamp(value * factor, -limit, limit));
}

RECT ScaledRect(const RECT& r, double sx, double sy)
{
    return {Scaled(r.left, sx), Scaled(r.top, sy), Scaled(r.right, sx), Scaled(r.bottom, sy)};
}

// The placement (x, y, x + w, y + h) of an entry; false when it is empty.
// The sums are taken in 64 bits and the corners held within the menu range.
bool PlacementRect(int x, int y, int width, int height, RECT& rect)
{
    if (width <= 0 || height <= 0)
        return false;
    const auto held = [](long long v) {
        const long long limit = MenuRect::kMaxStoredCoord;
        return static_cast<LONG>(std::clamp(v, -limit, limit));
    };
    rect = {held(x), held(y), held(static_cast<long long>(x) + width), held(static_cast<long long>(y) + height)};
    return true;
}

// An array filled from a list setting: values the stored text lacks come
// from the setting's default.
template <class Array>
std::unique_ptr<Array> ArrayFromSetting(int setting)
{
    int values[std::tuple_size_v<Array>] = {};
    CGlobal::Instance().GetSettingIntArrayFilled(setting, values, static_cast<int>(std::size(values)));
    auto array = std::make_unique<Array>();
    for (std::size_t i = 0; i < array->size(); ++i)
        (*array)[i] = static_cast<typename Array::value_type>(values[i]);
    return array;
}

// The four-pair value of a key into the packed form: first pair in slot 3
// (bits 24..27) down to the fourth in slot 0.
bool ReadPacked(CDefinitionText& definition, const CString& key, DWORD& packed)
{
    unsigned pairs[4] = {};
    if (!CWidget::ParseHexPairs(definition.GetString(kOverlaySection, key), pairs, 4))
        return false;
    packed = ((pairs[0] & 15u) << 24) | ((pairs[1] & 15u) << 16) | ((pairs[2] & 15u) << 8) | pairs[3];
    return true;
}

template <class T>
std::unique_ptr<T> CloneArray(const std::unique_ptr<T>& array)
{
    return array ? std::make_unique<T>(*array) : nullptr;
}

template <class Array>
void SerializeArray(CArchive& ar, std::unique_ptr<Array>& array)
{
    constexpr int size = static_cast<int>(std::tuple_size_v<Array>);
    if (ar.IsStoring()) {
        ar << (array ? size : 0);
        if (array) {
            for (const auto value : *array)
                ar << static_cast<DWORD>(value);
        }
        return;
    }
    int count = 0;
    ar >> count;
    // Only the two counts this class writes are meaningful; anything else
    // is a damaged record, not a shorter or longer array.
    if (count != 0 && count != size)
        throw CArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    array.reset();
    if (count == 0)
        return;
    ar.CheckCount(static_cast<ULONGLONG>(count), 4);
    auto read = std::make_unique<Array>();
    for (auto& value : *read) {
        DWORD v = 0;
        ar >> v;
        value = static_cast<typename Array::value_type>(v);
    }
    array = std::move(read);
}

// An entry count read from an archive: never negative, and only as many as
// the bytes left can hold.
int ReadEntryCount(CArchive& ar, ULONGLONG minBytes)
{
    int count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    ar.CheckCount(static_cast<ULONGLONG>(count), minBytes);
    return count;
}

void SerializeRect(CArchive& ar, RECT& r)
{
    if (ar.IsStoring())
        ar << r.left << r.top << r.right << r.bottom;
    else
        ar >> r.left >> r.top >> r.right >> r.bottom;
}

// Reads the drop-zone or button entries "<word>1" to "<word>n", n from
// "<countSection>"/"num": each needs a non-empty placement; its "style" file
// is loaded first, then the menu's own sections for the entry override it.
// Stops at the first failing entry, which is not kept.
template <class Entry, class ReadKeys>
int LoadPlacedEntries(CDefinitionText& definition, const CAssetToken& token, LPCTSTR countSection, LPCTSTR word,
                      std::vector<std::unique_ptr<Entry>>& list, ReadKeys readKeys)
{
    const int count = definition.GetInt(countSection, u"num");
    for (int i = 1; i <= count; ++i) {
        const CString section = Numbered(word, i);
        const CString style = definition.GetString(section, u"style");
        auto entry = std::make_unique<Entry>();
        readKeys(*entry, section);
        RECT rect{};
        if (!PlacementRect(definition.GetInt(section, u"posx"), definition.GetInt(section, u"posy"),
                           definition.GetInt(section, u"width"), definition.GetInt(section, u"height"), rect))
            return ASSET_INVALID;
        if (!style.IsEmpty()) {
            if (const int status = entry->Load(CAssetToken(token, style)))
                return status;
        }
        (void)entry->LoadSection(&definition, section, token);
        entry->m_rect = rect;
        list.push_back(std::move(entry));
    }
    return 0;
}

} // namespace

ButtonRole ButtonRoleFromKeyword(const CString& keyword)
{
    static constexpr LPCTSTR kWords[] = {u"entry", u"prev", u"next", u"first", u"last", u"return", u"playall"};
    for (int role = 0; role < static_cast<int>(std::size(kWords)); ++role) {
        if (keyword.CompareNoCase(kWords[role]) == 0)
            return static_cast<ButtonRole>(role);
    }
    return BUTTON_ROLE_ENTRY;
}

// ---- Construction and copies ------------------------------------------------------------

CStyleMenu::CStyleMenu() = default;

CStyleMenu::CStyleMenu(const CStyleMenu& other) : CStyle(other), m_background(other.m_background)
{
    CopyFields(other);
}

CStyleMenu::~CStyleMenu() = default;

void CStyleMenu::CopyFields(const CStyleMenu& other)
{
    m_nDesignWidth = other.m_nDesignWidth;
    m_nDesignHeight = other.m_nDesignHeight;
    m_palette = CloneArray(other.m_palette);
    m_colorIndices = CloneArray(other.m_colorIndices);
    m_contrasts = CloneArray(other.m_contrasts);
    m_audio = other.m_audio;
    for (const auto& zone : other.m_zones)
        m_zones.push_back(std::make_unique<StyleZoneEntry>(*zone));
    for (const auto& button : other.m_buttons)
        m_buttons.push_back(std::make_unique<StyleButtonEntry>(*button));
    for (const auto& text : other.m_texts)
        m_texts.push_back(std::make_unique<StyleTextEntry>(*text));
}

void CStyleMenu::Clear()
{
    ClearBase();
    m_nDesignWidth = 0;
    m_nDesignHeight = 0;
    m_palette.reset();
    m_colorIndices.reset();
    m_contrasts.reset();
    m_background.SetSource(CAssetToken());
    m_background.SetScale(1.0f);
    m_background.SetOffset(0, 0);
    m_audio.Empty();
    m_zones.clear();
    m_buttons.clear();
    m_texts.clear();
}

void CStyleMenu::Assign(const CStyleMenu& other)
{
    if (&other == this)
        return;
    Clear();
    CStyle::Assign(other);
    m_background.Assign(other.m_background);
    CopyFields(other);
}

int CStyleMenu::SetBackground(const CAssetToken& token)
{
    return m_background.SetSourceAndNotify(token);
}

// ---- Loading ----------------------------------------------------------------------------

int CStyleMenu::LoadDefinition(CDefinitionText* definition, const CAssetToken& token)
{
    if (!definition || !definition->HasSection(u"MENUDEF"))
        return ASSET_INCOMPAT_TYPE;
    m_strName = definition->GetString(u"MENUDEF", u"name");
    if (const int status = LoadIcon(definition, token))
        return status;
    const int width = definition->GetInt(u"MENUDEF", u"width");
    const int height = definition->GetInt(u"MENUDEF", u"height");
    // A negative height would flip every rectangle the style places, so it
    // fails like a width below 1.
    if (width < 1 || height < 1)
        return ASSET_INVALID;
    m_nDesignWidth = width;
    m_nDesignHeight = height;
    return 0;
}

int CStyleMenu::LoadSection(CDefinitionText* definition, const CString&, const CAssetToken& token)
{
    if (!definition)
        return ASSET_INVALID;
    const CString background = definition->GetString(u"BKGND", u"asset");
    if (!background.IsEmpty() && m_background.SetSourceAndNotify(CAssetToken(token, background)) != 0)
        return ASSET_CANNOT_LOAD;
    const CString audio = definition->GetString(u"AUDIO", u"asset");
    if (!audio.IsEmpty())
        m_audio = CAssetToken(token, audio);
    int status = LoadOverlayColors(*definition);
    if (status == 0)
        status = LoadDropZones(*definition, token);
    if (status == 0)
        status = LoadButtons(*definition, token);
    if (status == 0)
        status = LoadTexts(*definition, token);
    return status;
}

int CStyleMenu::LoadOverlayColors(CDefinitionText& definition)
{
    for (int i = 0; i < kPaletteSize; ++i) {
        unsigned rgb[3] = {};
        if (!CWidget::ParseHexPairs(definition.GetString(kOverlaySection, Numbered(u"clrpal", i)), rgb, 3))
            continue;
        if (!m_palette)
            m_palette = ArrayFromSetting<Palette>(CGlobal::SETTING_PALETTE);
        (*m_palette)[i] = rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
    }
    for (int group = 0; group < CDvdMenu::kColorGroups; ++group) {
        for (int state = 0; state < CDvdMenu::kColorStates; ++state) {
            const int at = group * CDvdMenu::kColorStates + state;
            DWORD packed = 0;
            if (ReadPacked(definition, Numbered(kIndexKeys[state], group), packed)) {
                if (!m_colorIndices)
                    m_colorIndices = ArrayFromSetting<ColorValues>(CGlobal::SETTING_COLORMAP);
                (*m_colorIndices)[at] = packed;
            }
            if (ReadPacked(definition, Numbered(kContrastKeys[state], group), packed)) {
                if (!m_contrasts)
                    m_contrasts = ArrayFromSetting<ColorValues>(CGlobal::SETTING_CONTRMAP);
                (*m_contrasts)[at] = packed;
            }
        }
    }
    return 0;
}

int CStyleMenu::LoadDropZones(CDefinitionText& definition, const CAssetToken& token)
{
    return LoadPlacedEntries(definition, token, u"DROPZONES", u"DROPZONE", m_zones,
                             [](StyleZoneEntry&, const CString&) {});
}

int CStyleMenu::LoadButtons(CDefinitionText& definition, const CAssetToken& token)
{
    return LoadPlacedEntries(definition, token, u"BUTTONS", u"BUTTON", m_buttons,
                             [&definition](StyleButtonEntry& entry, const CString& section) {
                                 const int scheme = definition.GetInt(section, u"scheme");
                                 entry.m_nScheme = scheme >= 0 && scheme <= 3 ? scheme : 0;
                                 entry.m_nRole = ButtonRoleFromKeyword(definition.GetString(section, u"role"));
                             });
}

int CStyleMenu::LoadTexts(CDefinitionText& definition, const CAssetToken& token)
{
    const int count = definition.GetInt(u"TEXTS", u"num");
    int result = 0;
    for (int i = 1; i <= count && result == 0; ++i) {
        const CString section = Numbered(u"TEXT", i);
        if (!definition.HasSection(section)) {
            result = ASSET_INVALID;
            break;
        }
        const int x = definition.GetInt(section, u"posx");
        const int y = definition.GetInt(section, u"posy");
        auto entry = std::make_unique<StyleTextEntry>();
        result = entry->LoadSection(&definition, section, token);
        if (result == 0) {
            entry->m_x = x;
            entry->m_y = y;
            m_texts.push_back(std::move(entry));
        }
    }
    return result;
}

// ---- Applying ---------------------------------------------------------------------------

int CStyleMenu::ApplyTo(CDvdMenu* menu)
{
    if (!menu)
        return FAIL_ERR;
    // A style read from an archive may carry any design size; without a
    // usable one there is nothing to scale by, so nothing is asked or changed.
    if (m_nDesignWidth < 1 || m_nDesignHeight < 1)
        return ASSET_INVALID;
    if (menu->GetItemCount() > 0 &&
        AskAppMessageBox(CResString(kReplaceQuestionText), kReplaceQuestionFlags, 0) != AppMessageBoxAnswer::kYes)
        return 0;
    menu->RemoveAllItems();
    menu->SetAudio(CAssetToken());
    const double sx = static_cast<double>(menu->GetCanvasWidth()) / m_nDesignWidth;
    const double sy = static_cast<double>(menu->GetCanvasHeight()) / m_nDesignHeight;
    if (m_palette)
        menu->SetPalette(m_palette->data(), false);
    for (int group = 0; group < CDvdMenu::kColorGroups; ++group) {
        for (int state = 0; state < CDvdMenu::kColorStates; ++state) {
            // State 0 is shared by every group and taken from group 0.
            if (state == 0 && group > 0)
                continue;
            const int at = group * CDvdMenu::kColorStates + state;
            for (int slot = 0; slot < CDvdColor::kSlots; ++slot) {
                if (m_colorIndices)
                    menu->SetButtonColorIndex(group, state, slot,
                                              static_cast<BYTE>(((*m_colorIndices)[at] >> (8 * slot)) & 0xF));
                if (m_contrasts)
                    menu->SetButtonContrast(group, state, slot,
                                            static_cast<BYTE>(((*m_contrasts)[at] >> (8 * slot)) & 0xF));
            }
        }
    }
    if (!m_audio.IsEmpty()) {
        if (const int status = menu->SetAudio(m_audio))
            return status;
    }
    if (const int status = AddZonesAndTexts(*menu, sx, sy))
        return status;
    return AddButtons(*menu, sx, sy);
}

int CStyleMenu::AddZonesAndTexts(CDvdMenu& menu, double sx, double sy) const
{
    menu.GetBackground()->SetVisual(&m_background);
    for (const auto& entry : m_zones) {
        CDvdMenuDropZone zone;
        if (const int status = entry->ApplyToDropZone(&zone))
            return status;
        zone.SetFrameRect(ScaledRect(entry->m_rect, sx, sy));
        if (!menu.AddItem(&zone, -1))
            return FAIL_ERR;
    }
    for (const auto& entry : m_texts) {
        CDvdMenuText text;
        if (const int status = entry->ApplyToText(&text))
            return status;
        text.Offset(Scaled(entry->m_x, sx), Scaled(entry->m_y, sy));
        if (!menu.AddItem(&text, -1))
            return FAIL_ERR;
    }
    return 0;
}

int CStyleMenu::AddButtons(CDvdMenu& menu, double sx, double sy) const
{
    for (const auto& entry : m_buttons) {
        CDvdMenuButton button;
        if (const int status = entry->ApplyToButton(&button))
            return status;
        button.SetButtonRect(ScaledRect(entry->m_rect, sx, sy));
        // The menu's highlight table has three colour groups; scheme 3 is
        // kept by the style but colours like group 0.
        button.SetColorGroup(entry->m_nScheme >= 0 && entry->m_nScheme < CDvdMenu::kColorGroups ? entry->m_nScheme : 0);
        button.SetRole(entry->m_nRole);
        if (!menu.AddItem(&button, -1))
            return FAIL_ERR;
    }
    return 0;
}

// ---- Archive ----------------------------------------------------------------------------

void CStyleMenu::Serialize(CArchive& ar)
{
    CStyle::Serialize(ar);
    m_background.Serialize(ar);
    m_audio.Serialize(ar);
    if (ar.IsStoring())
        ar << m_nDesignWidth << m_nDesignHeight;
    else
        ar >> m_nDesignWidth >> m_nDesignHeight;
    SerializeArray(ar, m_palette);
    SerializeArray(ar, m_colorIndices);
    SerializeArray(ar, m_contrasts);
    if (ar.IsStoring()) {
        ar << static_cast<int>(m_zones.size());
        for (const auto& entry : m_zones) {
            SerializeRect(ar, entry->m_rect);
            entry->Serialize(ar);
        }
        ar << static_cast<int>(m_buttons.size());
        for (const auto& entry : m_buttons) {
            SerializeRect(ar, entry->m_rect);
            ar << entry->m_nScheme << entry->m_nRole;
            entry->Serialize(ar);
        }
        ar << static_cast<int>(m_texts.size());
        for (const auto& entry : m_texts) {
            ar << entry->m_x << entry->m_y;
            entry->Serialize(ar);
        }
        return;
    }
    for (int n = ReadEntryCount(ar, kMinZoneEntryBytes); n > 0; --n) {
        auto entry = std::make_unique<StyleZoneEntry>();
        SerializeRect(ar, entry->m_rect);
        entry->Serialize(ar);
        m_zones.push_back(std::move(entry));
    }
    for (int n = ReadEntryCount(ar, kMinButtonEntryBytes); n > 0; --n) {
        auto entry = std::make_unique<StyleButtonEntry>();
        SerializeRect(ar, entry->m_rect);
        ar >> entry->m_nScheme >> entry->m_nRole;
        entry->Serialize(ar);
        m_buttons.push_back(std::move(entry));
    }
    for (int n = ReadEntryCount(ar, kMinTextEntryBytes); n > 0; --n) {
        auto entry = std::make_unique<StyleTextEntry>();
        ar >> entry->m_x >> entry->m_y;
        entry->Serialize(ar);
        m_texts.push_back(std::move(entry));
    }
    ReloadDefinition();
}
