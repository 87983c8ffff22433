#include "platform/registry/RegTree.h"

#include <QChar>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace regtree {

namespace {

// First line of every store file; a file without it is not ours. Files of
// the first version have no closing check line; every file written now has one.
constexpr std::string_view kMagicUnsealed = "TQ-HKCU 1";
constexpr std::string_view kMagic = "TQ-HKCU 2";
// Last line of a file of the current version: "#check <bytes> <crc>", where
// bytes counts everything before this line and crc is the CRC-32 of those
// bytes in eight lower-case hex digits. Written last, so a file cut anywhere,
// or damaged anywhere, fails it.
constexpr std::string_view kCheckPrefix = "#check ";

constexpr DWORD kTypeSz = 1;
constexpr DWORD kTypeExpandSz = 2;
constexpr DWORD kTypeDword = 4;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

const char kHex[] = "0123456789abcdef";

void PutHex(std::string& out, unsigned value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xF];
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseHex(std::string_view text, unsigned* value)
{
    unsigned v = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        v = (v << 4) | unsigned(d);
    }
    *value = v;
    return true;
}

// UTF-16 to UTF-8, with '%', the given quote character, control characters and
// unpaired surrogates written as %XX or %uXXXX so that any name or text survives
// a round trip through a line-based file.
std::string Escape(std::u16string_view text, char quote)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'%' || (quote && c == char16_t(quote)) || c < 0x20 || c == 0x7F) {
            out += '%';
            PutHex(out, c, 2);
        } else if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            out += "%u";
            PutHex(out, c, 4);
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The inverse of Escape; strict, so a damaged line is noticed rather than guessed at.
bool Unescape(std::string_view text, std::u16string* out)
{
    out->clear();
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == '%') {
            unsigned v = 0;
            if (i + 1 < text.size() && text[i + 1] == 'u') {
                if (i + 6 > text.size() || !ParseHex(text.substr(i + 2, 4), &v))
                    return false;
                i += 6;
            } else {
                if (i + 3 > text.size() || !ParseHex(text.substr(i + 1, 2), &v))
                    return false;
                i += 3;
            }
            out->push_back(char16_t(v));
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (extra > 0 && i + std::size_t(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cont & 0x3F);
        }
        static constexpr char32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += std::size_t(extra) + 1;
        if (cp >= 0x10000) {
            out->push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out->push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out->push_back(char16_t(cp));
        }
    }
    return true;
}

// A REG_SZ or REG_EXPAND_SZ that holds one NUL-terminated text is written as text.
bool IsPlainText(const RegValue& v)
{
    if ((v.type != kTypeSz && v.type != kTypeExpandSz) || v.data.size() < 2 || v.data.size() % 2)
        return false;
    const std::size_t units = v.data.size() / 2;
    for (std::size_t u = 0; u < units; ++u) {
        const bool nul = v.data[2 * u] == 0 && v.data[2 * u + 1] == 0;
        if (nul != (u == units - 1))
            return false;
    }
    return true;
}

