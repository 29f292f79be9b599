/*
 * Turns a grep pattern into the step automaton of CRegexProgram. CompileRegex checks the given
 * text, rewrites it when whole words are wanted, then runs CParser and CBuilder once each, in that
 * order. While it produces tokens, the parser also writes straight into the program: the byte sets
 * that tokens refer to by index, and the required text. The builder adds the steps and the start
 * index. Errors travel back as text with a 1-based byte position, and a program whose compilation
 * failed may already hold sets or required text, so it is usable only after a true return.
 */
#include "engine/RegexProgram.h"

#include <cctype>
#include <map>

// The parser turns the pattern into postfix tokens (as in Thompson's construction: operands
// first, then the operator that joins them), keeping an explicit stack of open groups. A
// counted repeat copies its operand's tokens, which postfix keeps contiguous. The compiler then
// builds the automaton from the tokens with a stack of fragments whose dangling exits are
// chained through the steps themselves, so joining two fragments costs the same at any size.

namespace {

// The first four kinds are operands, each pushing one fragment in CBuilder. Cat and Alt take two
// fragments and leave one; Star, Plus and Quest rewrite the top one.
enum class TokenKind : uint8_t { Set, Empty, LineStart, LineEnd, Cat, Alt, Star, Plus, Quest };

struct Token
{
    TokenKind kind;
    // Index into the program's sets, meaningful for Set tokens only; the other kinds carry 0.
    uint32_t set;
};

// These tests compare ASCII ranges directly, so the result doesn't depend on the locale and bytes
// from 128 up belong to no class.
bool IsLower(int c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAlpha(int c) { return IsLower(c) || IsUpper(c); }
bool IsWord(int c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }
bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsPunct(int c) { return c > ' ' && c < 127 && !IsAlpha(c) && !IsDigit(c); }

// The upper two bits of the byte pick one of four words, the lower six the bit: 'a' is 97, so word
// 1, bit 33.
void Add(ByteSet& set, int byte) { set[byte >> 6] |= uint64_t(1) << (byte & 63); }

void AddIf(ByteSet& set, bool (*test)(int))
{
    for (int c = 0; c < 256; ++c)
        if (test(c))
            Add(set, c);
}

// Works on all 256 bytes, so a negated class takes in the bytes from 128 up and, until Intern
// removes it, the line break.
void Invert(ByteSet& set)
{
    for (uint64_t& word : set)
        word = ~word;
}

// Adds the other case of every ASCII letter in the set; 32 is the distance between the cases, so
// 'a' (97) brings in 'A' (65).
void FoldCase(ByteSet& set)
{
    for (int c = 'a'; c <= 'z'; ++c) {
        if (SetHas(set, uint8_t(c)) || SetHas(set, uint8_t(c - 32))) {
            Add(set, c);
            Add(set, c - 32);
        }
    }
}

struct NamedClass
{
    const char* name;
    bool (*test)(int);
};

// Names are compared exactly, so [:Alpha:] is reported as unknown. The lambdas capture nothing,
// which lets them convert to the plain function pointer.
const NamedClass kNamedClasses[] = {
    {"alpha", IsAlpha},
    {"digit", IsDigit},
    {"alnum", [](int c) { return IsAlpha(c) || IsDigit(c); }},
    {"upper", IsUpper},
    {"lower", IsLower},
    {"space", IsSpace},
    {"blank", [](int c) { return c == ' ' || c == '\t'; }},
    {"punct", IsPunct},
    {"xdigit", [](int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }},
    {"print", [](int c) { return c >= ' ' && c < 127; }},
    {"graph", [](int c) { return c > ' ' && c < 127; }},
    {"cntrl", [](int c) { return c < ' ' || c == 127; }},
};

class CParser
{
public:
    CParser(const std::string& pattern, const PatternSyntax& syntax, CRegexProgram& program)
        : m_pattern(pattern), m_syntax(syntax), m_program(program) {}

    // Good for one call per parser: the tokens are swapped out at the end and the group state is
    // not reset.
    bool Parse(std::vector<Token>& tokens, std::string& error);

private:
    struct Group
    {
        // Operands of the current alternative not yet joined by a Cat. It never passes 2, because
        // a third operand first joins the two before it; 0 means a repeat operator has nothing to
        // act on.
        int atoms;
        // Number of '|' seen in this group whose Alt tokens are still owed.
        int alternatives;
        size_t start;  // the group's first token
    };

    bool Fail(const std::string& text, size_t at)
    {
        m_error = text + " at byte " + std::to_string(at + 1);
        return false;
    }
    uint32_t Intern(ByteSet set);
    void Atom(TokenKind kind, uint32_t set = 0);
    void LiteralAtom(uint8_t byte);
    void CloseAlternatives();
    bool ParseEscape(size_t& i, ByteSet& set, bool& single);
    bool ParseBracket(size_t& i);
    bool ParseRepeat(size_t& i, bool& isRepeat);
    bool Repeat(int low, int high, size_t at);  // high < 0: no upper bound
    bool Quantify(TokenKind kind, size_t at);
    void RepeatedLastAtom();

    const std::string& m_pattern;
    const PatternSyntax& m_syntax;
    CRegexProgram& m_program;
    std::map<ByteSet, uint32_t> m_setIds;
    std::vector<Token> m_tokens;
    std::vector<Group> m_groups;
    Group m_current{0, 0, 0};
    // Index of the first token of the latest operand, which runs from here to the end of m_tokens.
    // Meaningful only while m_current.atoms is above 0.
    size_t m_lastAtom = 0;
    std::string m_error;
    // The required text: literal bytes that start the pattern at its top level.
    bool m_prefixOpen = true;
    // Tells whether the latest operand put a byte into requiredText, which a repeat operator then
    // has to take back.
    bool m_lastAtomInPrefix = false;
    bool m_topAlternatives = false;
};

// Equal sets share one id. Folding comes before the lookup, so with ignoreCase 'a' and 'A' end up
// as the same set.
uint32_t CParser::Intern(ByteSet set)
{
    if (m_syntax.ignoreCase)
        FoldCase(set);
    // Every set passes through here, so this one line keeps '.', negated classes and \s from
    // reading a line break. A set holding nothing else becomes empty and matches no byte.
    set['\n' >> 6] &= ~(uint64_t(1) << ('\n' & 63));
    const auto found = m_setIds.find(set);
    if (found != m_setIds.end())
        return found->second;
    const uint32_t id = uint32_t(m_program.sets.size());
    m_program.sets.push_back(set);
    m_setIds.emplace(set, id);
    return id;
}

// The Cat joining two operands is held back until a third operand, a '|' or the end of the group
// arrives, so that a repeat operator can still bind to the last operand alone. For ab*c the tokens
// are a, b, Star, Cat, c, Cat.
void CParser::Atom(TokenKind kind, uint32_t set)
{
    if (m_current.atoms > 1) {
        --m_current.atoms;
        m_tokens.push_back({TokenKind::Cat, 0});
    }
    m_lastAtom = m_tokens.size();
    m_tokens.push_back({kind, set});
    ++m_current.atoms;
    m_lastAtomInPrefix = false;
    // '^' reads no byte, so the literals after it still start the pattern: ^ab keeps "ab" as
    // required text. Any other operand ends the prefix, and LiteralAtom reopens it for its own
    // bytes.
    if (m_groups.empty() && kind != TokenKind::LineStart)
        m_prefixOpen = false;
}

void CParser::LiteralAtom(uint8_t byte)
{
    ByteSet set{};
    Add(set, byte);
    // Sampled before Atom, which clears m_prefixOpen. With ignoreCase nothing is collected, since
    // the line may hold the other case.
    const bool prefixOpen = m_prefixOpen && m_groups.empty() && !m_syntax.ignoreCase;
    Atom(TokenKind::Set, Intern(set));
    if (prefixOpen) {
        m_program.requiredText.push_back(char(byte));
        m_prefixOpen = true;
        m_lastAtomInPrefix = true;
    }
}

// Finishes a group or the whole pattern: joins the last alternative, then emits the owed Alt
// tokens. a|b|c becomes a, b, c, Alt, Alt, which groups as a|(b|c).
void CParser::CloseAlternatives()
{
    // An empty alternative, as in (), a| or an empty pattern, still needs an operand, or the Alt
    // tokens and the builder would find too few fragments.
    if (m_current.atoms == 0) {
        m_tokens.push_back({TokenKind::Empty, 0});
        m_current.atoms = 1;
    }
    while (--m_current.atoms > 0)
        m_tokens.push_back({TokenKind::Cat, 0});
    for (; m_current.alternatives > 0; --m_current.alternatives)
        m_tokens.push_back({TokenKind::Alt, 0});
}

// After the '\' at `i`: a class escape into `set`, or one byte (`single`). Leaves `i` on the
// escape's last byte.
bool CParser::ParseEscape(size_t& i, ByteSet& set, bool& single)
{
    if (i + 1 >= m_pattern.size())
        return Fail("'\\' at the end of the pattern", i);
    const int c = uint8_t(m_pattern[++i]);
    single = false;
    set = ByteSet{};
    switch (c) {
    case 'd': AddIf(set, IsDigit); return true;
    case 'D': AddIf(set, IsDigit); Invert(set); return true;
    case 'w': AddIf(set, IsWord); return true;
    case 'W': AddIf(set, IsWord); Invert(set); return true;
    case 's': AddIf(set, IsSpace); return true;
    case 'S': AddIf(set, IsSpace); Invert(set); return true;
    case 't': Add(set, '\t'); break;
    case 'r': Add(set, '\r'); break;
    case 'f': Add(set, '\f'); break;
    case 'v': Add(set, '\v'); break;
    case 'n': Add(set, '\n'); break;
    default:
        // Letters and digits without a meaning here are refused; punctuation, spaces and bytes
        // from 128 up stand for themselves. The error position i - 1 is that of the '\'.
        if (IsDigit(c))
            return Fail("back-references are not supported", i - 1);
        if (c == 'b' || c == 'B' || c == '<' || c == '>')
            return Fail("word boundaries are not supported", i - 1);
        if (IsAlpha(c))
            return Fail(std::string("unknown escape \\") + char(c), i - 1);
        Add(set, c);
        break;
    }
    single = true;
    return true;
}

// Enters with `i` on the '[' and leaves it on the closing ']', so the loop in Parse steps past it.
bool CParser::ParseBracket(size_t& i)
{
    const size_t open = i++;
    ByteSet set{};
    bool negate = false;
    if (i < m_pattern.size() && m_pattern[i] == '^') {
        negate = true;
        ++i;
    }
    bool first = true;
    for (;; first = false) {
        if (i >= m_pattern.size())
            return Fail("unclosed [", open);
        int c = uint8_t(m_pattern[i]);
        // A ']' directly after '[' or '[^' is an ordinary member: []a] holds ']' and 'a'.
        if (c == ']' && !first)
            break;
        if (c == '[' && i + 1 < m_pattern.size() && m_pattern[i + 1] == ':') {
            const size_t close = m_pattern.find(":]", i + 2);
            if (close == std::string::npos)
                return Fail("unclosed [:", i);
            const std::string name = m_pattern.substr(i + 2, close - i - 2);
            bool known = false;
            for (const NamedClass& named : kNamedClasses) {
                if (name == named.name) {
                    AddIf(set, named.test);
                    known = true;
                }
            }
            if (!known)
                return Fail("unknown class [:" + name + ":]", i);
            i = close + 2;
            continue;
        }
        if (c == '\\') {
            ByteSet escaped;
            bool single = false;
            if (!ParseEscape(i, escaped, single))
                return false;
            // A class such as \d merges its bytes and cannot start a range, so a '-' after it is
            // read as a new member.
            if (!single) {
                for (size_t w = 0; w < set.size(); ++w)
                    set[w] |= escaped[w];
                ++i;
                continue;
            }
            // A single escape has exactly one bit set, so the scan ends, and c becomes that byte,
            // which may still start a range as in [\t-z].
            for (c = 0; !SetHas(escaped, uint8_t(c)); ++c) {
            }
        }
        int high = c;
        // A '-' right before the closing ']' is no range: [a-] holds 'a' and '-'. After a range,
        // `i` rests on the last byte of its upper end.
        if (i + 2 < m_pattern.size() && m_pattern[i + 1] == '-' && m_pattern[i + 2] != ']') {
            i += 2;
            high = uint8_t(m_pattern[i]);
            if (high == '\\') {
                ByteSet escaped;
                bool single = false;
                if (!ParseEscape(i, escaped, single))
                    return false;
                if (!single)
                    return Fail("a class cannot end a range", i);
                for (high = 0; !SetHas(escaped, uint8_t(high)); ++high) {
                }
            }
            if (high < c)
                return Fail("range out of order", i);
        }
        for (int b = c; b <= high; ++b)
            Add(set, b);
        ++i;
    }
    if (negate) {
        // [^a] with -i leaves out 'A' too: both cases go before the set is turned around.
        if (m_syntax.ignoreCase)
            FoldCase(set);
        Invert(set);
    }
    Atom(TokenKind::Set, Intern(set));
    return true;
}

// At a '{': a count ({m}, {m,}, {,n}, {m,n}) applied, with `i` left on its '}'; or not a count
// (the '{' is then an ordinary byte, as in GNU grep).
bool CParser::ParseRepeat(size_t& i, bool& isRepeat)
{
    // Reads ahead with its own index, so `i` stays on the '{' if this turns out not to be a count.
    size_t j = i + 1;
    const auto number = [&](int& value) {
        if (j >= m_pattern.size() || !IsDigit(uint8_t(m_pattern[j])))
            return false;
        value = 0;
        while (j < m_pattern.size() && IsDigit(uint8_t(m_pattern[j]))) {
            value = value * 10 + (m_pattern[j++] - '0');
            // Pinning the value one above the limit keeps a long run of digits from overflowing
            // the int, while the digits are still consumed and the range check below still refuses
            // the count.
            if (value > kMaxRepeatCount)
                value = kMaxRepeatCount + 1;
        }
        return true;
    };
    int low = 0;
    int high = 0;
    const bool hasLow = number(low);
    bool hasComma = false;
    bool hasHigh = false;
    if (j < m_pattern.size() && m_pattern[j] == ',') {
        hasComma = true;
        ++j;
        hasHigh = number(high);
    }
    // At least one number is needed, so {} and {,} are ordinary text. A missing lower number
    // leaves low at 0.
    isRepeat = j < m_pattern.size() && m_pattern[j] == '}' && (hasLow || hasHigh);
    if (!isRepeat)
        return true;
    if (!hasComma)
        high = low;
    else if (!hasHigh)
        high = -1;
    if (low > kMaxRepeatCount || high > kMaxRepeatCount)
        return Fail("a count above " + std::to_string(kMaxRepeatCount), i);
    if (high >= 0 && high < low)
        return Fail("a count {m,n} with n below m", i);
    const size_t at = i;
    i = j;
    return Repeat(low, high, at);
}

// Replaces the last operand's tokens with copies joined by Cat, leaving a single operand in their
// place; m_lastAtom therefore still marks its start, and m_current.atoms doesn't change.
bool CParser::Repeat(int low, int high, size_t at)
{
    if (m_current.atoms == 0)
        return Fail("a count with nothing to repeat", at);
    // A copy, because the originals are cut off below before being inserted again.
    const std::vector<Token> operand(m_tokens.begin() + m_lastAtom, m_tokens.end());
    const size_t copies = size_t(high < 0 ? low + 1 : high);
    // An upper estimate made before anything is expanded: each copy costs its tokens plus at most
    // a suffix and a Cat. It stops nested counts from multiplying: (a{100}){100} has an operand of
    // 199 tokens, so 199 + 19900 + 200 = 20299 is over the limit.
    if (m_tokens.size() + operand.size() * copies + 2 * copies > kMaxProgramSteps)
        return Fail("the pattern is too large once its counts are expanded", at);
    m_tokens.resize(m_lastAtom);
    if (high == 0) {
        m_tokens.push_back({TokenKind::Empty, 0});
    } else {
        // low copies, the last one repeatable when there is no upper bound; then the optional ones.
        int pieces = 0;
        // Appends one copy, here Cat meaning no suffix, and joins it to those before it. a{2,4}
        // gives a, a, Cat, a, Quest, Cat, a, Quest, Cat; a{2,} gives a, a, Plus, Cat.
        const auto piece = [&](TokenKind suffix) {
            m_tokens.insert(m_tokens.end(), operand.begin(), operand.end());
            if (suffix != TokenKind::Cat)
                m_tokens.push_back({suffix, 0});
            if (++pieces > 1)
                m_tokens.push_back({TokenKind::Cat, 0});
        };
        for (int n = 0; n < low; ++n)
            piece(high < 0 && n == low - 1 ? TokenKind::Plus : TokenKind::Cat);
        if (high < 0 && low == 0)
            piece(TokenKind::Star);
        for (int n = low; n < high; ++n)
            piece(TokenKind::Quest);
    }
    RepeatedLastAtom();
    return true;
}

// A repeated byte may be absent or doubled, so the required text ends before it.
void CParser::RepeatedLastAtom()
{
    if (!m_groups.empty())
        return;
    // Only the last byte is taken back: abc*d keeps "ab". Inside a group nothing needs undoing, as
    // the '(' has already closed the prefix.
    if (m_lastAtomInPrefix) {
        m_program.requiredText.pop_back();
        m_lastAtomInPrefix = false;
    }
    m_prefixOpen = false;
}

bool CParser::Quantify(TokenKind kind, size_t at)
{
    if (m_current.atoms == 0)
        return Fail(std::string("'") + m_pattern[at] + "' with nothing to repeat", at);
    if (m_tokens.size() >= kMaxProgramSteps)
        return Fail("the pattern is too large", at);
    // Postfix order makes the operator act on the last operand alone. Operators may stack, as in
    // a*?, since the operand still starts at m_lastAtom and now includes the earlier suffix.
    m_tokens.push_back({kind, 0});
    RepeatedLastAtom();
    return true;
}

bool CParser::Parse(std::vector<Token>& tokens, std::string& error)
{
    for (size_t i = 0; i < m_pattern.size(); ++i) {
        // Checked before each byte, so the token list cannot keep growing across a long pattern;
        // Repeat does its own check for the many tokens it adds at once.
        if (m_tokens.size() >= kMaxProgramSteps) {
            Fail("the pattern is too large", i);
            break;
        }
        const uint8_t c = uint8_t(m_pattern[i]);
        if (m_syntax.fixed) {
            LiteralAtom(c);
            continue;
        }
        bool ok = true;
        switch (c) {
        case '(':
            // Joins the earlier operands first, so that the tokens from the recorded start onward
            // belong to the group alone.
            if (m_current.atoms > 1) {
                --m_current.atoms;
                m_tokens.push_back({TokenKind::Cat, 0});
            }
            if (m_groups.empty())
                m_prefixOpen = false;
            m_groups.push_back(m_current);
            // The start is stored in the outer group's record, which becomes m_current again at
            // the ')'. There it turns into m_lastAtom, so (ab)* repeats the whole group.
            m_groups.back().start = m_tokens.size();
            m_current = Group{0, 0, 0};
            break;
        case ')': {
            if (m_groups.empty()) {
                ok = Fail("unmatched )", i);
                break;
            }
            CloseAlternatives();
            m_current = m_groups.back();
            m_lastAtom = m_current.start;
            m_groups.pop_back();
            ++m_current.atoms;
            m_lastAtomInPrefix = false;
            break;
        }
        case '|':
            if (m_current.atoms == 0) {
                m_tokens.push_back({TokenKind::Empty, 0});
                m_current.atoms = 1;
            }
            // Leaves atoms at 0, ready for the next alternative; a '*' straight after '|' is
            // therefore an error.
            while (--m_current.atoms > 0)
                m_tokens.push_back({TokenKind::Cat, 0});
            ++m_current.alternatives;
            if (m_groups.empty())
                m_topAlternatives = true;
            break;
        case '*': ok = Quantify(TokenKind::Star, i); break;
        case '+': ok = Quantify(TokenKind::Plus, i); break;
        case '?': ok = Quantify(TokenKind::Quest, i); break;
        case '{': {
            bool isRepeat = false;
            ok = ParseRepeat(i, isRepeat);
            if (ok && !isRepeat)
                LiteralAtom(c);
            break;
        }
        case '^': Atom(TokenKind::LineStart); break;
        case '$': Atom(TokenKind::LineEnd); break;
        case '.': {
            ByteSet set{};
            Invert(set);
            Atom(TokenKind::Set, Intern(set));
            break;
        }
        case '[': ok = ParseBracket(i); break;
        case '\\': {
            ByteSet set;
            bool single = false;
            ok = ParseEscape(i, set, single);
            // An escaped byte such as \. goes through LiteralAtom so that it can extend the
            // required text. \n must not, because its set becomes empty in Intern and matches
            // nothing.
            if (ok && single && !SetHas(set, '\n')) {
                int b = 0;
                while (!SetHas(set, uint8_t(b)))
                    ++b;
                LiteralAtom(uint8_t(b));
            } else if (ok) {
                Atom(TokenKind::Set, Intern(set));
            }
            break;
        }
        default: LiteralAtom(c); break;
        }
        if (!ok)
            break;
    }
    // Reported only when nothing failed earlier, so the first error is kept. Groups record no byte
    // position, so the one given is the pattern's last byte.
    if (m_error.empty() && !m_groups.empty())
        Fail("unmatched (", m_pattern.size() - 1);
    if (!m_error.empty()) {
        error = m_error;
        return false;
    }
    CloseAlternatives();
    // With a '|' outside any group, a line may match through one alternative only, so no byte is
    // certain to be present.
    if (m_topAlternatives)
        m_program.requiredText.clear();
    tokens.swap(m_tokens);
    return true;
}

// Thompson's construction over the postfix tokens. A fragment's dangling exits form a list
// threaded through the exit fields themselves: exit e is field (e & 1 ? alt : next) of step
// e / 2, and holds the next exit of the list until it is patched.
class CBuilder
{
public:
    explicit CBuilder(std::vector<RegexStep>& steps) : m_steps(steps) {}

    bool Build(const std::vector<Token>& tokens, int32_t& start);

private:
    struct Fragment
    {
        int32_t start;
        // An exit number, or negative for an empty list. The tail is kept so that Join needs no
        // walk.
        int32_t head;  // first dangling exit
        int32_t tail;  // last dangling exit
    };

    int32_t& Field(int32_t exit)
    {
        RegexStep& step = m_steps[size_t(exit / 2)];
        return (exit & 1) ? step.alt : step.next;
    }
    int32_t NewStep(RegexOp op, uint32_t set = 0)
    {
        RegexStep step;
        step.op = op;
        step.set = set;
        m_steps.push_back(step);
        return int32_t(m_steps.size() - 1);
    }
    // Points every exit of the list at `target`. The next exit is read before the field is
    // overwritten, as both share the same storage; the default -1 of a new step ends the list.
    void Patch(int32_t head, int32_t target)
    {
        while (head >= 0) {
            int32_t& field = Field(head);
            head = field;
            field = target;
        }
    }
    Fragment Join(Fragment a, Fragment b)
    {
        Field(a.tail) = b.head;
        return Fragment{a.start, a.head, b.tail};
    }

    std::vector<RegexStep>& m_steps;
};

// Each token adds at most one step, and Cat adds none. For a*, step 0 reads 'a', step 1 is a Split
// whose next is 0, step 0 goes on to 1, and exit 3 (the alt of step 1) is patched to the Match at
// step 2; the start is 1.
bool CBuilder::Build(const std::vector<Token>& tokens, int32_t& start)
{
    std::vector<Fragment> stack;
    for (const Token& token : tokens) {
        switch (token.kind) {
        case TokenKind::Set:
        case TokenKind::Empty:
        case TokenKind::LineStart:
        case TokenKind::LineEnd: {
            const RegexOp op = token.kind == TokenKind::Set         ? RegexOp::Byte
                               : token.kind == TokenKind::LineStart ? RegexOp::LineStart
                               : token.kind == TokenKind::LineEnd   ? RegexOp::LineEnd
                                                                    : RegexOp::Jump;
            const int32_t s = NewStep(op, token.set);
            stack.push_back(Fragment{s, s * 2, s * 2});
            break;
        }
        case TokenKind::Cat: {
            const Fragment b = stack.back();
            stack.pop_back();
            Fragment& a = stack.back();
            // The result keeps the start of `a`, and only the exits of `b` stay open.
            Patch(a.head, b.start);
            a = Fragment{a.start, b.head, b.tail};
            break;
        }
        case TokenKind::Alt: {
            const Fragment b = stack.back();
            stack.pop_back();
            Fragment& a = stack.back();
            const int32_t s = NewStep(RegexOp::Split);
            m_steps[size_t(s)].next = a.start;
            m_steps[size_t(s)].alt = b.start;
            const Fragment joined = Join(a, b);
            a = Fragment{s, joined.head, joined.tail};
            break;
        }
        case TokenKind::Star:
        case TokenKind::Plus:
        case TokenKind::Quest: {
            Fragment& a = stack.back();
            const int32_t s = NewStep(RegexOp::Split);
            m_steps[size_t(s)].next = a.start;
            const int32_t exit = s * 2 + 1;
            if (token.kind == TokenKind::Quest) {
                // Both ways out stay open: the operand's own exits and the Split's alt, which
                // skips the operand.
                a = Join(Fragment{s, a.head, a.tail}, Fragment{0, exit, exit});
            } else {
                // The operand loops back to the Split. Star enters at the Split, so the operand
                // may be skipped; Plus enters at the operand, so it runs at least once.
                Patch(a.head, s);
                a = Fragment{token.kind == TokenKind::Star ? s : a.start, exit, exit};
            }
            break;
        }
        }
    }
    // Operands and operators balance when exactly one fragment is left; anything else is refused.
    if (stack.size() != 1)
        return false;
    const int32_t match = NewStep(RegexOp::Match);
    Patch(stack.back().head, match);
    start = stack.back().start;
    return true;
}

// `pattern` as an expression whose matches are whole words: a fixed one is first written with
// every punctuation byte escaped.
std::string WholeWordPattern(const std::string& pattern, bool fixed)
{
    std::string inner;
    for (char c : pattern) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Only punctuation gets a '\', since ParseEscape gives letters and digits after it another
        // meaning or refuses them. A fixed a.b becomes a\.b.
        if (fixed && byte < 0x80 && std::ispunct(byte))
            inner += '\\';
        inner += c;
    }
    // The group around the inner pattern makes the word limits apply to each of its alternatives.
    // The limits read the neighbouring byte itself unless the line starts or ends there.
    return "(^|[^[:alnum:]_])(" + inner + ")([^[:alnum:]_]|$)";
}

}  // namespace

