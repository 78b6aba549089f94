/*
 * Builds the cell arrays of the run state. metric_of computes the metric and refuses a cell whose
 * lattice planes lie too close together. store_metric allocates the tensor and reciprocal-cell
 * arrays and copies a Metric into them. cell_part feeds this from a crystal-model cell, and
 * allfromcell feeds it from the run state's own parameters. multsc folds superspace vectors into
 * physical space with the q-vectors, then contracts them with g or gi.
 */
#include "geometry/metric.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "run/console.h"
#include "run/limits.h"
#include "textio/stop.h"

namespace quilmo {

namespace {

void copy(FArray2<double>& to, const std::vector<double>& from) { std::copy(from.begin(), from.end(), to.data()); }

// The metric, and a cell whose lattice planes lie closer than any crystal's
// refused as well (code 3).
int metric_of(const Cell& cell, int sdim, const std::vector<double>& qvec, Metric& m, std::string& message) {
    const int errcd = compute_metric(cell, sdim, qvec, m, message);
    if (errcd != 0) return errcd;
    for (int i = 0; i < cell.dim; ++i) {
        // The spacing of plane family i is the inverse of reciprocal-cell entry i: for example,
        // rcell 0.25 gives 4 A.
        const double spacing = 1 / m.rcell[static_cast<std::size_t>(i)];
        // Spacings that fall short of kMinPlaneSpacing by no more than kZeroTol still pass, so
        // rounding in the metric cannot refuse a borderline cell.
        if (spacing >= kMinPlaneSpacing - kZeroTol) continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "Error, the cell angles put lattice planes %.3g A apart (no crystal has them closer than "
                      "%g A). Please correct the parameters.",
                      spacing, kMinPlaneSpacing);
        message = text;
        return 3;
    }
    return 0;
}

}  // namespace

Cell cell_of(const CellPart& c) {
    std::vector<double> par;
    for (int i = 1; i <= c.ncellpar; ++i) par.push_back(c.cell(i));
    return Cell(c.rdim, std::move(par));
}

void store_metric(CellPart& c, const Metric& m) {
    const int rdim = c.rdim, sdim = m.sdim, ncellpar = c.ncellpar;
    // allocate_or_stop ends the run with the given message when an allocation fails, so every
    // later copy has its array.
    allocate_or_stop("Error allocating metric tensor G! Too little memory?", [&] { c.g.allocate(rdim, rdim); });
    allocate_or_stop("Error allocating superspace metric tensor GS! Too little memory?",
                     [&] { c.gs.allocate(sdim, sdim); });
    allocate_or_stop("Error allocating array for reciprocal cell RCell! Too little memory?",
                     [&] { c.rcell.allocate(1, ncellpar + 1); });
    allocate_or_stop("Error allocating reciprocal metric tensor Gi! Too little memory?",
                     [&] { c.gi.allocate(rdim, rdim); });
    allocate_or_stop("Error allocating reciprocal metric tensor GSi! Too little memory?",
                     [&] { c.gsi.allocate(sdim, sdim); });
    copy(c.g, m.g);
    copy(c.gi, m.gi);
    copy(c.gs, m.gs);
    copy(c.gsi, m.gsi);
    // Only a positive volume is written into cell(cellcon); otherwise that slot keeps what it
    // held.
    if (m.volume > 0) c.cell(ncellpar + 1) = m.volume;
    std::copy(m.rcell.begin(), m.rcell.end(), c.rcell.data());
}

CellPart cell_part(const Cell& cell, int& errcd, std::string& message, int sdim,
                   const std::vector<std::vector<double>>& qvec) {
    CellPart c;
    c.rdim = cell.dim;
    // ddim is the number of satellite dimensions, 0 for the default 3-D case with no q-vectors.
    c.ddim = sdim - cell.dim;
    c.ncellpar = cell.count();
    c.cellcon = c.ncellpar + 1;
    c.cell.allocate(1, c.cellcon);
    for (int i = 1; i <= c.ncellpar; ++i) c.cell(i) = cell.par[static_cast<std::size_t>(i - 1)];
    c.qvec.allocate(c.rdim, c.ddim);
    // qvec(i, j) is component i of q-vector j, while the input holds one inner vector per
    // q-vector, so the indices swap.
    for (int j = 1; j <= c.ddim; ++j)
        for (int i = 1; i <= c.rdim; ++i)
            c.qvec(i, j) = qvec[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
    Metric m;
    // The flat copy follows qvec's storage order, which is what compute_metric receives as the
    // q-vector list.
    const std::vector<double> q(c.qvec.data(), c.qvec.data() + c.qvec.size());
    errcd = metric_of(cell, sdim, q, m, message);
    // The metric is stored even when errcd reports a failure, so the part always comes back with
    // its arrays allocated.
    store_metric(c, m);
    return c;
}

double multsc(const CellPart& c, const double* ivec1, const double* ivec2, int dim, bool irec) {
    // Satellite components are folded into physical space through the
    // q-vectors; the work vectors hold at most 8 components.
    double v1[8] = {}, v2[8] = {};
    for (int i = 0; i < c.rdim; ++i) {
        v1[i] = ivec1[i];
        v2[i] = ivec2[i];
    }
    // Each satellite index k adds its multiple of q-vector k: with rdim 3 and dim 4, component 4
    // times qvec(:,1) is added to the first three.
    for (int k = 1; k <= dim - c.rdim; ++k)
        for (int i = 1; i <= c.rdim; ++i) {
            v1[i - 1] += ivec1[c.rdim + k - 1] * c.qvec(i, k);
            v2[i - 1] += ivec2[c.rdim + k - 1] * c.qvec(i, k);
        }
    // irec selects the reciprocal tensor gi; otherwise the direct tensor g is used with the same
    // folded vectors.
    const FArray2<double>& m = irec ? c.gi : c.g;
    double s = 0;
    for (int i = 1; i <= c.rdim; ++i)
        for (int j = 1; j <= c.rdim; ++j) s += v1[i - 1] * m(i, j) * v2[j - 1];
    return s;
}

void allfromcell(RunState& st, int& errcd) {
    Metric m;
    std::string message;
    const std::vector<double> q(st.qvec.data(), st.qvec.data() + st.qvec.size());
    errcd = metric_of(cell_of(st), st.sdim, q, m, message);
    // The metric arrays are filled before the error is reported, so callers see allocated arrays
    // whatever errcd says.
    store_metric(st, m);
    if (errcd != 0) errormsg(st, message);
}

}  // namespace quilmo
