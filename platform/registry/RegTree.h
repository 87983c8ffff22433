#pragma once
// Folder-private: the in-memory key tree of one store file and its text form.
// Not included outside platform/registry.

#include "platform/mfc/WinTypes.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace regtree {

// Limits that keep a damaged or hostile file from exhausting memory or the stack.
constexpr std::size_t kMaxKeyNameLength = 255;      // UTF-16 units per key name
constexpr std::size_t kMaxValueNameLength = 16383;  // UTF-16 units per value name
constexpr std::size_t kMaxKeyDepth = 512;           // components in one key path
constexpr std::size_t kMaxValueBytes = 16u << 20;   // bytes of one value's data
constexpr std::size_t kMaxFileBytes = 256u << 20;   // a larger store file is not read

// Names compare without regard to case, as the system's registry does; the
// stored spelling is the one used when the key or value was first created.
std::u16string FoldName(std::u16string_view name);

struct RegValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegKey {
    std::u16string name;
    std::vector<RegValue> values;  // creation order, which enumeration keeps
    std::map<std::u16string, std::unique_ptr<RegKey>> subkeys;  // by folded name: sorted

    RegKey* Find(std::u16string_view childName) const;
    RegKey* FindOrCreate(std::u16string_view childName, bool* created);
    RegValue* FindValue(std::u16string_view valueName);
    bool EraseValue(std::u16string_view valueName);
};

// Splits a backslash path into components. One trailing backslash is allowed;
// an empty component elsewhere, an over-long name or an over-deep path fails.
bool SplitPath(std::u16string_view path, std::vector<std::u16string>* parts);

// Parses the text form into root. *badLines counts the damage found: lines
// that cannot be read, a last line cut short, a closing check line that is
// missing or does not match the bytes before it, an empty text. A damaged line
// costs itself and the value lines after it up to the next whole key line, so
// no value lands in another key. A text without the format's first line reads
// as empty with badLines 1. Texts of the first version, which have no check
// line, still read.
void ParseText(std::string_view text, RegKey& root, int* badLines);

// The text form of the whole tree, UTF-8, closed by its check line.
std::string WriteText(const RegKey& root);

}  // namespace regtree
