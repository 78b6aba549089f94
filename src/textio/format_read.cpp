// Formatted input: fields cut from records by a compiled format and read by
// the input rules of the edit descriptors.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "textio/format.h"
#include "textio/format_program.h"

namespace quilmo {
namespace fmt {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text without blanks (when asked), in a small buffer.
std::string_view squeeze(std::string_view text, bool blanks, std::string& buf) {
    // The text is returned as it stands when nothing needs removing. Otherwise the result views
    // buf and is valid only while buf is unchanged.
    if (!blanks || text.find(' ') == std::string_view::npos) return text;
    buf.clear();
    for (char c : text)
        if (c != ' ') buf += c;
    return buf;
}

// A field that squeezes to nothing: zero where blanks count as zeros, no
// number otherwise.  True when the field was empty, `ok` then the answer.
template <class T>
bool empty_field(std::string_view s, bool blanks, T& out, bool& ok) {
    // With blanks true, an all-blank fixed field reads as zero; without it, an empty value is
    // rejected.
    if (!s.empty()) return false;
    ok = blanks;
    if (blanks) out = T{};
    return true;
}
}  // namespace

// text[i] must be the opening quote, which also picks the closing one, and out is appended to, not
// cleared. For 'it''s' the text is it's and i ends past the last quote. On false, i is at
// text.size().
bool unquote(std::string_view text, std::size_t& i, std::string& out) {
    const char q = text[i++];
    for (;;) {
        if (i >= text.size()) return false;
        if (text[i] == q) {
            if (i + 1 < text.size() && text[i + 1] == q) {
                out += q;
                i += 2;
                continue;
            }
            ++i;
            return true;
        }
        out += text[i++];
    }
}

// After squeezing, only an optional sign followed by digits is accepted; a sign alone fails.
bool parse_int(std::string_view text, bool blanks, int& out) {
    std::string buf;
    std::string_view s = squeeze(text, blanks, buf);
    if (bool ok; empty_field(s, blanks, out, ok)) return ok;
    std::size_t i = 0;
    const bool neg = s[0] == '-';
    if (s[0] == '-' || s[0] == '+') ++i;
    if (i == s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
        // The bound INT_MAX + 1 lets -2147483648 through and stops long digit strings before the
        // long long overflows; a positive value that large is rejected after the sign is applied.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (neg) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    out = static_cast<int>(v);
    return true;
}

// Rebuilds the value as a digit string with a decimal exponent and lets strtod round once. Each
// digit after the point lowers scale by one; without a point, implied does it instead, so "12345"
// under F7.2 becomes "12345e-2", 123.45.
bool parse_real(std::string_view text, bool blanks, int implied, double& out) {
    std::string buf;
    std::string_view s = squeeze(text, blanks, buf);
    if (bool ok; empty_field(s, blanks, out, ok)) return ok;
    std::size_t i = 0;
    std::string num;  // sign and digits, the point removed
    if (s[0] == '-' || s[0] == '+') num += s[i++];
    long scale = 0;
    int ndig = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (is_digit(c)) {
            num += c;
            ++ndig;
            if (point) --scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A sign or point with no digit is not a number.
    if (ndig == 0) return false;
    if (!point) scale -= implied;
    // The exponent follows E or D in either case or starts directly with its sign. "1.5E3",
    // "1.5D3" and "1.5+3" all give num "15" with scale -1 + 3, that is 1500.
    if (i < s.size()) {
        char c = s[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            if (++i == s.size()) return false;
            c = s[i];
        }
        bool eneg = false;
        if (c == '+' || c == '-') {
            eneg = c == '-';
            ++i;
        } else if (!is_digit(c)) {
            return false;
        }
        if (i == s.size()) return false;
        long ex = 0;
        for (; i < s.size(); ++i) {
            if (!is_digit(s[i])) return false;
            // Digits beyond the cap are still checked but no longer added, so ex stays below one
            // million.
            if (ex < 100000) ex = ex * 10 + (s[i] - '0');
        }
        scale += eneg ? -ex : ex;
    }
    num += 'e';
    num += std::to_string(scale);
    errno = 0;
    const double v = std::strtod(num.c_str(), nullptr);
    // Only an overflow to infinity fails the field; any other strtod result is stored.
    if (std::isinf(v)) return false;
    out = v;
    return true;
}

// Drives run with callbacks that share the cursor, src.pos and status. Reversion continues only
// while targets remain, and the walk stops early once the targets are full or a field fails.
int read_items(const Program& p, RecordSource& src, const std::vector<ReadTarget>& targets) {
    TargetCursor<std::vector<ReadTarget>> cur{targets};
    cur.settle();
    int status = kReadOk;
    std::string scratch;
    run(
        p, [&] { return !cur.done(); },
        [&](const Step& st) {
            // Returning false ends run, and status stays kReadOk when the targets are simply full.
            if (cur.done()) return false;
            const ReadTarget& t = targets[cur.ti];
            const std::string_view rec = src.rec;
            std::string_view field;
            // A with no width takes the rest of the record; every other descriptor takes exactly w
            // characters from src.pos.
            if (st.op == Op::A && st.w == 0) {
                field = src.pos < rec.size() ? rec.substr(src.pos) : std::string_view();
                src.pos = rec.size();
            } else {
                const std::size_t w = static_cast<std::size_t>(st.w);
                if (src.pos + w <= rec.size()) {
                    field = rec.substr(src.pos, w);
                } else {  // short record: pad the field with blanks
                    // field views scratch until the next short field replaces it. src.pos still
                    // advances by w past the record end, so later fields read as all blanks.
                    scratch = src.pos < rec.size() ? std::string(rec.substr(src.pos)) : std::string();
                    scratch.resize(w, ' ');
                    field = scratch;
                }
                src.pos += w;
            }
            bool ok = true;
            // The target kind picks the descriptors allowed, and a mismatch throws instead of
            // setting a status. A real may also be read with I, with no implied decimals. Blanks
            // are removed, so an all-blank number field reads as zero.
            switch (t.kind()) {
                case ReadTarget::Kind::Text:
                    if (st.op != Op::A) throw std::invalid_argument("a text is read only with A");
                    *t.sp() = std::string(field);
                    break;
                case ReadTarget::Kind::Int:
                    if (st.op != Op::I) throw std::invalid_argument("an integer is read only with I");
                    ok = parse_int(field, true, t.ip()[cur.k]);
                    break;
                case ReadTarget::Kind::Real:
                    if (st.op == Op::A || st.op == Op::L)
                        throw std::invalid_argument("a real cannot be read with A or L");
                    ok = parse_real(field, true, st.op == Op::I ? 0 : st.d, t.dp()[cur.k]);
                    break;
            }
            if (!ok) {
                status = kReadError;
                return false;
            }
            // A text target takes a single field; settle then moves to the next target that still
            // has room.
            ++cur.k;
            cur.settle();
            return true;
        },
        [&](const Step& st) {
            if (st.op == Op::Lit) throw std::invalid_argument("a literal in an input format");
            // X skips w characters even when that moves pos past the end of the record.
            src.pos += static_cast<std::size_t>(st.w);
        },
        [&] {
            // A slash or a reversion that finds no next record ends the read with kReadEnd.
            if (src.next()) return true;
            status = kReadEnd;
            return false;
        });
    return status;
}

}  // namespace fmt

namespace {
// Source for a single record: every request for another record fails.
class OneRecord final : public fmt::RecordSource {
public:
    bool next() override { return false; }
};
}  // namespace

// A format that needs a slash or reverts while targets remain therefore yields kReadEnd, and a
// malformed format throws from compile.
int fparse(std::string_view format, std::string_view record, const ReadTargets& targets) {
    OneRecord src;
    src.rec = record;
    return fmt::read_items(fmt::compile(format), src, targets);
}

}  // namespace quilmo
