/*
 * Turns the text of a language resource file into the maps of a LangResource, or refuses the whole
 * text with a line number and a reason. ParseLangResource hands an empty result to a Parser, whose
 * Run cuts the text into lines. Each line either opens a section or goes to the handler of the
 * section that is open, so entries depend on the header before them. The handlers share small
 * readers for words, numbers, keys and escaped text, and write through pointers into the result
 * that last until the section closes. Any failure returns false up the whole chain and stops the
 * parse.
 */
#include "platform/lang/LangResource.h"

#include <algorithm>

#include <charconv>
#include <cstdint>
#include <utility>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Works on the view only: the result points into the caller's text, so nothing is copied and the
// text must outlive it. Text made of blanks alone gives an empty view.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Splits off the first blank-separated word; rest keeps what follows it,
// trimmed.
std::string_view NextWord(std::string_view& rest)
{
    // With "12  a.png 3" the word is "12" and rest becomes "a.png 3". When nothing is left the
    // word is empty, which ParseNumber refuses, so callers notice a missing field without a check
    // of their own.
    rest = Trim(rest);
    std::size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end])) {
        ++end;
    }
    const std::string_view word = rest.substr(0, end);
    rest = Trim(rest.substr(end));
    return word;
}

// Decimal or 0x-hexadecimal, no sign, at most max.
bool ParseNumber(std::string_view s, unsigned max, unsigned& out)
{
    int base = 10;
    // A bare "0x" is too short to count as hexadecimal, stays in base 10 and fails below because
    // reading stops at the 'x'. A leading zero alone does not change the base: "010" is ten.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) {
        return false;
    }
    std::uint64_t value = 0;
    // The whole word must be used up, so "12ab" fails because reading stops at 'a'. A number too
    // big for 64 bits comes back as an error in ec, and one that fits is then held against max. On
    // failure out keeps its old value.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size() || value > max) {
        return false;
    }
    out = unsigned(value);
    return true;
}

// Strict UTF-8 to UTF-16: overlong forms, surrogates and values beyond
// U+10FFFF are refused rather than guessed at.
bool DecodeUtf8(std::string_view in, std::u16string& out)
{
    out.clear();
    // The byte count is always enough room: sequences of one to three bytes become one UTF-16
    // unit, and four bytes become two.
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const unsigned char lead = static_cast<unsigned char>(in[i]);
        if (lead < 0x80) {
            out.push_back(char16_t(lead));
            ++i;
            continue;
        }
        int extra = 0;
        std::uint32_t cp = 0;
        // The smallest code point that needs a sequence of this length. A smaller decoded value
        // means an overlong form: C0 80 decodes to 0, below 0x80, and is refused.
        std::uint32_t min = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            min = 0x10000;
        } else {
            // Reached by a continuation byte (0x80 to 0xBF) with no lead before it, and by 0xF8
            // and above, which start no valid sequence.
            return false;
        }
        // The sequence takes extra + 1 bytes counting the lead, so this many or fewer left means
        // it is cut off. The check must come before the loop, which reads up to in[i + extra].
        if (in.size() - i <= std::size_t(extra)) {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(in[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds its low six bits: for C3 A9, cp starts at 3 and becomes
            // (3 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        // Code points beyond 16 bits become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
        // upper bits give 0xD83D and its low ten bits 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += std::size_t(extra) + 1;
    }
    return true;
}

// Blanks at the ends of a text have been trimmed by the caller; "\s" stands
// for a blank that must survive that.
bool Unescape(std::string_view in, std::string& out, std::string& why)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out.push_back(in[i]);
            continue;
        }
        // Steps onto the character after the backslash, so the pair is consumed together. In this
        // way two backslashes followed by 'n' give one backslash and the letter n, not a line
        // feed.
        if (++i == in.size()) {
            why = "backslash at the end of the text";
            return false;
        }
        switch (in[i]) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 's': out.push_back(' '); break;
        case '\\': out.push_back('\\'); break;
        default:
            why = std::string("unknown escape \\") + in[i] + " (allowed: \\n \\t \\s \\\\)";
            return false;
        }
    }
    return true;
}

