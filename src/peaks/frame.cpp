#include "peaks/frame.h"

#include <algorithm>

#include "geometry/symmetry.h"

namespace quilmo {

Frame frame_of(const RunState& st) {
    Frame f;
    for (int i = 1; i <= 3; ++i) {
        f.nvox[i - 1] = st.nvox(i);
        f.rlen[i - 1] = st.rcell(i);
        for (int j = 1; j <= 3; ++j) f.g[3 * (i - 1) + (j - 1)] = st.g(i, j);
    }
    // A superspace map is searched as its average structure: the voxel is
    // that of the 3-D grid, and operators that differ only along the
    // internal axes act alike on it.
    f.capvx = st.capvx * st.nvoxtot / (static_cast<double>(f.nvox[0]) * f.nvox[1] * f.nvox[2]);
    for (const Operator& op : operators_of(st, st.sdim))
        if (std::find(f.ops.begin(), f.ops.end(), op.part3()) == f.ops.end()) f.ops.push_back(op.part3());
    return f;
}

}  // namespace quilmo
