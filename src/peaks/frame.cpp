#include "peaks/frame.h"

#include "geometry/optext.h"

namespace quilmo {

Frame frame_of(const RunState& st) {
    Frame f;
    for (int i = 1; i <= 3; ++i) {
        f.nvox[i - 1] = st.nvox(i);
        f.rlen[i - 1] = st.rcell(i);
        for (int j = 1; j <= 3; ++j) f.g[3 * (i - 1) + (j - 1)] = st.g(i, j);
    }
    f.capvx = st.capvx;
    for (int p = 1; p <= st.nsym; ++p) {
        SymOp op;
        for (int i = 1; i <= 3; ++i) {
            op.t[i - 1] = st.tvec(i, p);
            op.ti[i - 1] = st.tveci(i, p);
            for (int j = 1; j <= 3; ++j) {
                op.r[3 * (i - 1) + (j - 1)] = st.rmat(i, j, p);
                op.ri[3 * (i - 1) + (j - 1)] = st.rmati(i, j, p);
            }
        }
        f.ops.push_back(op);
    }
    return f;
}

std::string triplet(const SymOp& op, bool shelx) {
    return operator_text(op.r.data(), op.t.data(), 3, shelx ? OpStyle::shelx : OpStyle::cif);
}

}  // namespace quilmo
