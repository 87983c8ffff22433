#pragma once
// The regular-expression engine behind CRegExp: a pattern is compiled into a
// program of 16-bit nodes and matched by backtracking over UTF-16 text.
//
// The pattern language is small and has its own class escapes ("\d" digit,
// "\b" blank, "\n" punctuation, ...); it is not a POSIX or Perl dialect. Every
// failure is a negative code, and its text goes to the error sink (standard
// error unless a sink is set).

#include <memory>
#include <vector>

namespace re {

// Error codes. The texts that go with them are printed as "REGEXP ERROR: %s".
enum RegError : int {
    RegErrArgument = -1,     // null pattern, result, program or subject; wrong magic
    RegErrTooBig = -2,       // program longer than kMaxProgram units
    RegErrNoMemory = -3,     // no memory for the program
    RegErrParen = -4,        // unmatched or unterminated ()
    RegErrRange = -5,        // [] range whose end is below its start
    RegErrBracket = -6,      // unmatched []
    RegErrRepeat = -7,       // ?+* follows nothing, operand could be empty, nested
    RegErrTrailing = -8,     // pattern ends in a backslash
    RegErrClassEscape = -9,  // escape of a capital class letter ("\D")
    RegErrTooComplex = -10,  // backtracking exceeded its depth or work limit
    RegErrInternal = -99,    // too many groups, corrupted program
};

constexpr char16_t kMagic = 156;
constexpr int kMaxProgram = 32766; // code units, the magic included
constexpr int kMaxGroups = 32766;

// Node kinds. Each node is three units: the kind, then the 15-bit offset to
// the next node (7 high bits, then 8 low bits; 0 means none), then any operand.
enum RegOp : char16_t {
    OpEnd = 0,
    OpSubjectStart = 1,
    OpSubjectEnd = 2,
    OpAnyChar = 3,
    OpAnyOf = 4,        // zero-terminated set follows
    OpNoneOf = 5,       // zero-terminated set follows
    OpBranch = 6,       // the alternative's first node follows
    OpBack = 7,         // offset points backward
    OpLiteral = 8,      // zero-terminated text follows
    OpEmpty = 9,
    OpStarSimple = 10,  // one single-character node follows
    OpPlusSimple = 11,  // one single-character node follows
    OpClass = 12,       // one unit: class index 0..12
    OpWordStart = 13,
    OpWordEnd = 14,
    OpOpen = 20,        // one unit: group number (10 and up)
    OpOpenN = 21,       // 21..29: groups 1..9
    OpClose = 30,       // one unit: group number (10 and up)
    OpCloseN = 31,      // 31..39: groups 1..9
};

// A compiled pattern.
struct regexp {
    int groupCount = 0;       // groups plus one; slot 0 is the whole match
    char16_t firstChar = 0;   // every match begins with it, or 0
    char16_t anchored = 0;    // 1 when every match begins at offset 0
    int mustOffset = -1;      // index into program of a literal every match contains, or -1
    int mustLength = 0;
    std::vector<char16_t> program; // begins with kMagic
};

// One sub-match: character offsets into the subject, -1 when not set.
struct RegMatch {
    int start = -1;
    int end = -1;
};

// Compiles pattern into *result. Returns 0 or a negative RegError.
int regcomp(const char16_t* pattern, std::unique_ptr<regexp>* result);

// Matches subject (NUL-terminated) against prog, filling up to slotCount
// slots (0 the whole match, 1.. the groups). Returns 1 for a match, 0 for
// none, or a negative RegError.
int regexec(const regexp* prog, const char16_t* subject, int slotCount, RegMatch* slots);

// The group count of prog (groups plus one), or -1 for a null program.
int re_nsubexp(const regexp* prog);

// Where error texts go. The default prints "REGEXP ERROR: <text>\n" to
// standard error. Returns the sink that was set before; null restores the
// default.
using RegErrorSink = void (*)(const char* text);
RegErrorSink RegSetErrorSink(RegErrorSink sink);

} // namespace re