// Resource file names are joined to the program folder, so only plain
// relative names are taken: no absolute path, no "..", no backslash.
bool IsSafeRelativeName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    // The bound includes name.size() so that the part after a trailing '/' is looked at too; it is
    // empty there, and the next start lies past the end and stops the loop.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        // Whole path parts are compared, so "a/../b" is refused while "a..b" passes.
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Strings to Dialogs hold ID = value lines and are read by KeyValue. Menu, ToolBar, Accelerators
// and Dialog have a line reader each and need their matching target set in Parser. None is the
// state before the first header.
enum class Section { None, Strings, DocStrings, Bitmaps, Icons, Cursors, Dialogs, Menu, ToolBar, Accelerators, Dialog };

// Key names an accelerator may use beside letters, digits and F1-F24, with
// their virtual-key codes.
constexpr std::pair<std::string_view, unsigned> kKeyNames[] = {
    {"Back", 0x08},   {"Tab", 0x09},   {"Return", 0x0D}, {"Enter", 0x0D},    {"Escape", 0x1B},
    {"Space", 0x20},  {"PageUp", 0x21}, {"PageDown", 0x22}, {"End", 0x23},   {"Home", 0x24},
    {"Left", 0x25},   {"Up", 0x26},    {"Right", 0x27},  {"Down", 0x28},     {"Insert", 0x2D},
    {"Delete", 0x2E}, {"Add", 0x6B},   {"Subtract", 0x6D}, {"[", 0xDB}, {"]", 0xDD},
};

// "Ctrl+Shift+Z" -> modifiers and virtual key; false for anything else.
bool ParseAccelKey(std::string_view text, LangAccelerator& out)
{
    out.modifiers = 0;
    while (true) {
        const std::size_t plus = text.find('+');
        // A '+' in last place separates nothing and ends the loop. "Ctrl+" therefore reaches the
        // key checks unsplit and matches none of them; the plus key is written "Add".
        if (plus == std::string_view::npos || plus + 1 == text.size())
            break;
        const std::string_view word = text.substr(0, plus);
        if (word == "Ctrl")
            out.modifiers |= LangAccelerator::Control;
        else if (word == "Shift")
            out.modifiers |= LangAccelerator::Shift;
        else if (word == "Alt")
            out.modifiers |= LangAccelerator::Alt;
        else
            return false;
        text.remove_prefix(plus + 1);
    }
    // For capital letters and digits the virtual-key code equals the ASCII code, so "Z" gives
    // 0x5A. Lower-case letters are refused.
    if (text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9'))) {
        out.key = unsigned(text[0]);
        return true;
    }
    // At most two digits follow the 'F', so n cannot overflow. A lone "F" has already been taken
    // as the letter above.
    if (text.size() >= 2 && text.size() <= 3 && text[0] == 'F') {
        unsigned n = 0;
        for (char c : text.substr(1)) {
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + unsigned(c - '0');
        }
        if (n < 1 || n > 24)
            return false;
        // The function keys are consecutive from 0x70: F1 gives 0x70 and F24 gives 0x87.
        out.key = 0x70 + n - 1;
        return true;
    }
    for (const auto& [name, vk] : kKeyNames) {
        if (text == name) {
            out.key = vk;
            return true;
        }
    }
    return false;
}

// Holds the state of one parse. It serves a single Run, since the line counter is not reset, and
// the LangResource given to it must outlive it. A method that returns false has left the reason in
// m_why, to which Run adds the line number.
class Parser {
public:
    explicit Parser(LangResource& out) : m_out(out) {}

