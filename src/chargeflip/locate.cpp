// The symmetry search: which operator fixes which coordinate, the
// exhaustive grid search of its origin, the refinement, the new phases.
#include "chargeflip/locate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "chargeflip/coincidence.h"
#include "chargeflip/locate_work.h"
#include "chargeflip/origin.h"
#include "chargeflip/refine.h"
#include "fourier/fft.h"
#include "fourier/spectrum.h"
#include "grid/voxels.h"
#include "peaks/search.h"
#include "reflections/orbits.h"
#include "reflections/transfer.h"
#include "run/console.h"
#include "run/interrupt.h"
#include "run/progress.h"
#include "run/templates.h"
#include "textio/stop.h"

namespace quilmo {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Origins the summary of the search lists, and the most that are tried
// when the peaks contradict the composition.
constexpr int kOriginsLogged = 5;
constexpr std::size_t kOriginsTried = 4;
// An origin is tried when its agreement stands this share as far above the
// mean as the best one's: NaCl's true origin at 0.86 of the tetrahedral
// site's, which is no origin of Fm-3m; on a poorly phased KNO3 map the next
// ones at 0.55, which agree with half the operators only.
constexpr double kTriedShare = 0.75;

bool is_unit_row(const RunState& st, int i, int j) {
    for (int k = 1; k <= st.sdim; ++k)
        if (st.rmat(i, k, j) != (k == i ? 1.0 : 0.0)) return false;
    return true;
}

bool is_unit_column(const RunState& st, int i, int j) {
    for (int k = 1; k <= st.sdim; ++k)
        if (st.rmat(k, i, j) != (k == i ? 1.0 : 0.0)) return false;
    return true;
}

void report_choice(RunState& st, const CooPick& pick) {
    for (int i = 1; i <= st.sdim; ++i) {
        if (pick[i].symnr < 0)
            st.log.write("(3(a,i3))", {"Coordinate ", i, " cannot be fixed."});
        else
            st.log.write("(3(a,i3))", {"Coordinate ", i, " will be fixed with symop", pick[i].symnr,
                                       " with complexity", st.sdim - pick[i].invarnr});
    }
}

// Of the grid shifts equivalent to the origin found, the one the grid
// search of operator o's own measure settles on: of those that agree with
// the coordinates settled so far, run through in that search's order
// (the first searched coordinate fastest), the first of the smallest
// measure.  The other coordinates are held at w.shiftc.  Without one that
// agrees, the origin's own shift.
std::array<int, 9> pickmember(const RunState& st, const LocateWork& w, const OperatorSearch& o,
                              const OriginCandidate& origin, const CoincidenceTable& measure) {
    auto wrapped = [&](long v, int k) {
        return static_cast<int>(((v % st.nvox(k)) + st.nvox(k)) % st.nvox(k));
    };
    std::vector<std::array<int, 9>> members;
    for (const std::array<int, 9>& m : origin.members) {
        bool agrees = true;
        for (int k = 1; k <= st.sdim; ++k)
            if (w.fixed[k] != 0)
                agrees = agrees && m[static_cast<std::size_t>(k)] ==
                                       wrapped(std::lround(w.cooshift[k] * st.nvox(k)), k);
        if (agrees) members.push_back(m);
    }
    if (members.empty()) return origin.shift;
    auto later = [&](const std::array<int, 9>& a, const std::array<int, 9>& b) {
        for (auto c = o.srchcoo.rbegin(); c != o.srchcoo.rend(); ++c)
            if (a[static_cast<std::size_t>(*c)] != b[static_cast<std::size_t>(*c)])
                return a[static_cast<std::size_t>(*c)] < b[static_cast<std::size_t>(*c)];
        return false;
    };
    std::sort(members.begin(), members.end(), later);
    std::array<int, 9> best = members.front();
    double smallest = 100000000.0;
    for (const std::array<int, 9>& m : members) {
        double x[8] = {};
        for (int i = 1; i <= st.sdim; ++i) x[i - 1] = static_cast<double>(w.shiftc[i]) / st.nvox(i);
        for (int c : o.srchcoo) x[c - 1] = static_cast<double>(m[static_cast<std::size_t>(c)]) / st.nvox(c);
        const double value = measure(x);
        if (value < smallest) smallest = value, best = m;
    }
    return best;
}

// The settling of the coordinates one operator moves: the grid shift
// among those equivalent to the origin where the whole group agrees best
// that the operator's own measure prefers (in the log, with the grid search
// of that measure over every shift, unless a summary is asked for), then
// the refinement of that measure from there.  Where the operator's own
// search ends elsewhere (an origin of this operator alone), the log says so.
void search_operator(RunState& st, LocateWork& w, const sympicktype& pick, const OperatorSearch& o,
                     const OriginCandidate& origin, bool lines) {
    const int s = o.op;
    const std::vector<int>& srchcoo = o.srchcoo;
    const int nsrch = static_cast<int>(srchcoo.size());
    for (int i = 0; i < nsrch; ++i)
        for (int k = 0; k < nsrch; ++k) w.ambig[srchcoo[i]][srchcoo[k]] = i == k ? 1.0 : 0.0;
    for (int i = 1; i <= st.sdim; ++i) {
        if (pick.invarc[i])
            w.shiftc[i] = 0;
        else if (w.fixed[i] != 0)
            w.shiftc[i] = static_cast<int>(std::lround(w.cooshift[i] * st.nvox(i)));
    }
    CoincidenceTable measure;
    measure.symmetry(st, s);
    const std::array<int, 9> chosen = pickmember(st, w, o, origin, measure);
    bool same = true;
    if (lines) {
        gridsearch(st, w, measure, srchcoo, searchline(st, "(2(  i4,f14.2))"));
        for (int c : srchcoo) same = same && w.rightshift[c] == chosen[static_cast<std::size_t>(c)];
    }
    for (int i = 1; i <= st.sdim; ++i) w.rightshift[i] = w.shiftc[i];
    for (int c : srchcoo) w.rightshift[c] = chosen[static_cast<std::size_t>(c)];
    if (!same) {
        FmtItems items{"The whole group agrees best at grid shift"};
        for (int i = 1; i <= st.sdim; ++i) items.emplace_back(w.rightshift[i]);
        st.log.write("(a," + std::to_string(st.sdim) + "i5)", items);
    }

    st.log.write("(a)", {"Refining the position:"});
    std::string refline = "( f8.3,2X,f7.4)";
    set_template_count(refline, st.sdim, "(i1)", 2, 2);
    for (int i = 1; i <= st.sdim; ++i)
        w.trialshift[i - 1] =
            w.fixed[i] != 0 ? w.cooshift[i] : static_cast<double>(w.rightshift[i]) / st.nvox(i);
    const bool succ = refinesympos([&](const double* x) { return measure(x); }, st.nvox, st.sdim, srchcoo,
                                   w.trialshift, st.log, refline);
    if (!succ)
        st.log.write(
            "(a)",
            {"Warning, a problem occured in the refinement. The refined position might be unreliable."});
    for (int i = 1; i <= st.sdim; ++i)
        if (!pick.invarc[i]) {
            w.fixed[i] = 1;
            w.cooshift[i] = w.trialshift[i - 1];
        }

    TextOut con(*st.con);
    con.write("(a,i3,a,f10.4,a,a)", {"Symmetry search with symop", s, " done, coincidence",
                                     measure(w.trialshift), succ ? "" : "  (refinement unreliable)", ""});
    fplivc(st);
}

// The search over every trial origin at once, summarised for the log: the
// agreement's statistics and the best origins.
void report_origins(RunState& st, const OriginSearch& found) {
    st.log.write("(a)", {"Agreement of the whole group over every trial origin:"});
    st.log.write("(a,i10,a,f8.4,a,f8.4)", {" Trial origins", static_cast<int>(found.trials), "  mean",
                                           found.mean, "  sigma", found.sigma});
    st.log.write("(a)", {" Best origins (grid steps), agreement, sigmas above the mean:"});
    const std::string form = "(i5," + std::to_string(st.sdim) + "i5,f10.4,f8.1)";
    for (std::size_t k = 0; k < found.best.size(); ++k) {
        FmtItems items{static_cast<int>(k) + 1};
        for (int i = 1; i <= st.sdim; ++i)
            items.emplace_back(found.best[k].shift[static_cast<std::size_t>(i)]);
        items.emplace_back(found.best[k].agreement);
        items.emplace_back(found.sigma > 0 ? (found.best[k].agreement - found.mean) / found.sigma : 0.0);
        st.log.write(form, items);
    }
}

// How well each operator of the group agrees with the phases at the
// origin found: the weighted mean cosine of the phase differences (1 is
// perfect) and the coincidence (0 is perfect).
void report_agreement(RunState& st, const LocateWork& w) {
    st.log.write("(a)", {"Agreement of the phases with each operator at this origin:"});
    for (int j = 1; j <= st.nsym; ++j) {
        CoincidenceTable coincidence;
        coincidence.symmetry(st, j);
        st.log.write("(a,i4,a,f8.4,a,f12.4)",
                     {" Symop", j, "  agreement", operatoragreement(st, j, w.cooshift + 1), "  coincidence",
                      coincidence(w.cooshift + 1)});
    }
}

// The phases of the F entries of memrefl (after F(000)), to start again
// from, and the entries and sf set back to them.
std::vector<cplx> phases(const RunState& st) {
    std::vector<cplx> v;
    for (int i = st.msec.f.start + 1; i <= st.msec.f.end; ++i)
        v.emplace_back(st.memrefl(i).amem, st.memrefl(i).bmem);
    return v;
}

void setphases(RunState& st, const std::vector<cplx>& v) {
    for (int i = st.msec.f.start + 1; i <= st.msec.f.end; ++i) {
        st.memrefl(i).amem = v[static_cast<std::size_t>(i - st.msec.f.start - 1)].real();
        st.memrefl(i).bmem = v[static_cast<std::size_t>(i - st.msec.f.start - 1)].imag();
    }
    rebuildsf(st);
}

}  // namespace