std::u16string TextOf(const std::vector<BYTE>& data)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    if (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

void WriteKey(const RegKey& key, const std::string& path, bool isRoot, std::string& out)
{
    // Keys that hold sub-keys but no values are implied by their sub-keys' lines.
    if (!key.values.empty() || (!isRoot && key.subkeys.empty())) {
        out += '[';
        out += path;
        out += "]\n";
    }
    for (const RegValue& v : key.values) {
        out += '"';
        out += Escape(v.name, '"');
        out += "\"=";
        if (IsPlainText(v)) {
            out += v.type == kTypeSz ? "sz:\"" : "expand_sz:\"";
            out += Escape(TextOf(v.data), '"');
            out += '"';
        } else if (v.type == kTypeDword && v.data.size() == 4) {
            out += "dword:";
            PutHex(out, unsigned(v.data[0]) | unsigned(v.data[1]) << 8 | unsigned(v.data[2]) << 16
                            | unsigned(v.data[3]) << 24,
                   8);
        } else {
            out += "hex(" + std::to_string(v.type) + "):";
            for (BYTE b : v.data)
                PutHex(out, b, 2);
        }
        out += '\n';
    }
    for (const auto& [folded, child] : key.subkeys) {
        const std::string childPath =
            isRoot ? Escape(child->name, 0) : path + '\\' + Escape(child->name, 0);
        WriteKey(*child, childPath, false, out);
    }
}

bool ParseKeyLine(std::string_view body, RegKey& root, RegKey** current)
{
    std::u16string path;
    if (!Unescape(body, &path))
        return false;
    std::vector<std::u16string> parts;
    if (!SplitPath(path, &parts))
        return false;
    RegKey* key = &root;
    for (const std::u16string& part : parts)
        key = key->FindOrCreate(part, nullptr);
    *current = key;
    return true;
}

bool ParseValueLine(std::string_view line, RegKey* key)
{
    if (!key || line.size() < 2 || line[0] != '"')
        return false;
    const std::size_t nameEnd = line.find('"', 1);
    if (nameEnd == std::string_view::npos || nameEnd + 1 >= line.size() || line[nameEnd + 1] != '=')
        return false;
    RegValue value;
    if (!Unescape(line.substr(1, nameEnd - 1), &value.name) || value.name.size() > kMaxValueNameLength)
        return false;
    std::string_view rest = line.substr(nameEnd + 2);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view tag = rest.substr(0, colon);
    const std::string_view data = rest.substr(colon + 1);
    if (tag == "sz" || tag == "expand_sz") {
        if (data.size() < 2 || data.front() != '"' || data.back() != '"')
            return false;
        const std::string_view quoted = data.substr(1, data.size() - 2);
        std::u16string text;
        if (quoted.find('"') != std::string_view::npos || !Unescape(quoted, &text)
            || text.size() * 2 + 2 > kMaxValueBytes)
            return false;
        value.type = tag == "sz" ? kTypeSz : kTypeExpandSz;
        for (char16_t c : text) {
            value.data.push_back(BYTE(c & 0xFF));
            value.data.push_back(BYTE(c >> 8));
        }
        value.data.push_back(0);
        value.data.push_back(0);
    } else if (tag == "dword") {
        unsigned v = 0;
        if (data.size() != 8 || !ParseHex(data, &v))
            return false;
        value.type = kTypeDword;
        value.data = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    } else if (tag.size() > 5 && tag.substr(0, 4) == "hex(" && tag.back() == ')') {
        const std::string_view num = tag.substr(4, tag.size() - 5);
        unsigned long type = 0;
        const auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), type);
        if (ec != std::errc() || end != num.data() + num.size() || type > 0xFFFFFFFFul)
            return false;
        if (data.size() % 2 || data.size() / 2 > kMaxValueBytes)
            return false;
        value.type = DWORD(type);
        value.data.reserve(data.size() / 2);
        for (std::size_t i = 0; i < data.size(); i += 2) {
            unsigned b = 0;
            if (!ParseHex(data.substr(i, 2), &b))
                return false;
            value.data.push_back(BYTE(b));
        }
    } else {
        return false;
    }
    if (RegValue* existing = key->FindValue(value.name))
        *existing = std::move(value);
    else
        key->values.push_back(std::move(value));
    return true;
}

}  // namespace

std::u16string FoldName(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded) {
        // Surrogates pass through unchanged; upper-casing unit by unit keeps
        // the folded name the same length as the stored one.
        const char32_t upper = QChar::toUpper(char32_t(c));
        if (upper <= 0xFFFF)
            c = char16_t(upper);
    }
    return folded;
}

RegKey* RegKey::Find(std::u16string_view childName) const
{
    const auto it = subkeys.find(FoldName(childName));
    return it == subkeys.end() ? nullptr : it->second.get();
}

RegKey* RegKey::FindOrCreate(std::u16string_view childName, bool* created)
{
    std::u16string folded = FoldName(childName);
    auto it = subkeys.find(folded);
    if (created)
        *created = it == subkeys.end();
    if (it == subkeys.end()) {
        auto key = std::make_unique<RegKey>();
        key->name = std::u16string(childName);
        it = subkeys.emplace(std::move(folded), std::move(key)).first;
    }
    return it->second.get();
}

