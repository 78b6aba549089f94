/*
 * Reads each operator line and each centering line into an exact operator with the program's own
 * parsers, then runs the program's group check on them with the cell, the grid and any q-vectors.
 * It joins the check's messages one per line. The identity always heads the centering list, so the
 * centers block is given without the zero vector. A RunStop thrown while reading or checking is
 * caught and returned as the text, so an empty string means the program accepts the symmetry.
 */
#include "import/program_check.h"

#include "geometry/symmetry.h"
#include "input/reader.h"
#include "textio/stop.h"
#include "textio/text.h"

namespace quilmo {

namespace {

// A line of the symmetry block (`is_operator`) or of the centers block in
// `dim` dimensions, read by the program's own reader.
Operator read_line(const std::string& text, bool is_operator, int dim) {
    // Both arrays start zeroed, so a center line keeps a zero off-diagonal rotation. r is read
    // column-major: entry (i, j) sits at i + dim * j, as the lambda below reads it.
    double r[kMaxDim * kMaxDim] = {}, t[kMaxDim] = {};
    // The reader takes lines of kLineLen characters, so the text goes through fixed first.
    const std::string line = fixed(text, kLineLen);
    if (is_operator) {
        symmetry(dim, line, r, t);
    } else {
        centervec(line, dim, t);
        // A center is a pure translation: the identity rotation with the vector t.
        for (int i = 0; i < dim; ++i) r[i + dim * i] = 1;
    }
    const auto op = operator_of(dim, [&](int i, int j) { return r[i + dim * j]; }, [&](int i) { return t[i]; });
    // When the parsed numbers make no exact operator, this RunStop reaches the catch of the caller
    // and becomes its answer.
    if (!op) throw RunStop("the line '" + text + "' is read as no exact operator");
    return *op;
}

}  // namespace

std::string program_symmetry_check(const Cell& cell, const std::vector<std::string>& operators,
                                   const std::vector<std::string>& centers, const std::vector<int>& grid,
                                   const std::vector<std::array<double, 3>>& qvectors) {
    try {
        // The grid's length sets the dimension: 3 for a space group, 3 + d in a superspace.
        const int dim = static_cast<int>(grid.size());
        std::vector<Operator> ops, centering = {Operator::identity(dim)};
        for (const std::string& l : operators) ops.push_back(read_line(l, true, dim));
        for (const std::string& l : centers) centering.push_back(read_line(l, false, dim));
        std::vector<std::vector<double>> q;
        for (const std::array<double, 3>& v : qvectors) q.push_back({v[0], v[1], v[2]});
        const GroupCheck check = check_group(cell, ops, centering, grid, q);
        std::string out;
        for (const std::string& l : check.messages) out += (out.empty() ? "" : "\n") + l;
        return out;
    } catch (const RunStop& stop) {
        return stop.message().empty() ? "the symmetry is refused" : stop.message();
    }
}

std::string program_symmetry_check(const Cell& cell, const std::vector<std::string>& operators,
                                   const std::vector<std::string>& centers, const std::array<int, 3>& grid) {
    return program_symmetry_check(cell, operators, centers, {grid[0], grid[1], grid[2]}, {});
}

}  // namespace quilmo
