/*
 * Dense linear algebra on flat column-major double arrays, indexed from 1 through at(). ludcmp
 * factors a matrix in place and lubksb solves with the factors; invert runs the two on a copy
 * against each column of the identity. tsrgt eliminates with full pivoting and records its row and
 * column swaps in lp and kp, which determinant counts to fix the sign.
 */
#include "crystal/matrix.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quilmo {

namespace {

// Pivots and row maxima below this make a matrix singular for ludcmp; the
// value is the single-precision 1.5e-5 the metric code has always used.
constexpr double kTiny = 1.4999999621068127e-05;

// Matrix element (i, j), 1-based, of a flat column-major n x n matrix.
inline double& at(double* a, int n, int i, int j) { return a[(i - 1) + n * (j - 1)]; }
// The read-only overload, for the const inputs of lubksb and determinant.
inline double at(const double* a, int n, int i, int j) { return a[(i - 1) + n * (j - 1)]; }

}  // namespace

// Element (i, k) of c is the dot product of row i of a with column k of b; c is written element by
// element while a and b are still being read, so it must not share storage with them.
void multm(const double* a, const double* b, double* c, int n1, int n2, int n3) {
    for (int k = 0; k < n3; ++k)
        for (int i = 0; i < n1; ++i) {
            double s = 0;
            for (int j = 0; j < n2; ++j) s += a[i + n1 * j] * b[j + n2 * k];
            c[i + n1 * k] = s;
        }
}

// Crout factoring with implicit scaling: vv holds 1 / (largest |entry|) of each row, so pivots are
// compared by their size relative to their row. vv is indexed from 1, hence n + 1 entries. d ends
// as +1 or -1 by the parity of the row swaps, and indx[j-1] is the row swapped with row j. code 1
// means a tiny row or pivot, and a is then left partly overwritten.
void ludcmp(double* a, int n, int* indx, int& d, int& code) {
    std::vector<double> vv(static_cast<std::size_t>(n) + 1);
    d = 1;
    code = 0;
    for (int i = 1; i <= n; ++i) {
        double big = 0;
        for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(at(a, n, i, j)));
        if (big < kTiny) {
            code = 1;
            return;
        }
        vv[i] = 1.0 / big;
    }
    for (int j = 1; j <= n; ++j) {
        // Entries of U above the diagonal in column j.
        for (int i = 1; i < j; ++i) {
            double sum = at(a, n, i, j);
            for (int k = 1; k < i; ++k) sum -= at(a, n, i, k) * at(a, n, k, j);
            at(a, n, i, j) = sum;
        }
        double big = 0;
        int imax = j;
        // Entries on and below the diagonal, before the division by the pivot; the scaled largest
        // of them picks the pivot row.
        for (int i = j; i <= n; ++i) {
            double sum = at(a, n, i, j);
            for (int k = 1; k < j; ++k) sum -= at(a, n, i, k) * at(a, n, k, j);
            at(a, n, i, j) = sum;
            double dum = vv[i] * std::fabs(sum);
            if (dum >= big) {  // a later row wins a tie
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            for (int k = 1; k <= n; ++k) std::swap(at(a, n, imax, k), at(a, n, j, k));
            d = -d;
            // The old row j now sits at imax, so its scale moves with it; vv[j] is not read again.
            vv[imax] = vv[j];
        }
        indx[j - 1] = imax;
        if (std::fabs(at(a, n, j, j)) < kTiny) {
            code = 1;
            return;
        }
        // Dividing by the pivot leaves L below the diagonal, with its unit diagonal implied.
        if (j != n) {
            double dum = 1.0 / at(a, n, j, j);
            for (int i = j + 1; i <= n; ++i) at(a, n, i, j) *= dum;
        }
    }
}

