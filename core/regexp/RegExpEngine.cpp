/*
 * Compiles a pattern into a flat vector of 16-bit nodes linked by relative offsets, then matches
 * UTF-16 text by walking those nodes with an explicit backtrack stack. regcomp runs Compiler, a
 * recursive-descent parser going from Expression through Alternative and Term to Atom, which joins
 * the emitted nodes with Tail and leaves search hints in the regexp. regexec uses those hints to
 * rule out a text or skip start offsets, and lets Matcher try the remaining ones under a single
 * work budget per call. Matching only reads the compiled program, while the error sink is shared
 * by the whole process.
 */
#include "core/regexp/RegExpEngine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <locale>
#include <new>

namespace re {
namespace {

// Parser flags of a term.
enum : int {
    // The bits travel upward through the parser. Term refuses * and + on an operand without
    // FlagWidth and picks the compact loop nodes by FlagSimple; FlagSpStart makes Run look for a
    // literal that every match must contain.
    FlagWorst = 0,
    FlagWidth = 1,   // matches at least one character
    FlagSimple = 2,  // matches exactly one character
    FlagSpStart = 4, // starts with * or +
};

// A valid program needs at least nine units per open group (open, branch,
// close), so deeper nesting can never fit and is refused before the parser's
// recursion grows with it.
constexpr int kMaxNesting = (kMaxProgram - 1) / 9;

// Backtracking limits: the choice points kept at once, and the units of work
// one regexec may spend. Both turn a runaway match into RegErrTooComplex
// instead of a stack overflow or a hang. A node step is one unit; scanning
// characters in a tight loop costs one unit per kScanUnits characters. Work
// that grows with the square of the subject (a try at every offset, each
// going over the rest) is allowed on top, up to a cap, so long lines with
// ordinary patterns still finish; exponential backtracking does not.
constexpr std::size_t kMaxFrames = std::size_t(1) << 20;
// A subject of 1,000 characters gets 10,000,000 + 2 * 1,000 * 1,000 = 12,000,000 units. From 7,072
// characters on the square term exceeds kMaxExtraWork, so the limit stays at 110,000,000.
constexpr long long kMaxWork = 10'000'000;
constexpr long long kMaxExtraWork = 100'000'000;
// The division drops the remainder, so a scan of fewer than 8 characters costs nothing beyond its
// node step.
constexpr long long kScanUnits = 8;

// The position of a letter is the operand stored after OpClass and the case number in ClassTest,
// so the two must be changed together: d is at index 4, which tests digit.
constexpr char16_t kClassLetters[] = u"mabcdglpnsuxw";

// A function-local static is built on first use, so the slot is ready even for a call made during
// static initialization elsewhere.
std::atomic<RegErrorSink>& SinkSlot()
{
    static std::atomic<RegErrorSink> sink{nullptr};
    return sink;
}

void Report(const char* text)
{
    // The pointer is loaded once and then called. A thread that loaded it just before an exchange
    // can therefore still call the sink that was replaced.
    if (RegErrorSink sink = SinkSlot().load())
        sink(text);
    else
        std::fprintf(stderr, "REGEXP ERROR: %s\n", text);
}

// A closing bracket is not listed, so outside a set it is an ordinary character.
bool IsSpecial(char16_t c)
{
    switch (c) {
    case u'^': case u'$': case u'.': case u'[': case u'(': case u')':
    case u'|': case u'?': case u'+': case u'*': case u'\\':
        return true;
    default:
        return false;
    }
}

bool IsRepeatOp(char16_t c)
{
    return c == u'*' || c == u'+' || c == u'?';
}

int ClassIndex(char16_t c)
{
    for (int i = 0; kClassLetters[i] != 0; ++i) {
        if (kClassLetters[i] == c)
            return i;
    }
    return -1;
}

// Classification follows Unicode whatever the process locale is, so that a
// pattern matches the same text on every machine.
const std::ctype<wchar_t>& WideClassifier()
{
    struct Classifier {
        std::locale locale;
        const std::ctype<wchar_t>* facet;
    };
    // Built once, on the first class test. The first locale name that loads wins; a name the
    // system lacks throws runtime_error and the next is tried. If none loads, the classic locale
    // stays and decides the classes.
    static const Classifier classifier = [] {
        std::locale loc = std::locale::classic();
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            try {
                loc = std::locale(name);
                break;
            } catch (const std::runtime_error&) {
            }
        }
        // The facet lives as long as the locale kept beside it.
        const auto* facet = &std::use_facet<std::ctype<wchar_t>>(loc);
        return Classifier{loc, facet};
    }();
    return *classifier.facet;
}

// Tests a single UTF-16 unit, so the halves of a surrogate pair are classified separately. Blank
// is fixed to tab and space without asking the locale, and an unknown index matches nothing.
bool ClassTest(int index, char16_t c)
{
    using B = std::ctype_base;
    const wchar_t w = static_cast<wchar_t>(c);
    const std::ctype<wchar_t>& ct = WideClassifier();
    switch (index) {
    case 0: return ct.is(B::alnum, w);
    case 1: return ct.is(B::alpha, w);
    case 2: return c == u'\t' || c == u' ';
    case 3: return ct.is(B::cntrl, w);
    case 4: return ct.is(B::digit, w);
    case 5: return ct.is(B::graph, w);
    case 6: return ct.is(B::lower, w);
    case 7: return ct.is(B::print, w);
    case 8: return ct.is(B::punct, w);
    case 9: return ct.is(B::space, w);
    case 10: return ct.is(B::upper, w);
    case 11: return ct.is(B::xdigit, w);
    case 12: return c == u'_' || ct.is(B::alnum, w);
    default: return false;
    }
}

bool IsWordChar(char16_t c)
{
    return ClassTest(12, c);
}

// Groups 1 to 9 have their number in the kind itself (21 to 29 here), while kind 20 has it in an
// operand unit.
bool IsOpen(char16_t op) { return op == OpOpen || (op >= OpOpenN && op < OpOpenN + 9); }
bool IsClose(char16_t op) { return op == OpClose || (op >= OpCloseN && op < OpCloseN + 9); }

// Offset of the next node, 0 when none (the 15 bits of units 1 and 2).
int NextOffset(const std::vector<char16_t>& code, int p)
{
    // A header that would reach outside the program reads as having no successor, so walking a
    // chain cannot index past the vector.
    if (p < 0 || std::size_t(p) + 2 >= code.size())
        return 0;
    // An offset of 300 is stored as 1 and 44, and comes back as 1 * 256 + 44. Fifteen bits reach
    // 32767, which covers the longest program allowed.
    return ((code[p + 1] & 0x7F) << 8) | (code[p + 2] & 0xFF);
}

// Returns -1 at the end of a chain. Offsets are stored unsigned, and only OpBack subtracts its
// own, which is how loops return to an earlier node.
int NextNode(const std::vector<char16_t>& code, int p)
{
    const int offset = NextOffset(code, p);
    if (offset == 0)
        return -1;
    return code[p] == OpBack ? p - offset : p + offset;
}

// ---------------------------------------------------------------------------
// Compiler

class Compiler {
public:
    // Keeps the pointer without copying the text, so the pattern must outlive the object and end
    // in NUL. The parser stops at that NUL and does not step past it.
    explicit Compiler(const char16_t* pattern) : m_pattern(pattern) {}

