/*
 * Completes and validates a space or superspace group against the cell metric and the voxel grid.
 * check_group normalises the centering vectors, expands the operators into the complete
 * nsym*ncenter list and moves the identity first. It then runs distinctness, metric, grid and
 * closure checks in stages, collecting console lines in a GroupCheck and ending at the first stage
 * that fails. Only a list that passes gets the integer copies rmati and tveci. symmetry_part,
 * grid_part and cell_part build the same arrays from model objects, so one check serves both the
 * run state and a crystal model.
 */
#include "geometry/symmetry.h"

#include <cmath>
#include <vector>

#include "geometry/metric.h"
#include "geometry/translation.h"
#include "run/console.h"
#include "run/limits.h"
#include "textio/stop.h"

namespace quilmo {

namespace {

// Tolerances of the operator comparisons, kept at the single-precision
// values the group tables have always been checked with.
constexpr double kOpTol = 9.999999747378752e-06;      // 1e-5
// prodop wraps translations into [kLowLimit, kHighLimit]: 0.9999999 exceeds the upper bound and
// becomes -1e-7, which stays because it is above the lower bound.
constexpr double kLowLimit = -9.999999747378752e-06;  // -1e-5
constexpr double kHighLimit = 0.9999900000002526;     // 1 - 1e-5

// True when x lies more than kZeroTol from its nearest integer.
bool off_grid(double x) { return std::fabs(x - std::round(x)) > kZeroTol; }

// The arrays under check and the lines it reports.
struct Check {
    // The four members are references, so a Check must not outlive the parts and the result it was
    // built from.
    const CellPart& cell;
    SymmetryPart& sym;
    const GridPart& grid;
    GroupCheck& out;
    // The dimension comes from the grid, so cell and symmetry arrays are read with the grid's axis
    // count.
    int sdim() const { return grid.sdim; }
    // A message line of at most 132 characters, as the console shows it.
    void say(std::string_view fmt, const FmtItems& items) {
        const std::string line = fixed(fformat(fmt, items, false), kLineLen);
        // fixed pads or cuts the text to kLineLen, and only the first idel(line) characters are
        // kept as the message.
        out.messages.push_back(line.substr(0, static_cast<std::size_t>(idel(line))));
    }
};

// Step 1: the zero centering vector (if any) becomes vector 1.
void zero_center_first(Check& k) {
    SymmetryPart& s = k.sym;
    // The first all-zero vector found is swapped into column 1; when none is zero, the order stays
    // as given.
    for (int c = 1; c <= s.ncenter; ++c) {
        bool zero = true;
        for (int i = 1; i <= k.sdim(); ++i) zero = zero && std::fabs(s.center(i, c)) <= kZeroTol;
        if (!zero) continue;
        if (c > 1)
            for (int i = 1; i <= k.sdim(); ++i) std::swap(s.center(i, c), s.center(i, 1));
        return;
    }
}

// Step 3: the complete list, entry (c-1)*nsym + s = operator s shifted by
// center c.  Every translation is brought into [0, 1) also for a primitive
// group, so that -x3-1/2 and x3+1/2 describe the same operator and the
// closure test compares like with like.
void complete_list(Check& k) {
    SymmetryPart& st = k.sym;
    const int sdim = k.sdim(), nsym = st.nsym, ncenter = st.ncenter;
    // Entry p takes the rotation of point operator s = (p-1)%nsym+1: with nsym 4, p 6 copies
    // operator 2.
    for (int p = nsym + 1; p <= nsym * ncenter; ++p) {
        const int s = (p - 1) % nsym + 1;
        for (int j = 1; j <= sdim; ++j)
            for (int i = 1; i <= sdim; ++i) st.rmat(i, j, p) = st.rmat(i, j, s);
    }
    for (int s = 1; s <= nsym; ++s)
        for (int c = 1; c <= ncenter; ++c) {
            // Position of operator s under center c: with nsym 4, s 3 and c 2 give p 7.
            const int p = (c - 1) * nsym + s;
            for (int i = 1; i <= sdim; ++i) {
                // For c 1, p equals s, so tvec(i, s) is reduced in place first and later centers
                // add to the reduced value. A lone center adds nothing.
                double t = st.tvec(i, s) + (ncenter > 1 ? st.center(i, c) : 0.0);
                reduce_unit(t);
                st.tvec(i, p) = t;
            }
        }
}

// Step 4: the identity becomes entry 1.
void identity_first(Check& k, int nsymtot) {
    SymmetryPart& st = k.sym;
    const int sdim = k.sdim();
    for (int p = 1; p <= nsymtot; ++p) {
        double trace = 0, tsum = 0;
        for (int i = 1; i <= sdim; ++i) {
            trace += st.rmat(i, i, p);
            tsum += std::fabs(st.tvec(i, p));
        }
        // An entry counts as the identity when its trace equals sdim and its translations sum to
        // less than kZeroTol. The first such entry is swapped into place 1.
        if (!(std::fabs(trace - sdim) < kZeroTol && tsum < kZeroTol)) continue;
        if (p > 1) {
            for (int j = 1; j <= sdim; ++j)
                for (int i = 1; i <= sdim; ++i) std::swap(st.rmat(i, j, p), st.rmat(i, j, 1));
            for (int i = 1; i <= sdim; ++i) std::swap(st.tvec(i, p), st.tvec(i, 1));
        }
        return;
    }
}

// Step 7: every rotation must be regular and keep the metric, R^T G = G R^-1.
bool check_rotations(Check& k) {
    const SymmetryPart& st = k.sym;
    const int sdim = k.sdim();
    const std::size_t nn = static_cast<std::size_t>(sdim * sdim);
    std::vector<double> rinv(nn), tmp(nn), m(nn);
    bool ok = true;
    for (int s = 1; s <= st.nsym; ++s) {
        int rc = 0;
        // A non-zero rc marks a singular rotation, and that operator skips the metric test.
        invert(st.rmat.slice(s), rinv.data(), sdim, rc);
        if (rc != 0) {
            k.say("(a,i3,a)", {"Error, the rotation part of the symmetry operator number", s, " is a singular matrix!"});
            ok = false;
            continue;
        }
        // m = GS * R^-1 * GSi, so that R^T GS = GS R^-1 holds exactly when R^T equals m.
        multm(k.cell.gs.data(), rinv.data(), tmp.data(), sdim, sdim, sdim);
        multm(tmp.data(), k.cell.gsi.data(), m.data(), sdim, sdim, sdim);
        bool bad = false;
        // The row loop stops at the first mismatch, so each bad operator is reported once.
        for (int i = 1; i <= sdim && !bad; ++i)
            for (int j = 1; j <= sdim; ++j)
                if (std::fabs(st.rmat(i, j, s) - m[static_cast<std::size_t>((j - 1) + sdim * (i - 1))]) > kZeroTol)
                    bad = true;
        if (bad) {
            k.say("(a,i3,a)", {"Error, the rotation part of the symmetry operator number", s, " is not properly defined"});
            k.say("(a)", {" or is incompatible with the cell parameters.(Error indicator: R^T*G/=G*R^-1)"});
            ok = false;
        }
    }
    return ok;
}

// Steps 8 and 9: operators and centering vectors must map grid points onto
// grid points.
bool check_grid(Check& k) {
    const SymmetryPart& st = k.sym;
    const FArray<int>& nvox = k.grid.nvox;
    const int sdim = k.sdim();
    bool ok = true;
    for (int s = 1; s <= st.nsym; ++s) {
        bool rot = false, trans = false;
        // The axis loop ends after the first axis with either fault, though both kinds can be
        // found on that same axis.
        for (int i = 1; i <= sdim && !rot && !trans; ++i) {
            for (int j = 1; j <= sdim; ++j)
                if (off_grid(st.rmat(i, j, s) * nvox(i) / nvox(j))) {
                    rot = true;
                    break;
                }
            // For example, t 1/2 on 24 voxels gives 12 and passes, while 1/3 on 16 gives 5.33 and
            // fails.
            trans = off_grid(st.tvec(i, s) * nvox(i));
        }
        if (rot)
            k.say("(a,i3,a)", {"Error, the rotational part of the symmetry operator number", s,
                               " is not consistent with the voxel division."});
        if (trans)
            k.say("(a,i3,a)", {"Error, the translational part of the symmetry operator number", s,
                               " is not consistent with the voxel division."});
        ok = ok && !rot && !trans;
    }
    for (int c = 1; c <= st.ncenter; ++c) {
        bool bad = false;
        // Centering vectors must also be whole numbers of voxels on every axis.
        for (int i = 1; i <= sdim; ++i) bad = bad || off_grid(st.center(i, c) * nvox(i));
        if (bad) {
            k.say("(a,i3,a)", {"Error, the centering vector number", c, " is not consistent with the voxel division."});
            ok = false;
        }
    }
    return ok;
}

// Closure of a list of n elements under their product: for every ordered
// pair (a, b), `make(a, b)` forms the product and `equal(c)` compares it with
// element c.  A product that is none of the n elements is reported with
// `what`.
template <class Make, class Equal>
bool check_closure(Check& k, int n, Make make, Equal equal, const char* what) {
    bool ok = true;
    // Every ordered pair is formed and searched against all n elements, so the cost grows as n
    // cubed.
    for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b) {
            make(a, b);
            bool found = false;
            // The search stops at the first match, so duplicates in the list do not change the
            // result.
            for (int c = 1; c <= n && !found; ++c) found = equal(c);
            if (!found) {
                k.say("(a,i3,a,i3,a)", {what, a, " and", b, " was not found in the list."});
                ok = false;
            }
        }
    return ok;
}

// No two centering vectors are equal; reports the first equal pair.
bool distinct_centers(Check& k) {
    const SymmetryPart& st = k.sym;
    for (int c1 = 1; c1 <= st.ncenter; ++c1)
        for (int c2 = c1 + 1; c2 <= st.ncenter; ++c2)
            if (equalop(st.rmat.slice(1), st.center.column(c1), st.rmat.slice(1), st.center.column(c2), k.sdim())) {
                k.say("(a,i3,a,i3,a)", {"Error, the centering vectors", c1, " and", c2, " are equivalent."});
                return false;
            }
    return true;
}

// No operator repeats another of the complete list, nor another plus a
// centering vector; reports the first repetition.
bool distinct_operators(Check& k) {
    const SymmetryPart& st = k.sym;
    const int nsym = st.nsym, nsymtot = st.nsym * st.ncenter;
    // s1 runs over the point operators only, while p2 covers the complete list, so a shifted copy
    // of an earlier operator is also caught.
    for (int s1 = 1; s1 <= nsym; ++s1)
        for (int p2 = s1 + 1; p2 <= nsymtot; ++p2) {
            if (!equalop(st.rmat.slice(s1), st.tvec.column(s1), st.rmat.slice(p2), st.tvec.column(p2), k.sdim()))
                continue;
            // A match at p2 > nsym is operator s2 plus center (p2-1)/nsym+1: with nsym 4, p2 7 is
            // operator 3 plus center 2.
            const int s2 = (p2 - 1) % nsym + 1;
            if (p2 > nsym) {
                k.say("(a,i3,a,i3,a)", {"Error, the symmetry operators", s1, " and", s2, " are translationally equivalent."});
                k.say("(a,i3,a,i3,a,i3,a)", {"SymOp", s1, " = SymOp", s2, " + Center", (p2 - 1) / nsym + 1, "."});
            } else {
                k.say("(a,i3,a,i3,a)", {"Error, the symmetry operators", s1, " and", p2, " are identical!"});
            }
            return false;
        }
    return true;
}

// The centering vectors form a group under addition modulo the lattice.
bool centers_closed(Check& k) {
    const SymmetryPart& st = k.sym;
    const int sdim = k.sdim();
    std::vector<double> rout(static_cast<std::size_t>(sdim * sdim)), tout(static_cast<std::size_t>(sdim));
    return check_closure(
        k, st.ncenter,
        [&](int c1, int c2) {
            // With identity rotations the product reduces to the sum of the two centers, wrapped
            // by prodop into the unit range.
            prodop(st.rmat.slice(1), st.center.column(c1), st.rmat.slice(1), st.center.column(c2), rout.data(),
                   tout.data(), sdim);
        },
        [&](int c3) { return equalop(rout.data(), tout.data(), rout.data(), st.center.column(c3), sdim); },
        "Error, the list of centering vectors is incomplete! Sum of vectors");
}

// The complete list of operators forms a group.
bool operators_closed(Check& k) {
    const SymmetryPart& st = k.sym;
    const int sdim = k.sdim();
    std::vector<double> rout(static_cast<std::size_t>(sdim * sdim)), tout(static_cast<std::size_t>(sdim));
    return check_closure(
        k, st.nsym * st.ncenter,
        [&](int p1, int p2) {
            // The product acts with p1 first, and its translation is wrapped into range before the
            // search.
            prodop(st.rmat.slice(p1), st.tvec.column(p1), st.rmat.slice(p2), st.tvec.column(p2), rout.data(),
                   tout.data(), sdim);
        },
        [&](int p3) { return equalop(rout.data(), tout.data(), st.rmat.slice(p3), st.tvec.column(p3), sdim); },
        "Error, the list of operators is incomplete! Product of operators");
}

}  // namespace

