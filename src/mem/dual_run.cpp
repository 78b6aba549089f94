// The run of algorithm DUAL: the start, reports and listings of the
// Sakata-Sato run around the minimisation of the dual.
#include <algorithm>
#include <cmath>
#include <string>

#include "density/files.h"
#include "grid/voxels.h"
#include "mem/check.h"
#include "mem/dual.h"
#include "mem/iteration.h"
#include "mem/report.h"
#include "mem/rfactor.h"
#include "mem/usercom.h"
#include "run/console.h"
#include "textio/stop.h"

namespace quilmo {

namespace {

// The console, the log and the command file during the minimisation.
struct RunHooks : DualHooks {
    RunState& st;
    TextOut& out;
    explicit RunHooks(RunState& s, TextOut& o) : st(s), out(o) {}

    bool may_evaluate(int next) override { return next <= st.maxcycles; }

    bool evaluated(int nev, const DualValues& v, const double* au) override {
        TextOut con(*st.con);
        con.write("(A,I7,A,ES11.4,A,ES11.4,A,ES14.7,A,ES11.4)",
                  {" Evaluation", nev, "  Constraint", v.c, "  Lambda", v.lambda, "  Entropy", v.s,
                   "  |grad Psi|", v.gnorm});
        st.summary.cycles.push_back({nev, v.lambda, v.r, v.c});
        const bool go_on = !user_commands(st, [this, au] { write_density_now(au); });
        st.log.flush();
        out.flush();
        fplivc(st);
        return go_on;
    }