    bool Run(std::string_view text, std::string& error);

private:
    bool Line(std::string_view line);
    bool SectionHeader(std::string_view header);
    bool KeyValue(std::string_view line);
    bool MenuLine(std::string_view line);
    bool ToolBarLine(std::string_view line);
    bool AccelLine(std::string_view line);
    bool DialogLine(std::string_view line);
    bool CloseSection();
    bool Text(std::string_view raw, CString& out);
    // Returns false in every case, so a caller can record the reason and leave in one statement.
    bool Fail(std::string why)
    {
        m_why = std::move(why);
        return false;
    }

    LangResource& m_out;
    std::string m_why;
    // Counts from 1 once the first line is taken; blank and comment lines count too, so it matches
    // what an editor shows.
    int m_lineNo = 0;
    Section m_section = Section::None;
    // This and the three pointers below lead to the entry of the open section, inside a std::map
    // of m_out. Map nodes do not move when others are added, so the pointers hold until
    // CloseSection clears them.
    LangMenu* m_menu = nullptr;
    LangToolBar* m_toolBar = nullptr;
    LangAccelTable* m_accel = nullptr;
    LangDialogTemplate* m_dialog = nullptr;
    // Open popups of the current menu: the entry list being filled and the
    // line that opened it. Entries are only appended to the innermost list,
    // so the pointers into outer lists stay valid.
    std::vector<std::pair<std::vector<LangMenuItem>*, int>> m_open;
};

bool Parser::Run(std::string_view text, std::string& error)
{
    if (text.size() > LANG_MAX_FILE_BYTES) {
        error = "file is larger than " + std::to_string(LANG_MAX_FILE_BYTES) + " bytes";
        return false;
    }
    // Skips a UTF-8 byte order mark, which would otherwise be read as the start of the first line
    // and hide a '#' or '[' behind it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    bool ok = true;
    while (ok && !text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a further line feed the last line takes all that remains and text becomes empty,
        // which ends the loop. A line feed at the very end adds no extra line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++m_lineNo;
        ok = Line(line);
    }
    if (ok) {
        // The last section has no following header to close it, so a popup still open at the end
        // of the text is caught here. The error then carries the number of the last line, and its
        // message names the line of the popup.
        ok = CloseSection();
    }
    if (!ok) {
        error = "line " + std::to_string(m_lineNo) + ": " + m_why;
    }
    return ok;
}

bool Parser::Line(std::string_view line)
{
    const std::string_view trimmed = Trim(line);
    // A '#' starts a comment only as the first character that is not blank. Later in a line it
    // belongs to the value.
    if (trimmed.empty() || trimmed.front() == '#') {
        return true;
    }
    if (trimmed.front() == '[') {
        return SectionHeader(trimmed);
    }
    switch (m_section) {
    case Section::None:
        return Fail("entry outside a section; open one with [strings], [menu ID] ...");
    case Section::Menu:
        return MenuLine(trimmed);
    case Section::ToolBar:
        return ToolBarLine(trimmed);
    case Section::Accelerators:
        return AccelLine(trimmed);
    case Section::Dialog:
        return DialogLine(trimmed);
    default:
        // Receives the untrimmed line, as KeyValue trims both sides of the '=' itself.
        return KeyValue(line);
    }
}

bool Parser::CloseSection()
{
    // The menu's own entry list sits at the bottom of the stack.
    if (m_open.size() > 1) {
        // m_open is empty outside a menu, so this can be reached only from a menu section. The
        // state is left as it stands because the failure ends the parse.
        return Fail("popup opened on line " + std::to_string(m_open.back().second) + " has no end");
    }
    m_open.clear();
    m_menu = nullptr;
    m_toolBar = nullptr;
    m_accel = nullptr;
    m_dialog = nullptr;
    m_section = Section::None;
    return true;
}

