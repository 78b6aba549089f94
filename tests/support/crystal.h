// Hand-made run states for the geometry, grid and report tests: a cell, a
// grid and a list of operators, put into the run state by the same
// conversions that the input set-up and the importer's check use.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "geometry/metric.h"
#include "geometry/symmetry.h"
#include "run/console.h"
#include "run/state.h"
#include "support/op.h"
#include "support/run_state.h"

namespace quilmo_test {

// Cell parameters (lengths, then angles) and the grid, the metric derived.
// The console goes to `con`.  Returns the error code of the metric.
inline int make_crystal(quilmo::RunState& st, std::ostringstream& con, std::vector<double> cell,
                        std::vector<int> nvox, int rdim = 3, std::vector<std::vector<double>> qvecs = {}) {
    st.con = &con;
    cell.resize(static_cast<std::size_t>(rdim * (rdim + 1) / 2));
    int errcd = 0;
    std::string message;
    static_cast<quilmo::CellPart&>(st) =
        quilmo::cell_part({rdim, cell}, errcd, message, static_cast<int>(nvox.size()), qvecs);
    set_grid(st, nvox);
    if (errcd != 0) quilmo::errormsg(st, message);
    return errcd;
}

// Operators, centering vectors (none given: the zero vector) and test
// operators, as the symmetry input leaves them.
inline void set_symmetry(quilmo::RunState& st, const std::vector<Operator>& ops,
                         const std::vector<std::vector<double>>& centers = {}, const std::vector<Operator>& tests = {}) {
    std::vector<Operator> centering;
    for (const std::vector<double>& c : centers) centering.push_back(shift_op(c));
    static_cast<quilmo::SymmetryPart&>(st) = quilmo::symmetry_part(ops, centering, tests);
}

// Lines of console text (LF-ended records).
inline std::vector<std::string> console_lines(const std::ostringstream& con) {
    std::vector<std::string> out;
    std::istringstream in(con.str());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace quilmo_test
