// The origin where the phases agree best with the whole group, found for
// every trial origin of the grid at once.
#pragma once

#include <array>
#include <vector>

#include "chargeflip/locate.h"
#include "run/state.h"

namespace quilmo {

// One operator's search as the location runs them: the operator and the
// coordinates (1..sdim, increasing) it settles.
struct OperatorSearch {
    int coordinate = 0;  // the coordinate whose choice of operator it is
    int op = 0;
    std::vector<int> srchcoo;
};

// The operators in the order the location runs them: for each coordinate
// in turn that is neither settled nor unfixable, its chosen operator with
// every coordinate that operator moves and that is not yet settled.
std::vector<OperatorSearch> searchorder(const RunState& st, const CooPick& pick);

// A trial origin of the grid: the shift in grid steps (1..sdim) and the
// agreement of the whole group there (-1..1), with every grid shift
// equivalent to it (of equal agreement; the shift itself among them).
struct OriginCandidate {
    std::array<int, 9> shift{};
    double agreement = 0;
    std::vector<std::array<int, 9>> members;
};

// What the search over every trial origin found: the best origins, best
// first, and the agreement's mean and spread over all trials.
struct OriginSearch {
    std::vector<OriginCandidate> best;
    double mean = 0, sigma = 0;
    long trials = 0;
};

// The agreement of the whole group with the phases at every grid shift s of
// the coordinates the search moves (the others stay 0):
//     A(s) = sum_j sum_h Re[F(h) conj F(h') e^{-2 pi i h.t_j} e^{2 pi i (h - h').s}] / W
// over the operators j (centering included) and the F reflections h, with
// h' = h·R_j and W the sum of |F(h)||F(h')|: the cosine of the phase
// difference the coincidence measures, weighted by both amplitudes.  The
// sum over h is a Fourier series in s with frequencies h - h', so one
// backward transform of the grid gives it at every shift.
//
// `best` holds at least one and at most `count` origins: the local maxima of the map, one per
// set of equivalent origins (shifts of equal agreement, as the permissible
// origin shifts of the group give).  Of a set, the one the operator-by-
// operator search reaches first on a tie is taken: per operator of
// searchorder, the lowest shift, the first searched coordinate fastest.
// Reads the phases of sf and the F entries of refl; changes neither.
OriginSearch searchorigins(const RunState& st, const CooPick& pick, int count);

// Agreement of operator j alone with the phases at the shift s (fractions
// of the cell edges, coordinate i at s[i-1]): the weighted mean cosine of
// the phase difference, -1..1.
double operatoragreement(const RunState& st, int j, const double* s);

}  // namespace quilmo
