#include "geometry/optext.h"

#include <cmath>
#include <cstdio>

namespace quilmo {

namespace {

// A translation as a fraction n/d with d up to 24 when it is one, else as
// a decimal number.
std::string fraction(double t) {
    for (int d : {1, 2, 3, 4, 6, 8, 12, 24}) {
        const long n = std::lround(t * d);
        if (std::fabs(t * d - static_cast<double>(n)) < 1e-6)
            return d == 1 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(d);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", t);
    return buf;
}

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

std::string coefficient(double c) {
    if (std::fabs(std::fabs(c) - 1) < 1e-6) return c < 0 ? "-" : "+";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.6g", c);
    return buf;
}

std::string axis(int j, int n, OpStyle style) {
    char buf[8];
    if (n == 3)
        std::snprintf(buf, sizeof buf, "%c", (style == OpStyle::shelx ? "XYZ" : "xyz")[j]);
    else
        std::snprintf(buf, sizeof buf, "x%d", j + 1);
    return buf;
}

}  // namespace

std::string operator_text(const double* r, const double* t, int n, OpStyle style) {
    const bool shelx = style == OpStyle::shelx;
    std::string text;
    for (int i = 0; i < n; ++i) {
        std::string row;
        double ti = t[i];
        if (std::fabs(ti) < 1e-9) ti = 0;
        if (shelx && ti != 0) row = decimal(ti);
        for (int j = 0; j < n; ++j) {
            const double c = r[n * i + j];
            if (std::fabs(c) < 1e-9) continue;
            row.append(coefficient(c)).append(axis(j, n, style));
        }
        if (!shelx && ti != 0) row.append("+").append(fraction(ti));
        if (row.empty()) row.push_back('0');
        if (row[0] == '+') row.erase(0, 1);
        text.append(i ? (shelx ? ", " : ",") : "").append(row);
    }
    return text;
}

}  // namespace quilmo
