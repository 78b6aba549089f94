/*
 * Compiles a parenthesized edit-descriptor format into a flat Program of steps, parsing each
 * distinct text only once. Parser reads the text with one cursor, i. Its peek skips blanks and
 * uppercases, so tokens may be spread out and written in either case. parse deals with commas,
 * literals, slashes and parentheses, and passes each remaining descriptor to descriptor. Group
 * parentheses are linked both ways through jump, and the last top-level group becomes the
 * reversion point. Malformed text throws std::invalid_argument naming the format, and compile
 * caches only programs that parsed.
 */
#include <cctype>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "textio/format_program.h"

namespace quilmo::fmt {

namespace {

// Checked against opens.size() before a group is pushed, so opens holds at most kMaxDepth + 1
// entries, the outer parentheses included; run walks the inner groups on a fixed stack of 16
// levels.
constexpr int kMaxDepth = 15;

// State of one pass: i indexes f, p is the program being built, and opens holds the step indices
// of the Open steps not yet closed, innermost last.
struct Parser {
    explicit Parser(std::string_view format) : f(format) {}
    std::string_view f;
    std::size_t i = 0;
    Program p;
    std::vector<std::size_t> opens;

    // The message quotes the whole format text, not the position where parsing stopped.
    [[noreturn]] void fail(const char* why) const {
        throw std::invalid_argument("format \"" + std::string(f) + "\": " + why);
    }
    void skip_blanks() {
        while (i < f.size() && f[i] == ' ') ++i;
    }
    // Does not consume the character and returns '\0' at the end of the text.
    char peek() {
        skip_blanks();
        return i < f.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(f[i]))) : '\0';
    }
    bool digit_next() {
        skip_blanks();
        return i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]));
    }
    // digit_next skips blanks, so "1 2" reads as 12. The value fails as soon as it passes 1000000,
    // so v can never overflow.
    int number() {
        if (!digit_next()) fail("number expected");
        long v = 0;
        while (digit_next()) {
            v = v * 10 + (f[i++] - '0');
            if (v > 1000000) fail("number too large");
        }
        return static_cast<int>(v);
    }
    // Only descriptors go through here so has_data can be set; the structural steps Open, Close
    // and End are pushed directly.
    void add(Step s) {
        if (is_data(s.op)) p.has_data = true;
        p.steps.push_back(std::move(s));
    }

    void literal() {
        Step s{Op::Lit};
        if (!unquote(f, i, s.text)) fail("unterminated literal");
        add(std::move(s));
    }

    // X turns its count into the width, so 3X is one step with w = 3. The other descriptors keep
    // rep as their repeat count. A and L widths are optional, and L defaults to 2; I, F, D, E and
    // ES need a width.
    void descriptor(int rep, bool counted) {
        const char c = peek();
        ++i;
        Step s{Op::A};
        s.rep = rep;
        switch (c) {
            case 'X':
                add(Step{Op::X, 1, counted ? rep : 1});
                return;
            case 'A':
                s.op = Op::A;
                if (digit_next()) s.w = number();
                add(std::move(s));
                return;
            case 'L':
                s.op = Op::L;
                s.w = digit_next() ? number() : 2;
                add(std::move(s));
                return;
            case 'I':
                s.op = Op::I;
                s.w = number();
                if (peek() == '.') {
                    ++i;
                    s.m = number();
                }
                add(std::move(s));
                return;
            case 'F':
            case 'D':
            case 'E':
                s.op = c == 'F' ? Op::F : c == 'D' ? Op::D : Op::E;
                // The S test after E is what tells ES12.4 apart from E12.4.
                if (c == 'E' && peek() == 'S') {
                    ++i;
                    s.op = Op::ES;
                }
                s.w = number();
                if (peek() != '.') fail("decimals expected");
                ++i;
                s.d = number();
                if (s.op != Op::F && peek() == 'E') {  // exponent digits: accepted, not used
                    ++i;
                    number();
                }
                // Only the real descriptors are checked here; A0 is kept and has w = 0 like a bare
                // A.
                if (s.w == 0) fail("zero field width");
                add(std::move(s));
                return;
            default:
                fail("unknown edit descriptor");
        }
    }

    // Step 0 is the outer Open. The loop ends only at the matching outer ')', which emits End and
    // rejects any non-blank text after it.
    void parse() {
        if (peek() != '(') fail("missing opening parenthesis");
        ++i;
        p.steps.push_back(Step{Op::Open});
        opens.push_back(0);
        int last_top = -1;
        for (;;) {
            const char c = peek();
            if (c == '\0') fail("missing closing parenthesis");
            if (c == ',') {
                ++i;
                continue;
            }
            if (c == '\'' || c == '"') {
                literal();
                continue;
            }
            if (c == '/') {
                ++i;
                add(Step{Op::Slash});
                continue;
            }
            // For "(2(I3),A)" the steps are Open, Open(rep 2), I, Close(jump 1), A, End. Step 1
            // gets jump 3, the index the Close is about to take.
            if (c == ')') {
                ++i;
                const std::size_t open = opens.back();
                opens.pop_back();
                if (opens.empty()) {
                    p.steps.push_back(Step{Op::End});
                    if (peek() != '\0') fail("text after the closing parenthesis");
                    break;
                }
                Step s{Op::Close};
                s.jump = static_cast<int>(open);
                p.steps[open].jump = static_cast<int>(p.steps.size());
                p.steps.push_back(std::move(s));
                continue;
            }
            // Zero is accepted as a count only before X, where it gives a skip of width zero.
            int rep = 1;
            const bool counted = digit_next();
            if (counted) rep = number();
            if (peek() == '(') {
                ++i;
                if (rep < 1) fail("zero repeat count");
                if (static_cast<int>(opens.size()) > kMaxDepth) fail("groups nested too deeply");
                // Only groups opened directly inside the outer parentheses set last_top, so it
                // ends as the Open index of the rightmost top-level group.
                if (opens.size() == 1) last_top = static_cast<int>(p.steps.size());
                opens.push_back(p.steps.size());
                Step s{Op::Open};
                s.rep = rep;
                p.steps.push_back(std::move(s));
                continue;
            }
            if (rep < 1 && peek() != 'X') fail("zero repeat count");
            descriptor(rep, counted);
        }
        // Reversion resumes at that Open, so the group repeats with its own count, or at step 1
        // when there is no group; for "(A5,2(I3,F6.2))" revert is 2.
        p.revert = last_top >= 0 ? last_top : 1;
    }
};

// With is_transparent and std::equal_to<>, the cache is searched with a string_view without
// building a std::string key.
struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

// Programs are held through unique_ptr, so the returned reference stays valid across rehashing for
// the life of the static cache. A format that throws is never emplaced and is parsed again on each
// call.
const Program& compile(std::string_view format) {
    static std::unordered_map<std::string, std::unique_ptr<Program>, Hash, std::equal_to<>> cache;
    auto it = cache.find(format);
    if (it != cache.end()) return *it->second;
    Parser ps(format);
    ps.parse();
    auto prog = std::make_unique<Program>(std::move(ps.p));
    const Program& ref = *prog;
    cache.emplace(std::string(format), std::move(prog));
    return ref;
}

}  // namespace quilmo::fmt