    int Run(regexp& out);

private:
    int Expression(bool paren, int depth, int& flags);
    int Alternative(int depth, int& flags);
    int Term(int depth, int& flags);
    int Atom(int depth, int& flags);
    int BracketSet(int& flags);

    int Node(char16_t op);
    void Emit(char16_t c);
    void EmitRange(int first, int last);
    void InsertNode(char16_t op, int at);
    void Tail(int p, int target);
    void OperandTail(int p, int target);
    int Fail(int code, const char* text);

    char16_t Peek() const { return m_pattern[m_pos]; }

    const char16_t* m_pattern;
    std::size_t m_pos = 0;
    std::vector<char16_t> m_code;
    int m_size = 0;          // units the program needs, also past the limit
    // Once set it stays set. Parsing goes on, so a syntax error further along is still reported in
    // preference to the size error.
    bool m_counting = false; // past the limit: only count, link nothing
    // Starts at 1 because slot 0 stands for the whole match, which also makes the final value the
    // group count plus one.
    int m_nextGroup = 1;
    int m_error = 0;
};

// Keeps the first code and reports only that one. The -1 returned is not the error but an
// impossible node index, which callers pass up until Run returns m_error.
int Compiler::Fail(int code, const char* text)
{
    if (m_error == 0) {
        m_error = code;
        Report(text);
    }
    return -1;
}

void Compiler::Emit(char16_t c)
{
    if (!m_counting && m_size < kMaxProgram)
        m_code.push_back(c);
    else
        m_counting = true;
    ++m_size;
}

void Compiler::EmitRange(int first, int last)
{
    const int count = last - first + 1;
    if (count <= 0)
        return;
    // A range that does not fit is counted as a whole instead of being stored in part.
    if (m_counting || m_size + count > kMaxProgram) {
        m_counting = true;
        m_size += count;
        return;
    }
    for (int c = first; c <= last; ++c)
        Emit(static_cast<char16_t>(c));
}

// Returns the index of the new node. While counting, that index can lie beyond the stored units,
// so m_code must not be read through it; Tail and OperandTail return early for this reason.
int Compiler::Node(char16_t op)
{
    const int at = m_size;
    Emit(op);
    Emit(0);
    Emit(0);
    return at;
}

// Puts a node of kind op in front of the operand that starts at `at`. Offsets
// are relative, so the moved operand stays intact.
void Compiler::InsertNode(char16_t op, int at)
{
    if (m_counting || m_size + 3 > kMaxProgram) {
        m_counting = true;
        m_size += 3;
        return;
    }
    // No link crosses the insertion point yet: Alternative ties the previous term to this one only
    // after Term returns, and enclosing groups are linked later still. An earlier link across it
    // would end up three units short.
    m_code.insert(m_code.begin() + at, {op, char16_t(0), char16_t(0)});
    m_size += 3;
}

// Links the last node of the chain that starts at p to target.
void Compiler::Tail(int p, int target)
{
    if (m_counting || p < 0)
        return;
    int scan = p;
    // The bound ends the walk even if the links were to form a cycle. Normally it stops at the
    // node whose offset is still 0.
    for (std::size_t guard = 0; guard < m_code.size(); ++guard) {
        const int next = NextNode(m_code, scan);
        if (next < 0)
            break;
        scan = next;
    }
    // The distance is stored as a positive number in both directions, matching how NextNode reads
    // it.
    const int offset = m_code[scan] == OpBack ? scan - target : target - scan;
    m_code[scan + 1] = static_cast<char16_t>((offset >> 8) & 0x7F);
    m_code[scan + 2] = static_cast<char16_t>(offset & 0xFF);
}

// Links the end of a branch's alternative to target; other nodes have none.
void Compiler::OperandTail(int p, int target)
{
    if (m_counting || p < 0 || m_code[p] != OpBranch)
        return;
    // A branch's operand begins right after its three header units. Its own link leads to the next
    // alternative instead, so the two chains have to be closed separately.
    Tail(p + 3, target);
}

// Parses the whole pattern first, then derives hints for regexec, and hands the program over only
// on success. Unit 0 is the magic, so the top-level branch is always node 1.
int Compiler::Run(regexp& out)
{
    try {
        Emit(kMagic);
        int flags = 0;
        if (Expression(false, 0, flags) < 0)
            return m_error;
        if (m_counting) {
            Fail(RegErrTooBig, "regexp too big");
            return m_error;
        }

        out.groupCount = m_nextGroup;
        // The first node is the top-level branch; with a single alternative
        // its operand chain is the whole match and can be inspected.
        constexpr int first = 1;
        const int afterFirst = NextNode(m_code, first);
        // With several alternatives the first branch links to another branch instead of the end
        // node. Nothing inside one alternative then holds for every match, so no hints are set.
        if (afterFirst >= 0 && m_code[afterFirst] == OpEnd) {
            int scan = first + 3;
            // A leading literal is its own node only when no operator applies to it. For "ab*c"
            // the first node is the literal "a", so firstChar is 'a'; for "a*b" it is a loop node
            // and firstChar stays 0.
            if (m_code[scan] == OpLiteral)
                out.firstChar = m_code[scan + 3];
            else if (m_code[scan] == OpSubjectStart)
                out.anchored = 1;
            // A pattern that starts with a repeat gives no first character, so every offset would
            // be tried. A required literal lets regexec reject a text with one search instead.
            if (flags & FlagSpStart) {
                int longest = -1;
                int length = 0;
                for (std::size_t guard = 0; scan >= 0 && guard < m_code.size(); ++guard) {
                    // The walk follows top-level links only. Contents of groups, alternatives and
                    // loop operands are not visited, because a match may do without them.
                    if (m_code[scan] == OpLiteral) {
                        int n = 0;
                        while (m_code[scan + 3 + n] != 0)
                            ++n;
                        // On equal lengths the later literal wins: "x*ab.cd" yields "cd".
                        if (n >= length) {
                            longest = scan + 3;
                            length = n;
                        }
                    }
                    scan = NextNode(m_code, scan);
                }
                out.mustOffset = longest;
                out.mustLength = length;
            }
        }
        out.program = std::move(m_code);
        return 0;
    } catch (const std::bad_alloc&) {
        // Clears any earlier code so that Fail records and reports the lack of memory.
        m_error = 0;
        Fail(RegErrNoMemory, "out of space");
        return m_error;
    }
}

// Parses alternatives separated by | and, when paren is set, the closing parenthesis. The result
// has width only if every alternative does, and starts with a repeat if at least one does.
int Compiler::Expression(bool paren, int depth, int& flags)
{
    flags = FlagWidth;
    if (depth > kMaxNesting)
        return Fail(RegErrTooBig, "regexp too big");

    int group = 0;
    int ret = -1;
    if (paren) {
        if (m_nextGroup > kMaxGroups)
            return Fail(RegErrInternal, "Too many ()");
        // The number is taken before the contents are parsed, so groups count by their opening
        // parenthesis: in "((a)b)" the outer one is 1 and the inner one 2.
        group = m_nextGroup++;
        if (group < 10) {
            ret = Node(static_cast<char16_t>(OpOpenN + group - 1));
        } else {
            ret = Node(OpOpen);
            Emit(static_cast<char16_t>(group));
        }
    }

    int branchFlags = 0;
    int branch = Alternative(depth, branchFlags);
    if (branch < 0)
        return -1;
    if (ret >= 0)
        Tail(ret, branch);
    else
        ret = branch;
    if (!(branchFlags & FlagWidth))
        flags &= ~FlagWidth;
    flags |= branchFlags & FlagSpStart;

    while (Peek() == u'|') {
        ++m_pos;
        branch = Alternative(depth, branchFlags);
        if (branch < 0)
            return -1;
        // Alternatives are chained through their branch nodes, in pattern order, which is also the
        // order in which the matcher tries them.
        Tail(ret, branch);
        if (!(branchFlags & FlagWidth))
            flags &= ~FlagWidth;
        flags |= branchFlags & FlagSpStart;
    }

    int ender;
    if (!paren) {
        ender = Node(OpEnd);
    } else if (group < 10) {
        ender = Node(static_cast<char16_t>(OpCloseN + group - 1));
    } else {
        ender = Node(OpClose);
        Emit(static_cast<char16_t>(group));
    }
    Tail(ret, ender);
    if (!m_counting) {
        // Every alternative continues at the end node.
        int scan = ret;
        // Closing each operand chain here makes every alternative leave through the same end node.
        // Open nodes and the end node are passed over, since OperandTail acts on branches only.
        for (std::size_t guard = 0; scan >= 0 && guard < m_code.size(); ++guard) {
            OperandTail(scan, ender);
            scan = NextNode(m_code, scan);
        }
    }

    if (paren) {
        if (Peek() != u')')
            return Fail(RegErrParen, "unterminated ()");
        ++m_pos;
    } else if (Peek() != 0) {
        if (Peek() == u')')
            return Fail(RegErrParen, "unmatched ()");
        return Fail(RegErrInternal, "internal error: junk on end");
    }
    return ret;
}

int Compiler::Alternative(int depth, int& flags)
{
    flags = FlagWorst;
    const int ret = Node(OpBranch);
    int chain = -1;
    while (Peek() != 0 && Peek() != u'|' && Peek() != u')') {
        int termFlags = 0;
        const int latest = Term(depth, termFlags);
        if (latest < 0)
            return -1;
        // One term with width is enough for the whole alternative, whereas the repeat flag is
        // taken from the first term alone.
        flags |= termFlags & FlagWidth;
        if (chain < 0)
            flags |= termFlags & FlagSpStart;
        else
            Tail(chain, latest);
        chain = latest;
    }
    // An empty alternative, as in "a|", still needs a node in the branch's operand position.
    // Otherwise the matcher would enter whatever was emitted next.
    if (chain < 0)
        Node(OpEmpty);
    return ret;
}

int Compiler::Term(int depth, int& flags)
{
    int atomFlags = 0;
    const int ret = Atom(depth, atomFlags);
    if (ret < 0)
        return -1;
    const char16_t op = Peek();
    if (!IsRepeatOp(op)) {
        flags = atomFlags;
        return ret;
    }
    // Repeating something that can match nothing could loop without advancing. The ? operator
    // takes its operand at most once, so it is exempt.
    if (!(atomFlags & FlagWidth) && op != u'?')
        return Fail(RegErrRepeat, "*+ operand could be empty");
    flags = op == u'*' ? FlagSpStart : op == u'+' ? (FlagWidth | FlagSpStart) : FlagWorst;

    if (op == u'*' && (atomFlags & FlagSimple)) {
        InsertNode(OpStarSimple, ret);
    } else if (op == u'*') {
        // x* becomes a choice of (x, then back to the choice) or (empty).
        InsertNode(OpBranch, ret);
        // The first call ends the operand in a back node, the second points that node at the
        // choice. "(a)*" gives: 4 branch, 7 open, 10 branch, 13 literal, 18 close, 21 back (offset
        // 17, to 4), 24 branch, 27 empty.
        OperandTail(ret, Node(OpBack));
        OperandTail(ret, ret);
        Tail(ret, Node(OpBranch));
        // The empty node also separates this choice from what follows. If the next term began with
        // a branch, as in "(a)*(b)*", a direct link would make it look like a third alternative of
        // this one.
        Tail(ret, Node(OpEmpty));
    } else if (op == u'+' && (atomFlags & FlagSimple)) {
        InsertNode(OpPlusSimple, ret);
    } else if (op == u'+') {
        // x+ becomes x followed by a choice of (back to x) or (empty).
        const int choice = Node(OpBranch);
        Tail(ret, choice);
        // The back node must be emitted directly after the choice, since that position is the
        // choice's operand.
        Tail(Node(OpBack), ret);
        Tail(choice, Node(OpBranch));
        Tail(ret, Node(OpEmpty));
    } else {
        // x? becomes a choice of (x) or (empty).
        InsertNode(OpBranch, ret);
        Tail(ret, Node(OpBranch));
        const int empty = Node(OpEmpty);
        Tail(ret, empty);
        // The taken operand joins the same empty node that the skipped case uses, so both continue
        // at the same place.
        OperandTail(ret, empty);
    }
    ++m_pos;
    if (IsRepeatOp(Peek()))
        return Fail(RegErrRepeat, "nested *?+");
    return ret;
}

// Stores the members one by one up to a zero unit, so [a-e] takes five units. Backslash has no
// special meaning here: [\d] holds a backslash and the letter d.
int Compiler::BracketSet(int& flags)
{
    int ret;
    if (Peek() == u'^') {
        ret = Node(OpNoneOf);
        ++m_pos;
    } else {
        ret = Node(OpAnyOf);
    }
    // A closing bracket or hyphen in first place, also after ^, is a member; without this step
    // []a] would end as an empty set.
    if (Peek() == u']' || Peek() == u'-')
        Emit(m_pattern[m_pos++]);
    while (Peek() != 0 && Peek() != u']') {
        if (Peek() == u'-') {
            // The range starts at the unit just before the hyphen. In [a-c-e] the second hyphen
            // therefore continues from c, and the set becomes a to e.
            const char16_t before = m_pattern[m_pos - 1];
            ++m_pos;
            const char16_t last = Peek();
            if (last == u']' || last == 0) {
                Emit(u'-');
            } else {
                // The first unit of the range is already a member.
                if (before > last)
                    return Fail(RegErrRange, "invalid [] range");
                EmitRange(int(before) + 1, int(last));
                ++m_pos;
            }
        } else {
            Emit(m_pattern[m_pos++]);
        }
    }
    Emit(0);
    if (Peek() != u']')
        return Fail(RegErrBracket, "unmatched []");
    ++m_pos;
    flags |= FlagWidth | FlagSimple;
    return ret;
}

int Compiler::Atom(int depth, int& flags)
{
    flags = FlagWorst;
    const char16_t c = m_pattern[m_pos++];
    switch (c) {
    case u'^':
        return Node(OpSubjectStart);
    case u'$':
        return Node(OpSubjectEnd);
    case u'.':
        flags |= FlagWidth | FlagSimple;
        return Node(OpAnyChar);
    case u'[':
        return BracketSet(flags);
    case u'(': {
        int groupFlags = 0;
        // One level deeper for each parenthesis; Expression checks the depth before it recurses
        // further.
        const int ret = Expression(true, depth + 1, groupFlags);
        if (ret < 0)
            return -1;
        flags |= groupFlags & (FlagWidth | FlagSpStart);
        return ret;
    }
    case 0:
    case u'|':
    case u')':
        --m_pos;
        return Fail(RegErrInternal, "internal error: \\0|) unexpected");
    case u'?':
    case u'+':
    case u'*':
        return Fail(RegErrRepeat, "?+* follows nothing");
    case u'\\': {
        const char16_t e = Peek();
        if (e == 0)
            return Fail(RegErrTrailing, "trailing \\");
        ++m_pos;
        flags |= FlagWidth | FlagSimple;
        if (e == u'<')
            return Node(OpWordStart);
        if (e == u'>')
            return Node(OpWordEnd);
        if (const int index = ClassIndex(e); index >= 0) {
            const int ret = Node(OpClass);
            Emit(static_cast<char16_t>(index));
            return ret;
        }
        // Capitals of class letters are kept free (they read like negated
        // classes elsewhere), so one is refused rather than taken literally.
        if (e >= u'A' && e <= u'Z' && ClassIndex(static_cast<char16_t>(e - u'A' + u'a')) >= 0)
            return Fail(RegErrClassEscape, "invalid class escape");
        // Other escaped characters stand for themselves, in a literal of their own: \. matches a
        // dot, and \E a capital E because e is no class letter.
        const int ret = Node(OpLiteral);
        Emit(e);
        Emit(0);
        return ret;
    }
    default: {
        --m_pos;
        // For "abc*" the run is cut to "ab". The next call of Atom then takes "c" alone, which is
        // a single character and so gets the compact star loop.
        std::size_t length = 0;
        while (m_pattern[m_pos + length] != 0 && !IsSpecial(m_pattern[m_pos + length]))
            ++length;
        if (length == 0)
            return Fail(RegErrInternal, "internal error: strcspn 0");
        // An operator after a run applies to its last character alone.
        if (length > 1 && IsRepeatOp(m_pattern[m_pos + length]))
            --length;
        flags |= FlagWidth;
        if (length == 1)
            flags |= FlagSimple;
        const int ret = Node(OpLiteral);
        for (std::size_t i = 0; i < length; ++i)
            Emit(m_pattern[m_pos++]);
        Emit(0);
        return ret;
    }
    }
}

// ---------------------------------------------------------------------------
// Matcher: backtracking with an explicit stack of the choices and group marks
// a recursive matcher would hold in its frames, so deep repetition costs heap,
// not machine stack.

class Matcher {
public:
    // Keeps references to the program, subject and slots, which must stay valid while it is used.
    // The work limit depends on the subject length.
    Matcher(const regexp& prog, const char16_t* subject, int length, int slotCount, RegMatch* slots)
        : m_code(prog.program), m_subject(subject), m_length(length), m_slotCount(slotCount),
          m_slots(slots),
          m_workLimit(kMaxWork + (length > 10'000 ? kMaxExtraWork
                                                  : std::min(kMaxExtraWork, 2LL * length * length)))
    {
    }

