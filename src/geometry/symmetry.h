// Completion and validation of the symmetry group, the operators in voxel
// units, and the one place where the operators of the crystal model enter
// the run state's arrays.
#pragma once

#include <string>
#include <vector>

#include "crystal/cell.h"
#include "crystal/operator.h"
#include "run/state.h"

namespace quilmo {

// What the group check found: its console lines in order, none when the
// group is accepted.
struct GroupCheck {
    std::vector<std::string> messages;
    bool ok() const { return messages.empty(); }
};

// Completes the operator list of `sym` with the centering vectors (the
// zero vector and the identity first) and checks it as a group against the
// metric of `cell` and the grid; rmati and tveci are allocated and hold the
// integer copies when it passes.
GroupCheck check_group(const CellPart& cell, SymmetryPart& sym, const GridPart& grid);

// The same check for a crystal of the model: the cell, its point operators
// and centering vectors (the zero vector may be left out) on the grid
// `nvox`, in a superspace with the q-vectors `qvec` (one per dimension
// beyond 3, on the reciprocal axes).  A cell without a metric gives its own
// message.
GroupCheck check_group(const Cell& cell, const std::vector<Operator>& ops, const std::vector<Operator>& centering,
                       const std::vector<int>& nvox, const std::vector<std::vector<double>>& qvec = {});

// Complete operator list checked as a group against metric and grid, the
// messages on the console; errcd = kKeywordError after any validation error.
void completesymmetry(RunState& st, int& errcd);

// The operators, the centering vectors and the test operators (which stand
// behind the nsym*ncenter places of the complete list) in the arrays of
// the run state, as the symmetry input leaves them.
SymmetryPart symmetry_part(const std::vector<Operator>& ops, const std::vector<Operator>& centering = {},
                           const std::vector<Operator>& tests = {});

// The grid nvox in the run state's form: strides and array bounds.
GridPart grid_part(const std::vector<int>& nvox);

// Operators 1..nsym of the arrays (after expandsym: the complete list),
// exactly; an operator that is not exact (a translation off every
// fraction) is taken to the nearest one.
std::vector<Operator> operators_of(const SymmetryPart& sym, int sdim);

// Product in which operator 1 acts first: rout = r2*r1, tout = r2*t1 + t2,
// translations brought into range.
void prodop(const double* r1, const double* t1, const double* r2, const double* t2, double* rout,
            double* tout, int n);

// Operators equal within 1e-5 (translations compared as they stand).
bool equalop(const double* r1, const double* t1, const double* r2, const double* t2, int n);

// Rebuilds the complete operator list with every centering translation.
void expandsym(SymmetryPart& sym, int sdim);

// Operators and test operators in voxel units.
void discretesym(RunState& st);

}  // namespace quilmo
