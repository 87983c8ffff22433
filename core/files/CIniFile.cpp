/*
 * Parses INI text line by line into sections that keep their entries in order, with hash maps from
 * names to positions. ReadFile and ParseBuffer both cut the input into lines and give them to
 * ParseLine, which tracks the current section in the caller's variable and stores entries through
 * SetValue. A repeated name therefore keeps its place and takes the last value. Entries are never
 * removed singly, which keeps the stored positions valid until Clear empties everything.
 */
#include "core/files/CIniFile.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr char16_t kBlanks[] = u" \t";

bool IsSpace(char16_t c)
{
    // The range covers tab, line feed, vertical tab, form feed and carriage return, the white
    // space of the "C" locale.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The ASCII run of the value after leading white space; number parsers need no more.
std::string NumberText(const CString& value)
{
    std::string text;
    int i = 0;
    while (i < value.GetLength() && IsSpace(value.GetAt(i)))
        ++i;
    // Stopping at the first non-ASCII unit makes the narrowing to char lossless.
    for (; i < value.GetLength() && value.GetAt(i) < 0x80; ++i)
        text.push_back(static_cast<char>(value.GetAt(i)));
    return text;
}

// Reads an optional sign and then digits up to the first other character; without digits the
// result is 0.
int ParseInt(const CString& value)
{
    const std::string text = NumberText(value);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long result = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        result = result * 10 + (text[i] - '0');
        // Stops before long long can overflow. INT_MAX + 1 itself may pass because it is the
        // magnitude of INT_MIN; "99999999999" stops at 9999999999 and is clamped below.
        if (result > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        result = -result;
    if (result > INT_MAX)
        return INT_MAX;
    if (result < INT_MIN)
        return INT_MIN;
    return static_cast<int>(result);
}

double ParseDouble(const CString& value)
{
    const std::string text = NumberText(value);
    std::size_t i = 0;
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no plus, and a minus would hide the
    // 0x prefix tested next.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double result = 0.0;
    std::chars_format format = std::chars_format::general;
    // from_chars does not take the prefix in hex format, so it is skipped here: "0x1p4" is parsed
    // as "1p4" and gives 16. A bare "0x" stays in general format and reads as 0.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
        format = std::chars_format::hex;
    }
    // from_chars reads in the "C" conventions whatever the process locale is.
    const auto parsed = std::from_chars(first, last, result, format);
    if (parsed.ec == std::errc::invalid_argument)
        return 0.0;
    return negative ? -result : result;
}

// Editors on both systems save UTF-8 with a byte-order mark; taken as text it would hide the
// first section header and lose that whole section.
std::string_view SkipUtf8Mark(std::string_view text)
{
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        return text.substr(3);
    return text;
}

} // namespace

// The maps hold positions in the vectors, so all three containers must be emptied together. The
// path and the error text stay.
void CIniFile::Clear()
{
    m_sections.clear();
    m_sectionNames.clear();
    m_sectionIndex.clear();
}

bool CIniFile::ReadFile()
{
    const std::filesystem::path fsPath(CStringToAnsi(m_path));
    std::error_code ec;
    if (m_path.IsEmpty() || !std::filesystem::exists(fsPath, ec))
        return false;
    // Only regular files are read: a folder cannot be, and a device or a pipe could feed one
    // endless line.
    std::FILE* file = nullptr;
    if (std::filesystem::is_regular_file(fsPath, ec))
        file = std::fopen(fsPath.c_str(), "rb");
    if (file == nullptr) {
        m_error = u"Unable to open ini file.";
        return false;
    }
    // Starts empty for each read, so entries before the first header are ignored even if an
    // earlier read ended inside a section.
    CString current;
    std::string line;
    bool firstLine = true;
    char block[4096];
    std::size_t got = 0;
    // The line is kept across blocks and converted only once complete, so a multi-byte character
    // split between two blocks reaches the conversion whole.
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            if (block[i] == '\n') {
                ParseLine(AnsiToCString(firstLine ? SkipUtf8Mark(line) : line), current);
                firstLine = false;
                line.clear();
            } else {
                line.push_back(block[i]);
            }
        }
    }
    if (!line.empty())
        ParseLine(AnsiToCString(firstLine ? SkipUtf8Mark(line) : line), current);
    std::fclose(file);
    return true;
}

