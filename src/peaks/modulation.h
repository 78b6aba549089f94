// The modulation functions of the atoms of a superspace density: each atom's
// string followed through the sections of constant internal coordinate, its
// displacement and charge as functions of the internal coordinate, and
// their Fourier coefficients.
//
// Convention: the string of an atom with average position xb is the set of
// superspace points (xb + u(xb4), xb4 + q.u); a section of internal
// coordinate x4 holds the atom at x, and the argument of the functions is
// xb4 = x4 - q.(x - xb) (equal to x4 when the displacement is normal to q).
// u(xb4) = u0 + sum_n c_n cos 2 pi n.xb4 + s_n sin 2 pi n.xb4, with n.xb4
// summed over the internal directions for more than one wave vector.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "peaks/frame.h"

namespace quilmo {

// A maximum farther than this from where the string is expected in a
// section is another atom's (or noise): the string has no point there.
// Steps between sections are a few hundredths of an A in measured
// modulations; the nearest atoms stand more than 1.4 A apart.
inline constexpr double kFollowDistance = 0.7;  // A
// An atom whose maximum in a section is lower than this share of its
// highest is absent from the section (a crenel-like step of its
// occupation).  The height, not the basin's charge: the basins of a map
// with series-termination ripples take in more or fewer ripples from one
// section to the next, and their charge varies by a factor of two where
// the height varies by a few per cent.
inline constexpr double kPresentFraction = 0.5;

// The internal part of a superspace grid: the axes 4 .. sdim, the slowest
// of the grid, so that every section of constant internal coordinate is
// one 3-D map of nvox[0]*nvox[1]*nvox[2] values in a row.
struct Internal {
    std::vector<int> nvox;  // points along each internal axis
    std::vector<Vec3> q;    // the wave vector of each, on a*, b*, c*

    long sections() const;
    // The internal coordinates (fractions) of section s.
    std::vector<double> coordinates(long s) const;
};

// One point of a string: where the atom stands in one section.
struct StringPoint {
    Vec3 x{};            // fractional position, refined as in 3-D; the expected one when not found
    double height = 0;   // e/A^3 at x
    double charge = 0;   // electrons of its basin in the section; 0 when not found
    bool found = false;  // a maximum within kFollowDistance of where it was expected
};

// Follows the string of the atom at each of `starts` (fractional
// positions) through every section of `rho` (the superspace map, electrons
// per voxel, first axis fastest).  `f` is the frame of the average
// structure (its grid the first three axes, its capvx the voxel of the 3-D
// cell).  The section after a step along internal axis j starts from the
// point found before the step; section 0 from the start.  The basins of a
// section are those of the 3-D peak search, the weak ones joined to the
// maxima above kCutFraction of the section's highest.  Returns per atom one
// point per section, in the order of the sections.
std::vector<std::vector<StringPoint>> follow_strings(const Frame& f, const Internal& in, const double* rho,
                                                     const std::vector<Vec3>& starts);

// One Fourier term: harmonic n (one integer per wave vector).
struct Harmonic {
    std::vector<int> n;
    Vec3 sin{}, cos{};                      // displacement along a, b, c, A
    double charge_sin = 0, charge_cos = 0;  // electrons
};

// Where an atom is absent: present over `width` of the internal space
// (a fraction), about `centre` (one fraction per internal direction).
struct Crenel {
    std::vector<double> centre;
    double width = 0;
};

// The modulation functions of one atom.
struct AtomModulation {
    int peak = -1;      // the atom's peak in the table of the average density
    Vec3 average{};     // fractional, the string's mean
    Vec3 shift{};       // u0, A: what remains of the string's mean offset from `average`
    double charge = 0;  // mean electrons of the atom over the sections
    std::vector<Harmonic> terms;
    std::optional<Crenel> crenel;  // set when the atom is absent from some sections
    double rms = 0;                // A, residual of the displacement fit
    std::vector<StringPoint> points;
    std::vector<std::vector<double>> arguments;  // per section: xb4 ... (the section's x4 where not found)
    std::vector<char> present;  // per section: found, and as high as kPresentFraction of the highest
};

// What the files of a superspace map say beyond the average structure.
struct ModulationInfo {
    Internal internal;
    std::vector<std::vector<int>> harmonics;
    std::vector<std::string> operators;  // the superspace operators, "x1,-x2,x3,x4+1/2"
    std::vector<AtomModulation> atoms;
};

// The harmonics a map holds: every nonzero satellite index vector m of
// `satellites` up to sign (the first nonzero entry positive), by order
// sum |m_i| and then from the first wave vector on.
std::vector<std::vector<int>> harmonics_of(const std::vector<std::vector<int>>& satellites);

// The Fourier coefficients of one atom's string by least squares over the
// sections where it is present (the charge over every section); terms
// whose functions the present sections cannot tell apart are dropped from
// the highest down.
AtomModulation fit_string(const Frame& f, const Internal& in, const std::vector<std::vector<int>>& harmonics,
                          const Vec3& average, std::vector<StringPoint> points);

// The terms of `a` (u0, displacement and charge) made to obey the site
// symmetry of its average position: averaged over the superspace
// operators `ops` whose action on space leaves the position in place.  A
// term the site symmetry forbids comes out 0.  Left as fitted when the fit
// dropped a term that another one maps onto.
void symmetrize_terms(const Frame& f, const std::vector<Operator>& ops, AtomModulation& a);

}  // namespace quilmo