// Forward substitution that applies the swaps of indx in order, then back substitution; b is
// overwritten with the solution. ii is the first row whose sum was nonzero, so leading zero
// entries of b skip the inner loop.
void lubksb(const double* a, int n, const int* indx, double* b) {
    int ii = 0;
    for (int i = 1; i <= n; ++i) {
        int ip = indx[i - 1];
        double sum = b[ip - 1];
        b[ip - 1] = b[i - 1];
        if (ii != 0)
            for (int j = ii; j < i; ++j) sum -= at(a, n, i, j) * b[j - 1];
        else if (sum != 0.0)
            ii = i;
        b[i - 1] = sum;
    }
    for (int i = n; i >= 1; --i) {
        double sum = b[i - 1];
        for (int j = i + 1; j <= n; ++j) sum -= at(a, n, i, j) * b[j - 1];
        b[i - 1] = sum / at(a, n, i, i);
    }
}

// When rc is 1, ainv is left as the identity. Otherwise each column of ainv starts as a column of
// the identity and is solved in place.
void invert(const double* a, double* ainv, int n, int& rc) {
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::vector<double> work(a, a + nn);
    std::vector<int> indx(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < nn; ++k) ainv[k] = 0;
    for (int i = 1; i <= n; ++i) at(ainv, n, i, i) = 1;
    int d = 0;
    ludcmp(work.data(), n, indx.data(), d, rc);
    if (rc != 0) return;
    for (int j = 1; j <= n; ++j) lubksb(work.data(), n, indx.data(), ainv + n * (j - 1));
}

// At step k the largest |entry| of the remaining block becomes the pivot, its row and column are
// stored 1-based in lp and kp, and the multipliers are left below the diagonal. it becomes 0 when
// that pivot is below eps. Step n has no search, so its pivot is checked after the loop.
void tsrgt(double eps, int n, const double* a, int& it, double* c, int* kp, int* lp) {
    for (int k = 0; k < n * n; ++k) c[k] = a[k];
    it = 1;
    int k = 1;
    while (it == 1 && k < n) {
        double cmax = at(c, n, k, k);
        int prow = k, pcol = k;
        for (int i = k; i <= n; ++i)
            for (int j = k; j <= n; ++j)
                if (std::fabs(at(c, n, i, j)) > std::fabs(cmax)) {
                    cmax = at(c, n, i, j);
                    prow = i;
                    pcol = j;
                }
        lp[k - 1] = prow;
        kp[k - 1] = pcol;
        if (std::fabs(cmax) < eps) {
            it = 0;
            break;
        }
        if (prow != k)
            for (int j = k; j <= n; ++j) std::swap(at(c, n, prow, j), at(c, n, k, j));
        if (pcol != k)
            for (int i = 1; i <= n; ++i) std::swap(at(c, n, i, pcol), at(c, n, i, k));
        for (int i = k + 1; i <= n; ++i) {
            at(c, n, i, k) /= cmax;
            for (int j = k + 1; j <= n; ++j) at(c, n, i, j) -= at(c, n, i, k) * at(c, n, k, j);
        }
        ++k;
    }
    if (it == 1 && std::fabs(at(c, n, n, n)) < eps) it = 0;
}

double determinant(const double* a, int n, double eps) {
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::vector<double> c(nn);
    std::vector<int> kp(static_cast<std::size_t>(n)), lp(static_cast<std::size_t>(n));
    int it = 0;
    tsrgt(eps, n, a, it, c.data(), kp.data(), lp.data());
    if (it == 0) return 0;
    double det = 1;
    int swaps = 0;
    // The determinant is the product of the pivots, negated once per swap. For [[0,1],[1,0]], step
    // 1 swaps columns 1 and 2 (kp[0] = 2), the diagonal product is 1, and the single swap gives
    // -1.
    for (int k = 1; k <= n; ++k) det *= at(c.data(), n, k, k);
    for (int k = 1; k < n; ++k) {
        if (lp[static_cast<std::size_t>(k - 1)] != k) ++swaps;
        if (kp[static_cast<std::size_t>(k - 1)] != k) ++swaps;
    }
    return swaps % 2 == 1 ? -det : det;
}

}  // namespace quilmo