bool Parser::SectionHeader(std::string_view header)
{
    // Line calls this only for text that starts with '[', so back() has a character to read. A
    // lone "[" fails here, which leaves at least two characters for the substr below.
    if (header.back() != ']') {
        return Fail("section header without ']'");
    }
    if (!CloseSection()) {
        return false;
    }
    std::string_view rest = header.substr(1, header.size() - 2);
    const std::string_view name = NextWord(rest);
    static constexpr std::pair<std::string_view, Section> kPlain[] = {
        {"strings", Section::Strings}, {"docstrings", Section::DocStrings},
        {"bitmaps", Section::Bitmaps}, {"icons", Section::Icons},
        {"cursors", Section::Cursors}, {"dialogs", Section::Dialogs},
    };
    for (const auto& [word, section] : kPlain) {
        // A plain section may appear more than once; its entries join the same map, so a repeated
        // ID is found across both. With extra words, as in "[strings 5]", the header matches
        // nothing and ends as unknown.
        if (name == word && rest.empty()) {
            m_section = section;
            return true;
        }
    }
    if (name == "dialog") {
        unsigned id = 0;
        if (!ParseNumber(rest, LANG_MAX_ID, id)) {
            return Fail("bad id in [dialog ID] (0 to 65535, decimal or 0x-hex)");
        }
        // Makes an empty entry, or finds the one already there and reports fresh as false. Unlike
        // the plain sections, a numbered one can thus be opened only once for each ID.
        auto [it, fresh] = m_out.dialogTemplates.try_emplace(id);
        if (!fresh) {
            return Fail("dialog " + std::to_string(id) + " is defined twice");
        }
        it->second.id = id;
        m_dialog = &it->second;
        m_section = Section::Dialog;
        return true;
    }
    if (name == "accelerators") {
        unsigned id = 0;
        if (!ParseNumber(rest, LANG_MAX_ID, id)) {
            return Fail("bad id in [accelerators ID] (0 to 65535, decimal or 0x-hex)");
        }
        auto [it, fresh] = m_out.accelerators.try_emplace(id);
        if (!fresh) {
            return Fail("accelerators " + std::to_string(id) + " are defined twice");
        }
        it->second.id = id;
        m_accel = &it->second;
        m_section = Section::Accelerators;
        return true;
    }
    if (name == "menu" || name == "toolbar") {
        unsigned id = 0;
        if (!ParseNumber(rest, LANG_MAX_ID, id)) {
            return Fail("bad id in [" + std::string(name) + " ID] (0 to 65535, decimal or 0x-hex)");
        }
        if (name == "menu") {
            auto [it, fresh] = m_out.menus.try_emplace(id);
            if (!fresh) {
                return Fail("menu " + std::to_string(id) + " is defined twice");
            }
            it->second.id = id;
            m_menu = &it->second;
            // The menu's own list goes in first, so MenuLine always has an innermost list to
            // append to, and a stack of one means that no popup is open.
            m_open.emplace_back(&m_menu->items, m_lineNo);
            m_section = Section::Menu;
        } else {
            auto [it, fresh] = m_out.toolBars.try_emplace(id);
            if (!fresh) {
                return Fail("tool bar " + std::to_string(id) + " is defined twice");
            }
            it->second.id = id;
            m_toolBar = &it->second;
            m_section = Section::ToolBar;
        }
        return true;
    }
    return Fail("unknown section [" + std::string(header.substr(1, header.size() - 2)) +
                "]; allowed: strings, docstrings, bitmaps, icons, cursors, dialogs, menu ID, toolbar ID, accelerators ID, dialog ID");
}

bool Parser::Text(std::string_view raw, CString& out)
{
    std::string bytes;
    // Trimming comes before unescaping, so " Save as\s " keeps one blank at its end. Unescaping
    // the bytes before decoding is sound because a backslash byte never occurs inside a multi-byte
    // UTF-8 sequence.
    if (!Unescape(Trim(raw), bytes, m_why)) {
        return false;
    }
    std::u16string wide;
    if (!DecodeUtf8(bytes, wide)) {
        return Fail("text is not valid UTF-8");
    }
    out = CString(std::u16string_view(wide));
    return true;
}

