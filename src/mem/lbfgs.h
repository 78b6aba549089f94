// The memory of a limited-memory quasi-Newton method: the last steps s and
// the gradient changes y they caused, and the two-loop recursion that
// applies the inverse Hessian they imply to a gradient.
//
// A gradient change may be kept in two parts, y = y1 + mu y2, for an
// objective whose second part carries a multiplier that moves during the
// minimisation: set_mix(mu) then gives every kept pair the change the
// present objective would have had.
#pragma once

#include <vector>

namespace quilmo {

class LbfgsMemory {
public:
    LbfgsMemory(int m, long n) : m_(m), n_(n) {}

    void clear() { pairs_.clear(); }
    int size() const { return static_cast<int>(pairs_.size()); }

    // Keeps the pair when it has positive curvature (s.y > 0), dropping the
    // oldest when m are kept; y2 may be null.  False when it is not kept.
    bool push(const double* s, const double* y1, const double* y2 = nullptr);

    // y = y1 + mu y2 for every kept pair.
    void set_mix(double mu);

    // d = -H g.  The starting matrix is diag(h0) when h0 is given, else
    // gamma I with gamma = s.y / y.y of the newest pair (1 without pairs).
    void direction(const double* g, double* d, const double* h0 = nullptr) const;

private:
    struct Pair {
        std::vector<double> s, y;    // y = y1 + mu y2
        std::vector<double> y1, y2;  // only when y comes in two parts
        double sy = 0, yy = 0;
    };
    void mix(Pair& p) const;

    int m_;
    long n_;
    double mu_ = 0;
    std::vector<Pair> pairs_;  // oldest first
};

}  // namespace quilmo