double gridsearch(RunState& st, LocateWork& w, const CoincidenceTable& measure,
                  const std::vector<int>& srchcoo, const std::string& line,
                  const std::function<void(double)>& seen) {
    const int nsrch = static_cast<int>(srchcoo.size());
    int startc[8] = {}, endc[8] = {}, subc[8] = {}, axord[8] = {};
    for (int i = 0; i < nsrch; ++i) {
        endc[i] = st.nvox(srchcoo[static_cast<std::size_t>(i)]) - 1;
        axord[i] = i;
    }
    double maxsum = 100000000.0;
    // Every grid point of the searched coordinates is a trial origin: on a
    // fine grid the search runs for minutes, and says how far it has come.
    double points = 1, done = 0;
    for (int i = 0; i < nsrch; ++i) points *= endc[i] + 1;
    Progress progress(st, "Origin search", points, "grid positions");
    do {
        stop_if_interrupted();
        progress.at(done++);
        for (int i = 0; i < nsrch; ++i) w.shiftc[srchcoo[static_cast<std::size_t>(i)]] = subc[i];
        for (int i = 1; i <= st.sdim; ++i)
            w.trialshift[i - 1] = static_cast<double>(w.shiftc[i]) / st.nvox(i);
        const double value = measure(w.trialshift);
        if (value < maxsum) {
            for (int i = 1; i <= st.sdim; ++i) w.rightshift[i] = w.shiftc[i];
            maxsum = value;
        }
        if (seen) seen(value);
        FmtItems items;
        for (int i = 1; i <= st.sdim; ++i) items.emplace_back(w.shiftc[i]);
        items.emplace_back(value);
        for (int i = 1; i <= st.sdim; ++i) items.emplace_back(w.rightshift[i]);
        items.emplace_back(maxsum);
        st.log.write(line, items);
    } while (nextcoo(nsrch, startc, endc, subc, axord));
    return maxsum;
}