    // Runs the program from a single start offset and can be called repeatedly; the work already
    // spent carries over from one call to the next.
    int Try(int offset);
    bool Charge(long long units);
    bool ChargeScan(long long characters);

private:
    enum FrameKind : int { GroupStart, GroupEnd, Choice, RepeatStar, RepeatPlus };
    struct Frame {
        FrameKind kind;
        int node; // group slot, next alternative, or continuation
        int pos;  // input position
        int count;
    };

    int Run(int pc, int pos);
    bool Push(const Frame& frame);
    bool Resume(int& pc, int& pos);
    void RecordGroups();
    int Repeat(int operand, int pos);
    bool InSet(int set, char16_t c);
    char16_t Unit(int i) const { return i >= 0 && std::size_t(i) < m_code.size() ? m_code[i] : 0; }
    // Reads as 0 past the end. Stored literals contain no 0 unit, so a comparison there fails
    // without a separate bounds check.
    char16_t Char(int pos) const { return pos < m_length ? m_subject[pos] : 0; }
    int TooComplex(const char* text);

    const std::vector<char16_t>& m_code;
    const char16_t* m_subject;
    int m_length;
    int m_slotCount;
    RegMatch* m_slots;
    // Holds the open choices together with the group marks of the current path, oldest at the
    // bottom.
    std::vector<Frame> m_stack;
    long long m_work = 0;
    long long m_workLimit;
    int m_endPos = 0;
    // Stays set for the life of the matcher, so later tries fail at their first step.
    bool m_tooComplex = false;
};

int Matcher::TooComplex(const char* text)
{
    // Reports once, although several callers can run into the limit during the same match.
    if (!m_tooComplex) {
        m_tooComplex = true;
        Report(text);
    }
    return RegErrTooComplex;
}

bool Matcher::Charge(long long units)
{
    m_work += units;
    if (m_work <= m_workLimit)
        return true;
    TooComplex("match too complex");
    return false;
}

bool Matcher::ChargeScan(long long characters)
{
    return Charge(characters / kScanUnits);
}

bool Matcher::Push(const Frame& frame)
{
    if (m_stack.size() >= kMaxFrames) {
        TooComplex("recursion too deep");
        return false;
    }
    m_stack.push_back(frame);
    return true;
}

// Compares in order until a member matches. Members are charged at a quarter of the character
// rate: 64 of them count as 16 characters, which is 2 units.
bool Matcher::InSet(int set, char16_t c)
{
    const int start = set;
    for (char16_t m; (m = Unit(set)) != 0; ++set) {
        if (m == c) {
            ChargeScan((set - start) / 4);
            return true;
        }
    }
    ChargeScan((set - start) / 4);
    return false;
}

// How many characters in a row from pos the single-character node matches.
int Matcher::Repeat(int operand, int pos)
{
    const int start = pos;
    switch (Unit(operand)) {
    case OpAnyChar:
        // Any character matches, so the run reaches the end of the text without a loop.
        pos = m_length;
        break;
    case OpLiteral: {
        const char16_t c = Unit(operand + 3);
        while (pos < m_length && m_subject[pos] == c)
            ++pos;
        break;
    }
    case OpAnyOf:
        while (pos < m_length && InSet(operand + 3, m_subject[pos]))
            ++pos;
        break;
    case OpNoneOf:
        while (pos < m_length && !InSet(operand + 3, m_subject[pos]))
            ++pos;
        break;
    case OpClass:
        while (pos < m_length && ClassTest(Unit(operand + 3), m_subject[pos]))
            ++pos;
        break;
    default:
        Report("internal error: bad call of regrepeat");
        return 0;
    }
    ChargeScan(pos - start);
    return pos - start;
}

void Matcher::RecordGroups()
{
    // Marks are recorded from the innermost outwards, as returning frames
    // would, so a repeated group keeps its last repetition.
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        // Choice and repeat frames hold no group data.
        if (it->kind != GroupStart && it->kind != GroupEnd)
            continue;
        if (it->node >= m_slotCount)
            continue;
        RegMatch& slot = m_slots[it->node];
        int& field = it->kind == GroupStart ? slot.start : slot.end;
        // The walk starts at the top, so the first mark found for a field is the latest. For
        // "(a)*" on "aa" the stack has starts at 0 and 1 and ends at 1 and 2, giving 1 and 2.
        if (field == -1)
            field = it->pos;
    }
}

