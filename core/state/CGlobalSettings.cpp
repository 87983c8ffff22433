// The settings table: names, default texts, storage and the parsing of
// numbers and lists.

#include "core/state/CGlobal.h"

#include "platform/registry/CRegStore.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace {

struct SettingRow {
    const char16_t* name;
    const char16_t* defaultText;
};

// Rows 14 and 15 name no setting.
constexpr SettingRow SETTINGS[CGlobal::SETTING_COUNT] = {
    {u"BaseDir", u""},
    {u"IsPAL", u"0"},
    {u"MenuDelay", u"30.0"},
    {u"SubDelay", u"4.0"},
    {u"ThumbSize", u"96,96,"},
    {u"ProgressDlg", u"-1,-1,"},
    {u"PosterFrame", u"60"},
    {u"Color3seek", u"5485055,805119,0,"},
    {u"Color3chap", u"16765393,14580089,14580089,"},
    {u"Color3prog", u"16765393,14580089,14580089,"},
    {u"Color3cell", u"16765393,14580089,14580089,"},
    {u"Palette", u"16711680, 0, 16777215, 255,65280, 65535, 8224000, 16711935,8224125, 125, "
                 u"32000, 14803425,8192000, 32222, 8192125, 16711902,"},
    {u"ColorMap", u"0x03020100, 0x07060504, 0x0F0E0D0C,0, 0x0B0A0908, 0x07060504,0, "
                  u"0x0F0E0D0C, 0x0B0A0908,"},
    {u"ContrMap", u"0x08080800, 0x08080800, 0x08080800,0, 0x08080800, 0x08080800,0, "
                  u"0x08080800, 0x08080800,"},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {u"Tip_FilePos", u"0"},
    {u"Tip_TimeStamp", u""},
    {u"Tip_StartUp", u"1"},
    {u"TVSafe", u"80"},
    {u"TxtStyle", u"Arial,12,544,0,0,0xFFFFFF,"},
    {u"SubpTxtStyle", u"Arial,28,544,0,0,0xFFFFFF,"},
    {u"MenuTxtStyle", u"Arial,36,544,0,0,0xFFFFFF,"},
    {u"MenuBtnShape", u"OutlineHilite.psd"},
    {u"SinglePassBlend", u"0"},
    {u"TipPalMenu", u"1"},
    {u"TipPalBtn", u"1"},
    {u"TipPalOverl", u"1"},
};

const SettingRow* Row(int id)
{
    if (id < 0 || id >= CGlobal::SETTING_COUNT || !SETTINGS[id].name)
        return nullptr;
    return &SETTINGS[id];
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return 99;
}

// One list value: an unsigned 32-bit number with automatic base, a leading
// "-" negating it modulo 2^32; an overflowing value reads as 0xFFFFFFFF.
int ParseListValue(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    unsigned base = 10;
    if (i < text.size() && text[i] == u'0') {
        if (i + 2 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
            DigitValue(text[i + 2]) < 16) {
            base = 16;
            i += 2;
        } else {
            base = 8;
        }
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i]);
        if (d >= int(base))
            break;
        value = value * base + unsigned(d);
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    std::uint32_t result = std::uint32_t(value);
    if (negative && !overflow)
        result = std::uint32_t(0) - result;
    return static_cast<int>(result);
}

// A single int: signed decimal, clamped to the int range.
int ParseInt(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        if (value > std::int64_t(std::numeric_limits<int>::max()) + 1)
            value = std::int64_t(std::numeric_limits<int>::max()) + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// A decimal floating-point number in the "C" conventions, whatever the locale.
double ParseDouble(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    std::string ascii;
    if (i < text.size() && text[i] == u'+')
        ++i;
    for (; i < text.size() && text[i] < 0x80; ++i)
        ascii += static_cast<char>(text[i]);
    double value = 0.0;
    const auto result =
        std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0;
}

// Walks the comma-terminated entries of a list; text after the last comma
// is not an entry.
template <class Take>
int ReadList(const CString& text, int count, Take&& take)
{
    const std::u16string_view view = text.View();
    int read = 0;
    std::size_t pos = 0;
    while (read < count) {
        const std::size_t comma = view.find(u',', pos);
        if (comma == std::u16string_view::npos)
            break;
        take(read, view.substr(pos, comma - pos));
        ++read;
        pos = comma + 1;
    }
    return read;
}

}  // namespace

LPCTSTR CGlobal::GetSettingName(int id) const
{
    const SettingRow* row = Row(id);
    return row ? row->name : u"";
}

LPCTSTR CGlobal::GetSettingDefault(int id) const
{
    const SettingRow* row = Row(id);
    return row ? row->defaultText : u"";
}