std::string searchline(const RunState& st, const char* tmpl) {
    std::string form = tmpl;
    set_template_count(form, st.sdim, "(i2)", 4, 5);
    return form;
}

bool nextcoo(int dim, const int* startc, const int* endc, int* coo, const int* axord) {
    for (int i = 0; i < dim; ++i) {
        const int a = axord[i];
        if (++coo[a] <= endc[a]) return true;
        coo[a] = startc[a];
    }
    return false;
}

CooPick chooseoperators(const RunState& st) {
    CooPick pick{};
    if (st.symfix) {
        for (int i = 1; i <= st.sdim; ++i) {
            const int op = st.symfixlist[static_cast<std::size_t>(i)];
            if (op <= 0) continue;
            int same = 0;
            for (int k = 1; k <= st.sdim; ++k) {
                const bool mine = st.symfixlist[static_cast<std::size_t>(k)] == op;
                pick[i].invarc[k] = !mine;
                same += mine ? 1 : 0;
            }
            pick[i].symnr = op;
            pick[i].invarnr = st.sdim - same;
        }
        return pick;
    }
    for (int j = 1; j <= st.nsym; ++j) {
        std::array<bool, 9> inv{};
        int co = 0;
        for (int i = 1; i <= st.sdim; ++i) {
            inv[i] = is_unit_row(st, i, j) && is_unit_column(st, i, j);
            co += inv[i] ? 1 : 0;
        }
        for (int i = 1; i <= st.sdim; ++i)
            if (!inv[i] && co > pick[i].invarnr) {
                pick[i].invarnr = co;
                pick[i].symnr = j;
                pick[i].invarc = inv;
            }
    }
    return pick;
}

void rebuildsf(RunState& st) {
    write_memrefl_sf(st, clear_sf(st), st.msec.f.start, st.msec.f.end,
                     [](const reftyp& e) { return cplx(e.amem, e.bmem); });
    sf2refl(st);
}