// Returns to the latest choice with something left to try.
bool Matcher::Resume(int& pc, int& pos)
{
    while (!m_stack.empty()) {
        Frame& f = m_stack.back();
        switch (f.kind) {
        case GroupStart:
        case GroupEnd:
            // Marks are simply dropped: the path that set them is being abandoned, and they must
            // not reach RecordGroups.
            break;
        case Choice:
            if (f.node >= 0 && Unit(f.node) == OpBranch) {
                pc = f.node + 3;
                pos = f.pos;
                // The frame stays on the stack and moves on to the following alternative. When
                // that is no longer a branch, the next visit removes the frame.
                f.node = NextNode(m_code, f.node);
                return true;
            }
            break;
        case RepeatStar:
        case RepeatPlus: {
            const int minimum = f.kind == RepeatStar ? 0 : 1;
            const char16_t nextChar = Unit(f.node) == OpLiteral ? Unit(f.node + 3) : 0;
            // Repeats begin with the longest run and give back at least one character on each
            // return. Counts after which the following literal cannot start are skipped, down to
            // the minimum.
            int count = f.count - 1;
            while (count >= minimum && nextChar != 0 && Char(f.pos + count) != nextChar)
                --count;
            ChargeScan(f.count - count);
            if (count >= minimum) {
                f.count = count;
                pc = f.node;
                pos = f.pos + count;
                return true;
            }
            break;
        }
        }
        m_stack.pop_back();
    }
    return false;
}

