// The memory of a limited-memory quasi-Newton method: the last steps s and
// the gradient changes y they caused, and the two-loop recursion that
// applies the inverse Hessian they imply to a gradient.
//
// A gradient change may be kept in two parts, y = y1 + mu y2, for an
// objective whose second part carries a factor that moves during the
// minimisation: set_mix(mu) then gives every kept pair the change the
// present objective would have had.
//
// The pairs live in one block allocated up front and are overwritten in
// turn, so a minimisation allocates nothing per step.
#pragma once

#include <vector>

namespace quilmo {

class LbfgsMemory {
public:
    LbfgsMemory(int m, long n);

    void clear() { count_ = 0; }
    int size() const { return count_; }

    // Keeps the pair when it has positive curvature (s.y > 0), dropping the
    // oldest when m are kept.  y2 is the second part of y (0 when null).
    // False when it is not kept.
    bool push(const double* s, const double* y1, const double* y2 = nullptr);

    // y = y1 + mu y2 for every kept pair; a pair whose curvature the new
    // mixture loses is dropped.
    void set_mix(double mu);

    // d = -H g.  The starting matrix is diag(h0) when h0 is given, else
    // gamma I with gamma = s.y / y.y of the newest pair (1 without pairs).
    void direction(const double* g, double* d, const double* h0 = nullptr);

    // With a diagonal: s.y / y.diag(h0).y of the newest pair, the factor
    // that would fit the diagonal to its curvature (1 without pairs).  The
    // diagonal's form may be right, its size hardly ever is; scaled, it
    // shortens steps that the line search would have to cut.
    double diagonal_fit() const { return theta_; }

private:
    struct Pair {
        double s1 = 0, s2 = 0;             // s.y1, s.y2
        double a11 = 0, a12 = 0, a22 = 0;  // y1.y1, y1.y2, y2.y2
        double sy = 0, yy = 0;             // of the mixture
        double mu = 0;                     // the mixture y holds
    };
    double* s(int k) { return store_.data() + (3L * k) * n_; }
    double* y(int k) { return store_.data() + (3L * k + 1) * n_; }
    double* y2(int k) { return store_.data() + (3L * k + 2) * n_; }
    int slot(int j) const { return (first_ + j) % m_; }  // j-th oldest pair
    void remix(Pair& p, int k);

    int m_;
    long n_;
    double mu_ = 0, theta_ = 1;
    int first_ = 0, count_ = 0;
    std::vector<double> store_;  // per slot: s, y (the mixture), y2
    std::vector<Pair> pairs_;    // per slot
    std::vector<double> alpha_;
};

}  // namespace quilmo