void prodop(const double* r1, const double* t1, const double* r2, const double* t2, double* rout,
            double* tout, int n) {
    // rout = r2*r1, so operator 1 acts first.
    multm(r2, r1, rout, n, n, n);
    multm(r2, t1, tout, n, n, 1);
    for (int i = 0; i < n; ++i) {
        tout[i] += t2[i];
        while (tout[i] < kLowLimit) tout[i] += 1;
        while (tout[i] > kHighLimit) tout[i] -= 1;
    }
}

bool equalop(const double* r1, const double* t1, const double* r2, const double* t2, int n) {
    for (int i = 0; i < n; ++i) {
        // Elements are read at i + n*j, so both matrices must share the same column-major layout.
        if (std::fabs(t1[i] - t2[i]) > kOpTol) return false;
        for (int j = 0; j < n; ++j)
            if (std::fabs(r1[i + n * j] - r2[i + n * j]) > kOpTol) return false;
    }
    return true;
}

GroupCheck check_group(const CellPart& cell, SymmetryPart& sym, const GridPart& grid) {
    GroupCheck out;
    Check k{cell, sym, grid, out};
    // nsymtot is taken before any step changes sym, and it fixes the size of the complete list
    // used by every later step.
    const int sdim = grid.sdim, nsymtot = sym.nsym * sym.ncenter;

    zero_center_first(k);
    // Centers are reduced into the unit range before they are added and compared, so equal vectors
    // written as 1/2 and -1/2 match.
    for (int c = 1; c <= sym.ncenter; ++c)
        for (int i = 1; i <= sdim; ++i) reduce_unit(sym.center(i, c));
    complete_list(k);
    identity_first(k, nsymtot);

    // Steps 5 and 6 stop at the first repetition, steps 7 to 11 report
    // every problem of their kind before the check ends.
    if (!distinct_centers(k) || !distinct_operators(k)) return out;
    // check_rotations and check_grid look at the first nsym entries, and the closure test that
    // follows covers the complete list.
    if (!check_rotations(k) || !check_grid(k)) return out;
    if (!centers_closed(k) || !operators_closed(k)) return out;

    // Step 12: integer copies; the voxel-unit values follow in discretesym.
    const int nop = nsymtot + sym.ntestsym;
    allocate_or_stop("Error allocating array RMatI! Too little memory?", [&] { sym.rmati.allocate(sdim, sdim, nop); });
    allocate_or_stop("Error allocating array TVecI! Too little memory?", [&] { sym.tveci.allocate(sdim, nop); });
    for (int p = 1; p <= nsymtot; ++p)
        for (int i = 1; i <= sdim; ++i) {
            // The translation in voxel units is rounded, for example 1/4 on 24 voxels gives 6.
            sym.tveci(i, p) = static_cast<int>(std::lround(sym.tvec(i, p) * grid.nvox(i)));
            for (int j = 1; j <= sdim; ++j) sym.rmati(i, j, p) = static_cast<int>(std::lround(sym.rmat(i, j, p)));
        }
    return out;
}