int Matcher::Run(int pc, int pos)
{
    int pendingError = 0;
    for (;;) {
        // The scanning helpers ignore the result of ChargeScan, so an exhausted budget is noticed
        // here at the next step, or after a failed node below.
        if (m_tooComplex || !Charge(1))
            return RegErrTooComplex;

        bool fail = false;
        const char16_t op = Unit(pc);
        const int next = NextNode(m_code, pc);
        // Also catches a chain that ended without an end node, since NextNode then gave -1.
        if (pc < 0 || std::size_t(pc) + 2 >= m_code.size()) {
            Report("corrupted pointers");
            pendingError = RegErrInternal;
            fail = true;
        } else {
            switch (op) {
            case OpEnd:
                m_endPos = pos;
                RecordGroups();
                return 1;
            case OpSubjectStart:
                // Compares with the start of the text, not with the offset of the current try.
                fail = pos != 0;
                break;
            case OpSubjectEnd:
                fail = pos != m_length;
                break;
            case OpAnyChar:
                fail = pos >= m_length;
                // Advancing even on failure does no harm: Resume sets pos again, or the try ends.
                ++pos;
                break;
            case OpAnyOf:
                fail = pos >= m_length || !InSet(pc + 3, m_subject[pos]);
                ++pos;
                break;
            case OpNoneOf:
                fail = pos >= m_length || InSet(pc + 3, m_subject[pos]);
                ++pos;
                break;
            case OpLiteral: {
                int i = pc + 3;
                for (char16_t c; !fail && (c = Unit(i)) != 0; ++i, ++pos)
                    fail = Char(pos) != c;
                ChargeScan(i - pc - 3);
                break;
            }
            case OpClass:
                fail = pos >= m_length || !ClassTest(Unit(pc + 3), m_subject[pos]);
                ++pos;
                break;
            case OpWordStart:
                // At offset 0 there is no previous character, so a word character there counts as
                // a word start.
                fail = !(pos < m_length && IsWordChar(m_subject[pos]) &&
                         (pos == 0 || !IsWordChar(m_subject[pos - 1])));
                break;
            case OpWordEnd:
                fail = pos < m_length && IsWordChar(m_subject[pos]);
                break;
            case OpEmpty:
            case OpBack:
                break;
            case OpBranch:
                if (next < 0 || Unit(next) != OpBranch) {
                    pc += 3; // a lone alternative is simply entered
                    continue;
                }
                // Remembers the next alternative and the position before entering this one, so a
                // later failure can return to it.
                if (!Push({Choice, next, pos, 0}))
                    return RegErrTooComplex;
                pc += 3;
                continue;
            case OpStarSimple:
            case OpPlusSimple: {
                if (next < 0) {
                    Report("corrupted pointers");
                    pendingError = RegErrInternal;
                    fail = true;
                    break;
                }
                const int minimum = op == OpStarSimple ? 0 : 1;
                const char16_t nextChar = Unit(next) == OpLiteral ? Unit(next + 3) : 0;
                // For "a*ab" on "aaab" the run is 3 characters, but a "b" follows it. The count
                // drops to 2, where an "a" follows, and "ab" then matches at offset 2.
                int count = Repeat(pc + 3, pos);
                // Only counts after which the following literal can start are tried.
                while (count >= minimum && nextChar != 0 && Char(pos + count) != nextChar)
                    --count;
                if (count < minimum) {
                    fail = true;
                    break;
                }
                // Pushed even when the count is already the minimum; Resume then finds nothing
                // shorter and removes the frame.
                if (!Push({op == OpStarSimple ? RepeatStar : RepeatPlus, next, pos, count}))
                    return RegErrTooComplex;
                pos += count;
                pc = next;
                continue;
            }
            default:
                if (IsOpen(op) || IsClose(op)) {
                    // Kind 23 gives 23 - 21 + 1 = 3. Larger groups read the number from the
                    // operand.
                    const int slot = (op == OpOpen || op == OpClose) ? Unit(pc + 3)
                                     : IsOpen(op)                    ? op - OpOpenN + 1
                                                                     : op - OpCloseN + 1;
                    // A mark consumes no text; it takes effect only if it is still on the stack
                    // when the end node is reached.
                    if (!Push({IsOpen(op) ? GroupStart : GroupEnd, slot, pos, 0}))
                        return RegErrTooComplex;
                    break;
                }
                Report("regexp corruption");
                pendingError = RegErrInternal;
                fail = true;
                break;
            }
        }

        if (!fail) {
            pc = next;
            continue;
        }
        // An error inside a choice counts as no match for that choice; one
        // with no choice left to try is the result.
        if (m_tooComplex)
            return RegErrTooComplex;
        if (!Resume(pc, pos))
            return pendingError;
        pendingError = 0;
    }
}

