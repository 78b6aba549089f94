/*
 * Writes operators as text and reads them back. ratio_text and fraction_text reduce a numerator
 * over kDen to the shortest fraction, program_words and program_center build the x1 x2 x3 words of
 * the keyword file, and triplet builds CIF or SHELX xyz rows. parse_program_words splits a line at
 * separators and hands each word to parse_word, which adds its terms into one row of rotation
 * entries and one translation numerator, with bounds on both.
 */
#include "crystal/notation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace quilmo {

namespace {

// A translation as SHELX writes it: a decimal number with at most five
// places and no trailing zeros.
std::string decimal(double t) {
    // "%.5f" rounds, then trailing zeros and a bare point are stripped: 0.5 gives "0.50000", then
    // "0.5"; 1/3 gives "0.33333"; 1.0 gives "1".
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5f", t);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string coefficient(int c) {
    // A coefficient of 1 or -1 is written as its sign alone; others as a signed number, such as
    // "+2" or "-3".
    if (c == 1 || c == -1) return c < 0 ? "-" : "+";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+d", c);
    return buf;
}

}  // namespace

// Reduced by the gcd: 10080 gives "1/2" and -16800 gives "-5/6". When g equals kDen, which
// includes 0, the value is whole: 40320 gives "2".
std::string ratio_text(int numerator) {
    const int g = std::gcd(numerator, kDen);
    if (numerator == 0 || g == kDen) return std::to_string(numerator / kDen);
    return std::to_string(numerator / g) + "/" + std::to_string(kDen / g);
}

// The double modulo maps negative numerators into [0, kDen), so -10080 gives "1/2".
std::string fraction_text(int numerator) { return ratio_text(((numerator % kDen) + kDen) % kDen); }

// Within each row, terms follow column order. A negative coefficient writes its own "-" and a
// positive one gets "+" after the first term. The magnitude is written only when it is not 1. The
// wrapped translation is always non-negative, so it is joined with "+".
std::string program_words(const Operator& op) {
    std::string out;
    for (int i = 0; i < op.dim; ++i) {
        std::string word;
        for (int j = 0; j < op.dim; ++j) {
            const int c = op.rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            if (c == 0) continue;
            if (c < 0)
                word += "-";
            else if (!word.empty())
                word += "+";
            if (std::abs(c) != 1) word += std::to_string(std::abs(c));
            word.append("x").append(std::to_string(j + 1));
        }
        const std::string t = fraction_text(op.tran[static_cast<std::size_t>(i)]);
        if (t != "0") word += "+" + t;
        if (i > 0) out += ' ';
        out += word;
    }
    return out;
}

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Rotation entries of a crystal's operators lie in -1 ... 1 in the usual
// settings, and 2 or 3 in unusual ones; up to 4 the determinant of eight
// rows stays an int.  Translations beyond 1000 cells are no operator's,
// and the sums of the terms of a word stay far from overflow.
constexpr long kMaxEntry = 4;
// 1000 cells is 20,160,000 as a numerator, well inside an int.
constexpr long kMaxTranslation = 1000L * kDen;

