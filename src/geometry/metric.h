// The cell of the run state and its metric: the one place where the cell
// and metric of the crystal model enter the run state's arrays.
#pragma once

#include <vector>

#include "crystal/cell.h"
#include "crystal/matrix.h"
#include "run/state.h"

namespace quilmo {

// The cell parameters cell(1..ncellpar) of the part.
Cell cell_of(const CellPart& c);

// The metric tensors, the volume (into cell(cellcon)) and the reciprocal
// cell stored into the part, whose dimensions and cell are set.
void store_metric(CellPart& c, const Metric& m);

// A part of the cell `cell` in a superspace of sdim dimensions with the
// q-vectors `qvec` (one vector of rdim components each), metric included;
// errcd and message as compute_metric gives them.
CellPart cell_part(const Cell& cell, int& errcd, std::string& message, int sdim = 3,
                   const std::vector<std::vector<double>>& qvec = {});

// Metric tensors g, gi, gs, gsi, the cell volume and the reciprocal cell.
// errcd = 0 on success, non-zero for a singular metric (reported on the
// console).
void allfromcell(RunState& st, int& errcd);

// Scalar product of two reciprocal vectors in the reciprocal metric, the
// satellite components folded in through the q-vectors.
double multsc(const CellPart& c, const double* ivec1, const double* ivec2, int dim, bool irec);

}  // namespace quilmo
