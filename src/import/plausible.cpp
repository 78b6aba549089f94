/*
 * Checks numbers read from a refinement's files against fixed ranges and passes any value outside
 * them to bad_input, with file, line and a message quoting the value and the allowed range. The
 * readers call each check on its own, and check_contents reuses check_electrons. Every comparison
 * is written as a negated range, so a NaN fails it too.
 */
#include "import/plausible.h"

#include <cmath>
#include <cstdio>

#include "import/problem.h"
#include "run/limits.h"

namespace quilmo {

namespace {

// Radians per degree (pi / 180), for std::cos of the cell angles.
constexpr double kDegree = 0.017453292519943295;

std::string shown(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace

// cell holds a, b, c in entries 0 to 2 and alpha, beta, gamma in 3 to 5; the edges are checked
// first, so the metric built below uses sane lengths.
void check_cell(const Cell& cell, const std::string& file, int line) {
    static const char* const axis[3] = {"a", "b", "c"};
    for (std::size_t i = 0; i < 3; ++i)
        if (!(cell[i] >= kMinCellEdge && cell[i] <= kMaxCellEdge))
            bad_input(file, line, std::string("the cell edge ") + axis[i] + " = " + shown(cell[i]) +
                                      " A lies outside the range a crystal can have (" + shown(kMinCellEdge) +
                                      " to " + shown(kMaxCellEdge) + " A)");
    // Cosines of alpha, beta, gamma. With all three angles at 120 degrees each cosine is -0.5, and
    // the volume factor is 1 - 0.75 - 0.25 = 0, so the cell is rejected as flat.
    double c[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const double a = cell[3 + i];
        if (!(a > 0 && a < 180)) bad_input(file, line, "the cell angles must lie between 0 and 180 degrees");
        c[i] = std::cos(a * kDegree);
    }
    // Volume squared over (abc)^2.
    if (!(1 - c[0] * c[0] - c[1] * c[1] - c[2] * c[2] + 2 * c[0] * c[1] * c[2] > 1e-6))
        bad_input(file, line, "the cell angles span no volume");
    // Edges of a sane length can still close up to a lattice translation no
    // crystal has: a +- b in a cell whose gamma is near 180 degrees.
    const double g[3][3] = {{cell[0] * cell[0], cell[0] * cell[1] * c[2], cell[0] * cell[2] * c[1]},
                            {cell[0] * cell[1] * c[2], cell[1] * cell[1], cell[1] * cell[2] * c[0]},
                            {cell[0] * cell[2] * c[1], cell[1] * cell[2] * c[0], cell[2] * cell[2]}};
    // One of each pair +-t: the first non-zero multiple positive.
    for (int n0 = 0; n0 <= 1; ++n0)
        for (int n1 = n0 ? -1 : 0; n1 <= 1; ++n1)
            for (int n2 = n0 || n1 ? -1 : 1; n2 <= 1; ++n2) {
                // The loops visit 13 translations, one of each pair t, -t, and take the squared
                // length n.G.n. For a = b = 5 A and gamma = 179 degrees, n = (1,1,0) gives 25 + 25
                // - 49.992, about 0.0076, which is a translation of 0.087 A.
                const int n[3] = {n0, n1, n2};
                double len2 = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) len2 += n[i] * n[j] * g[i][j];
                if (len2 >= kMinCellEdge * kMinCellEdge) continue;
                std::string t;
                // Spells the translation for the message: n = (0,1,-1) gives "b - c". The first
                // non-zero multiple is positive, so no sign leads.
                for (std::size_t i = 0; i < 3; ++i)
                    if (n[i]) t += (t.empty() ? "" : n[i] < 0 ? " - " : " + ") + std::string(axis[i]);
                bad_input(file, line, "the cell has a lattice translation " + t + " of " +
                                          shown(std::sqrt(std::max(len2, 0.0))) + " A, shorter than any crystal's (" +
                                          shown(kMinCellEdge) + " A)");
            }
}

// A negative value passes while its magnitude stays within the top, 1e12 for intensities or 1e6
// for amplitudes; sigma must also reach kMinSigma.
void check_measurement(double value, double sigma, bool intensity, const std::string& file, int line) {
    const double top = intensity ? kMaxIntensity : kMaxAmplitude;
    const std::string name = intensity ? "I" : "F";
    if (!(std::fabs(value) <= top))
        bad_input(file, line, name + " = " + shown(value) + " lies outside the range of a measurement (|" + name +
                                  "| <= " + shown(top) + ")");
    if (!(sigma >= kMinSigma && sigma <= top))
        bad_input(file, line, "sigma(" + name + ") = " + shown(sigma) + " lies outside the range of a measurement (" +
                                  shown(kMinSigma) + " to " + shown(top) + ")");
}

void check_formula_units(double z, const std::string& file, int line, const std::string& item) {
    // Z = 2.5, 0 or 2e9 is rejected; 4 passes.
    if (!(z >= 1 && z <= 1e9 && z == std::round(z)))
        bad_input(file, line, "Z = " + shown(z) + " (" + item + ") is not a whole number of formula units from 1 up");
}

void check_contents(const Contents& c, double volume) {
    for (const Constituent& a : c.composition.atoms) {
        const double n = c.composition.per_cell(a);
        // The bound holds for each element on its own: a cell of 100 A^3 admits up to 100 atoms of
        // each element.
        if (!(n >= 0 && n <= kMaxAtomsPerA3 * volume))
            bad_input(c.source.file, c.source.line,
                      "the cell contents (" + c.source.item + ") count " + shown(n) + " atoms of " + a.element->symbol +
                          (n < 0 ? ", fewer than none" : ", more than a cell of " + shown(volume) + " A^3 holds"));
    }
    check_electrons(c.electrons, volume, c.source);
}

void check_electrons(double electrons, double volume, const Source& s) {
    // A cell of 50 A^3 admits up to 5000 electrons.
    if (!(electrons <= kMaxElectronsPerA3 * volume))
        bad_input(s.file, s.line, shown(electrons) + " electrons per cell (" + s.item + "), more than a cell of " +
                                      shown(volume) + " A^3 holds");
}

}  // namespace quilmo