void CGlobal::SetApplicationTitle(LPCTSTR title)
{
    {
        std::lock_guard guard(m_pathLock);
        m_title = title ? CString(title) : CString();
    }
    std::lock_guard kept(m_keptLock);
    m_kept = KeptSettings();
}

CString CGlobal::GetSettingsKey() const
{
    std::lock_guard guard(m_pathLock);
    return CString(u"Software\\Mirolan\\") + m_title + u"\\Settings";
}

CString CGlobal::ReadProfileText(LPCTSTR name, LPCTSTR defaultText) const
{
    if (!name)
        return CString(defaultText);
    CRegStore& store = CRegStore::Instance();
    const std::uint64_t pass = CRegStore::CurrentReadPass();
    std::string folder;
    std::uint64_t changes = 0;
    if (pass) {
        folder = CRegStore::Folder();
        std::lock_guard guard(m_keptLock);
        changes = store.ChangeCount();
        if (m_kept.pass != pass || m_kept.changes != changes || m_kept.folder != folder) {
            m_kept.values.clear();
            m_kept.pass = pass;
            m_kept.changes = changes;
            m_kept.folder = folder;
        }
        const auto found = m_kept.values.find(name);
        if (found != m_kept.values.end())
            return found->second.stored ? found->second.text : CString(defaultText);
    }
    std::u16string text;
    const bool stored = store.GetString(GetSettingsKey(), name, &text) == ERROR_SUCCESS;
    CString value = stored ? CString(std::move(text)) : CString();
    if (pass) {
        // Kept only when nothing changed since the count was taken: a write
        // in between may or may not be in what was read.
        std::lock_guard guard(m_keptLock);
        if (m_kept.pass == pass && m_kept.changes == changes && store.ChangeCount() == changes)
            m_kept.values[name] = KeptSetting{stored, value};
    }
    return stored ? value : CString(defaultText);
}

void CGlobal::WriteProfileText(LPCTSTR name, LPCTSTR text)
{
    if (!name || !*name)
        return;
    CRegStore::Instance().SetString(GetSettingsKey(), name, text ? text : u"");
}

CString CGlobal::GetSetting(int id) const
{
    const SettingRow* row = Row(id);
    if (!row)
        return CString();
    return ReadProfileText(row->name, row->defaultText);
}

void CGlobal::SetSetting(int id, LPCTSTR text)
{
    if (const SettingRow* row = Row(id))
        WriteProfileText(row->name, text);
}

int CGlobal::GetSettingInt(int id) const
{
    return ParseInt(GetSetting(id).View());
}

double CGlobal::GetSettingDouble(int id) const
{
    return ParseDouble(GetSetting(id).View());
}

bool CGlobal::GetSettingIntArray(int id, int* values, int count) const
{
    if (!values || count < 0)
        return false;
    const int read = ReadList(GetSetting(id), count, [values](int index, std::u16string_view entry) {
        values[index] = ParseListValue(entry);
    });
    return read == count;
}

void CGlobal::GetSettingIntArrayFilled(int id, int* values, int count) const
{
    if (!values || count < 0)
        return;
    std::fill(values, values + count, 0);
    const auto take = [values](int index, std::u16string_view entry) { values[index] = ParseListValue(entry); };
    ReadList(CString(GetSettingDefault(id)), count, take);
    ReadList(GetSetting(id), count, take);
}

bool CGlobal::GetSettingIntPair(int id, int& first, int& second) const
{
    int pair[2] = {first, second};
    if (!GetSettingIntArray(id, pair, 2))
        return false;
    first = pair[0];
    second = pair[1];
    return true;
}

bool CGlobal::GetSettingStringArray(int id, CString* texts, int count) const
{
    if (!texts || count < 0)
        return false;
    const int read = ReadList(GetSetting(id), count, [texts](int index, std::u16string_view entry) {
        texts[index] = CString(entry);
    });
    return read == count;
}

void CGlobal::SetSettingInt(int id, int value)
{
    CString text;
    text.Format(u"%d", value);
    SetSetting(id, text);
}

void CGlobal::SetSettingDouble(int id, double value)
{
    // "%f" in the "C" conventions, so a stored value reads back in any locale.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    SetSetting(id, CString::FromUtf8(std::string_view(buffer, std::size_t(result.ptr - buffer))));
}

void CGlobal::SetSettingIntArray(int id, const int* values, int count)
{
    CString text;
    for (int i = 0; values && i < count; ++i)
        text.AppendFormat(u"%d,", values[i]);
    SetSetting(id, text);
}

void CGlobal::SetSettingStringArray(int id, const CString* texts, int count)
{
    CString text;
    for (int i = 0; texts && i < count; ++i) {
        text += texts[i];
        text += u',';
    }
    SetSetting(id, text);
}