bool CompileRegex(const std::string& given, const PatternSyntax& givenSyntax, CRegexProgram& program,
                  std::string& error)
{
    program = CRegexProgram();
    // The limit applies to the pattern as given; the whole-word form checked by the parser's token
    // limit may be longer.
    if (given.size() > kMaxPatternBytes) {
        error = "the pattern is longer than " + std::to_string(kMaxPatternBytes) + " bytes";
        return false;
    }
    if (given.find('\n') != std::string::npos) {
        error = "the pattern holds a line break, which no line can match";
        return false;
    }
    PatternSyntax syntax = givenSyntax;
    const std::string pattern = syntax.wholeWords ? WholeWordPattern(given, syntax.fixed) : given;
    // The rewritten text contains operators, so it has to be parsed as an expression even when the
    // given pattern was fixed.
    if (syntax.wholeWords)
        syntax.fixed = false;
    std::vector<Token> tokens;
    CParser parser(pattern, syntax, program);
    if (!parser.Parse(tokens, error))
        return false;
    // Holds because a fixed, case-sensitive pattern sends every byte through LiteralAtom with the
    // prefix open, so requiredText is the whole pattern. Whole-word patterns have lost `fixed` by
    // now and always need the automaton.
    program.literalOnly = syntax.fixed && !syntax.ignoreCase;
    CBuilder builder(program.steps);
    // One step per token at most, plus the final Match, so the vector doesn't grow again while
    // building.
    program.steps.reserve(tokens.size() + 1);
    if (!builder.Build(tokens, program.start)) {
        error = "the pattern could not be compiled";
        return false;
    }
    return true;
}