template <class Map>
bool Insert(Map& map, unsigned id, typename Map::mapped_type value, std::string& why)
{
    // emplace leaves an existing entry alone, so a repeated ID is reported and does not replace
    // the first value.
    if (!map.emplace(id, std::move(value)).second) {
        why = "id " + std::to_string(id) + " is defined twice in this section";
        return false;
    }
    return true;
}

bool Parser::KeyValue(std::string_view line)
{
    // Only the first '=' divides the line: "5 = a=b" gives ID 5 the text "a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return Fail("expected ID = value");
    }
    unsigned id = 0;
    if (!ParseNumber(Trim(line.substr(0, eq)), LANG_MAX_ID, id)) {
        return Fail("bad id '" + std::string(Trim(line.substr(0, eq))) +
                    "' (0 to 65535, decimal or 0x-hex)");
    }
    const std::string_view value = line.substr(eq + 1);
    switch (m_section) {
    case Section::Strings:
    case Section::DocStrings: {
        CString text;
        if (!Text(value, text)) {
            return false;
        }
        auto& map = m_section == Section::Strings ? m_out.strings : m_out.docStrings;
        return Insert(map, id, std::move(text), m_why);
    }
    case Section::Bitmaps:
    case Section::Icons: {
        const std::string_view name = Trim(value);
        if (!IsSafeRelativeName(name)) {
            return Fail("file name must be relative, without '..' or '\\'");
        }
        auto& map = m_section == Section::Bitmaps ? m_out.bitmaps : m_out.icons;
        return Insert(map, id, std::string(name), m_why);
    }
    case Section::Cursors: {
        std::string_view rest = value;
        const std::string_view name = NextWord(rest);
        const std::string_view x = NextWord(rest);
        const std::string_view y = NextWord(rest);
        unsigned hotX = 0;
        unsigned hotY = 0;
        // Words beyond the three are still in rest and missing ones are empty, so "7 = a.png 3"
        // and "7 = a.png 3 4 5" both fail. As the name is a single word, it cannot contain blanks.
        if (!rest.empty() || !ParseNumber(x, LANG_MAX_HOT_SPOT, hotX) || !ParseNumber(y, LANG_MAX_HOT_SPOT, hotY)) {
            return Fail("expected ID = file x y (hot spot 0 to 255)");
        }
        if (!IsSafeRelativeName(name)) {
            return Fail("file name must be relative, without '..' or '\\'");
        }
        // A repeated ID passes even when the map is full, so that Insert can report it as a
        // duplicate and not as one cursor too many.
        if (m_out.cursors.size() >= LANG_MAX_CURSORS && !m_out.cursors.count(id)) {
            return Fail("too many cursors");
        }
        return Insert(m_out.cursors, id, LangCursor{std::string(name), int(hotX), int(hotY)}, m_why);
    }
    case Section::Dialogs: {
        std::string_view rest = value;
        const std::string_view w = NextWord(rest);
        const std::string_view h = NextWord(rest);
        unsigned width = 0;
        unsigned height = 0;
        if (!rest.empty() || !ParseNumber(w, 32767, width) || !ParseNumber(h, 32767, height) ||
            width == 0 || height == 0) {
            return Fail("expected ID = width height (1 to 32767 dialog units)");
        }
        return Insert(m_out.dialogs, id, LangDialogSize{int(width), int(height)}, m_why);
    }
    default:
        return Fail("internal: no key-value section");
    }
}