bool CIniFile::ParseBuffer(const void* bytes, int length)
{
    if (length < 0 || (bytes == nullptr && length > 0))
        return false;
    const char* text = static_cast<const char*>(bytes);
    CString current;
    int start = 0;
    // Passing exactly three bytes makes an empty result mean that they are the mark. The loop
    // below may still begin at 0, since the mark contains no line feed and start cannot exceed i
    // there.
    if (length >= 3 && SkipUtf8Mark(std::string_view(text, 3)).empty())
        start = 3;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            ParseLine(AnsiToCString(std::string_view(text + start, static_cast<std::size_t>(i - start))), current);
            start = i + 1;
        }
    }
    // Text ending in a line feed leaves start equal to length, so no extra line is parsed.
    if (start < length)
        ParseLine(AnsiToCString(std::string_view(text + start, static_cast<std::size_t>(length - start))), current);
    return true;
}

void CIniFile::ParseLine(CString line, CString& current)
{
    // This also removes the carriage return left over from CR LF line ends.
    line.Trim();
    // Only '#' starts a comment; inside a section, ";a=1" is stored under the name ";a".
    if (line.IsEmpty() || line.GetAt(0) == u'#')
        return;
    // All outer brackets are stripped, so "[[a]]" names section "a". "[]" leaves the name empty,
    // and entries are then ignored until the next named header.
    if (line.GetAt(0) == u'[' && line.GetAt(line.GetLength() - 1) == u']') {
        // The section itself appears with its first entry, so "[x]" alone leaves nothing.
        current = line.TrimLeft(u'[').TrimRight(u']');
        return;
    }
    // The first '=' divides the line and later ones belong to the value: "a = b=c" gives "a" and
    // "b=c". A position below 1 means there is no '=' or no name before it.
    const int equals = line.Find(u'=');
    if (current.IsEmpty() || equals < 1)
        return;
    CString name = line.Left(equals);
    CString value = line.Mid(equals + 1);
    name.TrimRight(kBlanks);
    value.TrimLeft(kBlanks);
    SetValue(current, name, value, true);
}

const CIniFile::Section* CIniFile::FindSection(LPCTSTR section) const
{
    // The pointer returned goes into m_sections and must not be kept across a SetValue that adds a
    // section, as the vector may reallocate.
    const auto found = m_sectionIndex.find(CString(section));
    return found == m_sectionIndex.end() ? nullptr : &m_sections[static_cast<std::size_t>(found->second)];
}

int CIniFile::GetNameCount(LPCTSTR section) const
{
    const Section* record = FindSection(section);
    return record == nullptr ? -1 : static_cast<int>(record->names.size());
}

// A successful lookup leaves the error text as it was, so that text describes the latest failure,
// not necessarily the latest call.
CString CIniFile::GetValue(LPCTSTR section, LPCTSTR name)
{
    const Section* record = FindSection(section);
    if (record == nullptr) {
        m_error = u"Unable to locate specified key.";
        return CString();
    }
    const auto found = record->index.find(CString(name));
    if (found == record->index.end()) {
        m_error = u"Unable to locate specified value.";
        return CString();
    }
    return record->values[static_cast<std::size_t>(found->second)];
}

int CIniFile::GetValueInt(LPCTSTR section, LPCTSTR name)
{
    return ParseInt(GetValue(section, name));
}

double CIniFile::GetValueDouble(LPCTSTR section, LPCTSTR name)
{
    return ParseDouble(GetValue(section, name));
}

bool CIniFile::SetValue(LPCTSTR section, LPCTSTR name, LPCTSTR value, bool create)
{
    const CString sectionName(section);
    const CString key(name);
    auto found = m_sectionIndex.find(sectionName);
    if (found == m_sectionIndex.end()) {
        if (!create)
            return false;
        // The index takes the size before the append, which is the new record's position. The map
        // and both vectors must grow together.
        found = m_sectionIndex.emplace(sectionName, static_cast<int>(m_sections.size())).first;
        m_sections.emplace_back();
        m_sectionNames.push_back(sectionName);
    }
    Section& record = m_sections[static_cast<std::size_t>(found->second)];
    const auto slot = record.index.find(key);
    if (slot != record.index.end()) {
        // An existing entry is overwritten whether or not create is set.
        record.values[static_cast<std::size_t>(slot->second)] = CString(value);
        return true;
    }
    if (!create)
        return false;
    record.index.emplace(key, static_cast<int>(record.names.size()));
    record.names.push_back(key);
    record.values.emplace_back(value);
    return true;
}