void newphases(RunState& st, const LocateWork& w) {
    // Read from sf while the new values go into memrefl only; sf is rebuilt
    // afterwards.
    sparse_sf(st);
    for (int i = st.msec.f.start + 1; i <= st.msec.f.end; ++i) {
        reftyp& e = st.memrefl(i);
        double phi;
        if (st.averagesym) {
            // Every operator j gives an estimate of the phase at h from the
            // one at h' = h·R_j: φ(h) = φ(h') + 2π(h'·shift + h·t_j).
            double a = 0, b = 0;
            for (int j = 1; j <= st.nsym; ++j) {
                const std::array<int, 9> hp = hklimage(st, e.hklfg, j);
                double arg = 0;
                for (int k = 1; k <= st.sdim; ++k)
                    arg += hp[k - 1] * w.cooshift[k] + e.hklfg[k - 1] * st.tvec(k, j);
                const int loc = arraylocation(st, hp, 2);
                const cplx f = st.sf.at(loc);
                const double psi = phase(f.real(), f.imag()) + kTwoPi * arg;
                a += std::cos(psi);
                b += std::sin(psi);
            }
            phi = phase(a, b);
        } else {
            double arg = 0;
            for (int k = 1; k <= st.sdim; ++k) arg += e.hklfg[k - 1] * w.cooshift[k];
            const int loc = arraylocation(st, e.hklfg, 2);
            const cplx f = st.sf.at(loc);
            phi = phase(f.real(), f.imag()) + kTwoPi * arg;
        }
        e.amem = e.f * std::cos(phi);
        e.bmem = e.f * std::sin(phi);
    }
    rebuildsf(st);
}

void locatesymmetryrs(RunState& st) {
    open_log(st);
    LocateWork w;
    if (st.searchsym) {
        const CooPick pick = chooseoperators(st);
        report_choice(st, pick);
        const std::vector<OperatorSearch> order = searchorder(st, pick);
        OriginSearch found;
        allocate_or_stop(
            "Error allocating in FR, Span, Ft and SrchRef in LocateSymmetryRS! Too little memory?", [&] {
                found = order.empty() ? OriginSearch{{OriginCandidate{}}, 0, 0, 0}
                                      : searchorigins(st, pick, kOriginsLogged);
            });
        if (st.searchsummary && !order.empty()) report_origins(st, found);
        // Where the peaks at the best origin contradict the composition, the
        // next best origins are tried before the best one is kept all the
        // same: those that stand at least kTriedShare as far above the mean.
        std::vector<std::size_t> tries = {0};
        if (!blank(st.composition))
            for (std::size_t k = 1; k < found.best.size() && tries.size() < kOriginsTried; ++k)
                if (found.best[k].agreement - found.mean >=
                    kTriedShare * (found.best[0].agreement - found.mean))
                    tries.push_back(k);
        const std::vector<cplx> kept = tries.size() > 1 ? phases(st) : std::vector<cplx>();
        for (std::size_t k = 0; k < tries.size(); ++k) {
            const OriginCandidate& origin = found.best[tries[k]];
            w = LocateWork{};
            allocate_or_stop(
                "Error allocating in FR, Span, Ft and SrchRef in LocateSymmetryRS! Too little memory?", [&] {
                    for (const OperatorSearch& o : order)
                        search_operator(st, w, pick[static_cast<std::size_t>(o.coordinate)], o, origin,
                                        k == 0 && !st.searchsummary);
                });
            st.log.list({"I have found following shift of origin:"});
            for (int i = 1; i <= st.sdim; ++i)
                st.log.write("(a,i3,a,f6.3)", {"Coordinate", i, " by ", w.cooshift[i]});
            report_agreement(st, w);
            newphases(st, w);
            if (tries.size() == 1 || (k > 0 && tries[k] == 0)) break;
            fft(st, -1);
            std::copy(st.sf.density(), st.sf.density() + st.nvoxtot, st.rho.data());
            const std::string doubt = compositiondoubt(st);
            if (doubt.empty()) break;
            TextOut con(*st.con);
            for (TextOut* out : {&st.log, &con})
                out->write("(a)", {"The peaks at this origin contradict the composition: " + doubt + "."});
            if (k + 1 < tries.size() && tries[k + 1] != 0) {
                st.log.write("(a)", {"Trying the origin of the next best agreement of the whole group."});
            } else {
                st.log.write("(a)", {"No origin tried agrees with the composition; the best one is kept."});
                tries.push_back(0);
            }
            setphases(st, kept);
        }
        st.summary.flip.origin_shift.assign(w.cooshift + 1, w.cooshift + 1 + st.sdim);
    }
    if (st.ntestsym > 0) testsymmetry(st, w);
    fft(st, -1);
    std::copy(st.sf.density(), st.sf.density() + st.nvoxtot, st.rho.data());
    if (!same_text(st.refrhotype, "none")) comparereference(st, w);
    st.log.close();
}

}  // namespace quilmo