    // The density of the evaluation just made, at once, under the given name.
    void write_density_now(const double* au) {
        // au stays the density the run started from until the end.
        std::vector<double> start(st.au.vec());
        std::copy(au, au + st.au.size(), st.au.data());
        quilmo::write_density_now(st);
        std::copy(start.begin(), start.end(), st.au.data());
    }
};

// Where no density meets the aim the run ends on the density of the lowest
// constraint it saw.
bool best_written(const DualResult& r) { return r.end == DualEnd::unreachable; }

bool failed(const DualResult& r) {
    return r.end == DualEnd::unreachable || r.end == DualEnd::stalled || r.end == DualEnd::nonfinite;
}

std::string end_text(const DualResult& r) {
    const std::string cbest = trim(fformat("(ES10.4)", {r.cbest}, false));
    const std::string lowest = r.evbest > 0
                                   ? "lowest constraint " + cbest + " at evaluation " +
                                         std::to_string(r.evbest) + ", whose density has been written."
                                   : "the prior (constraint " + cbest + ") has been written.";
    switch (r.end) {
        case DualEnd::converged:
            return "DUAL: the aim is reached after " + std::to_string(r.evaluations) + " evaluations.";
        case DualEnd::limit:
            return "DUAL: the cycle limit ends the minimisation after " + std::to_string(r.evaluations) +
                   " evaluations; the last accepted density is kept.";
        case DualEnd::stopped:
            return "DUAL: stopped by the user after " + std::to_string(r.evaluations) +
                   " evaluations; the last accepted density is kept.";
        case DualEnd::unreachable:
            return "DUAL: the aim cannot be reached: no positive density of this charge has a constraint "
                   "below " +
                   trim(fformat("(ES10.4)", {r.bound}, false)) + " (proven after " +
                   std::to_string(r.evaluations) + " evaluations: Psi falls without bound); " + lowest;
        case DualEnd::stalled:
            if (r.evaluations == 0)
                return "DUAL: no direction leads from the prior towards the aim (G groups have no gradient "
                       "at a density without structure); the prior has been written.";
            return "DUAL: the minimisation stalled after " + std::to_string(r.evaluations) +
                   " evaluations short of the aim (no direction lowers Psi any more); the last accepted "
                   "density has been written.";
        case DualEnd::nonfinite:
            break;
    }
    return "DUAL: Psi or its gradient is not a finite number at evaluation " + std::to_string(r.evaluations) +
           "; the last accepted density has been written.";
}

// The iteration end in the summary's words.
const char* summary_end(const DualResult& r) {
    switch (r.end) {
        case DualEnd::converged:
            return "normal";
        case DualEnd::limit:
            return "cycle limit";
        case DualEnd::stopped:
            return "user STOP";
        case DualEnd::unreachable:
            return "aim unreachable";
        case DualEnd::stalled:
            return "stalled";
        case DualEnd::nonfinite:
            break;
    }
    return "not finite";
}

}  // namespace

void memdual(RunState& st) {
    TextOut out;
    open_reports(st, out);
    release_rho(st);

    // exp(-phibar) times the prior is a density only where the prior is not
    // negative.
    for (long i = 1; i <= st.rau.size(); ++i) {
        if (!std::isfinite(st.rau(i)))
            throw RunStop("DUAL: the prior density must be a finite number everywhere!");
        if (st.rau(i) < 0) throw RunStop("DUAL: the prior density must not be negative anywhere!");
    }

    // Solved for a target just below the aim, so that the solution meets it.
    DualProblem p = dual_problem(st, st.aim * (1 - kDualGap));

    // The start of a Sakata-Sato run: the statistics of the starting density.
    new_structure_factors(st);
    rfactor(st);
    entropy(st);
    st.lambda = 0;
    st.l = st.s;
    report_start(st, out);
    st.log.list();
    st.log.write("(A,I4,A)",
                 {"DUAL: maximum entropy through its dual, L-BFGS with", dual_memory(p.nx, st.nvoxtot),
                  " corrections; one transform pair per evaluation."});

    // The start is the prior, with one channel scaled to the charge; sf
    // holds the structure factors of the starting density.
    std::vector<double> au0(st.au.vec());
    double scale = 1;
    if (st.nchan == 1) {
        double sum = 0;
        for (int i = 0; i < st.norb; ++i)
            sum += p.m[static_cast<std::size_t>(i)] * au0[static_cast<std::size_t>(i)];
        scale = sum > 0 ? st.charge / sum : 1.0;
        for (double& v : au0) v *= scale;
    }
    const std::vector<double> fc0 = dual_members(st, p, scale);

    DualResult r;
    const bool met = st.fgcon <= st.aim;  // the start meets the aim: nothing to do
    if (!met) {
        // Data that break the symmetry by more than the aim can never meet it.
        if (!(p.aim - p.cdead > 0))
            throw RunStop(
                "DUAL: the F-constraints break the symmetry by more than the aim allows "
                "(their symmetry-forbidden part alone gives a constraint value above the aim)!");
        RunHooks hooks(st, out);
        r = dual_minimise(st, p, st.aim, au0, fc0, hooks);
        st.log.list();
        if (best_written(r)) {
            r.au = r.aubest;
            r.any = true;
            r.v.lambda = 0;
        }
        st.log.write("(A)", {end_text(r)});
        if (failed(r)) TextOut(*st.con).write("(A)", {end_text(r)});
    }

    // The final state: the converged or last accepted density, or the start.
    double lambda = 0, test = 0;
    if (r.any) {
        std::copy(r.au.begin(), r.au.end(), st.au.data());
        lambda = r.v.lambda;
    }
    new_structure_factors(st);
    const std::vector<double> fc = dual_members(st, p);
    rfactor(st);
    entropy(st);
    st.lambda = lambda;
    st.l = st.s - st.lambda * st.fpgcon;
    if (r.any) test = dual_angle_test(st, p, st.au.data(), fc.data());
    st.summary.iteration_end = summary_end(r);
    const DualEndValues dual{lambda, test};
    report_end(st, out, r.evaluations, cpu_seconds(), &dual);
    if (st.memcheck > 0) writecheck(st);
    report_listings(st, out);
    out.close();
    st.log.close();

    if (failed(r)) {
        // The last accepted density is the run's result as far as it went.
        expandrho(st);
        rhowrite(st);
        throw RunStop(end_text(r));
    }
}

}  // namespace quilmo