// One word as row `row` of `op`.
bool parse_word(std::string_view w, int row, Operator& op) {
    // Each term is an optional sign and a run of digits, points and slashes. It is then either x
    // with a column digit, a rotation term, or a bare number, a translation term. Every term after
    // the first needs a sign, so "x1x2" is rejected.
    std::size_t i = 0;
    bool any = false;
    while (i < w.size()) {
        int sign = 1;
        if (w[i] == '+' || w[i] == '-') sign = w[i++] == '-' ? -1 : 1;
        else if (any) return false;  // terms after the first begin with a sign
        const std::size_t start = i;
        while (i < w.size() && (digit(w[i]) || w[i] == '.' || w[i] == '/')) ++i;
        const std::string number(w.substr(start, i - start));
        // At most nine characters keeps stol and stoi within int range.
        if (number.size() > 9) return false;
        if (i < w.size() && (w[i] == 'x' || w[i] == 'X')) {
            // Only one digit is read after x, so columns run from 1 to 9, and the dimension check
            // below limits them further.
            if (i + 1 >= w.size() || !digit(w[i + 1])) return false;
            const int col = w[i + 1] - '1';
            if (col < 0 || col >= op.dim) return false;
            // Rotation coefficients must be whole numbers, so "0.5x1" is rejected.
            if (number.find_first_not_of("0123456789") != std::string::npos) return false;
            int& entry = op.rot[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            // Repeated terms of the same column add up, so "x1+x1" gives 2; a sum beyond ±4 fails.
            const long sum = entry + sign * (number.empty() ? 1L : std::stol(number));
            if (std::labs(sum) > kMaxEntry) return false;
            entry = static_cast<int>(sum);
            i += 2;
        } else {
            if (number.empty()) return false;
            double v;
            const std::size_t slash = number.find('/');
            if (slash != std::string::npos) {
                const std::string a = number.substr(0, slash), b = number.substr(slash + 1);
                if (a.empty() || b.empty() || (a + b).find_first_not_of("0123456789") != std::string::npos) return false;
                if (std::stoi(b) == 0) return false;
                v = static_cast<double>(std::stoi(a)) / std::stoi(b);
            } else {
                if (number.find_first_not_of("0123456789.") != std::string::npos ||
                    number.find('.') != number.rfind('.') || number == ".")
                    return false;
                // A decimal is a rounded fraction: the nearest 48th
                // (halves to sixths, eighths, twelfths) close enough.
                const double x = std::stod(number), k = std::round(x * 48);
                // For example, 0.333 times 48 is 15.984, off by 0.016 from 16, so it reads as 1/3.
                // 0.3 times 48 is 14.4, off by 0.4, so it is rejected.
                if (std::fabs(x * 48 - k) > 0.1) return false;
                v = k / 48;
            }
            // A fraction such as 1/11 is no multiple of 1/kDen and fails here.
            const std::optional<int> n = translation_numerator(v);
            if (!n) return false;
            int& tran = op.tran[static_cast<std::size_t>(row)];
            const long sum = tran + sign * static_cast<long>(*n);
            if (std::labs(sum) > kMaxTranslation) return false;
            tran = static_cast<int>(sum);
        }
        any = true;
    }
    return any;
}

}  // namespace

// op starts with zero rotation and translation, so the sums in parse_word start from zero. Words
// are maximal runs of non-separator characters, and a word beyond dim fails at once.
std::optional<Operator> parse_program_words(std::string_view text, int dim) {
    if (dim < 1 || dim > kMaxDim) return std::nullopt;
    Operator op;
    op.dim = dim;
    int row = 0;
    std::size_t i = 0;
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; };
    while (true) {
        while (i < text.size() && separator(text[i])) ++i;
        if (i >= text.size()) break;
        std::size_t j = i;
        while (j < text.size() && !separator(text[j])) ++j;
        if (row >= dim || !parse_word(text.substr(i, j - i), row, op)) return std::nullopt;
        ++row;
        i = j;
    }
    if (row != dim) return std::nullopt;
    return op;
}

// Each component is wrapped into [0, 1) first.
std::string program_center(const Operator& op) {
    std::string out;
    for (int i = 0; i < op.dim; ++i) {
        if (i > 0) out += ' ';
        out += fraction_text(op.tran[static_cast<std::size_t>(i)]);
    }
    return out;
}

// Only the first three rows and columns are written. SHELX puts the decimal translation before the
// axes, as in "0.5+Y". CIF appends a signed, unwrapped fraction, so -1/2 stays "-1/2". A leading
// "+" is dropped, and a row with no terms becomes "0".
std::string triplet(const Operator& op, TripletStyle style) {
    const bool shelx = style == TripletStyle::shelx;
    const char* axes = shelx ? "XYZ" : "xyz";
    std::string text;
    for (int i = 0; i < 3 && i < op.dim; ++i) {
        std::string row;
        const int n = op.tran[static_cast<std::size_t>(i)];
        if (shelx && n != 0) row = decimal(op.t(i));
        for (int j = 0; j < 3 && j < op.dim; ++j) {
            const int c = op.rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            if (c != 0) row.append(coefficient(c)).push_back(axes[j]);
        }
        if (!shelx && n != 0) row.append(n < 0 ? "-" : "+").append(ratio_text(std::abs(n)));
        if (row.empty()) row.push_back('0');
        if (row[0] == '+') row.erase(0, 1);
        // SHELX separates rows with ", ", CIF with ",".
        text.append(i ? (shelx ? ", " : ",") : "").append(row);
    }
    return text;
}

}  // namespace quilmo
