// The cell of a crystal and its metric: the direct and reciprocal metric
// tensors of space, those of the superspace that the q-vectors of a
// modulated crystal span, the volume and the reciprocal cell.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace quilmo {

struct Cell {
    int dim = 3;                                             // axes of space
    std::vector<double> par = std::vector<double>(6, 0.0);  // dim lengths (A), then the angles (degrees) in
                                                             // the order (2,3), (1,3), (1,2), ...
    Cell() = default;
    Cell(int d, std::vector<double> p) : dim(d), par(std::move(p)) {}
    // a, b, c, alpha, beta, gamma of a cell of space.
    Cell(std::initializer_list<double> six) : par(six) {}

    int count() const { return dim * (dim + 1) / 2; }  // number of parameters
    double operator[](std::size_t k) const { return par[k]; }
    double& operator[](std::size_t k) { return par[k]; }
    // The six parameters of a cell of space.
    std::array<double, 6> six() const { return {par[0], par[1], par[2], par[3], par[4], par[5]}; }
};

// Matrices column-major; the formulas index them from 1.
struct Metric {
    int rdim = 3, sdim = 3;
    std::vector<double> g, gi;    // direct metric (A^2) and its inverse, rdim x rdim
    std::vector<double> gs, gsi;  // superspace metrics, sdim x sdim; g and gi without modulation
    double volume = 0;            // A^3
    std::vector<double> rcell;    // reciprocal lengths (1/A), angles (degrees), 1/volume
    double g_at(int i, int j) const { return g[static_cast<std::size_t>((i - 1) + rdim * (j - 1))]; }
    double gi_at(int i, int j) const { return gi[static_cast<std::size_t>((i - 1) + rdim * (j - 1))]; }
};

// The metric of the cell in a superspace of sdim dimensions whose q-vectors
// (rdim x (sdim - rdim), column-major, components on the reciprocal axes)
// are given.  Returns 0, or a non-zero code with `message` saying what is
// wrong: 1 a cell of zero volume, 2 angles that no cell has, and 1 q-vectors
// that span no superspace (`m` then lacks what was not computed).
int compute_metric(const Cell& cell, int sdim, const std::vector<double>& qvec, Metric& m, std::string& message);

}  // namespace quilmo
