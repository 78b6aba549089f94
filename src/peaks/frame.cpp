#include "peaks/frame.h"

#include "geometry/symmetry.h"

namespace quilmo {

Frame frame_of(const RunState& st) {
    Frame f;
    for (int i = 1; i <= 3; ++i) {
        f.nvox[i - 1] = st.nvox(i);
        f.rlen[i - 1] = st.rcell(i);
        for (int j = 1; j <= 3; ++j) f.g[3 * (i - 1) + (j - 1)] = st.g(i, j);
    }
    f.capvx = st.capvx;
    for (const Operator& op : operators_of(st, st.sdim)) f.ops.push_back(op.part3());
    return f;
}

}  // namespace quilmo