GroupCheck check_group(const Cell& cell, const std::vector<Operator>& ops, const std::vector<Operator>& centering,
                       const std::vector<int>& nvox, const std::vector<std::vector<double>>& qvec) {
    int errcd = 0;
    std::string message;
    // The grid must have three axes plus one per q-vector, for example four axes with one
    // q-vector. Otherwise only this message comes back.
    if (qvec.size() + 3 != nvox.size()) return {{"the grid has " + std::to_string(nvox.size()) + " axes for " +
                                                 std::to_string(qvec.size()) + " q-vectors"}};
    // The superspace dimension is taken from the grid's axis count.
    const CellPart c = cell_part(cell, errcd, message, static_cast<int>(nvox.size()), qvec);
    if (errcd != 0) return {{message}};
    SymmetryPart sym = symmetry_part(ops, centering);
    // sym is local, so the completed list and integer copies are dropped once the messages are
    // returned.
    return check_group(c, sym, grid_part(nvox));
}

void completesymmetry(RunState& st, int& errcd) {
    // The run state is passed as the cell, symmetry and grid part at once, so the completion is
    // written into its own arrays.
    const GroupCheck check = check_group(st, st, st);
    for (const std::string& line : check.messages) errormsg(st, line);
    // Any message at all, not only a failed stage, sets the keyword error code.
    if (!check.ok()) errcd = kKeywordError;
}

