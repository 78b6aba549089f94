// The origin search over the whole group against the search that settles
// one operator at a time: on exactly computed structure factors of a
// structure seen from a moved origin, in every group of the test data and
// in groups where one operator alone admits origins the group does not.
// Where the operator-by-operator search ends at an origin of the whole
// group, both give the same shift and the same averaged phases; where it
// does not, the whole-group search still does.
#include "chargeflip/origin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <gemmi/symmetry.hpp>

#include "chargeflip/cf_state.h"
#include "chargeflip/coincidence.h"
#include "chargeflip/locate.h"
#include "chargeflip/locate_work.h"
#include "chargeflip/refine.h"
#include "fourier/fft.h"
#include "run/console.h"
#include "support/e2e.h"

using namespace quilmo;
using namespace cftest;

namespace {

std::vector<Operator> group_ops(const char* name) {
    std::vector<Operator> ops;
    for (const gemmi::Op& o : gemmi::find_spacegroup_by_name(name)->operations())
        ops.push_back(*operator_of(
            3, [&](int i, int k) { return static_cast<double>(o.rot[i][k]) / gemmi::Op::DEN; },
            [&](int i) { return static_cast<double>(o.tran[i]) / gemmi::Op::DEN; }));
    return ops;
}

struct Located {
    std::vector<double> shift;
    std::vector<std::complex<double>> phases;  // unit phasors of memrefl after F(000)
};

// A run state holding the structure of `ops` seen from an origin moved by
// `shift`, with a log to write into.
void prepare(RunState& st, const std::vector<Operator>& ops, const double shift[3], const std::string& log) {
    grid(st, 24, 24, 24);
    operators(st, ops);
    st.logfile = log;
    std::ofstream(st.logfile).close();
    fftinit(st);
    const std::vector<PointAtom> atoms = {{0.113, 0.231, 0.374, 8}, {0.312, 0.071, 0.193, 6}};
    structure(st, atoms, ops, 4, shift, true);
}

Located result(const RunState& st, const double* shift) {
    Located r{std::vector<double>(shift, shift + 3), {}};
    for (int i = st.msec.f.start + 1; i <= st.msec.f.end; ++i) {
        const reftyp& e = st.memrefl(i);
        r.phases.push_back(e.f > 0 ? std::complex<double>(e.amem, e.bmem) / e.f : 0.0);
    }
    return r;
}

// The search that settles the coordinates one operator at a time: each
// operator's own measure over every grid shift of its coordinates, then
// refined; the phases averaged at the shift found.
Located operator_by_operator(RunState& st) {
    open_log(st);
    LocateWork w;
    const CooPick pick = chooseoperators(st);
    for (const OperatorSearch& o : searchorder(st, pick)) {
        for (int i = 1; i <= 3; ++i)
            w.shiftc[i] = pick[o.coordinate].invarc[i] ? 0
                          : w.fixed[i] ? static_cast<int>(std::lround(w.cooshift[i] * st.nvox(i)))
                                       : w.shiftc[i];
        CoincidenceTable measure;
        measure.symmetry(st, o.op);
        gridsearch(st, w, measure, o.srchcoo, searchline(st, "(2(  i4,f14.2))"));
        for (int i = 1; i <= 3; ++i)
            w.trialshift[i - 1] =
                w.fixed[i] ? w.cooshift[i] : static_cast<double>(w.rightshift[i]) / st.nvox(i);
        refinesympos([&](const double* x) { return measure(x); }, st.nvox, 3, o.srchcoo, w.trialshift, st.log,
                     "(3f8.3,2X,f7.4)");
        for (int i = 1; i <= 3; ++i)
            if (!pick[o.coordinate].invarc[i]) w.fixed[i] = 1, w.cooshift[i] = w.trialshift[i - 1];
    }
    newphases(st, w);
    st.log.close();
    return result(st, w.cooshift + 1);
}

bool whole_group_agrees(const RunState& st, const std::vector<double>& shift) {
    for (int j = 1; j <= st.nsym; ++j)
        if (operatoragreement(st, j, shift.data()) < 0.99) return false;
    return true;
}

TEST(OriginSearch, AgreesWithTheOperatorSearchWhereThatFindsAnOriginOfTheGroup) {
    const char* groups[] = {"P 1 21 1", "P 42/n :2", "P -1",   "F m -3 m", "C m m 2", "P 21 21 21", "P n m a",
                            "I -4 3 d", "P -4 21 m", "P 31 c", "R -3 c:H", "P 63/m",  "P a -3"};
    const double shift[3] = {0.137, 0.291, 0.053};
    quilmo_test::TempDir dir;
    int agreed = 0;
    std::string mended;
    for (const char* name : groups) {
        SCOPED_TRACE(name);
        const std::vector<Operator> ops = group_ops(name);
        RunState one, two, before;
        std::ostringstream con;
        one.con = two.con = &con;
        prepare(one, ops, shift, (dir / "one.QLlog").string());
        prepare(two, ops, shift, (dir / "two.QLlog").string());
        prepare(before, ops, shift, (dir / "before.QLlog").string());
        const Located old = operator_by_operator(one);
        two.searchsummary = true;
        locatesymmetryrs(two);
        const Located now = result(two, two.summary.flip.origin_shift.data());
        for (RunState* st : {&one, &two, &before}) fftfree(*st);
        EXPECT_TRUE(whole_group_agrees(before, now.shift));
        if (!whole_group_agrees(before, old.shift)) {
            mended += std::string(" ") + name;
            continue;
        }
        ++agreed;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(now.shift[i], old.shift[i], 1e-12) << "coordinate " << i + 1;
        ASSERT_EQ(now.phases.size(), old.phases.size());
        double worst = 0;
        for (std::size_t k = 0; k < now.phases.size(); ++k)
            worst = std::max(worst, std::abs(now.phases[k] - old.phases[k]));
        EXPECT_LT(worst, 1e-9);
    }
    // Both kinds occur, or the test shows nothing.
    EXPECT_GT(agreed, 0);
    EXPECT_FALSE(mended.empty());
    std::cout << agreed << " groups agreed; the operator search missed the origin in" << mended << "\n";
}

}  // namespace
