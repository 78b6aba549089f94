#include "import/program_check.h"

#include "geometry/symmetry.h"
#include "input/reader.h"
#include "textio/stop.h"
#include "textio/text.h"

namespace quilmo {

namespace {

// A line of the symmetry block (`is_operator`) or of the centers block, read
// by the program's own reader.
Operator read_line(const std::string& text, bool is_operator) {
    double r[9] = {}, t[3] = {};
    const std::string line = fixed(text, kLineLen);
    if (is_operator) {
        symmetry(3, line, r, t);
    } else {
        centervec(line, 3, t);
        r[0] = r[4] = r[8] = 1;
    }
    const auto op = operator_of(3, [&](int i, int j) { return r[i + 3 * j]; }, [&](int i) { return t[i]; });
    if (!op) throw RunStop("the line '" + text + "' is read as no exact operator");
    return *op;
}

}  // namespace

std::string program_symmetry_check(const Cell& cell, const std::vector<std::string>& operators,
                                   const std::vector<std::string>& centers, const std::array<int, 3>& grid) {
    try {
        std::vector<Operator> ops, centering = {Operator::identity(3)};
        for (const std::string& l : operators) ops.push_back(read_line(l, true));
        for (const std::string& l : centers) centering.push_back(read_line(l, false));
        const GroupCheck check = check_group(cell, ops,
                                             centering, {grid[0], grid[1], grid[2]});
        std::string out;
        for (const std::string& l : check.messages) out += (out.empty() ? "" : "\n") + l;
        return out;
    } catch (const RunStop& stop) {
        return stop.message().empty() ? "the symmetry is refused" : stop.message();
    }
}

}  // namespace quilmo