bool Parser::MenuLine(std::string_view line)
{
    std::string_view rest = line;
    const std::string_view keyword = NextWord(rest);
    // The innermost open list: the menu's own, or that of the popup opened last and not yet ended.
    std::vector<LangMenuItem>& items = *m_open.back().first;
    LangMenuItem entry;
    if (keyword == "end") {
        if (!rest.empty()) {
            return Fail("nothing may follow 'end'");
        }
        // The bottom list belongs to the menu and is removed by CloseSection; popping it here
        // would leave the next line without a list.
        if (m_open.size() == 1) {
            return Fail("'end' without an open popup");
        }
        m_open.pop_back();
        return true;
    }
    if (keyword == "separator") {
        if (!rest.empty()) {
            return Fail("nothing may follow 'separator'");
        }
        entry.kind = LangMenuItem::Kind::Separator;
        items.push_back(std::move(entry));
        return true;
    }
    if (keyword == "popup") {
        // The stack also counts the menu's own list. With a limit of 16, the 16th nested popup
        // sees a size of 16 and passes, and the 17th sees 17 and is refused.
        if (int(m_open.size()) > LANG_MAX_MENU_DEPTH) {
            return Fail("popups nest deeper than " + std::to_string(LANG_MAX_MENU_DEPTH));
        }
        entry.kind = LangMenuItem::Kind::Popup;
        if (!Text(rest, entry.text)) {
            return false;
        }
        // The entry has to be stored before its list is pushed: the pointer must lead to the list
        // inside the menu, not to that of the local entry, which is gone after this call.
        items.push_back(std::move(entry));
        m_open.emplace_back(&items.back().items, m_lineNo);
        return true;
    }
    if (keyword == "item") {
        unsigned id = 0;
        if (!ParseNumber(NextWord(rest), LANG_MAX_ID, id)) {
            return Fail("expected item ID text (ID 0 to 65535)");
        }
        entry.kind = LangMenuItem::Kind::Item;
        entry.id = id;
        // After the ID word, rest is the whole remaining text, so blanks between its words are
        // kept. An empty text is accepted.
        if (!Text(rest, entry.text)) {
            return false;
        }
        items.push_back(std::move(entry));
        return true;
    }
    return Fail("unknown menu entry '" + std::string(keyword) +
                "'; allowed: popup, item, separator, end");
}

bool Parser::ToolBarLine(std::string_view line)
{
    std::string_view rest = line;
    const std::string_view keyword = NextWord(rest);
    if (keyword == "bitmap") {
        // The name is all of rest, not one word, so it may contain blanks here, unlike in
        // [cursors].
        if (!IsSafeRelativeName(rest)) {
            return Fail("file name must be relative, without '..' or '\\'");
        }
        m_toolBar->bitmap = std::string(rest);
        return true;
    }
    if (keyword == "size") {
        unsigned w = 0;
        unsigned h = 0;
        const std::string_view ws = NextWord(rest);
        const std::string_view hs = NextWord(rest);
        if (!rest.empty() || !ParseNumber(ws, 256, w) || !ParseNumber(hs, 256, h) || w == 0 ||
            h == 0) {
            return Fail("expected size width height (1 to 256 pixels)");
        }
        m_toolBar->buttonWidth = int(w);
        m_toolBar->buttonHeight = int(h);
        return true;
    }
    if (keyword == "buttons") {
        // Appends to what is there, so a long bar can be spread over several "buttons" lines. The
        // limit covers their sum.
        while (!rest.empty()) {
            unsigned id = 0;
            if (!ParseNumber(NextWord(rest), LANG_MAX_ID, id)) {
                return Fail("bad button id (0 for a separator, else 1 to 65535)");
            }
            if (m_toolBar->buttons.size() >= LANG_MAX_TOOLBAR_BUTTONS) {
                return Fail("more than " + std::to_string(LANG_MAX_TOOLBAR_BUTTONS) + " buttons");
            }
            m_toolBar->buttons.push_back(id);
        }
        return true;
    }
    return Fail("unknown tool-bar entry '" + std::string(keyword) +
                "'; allowed: bitmap, size, buttons");
}