SymmetryPart symmetry_part(const std::vector<Operator>& ops, const std::vector<Operator>& centering,
                           const std::vector<Operator>& tests) {
    SymmetryPart s;
    // All operators are taken to have the first one's dimension, and 3 is used when there are
    // none.
    const int sdim = ops.empty() ? 3 : ops.front().dim;
    s.nsym = s.nsympoint = static_cast<int>(ops.size());
    // There is always at least one center slot, even when no centering vectors are given.
    s.ncenter = std::max(1, static_cast<int>(centering.size()));
    s.ntestsym = static_cast<int>(tests.size());
    // Layout: the complete list of nsym*ncenter entries first, then the test operators at
    // nsym*ncenter+k.
    const int nop = s.nsym * s.ncenter + s.ntestsym;
    s.rmat.allocate(sdim, sdim, nop);
    s.tvec.allocate(sdim, nop);
    s.center.allocate(sdim, s.ncenter);
    auto put = [&](const Operator& op, int p) {
        for (int i = 1; i <= sdim; ++i) {
            s.tvec(i, p) = op.t(i - 1);
            for (int j = 1; j <= sdim; ++j) s.rmat(i, j, p) = op.r(i - 1, j - 1);
        }
    };
    for (int p = 1; p <= s.nsym; ++p) put(ops[static_cast<std::size_t>(p - 1)], p);
    for (int k = 1; k <= s.ntestsym; ++k) put(tests[static_cast<std::size_t>(k - 1)], s.nsym * s.ncenter + k);
    for (int c = 1; c <= static_cast<int>(centering.size()); ++c) {
        const Operator& v = centering[static_cast<std::size_t>(c - 1)];
        // flagzeroc records whether any given centering vector is the identity.
        s.flagzeroc = s.flagzeroc || v.is_identity();
        for (int i = 1; i <= sdim; ++i) s.center(i, c) = v.t(i - 1);
    }
    return s;
}

GridPart grid_part(const std::vector<int>& nvox) {
    GridPart g;
    const int sdim = static_cast<int>(nvox.size());
    g.sdim = sdim;
    g.nvox.allocate(1, sdim);
    for (int k = 1; k <= sdim; ++k) {
        g.nvox(k) = nvox[static_cast<std::size_t>(k - 1)];
        // Strides are running products of the axis lengths, each n(k) built from n(k-1).
        g.n(k) = g.n(k - 1) * g.nvox(k);
    }
    g.nvoxtot = g.n(sdim);
    // Last indices counted from 0: for example 1000 voxels give lstrhoel 999 and lstel 1999.
    g.lstrhoel = g.nvoxtot - 1;
    g.lstel = 2 * g.nvoxtot - 1;
    return g;
}

std::vector<Operator> operators_of(const SymmetryPart& sym, int sdim) {
    std::vector<Operator> out;
    for (int p = 1; p <= sym.nsym; ++p)
        out.push_back(*operator_of(
            sdim, [&](int i, int j) { return sym.rmat(i + 1, j + 1, p); }, [&](int i) { return sym.tvec(i + 1, p); },
            1.0));
    return out;
}

}  // namespace quilmo