int Matcher::Try(int offset)
{
    // Clears what an earlier try left. RecordGroups relies on this, as it fills only fields that
    // are still -1.
    for (int i = 0; i < m_slotCount; ++i)
        m_slots[i] = RegMatch{};
    m_stack.clear();
    // Starts at node 1, behind the magic.
    const int result = Run(1, offset);
    // Slot 0 has no marks in the program, so it is filled from the start offset and the end
    // position.
    if (result == 1 && m_slotCount > 0)
        m_slots[0] = RegMatch{offset, m_endPos};
    return result;
}

} // namespace

int regcomp(const char16_t* pattern, std::unique_ptr<regexp>* result)
{
    if (result == nullptr) {
        Report("Invalid out regexp pointer");
        return RegErrArgument;
    }
    if (pattern == nullptr) {
        Report("Invalid expression");
        return RegErrArgument;
    }
    try {
        auto prog = std::make_unique<regexp>();
        // The new program reaches *result only on success; on an error the caller's pointer keeps
        // what it held.
        const int code = Compiler(pattern).Run(*prog);
        if (code < 0)
            return code;
        *result = std::move(prog);
        return 0;
    } catch (const std::bad_alloc&) {
        Report("out of space");
        return RegErrNoMemory;
    }
}

int regexec(const regexp* prog, const char16_t* subject, int slotCount, RegMatch* slots)
{
    if (prog == nullptr || subject == nullptr) {
        Report("NULL argument to regexec");
        return RegErrArgument;
    }
    if (prog->program.empty() || prog->program[0] != kMagic) {
        Report("corrupted regexp");
        return RegErrArgument;
    }
    // Without slots the match still runs, but no positions are recorded.
    if (slots == nullptr || slotCount < 0)
        slotCount = 0;

    int length = 0;
    while (subject[length] != 0)
        ++length;

    try {
        Matcher matcher(*prog, subject, length, slotCount, slots);

        // The required literal is looked up once before a try is made. If it is missing, the
        // return comes before Try resets the slots, so they stay as the caller passed them.
        if (prog->mustOffset >= 0 && prog->mustLength > 0 &&
            std::size_t(prog->mustOffset) + std::size_t(prog->mustLength) <= prog->program.size()) {
            const std::u16string_view must(prog->program.data() + prog->mustOffset, prog->mustLength);
            const std::u16string_view text(subject, length);
            const std::size_t found = text.find(must);
            // The search is paid from the same budget as the tries.
            matcher.ChargeScan(length);
            if (found == std::u16string_view::npos)
                return 0;
        }

        if (prog->anchored)
            return matcher.Try(0);

        if (prog->firstChar != 0) {
            // Stops before the end of the text, because a match has to begin with a character
            // here.
            for (int i = 0; i < length; ++i) {
                if (subject[i] != prog->firstChar)
                    continue;
                const int r = matcher.Try(i);
                if (r == 1 || r == RegErrTooComplex)
                    return r;
                // Other errors of a try count as no match there.
            }
            return 0;
        }

        // Includes the offset just past the last character, where a pattern that can match nothing
        // still succeeds. The first nonzero result, a match or an error, ends the search.
        for (int i = 0; i <= length; ++i) {
            const int r = matcher.Try(i);
            if (r != 0)
                return r;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        // Reached when the backtrack stack cannot grow.
        Report("out of space");
        return RegErrNoMemory;
    }
}

int re_nsubexp(const regexp* prog)
{
    if (prog == nullptr) {
        Report("NULL argument to re_nsubexp");
        return RegErrArgument;
    }
    return prog->groupCount;
}

RegErrorSink RegSetErrorSink(RegErrorSink sink)
{
    // The swap is one atomic step, so a caller can keep the returned sink and restore it later. It
    // affects every thread of the process.
    return SinkSlot().exchange(sink);
}

} // namespace re
