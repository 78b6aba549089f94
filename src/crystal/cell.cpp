#include "crystal/cell.h"

#include <cmath>

#include "crystal/matrix.h"

namespace quilmo {

namespace {

constexpr double kDegree = 0.017453292519943295;  // radians per degree

std::size_t at(int n, int i, int j) { return static_cast<std::size_t>((i - 1) + n * (j - 1)); }

// Direct metric from the cell lengths and angles, the angles taken in the
// order (2,3), (1,3), (1,2), ...
void direct_metric(const Cell& cell, Metric& m) {
    const int rdim = m.rdim;
    int counter = 0;
    for (int i = rdim; i >= 1; --i)
        for (int j = rdim; j >= i; --j) {
            double factor = 1;
            if (i != j) {
                ++counter;
                factor = std::cos(cell.par[static_cast<std::size_t>(rdim + counter - 1)] * kDegree);
            }
            m.g[at(rdim, j, i)] = cell.par[static_cast<std::size_t>(i - 1)] * cell.par[static_cast<std::size_t>(j - 1)] * factor;
        }
    for (int i = 1; i <= rdim; ++i)
        for (int j = i + 1; j <= rdim; ++j) m.g[at(rdim, i, j)] = m.g[at(rdim, j, i)];
}

// v1 gi v2 for two vectors of rdim components.
double reciprocal_product(const Metric& m, const double* v1, const double* v2) {
    double s = 0;
    for (int i = 1; i <= m.rdim; ++i)
        for (int j = 1; j <= m.rdim; ++j) s += v1[i - 1] * m.gi[at(m.rdim, i, j)] * v2[j - 1];
    return s;
}

// Superspace metrics: the reciprocal one from the lattice matrix of the
// reciprocal axes and the q-vectors, the direct one its inverse.  Without
// modulation they are the metrics of the cell.
int superspace_metric(Metric& m, const std::vector<double>& qvec) {
    const int rdim = m.rdim, sdim = m.sdim;
    if (sdim == rdim) {
        m.gs = m.g;
        m.gsi = m.gi;
        return 0;
    }
    std::vector<double> latmat(static_cast<std::size_t>(rdim * sdim), 0.0);
    for (int i = 1; i <= rdim; ++i) latmat[at(rdim, i, i)] = 1;
    for (int j = 1; j <= sdim - rdim; ++j)
        for (int i = 1; i <= rdim; ++i) latmat[at(rdim, i, rdim + j)] = qvec[at(rdim, i, j)];
    for (int k = 1; k <= sdim; ++k)
        for (int l = 1; l <= k; ++l) {
            m.gsi[at(sdim, k, l)] = reciprocal_product(m, &latmat[at(rdim, 1, k)], &latmat[at(rdim, 1, l)]);
            m.gsi[at(sdim, l, k)] = m.gsi[at(sdim, k, l)];
        }
    for (int k = rdim + 1; k <= sdim; ++k) m.gsi[at(sdim, k, k)] += 1;
    int rc = 0;
    invert(m.gsi.data(), m.gs.data(), sdim, rc);
    return rc;
}

// Volume and reciprocal cell: lengths, then the angles in the order (3,4),
// (2,4), (1,4), (2,3), ...; `det` is the determinant of the direct metric.
void reciprocal_cell(Metric& m, int count, double det) {
    const int rdim = m.rdim;
    m.volume = std::sqrt(det);
    m.rcell[static_cast<std::size_t>(count)] = 1 / m.volume;
    for (int i = 1; i <= rdim; ++i) m.rcell[static_cast<std::size_t>(i - 1)] = std::sqrt(m.gi[at(rdim, i, i)]);
    int counter = 0;
    for (int j = rdim; j >= 1; --j)
        for (int i = j - 1; i >= 1; --i) {
            ++counter;
            m.rcell[static_cast<std::size_t>(rdim + counter - 1)] =
                std::acos(m.gi[at(rdim, i, j)] / (m.rcell[static_cast<std::size_t>(j - 1)] *
                                                   m.rcell[static_cast<std::size_t>(i - 1)])) /
                kDegree;
        }
}

}  // namespace

int compute_metric(const Cell& cell, int sdim, const std::vector<double>& qvec, Metric& m, std::string& message) {
    const int rdim = cell.dim;
    m.rdim = rdim;
    m.sdim = sdim;
    m.g.assign(static_cast<std::size_t>(rdim * rdim), 0.0);
    m.gi.assign(m.g.size(), 0.0);
    m.gs.assign(static_cast<std::size_t>(sdim * sdim), 0.0);
    m.gsi.assign(m.gs.size(), 0.0);
    m.rcell.assign(static_cast<std::size_t>(cell.count() + 1), 0.0);
    m.volume = 0;

    direct_metric(cell, m);
    int rc = 0;
    invert(m.g.data(), m.gi.data(), rdim, rc);
    if (rc != 0) {
        message = "Error, the cell parameters define a cell with zero volume. Please correct the parameters.";
        return rc;
    }
    // Angles that no real cell can have (three angles of 170 degrees, say)
    // give a regular metric with a negative determinant: its volume would be
    // the square root of a negative number.
    const double det = determinant(m.g.data(), rdim, 1.0e-6);
    if (!(det > 0)) {
        message = "Error, the cell angles do not describe a real cell (the metric tensor has no "
                  "positive determinant). Please correct the parameters.";
        return 2;
    }
    rc = superspace_metric(m, qvec);
    if (rc != 0) {
        message = "Error, the q-vectors define a superspace cell with zero volume. Please check the input file.";
        return rc;
    }
    reciprocal_cell(m, cell.count(), det);
    return 0;
}

}  // namespace quilmo
