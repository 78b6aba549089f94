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
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5f", t);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string coefficient(int c) {
    if (c == 1 || c == -1) return c < 0 ? "-" : "+";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+d", c);
    return buf;
}

}  // namespace

std::string ratio_text(int numerator) {
    const int g = std::gcd(numerator, kDen);
    if (numerator == 0 || g == kDen) return std::to_string(numerator / kDen);
    return std::to_string(numerator / g) + "/" + std::to_string(kDen / g);
}

std::string fraction_text(int numerator) { return ratio_text(((numerator % kDen) + kDen) % kDen); }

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

std::string program_center(const Operator& op) {
    std::string out;
    for (int i = 0; i < op.dim; ++i) {
        if (i > 0) out += ' ';
        out += fraction_text(op.tran[static_cast<std::size_t>(i)]);
    }
    return out;
}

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
        text.append(i ? (shelx ? ", " : ",") : "").append(row);
    }
    return text;
}

}  // namespace quilmo
