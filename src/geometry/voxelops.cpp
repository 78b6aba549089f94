/*
 * Turns the complete operator list into integer voxel-unit operators. expandsym rebuilds the
 * nsym*ncenter list in place from the point operators and centering vectors. discretesym scales
 * translations by nvox and rotation entries by nvox(i)/nvox(j). It stops the run with a console
 * report when any result misses an integer by more than kZeroTol.
 */
#include <cmath>
#include <vector>

#include "geometry/symmetry.h"
#include "geometry/translation.h"
#include "run/limits.h"
#include "textio/stop.h"

namespace quilmo {

void expandsym(SymmetryPart& st, int sdim) {
    const int nsym = st.nsym;
    int p = 0;
    for (int c = 1; c <= st.ncenter; ++c)
        for (int s = 1; s <= nsym; ++s) {
            // p = (c-1)*nsym + s, the same center-major order check_group uses, so entries 1..nsym
            // come first and are read before any of them is overwritten.
            ++p;
            for (int j = 1; j <= sdim; ++j)
                for (int i = 1; i <= sdim; ++i) st.rmat(i, j, p) = st.rmat(i, j, s);
            for (int i = 1; i <= sdim; ++i) {
                // Each translation is the point translation plus center c, reduced into the unit
                // range.
                st.tvec(i, p) = st.tvec(i, s) + st.center(i, c);
                reduce_unit(st.tvec(i, p));
            }
        }
    // From here nsym counts the complete list, which discretesym and the orbit table take as the
    // operator count.
    st.nsym = p;
}

namespace {

// The report block goes to the console, then RunStop ends the run. The operator number is printed
// with F4.0.
[[noreturn]] void not_integer(RunState& st, const char* what, int p) {
    TextOut con(*st.con);
    con.write("(A)", {""});
    con.write("(A)", {"Routine DiscreteSym:"});
    con.write("(A)", {what});
    con.write("(A)", {"       voxelnumber is not an integer!"});
    con.write("(A,F4.0)", {"       Symmetry operation #: ", static_cast<double>(p)});
    con.write("(A)", {""});
    throw RunStop();
}

}  // namespace

void discretesym(RunState& st) {
    const int sdim = st.sdim, nop = st.nsym + st.ntestsym;
    // Arrays already sized by check_group are kept, and they are only reallocated when the
    // operator count or dimension differs.
    if (st.rmati.extent3() != nop || st.rmati.extent1() != sdim) {
        allocate_or_stop("Error allocating array RMatI! Too little memory?",
                         [&] { st.rmati.allocate(sdim, sdim, nop); });
        allocate_or_stop("Error allocating array TVecI! Too little memory?", [&] { st.tveci.allocate(sdim, nop); });
    }
    std::vector<double> d(static_cast<std::size_t>(sdim * sdim));
    for (int p = 1; p <= nop; ++p) {
        for (int i = 1; i <= sdim; ++i) {
            // For example, nvox 24 and t 1/3 give 8.
            const double x = st.nvox(i) * st.tvec(i, p);
            st.tveci(i, p) = static_cast<int>(std::lround(x));
            if (std::fabs(x - st.tveci(i, p)) > kZeroTol) not_integer(st, "Error: Translationvector multiplied by", p);
            for (int j = 1; j <= sdim; ++j) {
                const double r = st.rmat(i, j, p);
                // d holds R(i, j)/nvox(j), with near-zero entries set to exactly 0 so that
                // rounding noise cannot fail the integer test.
                d[static_cast<std::size_t>((i - 1) + sdim * (j - 1))] = std::fabs(r) >= kZeroTol ? r / st.nvox(j) : 0.0;
            }
        }
        for (int i = 1; i <= sdim; ++i)
            for (int j = 1; j <= sdim; ++j) {
                // x = R(i, j)*nvox(i)/nvox(j): with nvox(i) 48, nvox(j) 24 and R 1, this gives 2.
                const double x = st.nvox(i) * d[static_cast<std::size_t>((i - 1) + sdim * (j - 1))];
                st.rmati(i, j, p) = static_cast<int>(std::lround(x));
                if (std::fabs(x - st.rmati(i, j, p)) > kZeroTol) not_integer(st, "Error: Translationmatrix divided by", p);
            }
    }
}

}  // namespace quilmo