bool Parser::DialogLine(std::string_view line)
{
    std::string_view rest = line;
    const std::string_view keyword = NextWord(rest);
    if (keyword == "caption") {
        return Text(rest, m_dialog->caption);
    }
    if (keyword != "control") {
        return Fail("unknown dialog entry '" + std::string(keyword) + "'; allowed: caption, control");
    }
    // Filled from the line in a fixed order and added to the dialog only when every field has been
    // read. Each NextWord shortens rest, so the reads cannot be reordered; what remains after the
    // style is the text.
    LangDialogControl control;
    unsigned id = 0;
    if (!ParseNumber(NextWord(rest), LANG_MAX_ID, id)) {
        return Fail("expected control ID class x y width height style text");
    }
    const std::string_view className = NextWord(rest);
    if (className.empty() || className.size() > 64 ||
        !std::all_of(className.begin(), className.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '#';
        })) {
        return Fail("bad control class (letters, digits, '_' and '#', at most 64)");
    }
    unsigned box[4] = {};
    for (unsigned& v : box) {
        if (!ParseNumber(NextWord(rest), 4096, v)) {
            return Fail("bad control rectangle (x y width height, 0 to 4096 dialog units)");
        }
    }
    const std::string_view styleWord = NextWord(rest);
    unsigned long long style = 0;
    // "0x" and one to eight digits make 3 to 10 characters. That keeps the value within 32 bits,
    // so the later cast to DWORD loses nothing.
    if (styleWord.size() < 3 || styleWord.size() > 10 || styleWord.substr(0, 2) != "0x") {
        return Fail("bad control style (0x-hexadecimal)");
    }
    for (char c : styleWord.substr(2)) {
        const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (digit < 0) {
            return Fail("bad control style (0x-hexadecimal)");
        }
        // Each digit shifts the value by one hexadecimal place: "0x1F" gives 1, then 1 * 16 + 15 =
        // 31.
        style = style * 16 + unsigned(digit);
    }
    if (m_dialog->controls.size() >= LANG_MAX_DIALOG_CONTROLS) {
        return Fail("more than " + std::to_string(LANG_MAX_DIALOG_CONTROLS) + " controls");
    }
    control.id = id;
    control.className = std::string(className);
    control.x = int(box[0]);
    control.y = int(box[1]);
    control.width = int(box[2]);
    control.height = int(box[3]);
    control.style = DWORD(style);
    if (!Text(rest, control.text)) {
        return false;
    }
    m_dialog->controls.push_back(std::move(control));
    return true;
}

bool Parser::AccelLine(std::string_view line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return Fail("expected key = ID (as Ctrl+Z = 57643)");
    }
    LangAccelerator entry;
    // For "Ctrl+Z = 57643" this sets modifiers to 0x08 and key to 0x5A; the ID is read from the
    // right-hand side below.
    if (!ParseAccelKey(Trim(line.substr(0, equals)), entry)) {
        return Fail("bad key; use Ctrl+, Shift+, Alt+ before A-Z, 0-9, F1-F24 or a key name");
    }
    unsigned id = 0;
    // ParseNumber accepts 0, so it is ruled out separately: an accelerator must name a command.
    if (!ParseNumber(Trim(line.substr(equals + 1)), LANG_MAX_ID, id) || id == 0) {
        return Fail("bad command id (1 to 65535)");
    }
    if (m_accel->entries.size() >= LANG_MAX_ACCELERATORS) {
        return Fail("more than " + std::to_string(LANG_MAX_ACCELERATORS) + " accelerators");
    }
    entry.id = id;
    m_accel->entries.push_back(entry);
    return true;
}

} // namespace

bool ParseLangResource(std::string_view text, LangResource& out, std::string& error)
{
    out = LangResource();
    error.clear();
    Parser parser(out);
    if (!parser.Run(text, error)) {
        // Drops the sections read before the failure, so the caller gets an empty result. The
        // parser still holds pointers into the old content and must not be used after this.
        out = LangResource();
        return false;
    }
    return true;
}