RegValue* RegKey::FindValue(std::u16string_view valueName)
{
    const std::u16string folded = FoldName(valueName);
    for (RegValue& v : values) {
        if (v.name.size() == valueName.size() && FoldName(v.name) == folded)
            return &v;
    }
    return nullptr;
}

bool RegKey::EraseValue(std::u16string_view valueName)
{
    RegValue* v = FindValue(valueName);
    if (!v)
        return false;
    values.erase(values.begin() + (v - values.data()));
    return true;
}

bool SplitPath(std::u16string_view path, std::vector<std::u16string>* parts)
{
    parts->clear();
    if (path.empty())
        return true;
    if (path.back() == u'\\')
        path.remove_suffix(1);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find(u'\\', start);
        const std::u16string_view part = path.substr(start, end == std::u16string_view::npos ? path.npos : end - start);
        if (part.empty() || part.size() > kMaxKeyNameLength || parts->size() >= kMaxKeyDepth)
            return false;
        parts->emplace_back(part);
        if (end == std::u16string_view::npos)
            return true;
        start = end + 1;
    }
}

namespace {

std::uint32_t Crc32(std::string_view bytes)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (!bytes.empty()) {
        const uInt chunk = uInt(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), chunk);
        bytes.remove_prefix(chunk);
    }
    return std::uint32_t(crc);
}

std::string CheckLine(std::string_view body)
{
    std::string line(kCheckPrefix);
    line += std::to_string(body.size());
    line += ' ';
    PutHex(line, Crc32(body), 8);
    line += '\n';
    return line;
}

// True when text ends with the closing line that matches everything before it.
bool SealIntact(std::string_view text)
{
    if (text.empty() || text.back() != '\n')
        return false;
    const std::size_t start = text.rfind('\n', text.size() - 2);
    const std::size_t lineStart = start == std::string_view::npos ? 0 : start + 1;
    return text.substr(lineStart) == CheckLine(text.substr(0, lineStart));
}

}  // namespace

void ParseText(std::string_view text, RegKey& root, int* badLines)
{
    *badLines = 0;
    if (text.empty()) {
        // The writer never leaves an empty file; a crash that lost the data
        // of a rename can.
        *badLines = 1;
        return;
    }
    const std::size_t firstEnd = text.find('\n');
    std::string_view magic = text.substr(0, firstEnd);
    if (!magic.empty() && magic.back() == '\r')
        magic.remove_suffix(1);
    const bool sealed = magic == kMagic;
    if (!sealed && magic != kMagicUnsealed) {
        *badLines = 1;
        return;
    }
    if (sealed) {
        if (SealIntact(text)) {
            text.remove_suffix(text.size() - (text.rfind('\n', text.size() - 2) + 1));
        } else {
            // Cut or damaged somewhere: read what can be read, and let the
            // caller keep the original.
            ++*badLines;
        }
    }
    text = firstEnd == std::string_view::npos ? std::string_view() : text.substr(firstEnd + 1);
    // The key the next value line belongs to. After any damaged line it is
    // unknown until the next whole key line, so values never land in the key
    // before the damage.
    RegKey* current = nullptr;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line without its end is the rest of a cut file: whatever it
        // seems to hold (a hex value that reads as a shorter one) is not taken.
        const bool whole = eol != std::string_view::npos;
        text = whole ? text.substr(eol + 1) : std::string_view();
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Files of the current version hold only key and value lines (the
        // closing line was taken off above), so anything else there, a blank
        // or comment line included, is damage; older files may have both.
        if (!sealed && whole && (line.empty() || line[0] == '#'))
            continue;
        bool ok = false;
        if (!whole || line.empty())
            ok = false;
        else if (line[0] == '[' && line.back() == ']' && line.size() >= 2)
            ok = ParseKeyLine(line.substr(1, line.size() - 2), root, &current);
        else if (line[0] != '#')
            ok = ParseValueLine(line, current);
        if (!ok) {
            ++*badLines;
            current = nullptr;
        }
    }
}

std::string WriteText(const RegKey& root)
{
    std::string out(kMagic);
    out += '\n';
    WriteKey(root, std::string(), true, out);
    out += CheckLine(out);
    return out;
}

}  // namespace regtree
