/*
 * Runs the maximum-entropy driver mem() end to end on the tiny P1 cell MemRun builds, then checks
 * the run state, the log, the reflection listing, the captured console text and files written into
 * the scratch folder. Each test makes a fresh MemRun with its own lambda and aim, may change
 * reflections, cycle limit, channels or the command file run.QLcom, calls mem() once and reads the
 * results back. Tests that write a command expect mem() to act on it and remove the file. The
 * memsys_stop test needs only a log file and a console stream.
 */
#include "mem/iteration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "fourier/fft.h"
#include "grid/voxels.h"
#include "mem/fixture.h"
#include "mem/rfactor.h"
#include "support/e2e.h"
#include "support/run_state.h"
#include "textio/stop.h"

using namespace quilmo;
using memtest::entry;
using quilmo_test::lines_of;
using quilmo_test::TempDir;

namespace {

// A 4x4x4 P1 cell of 64 electrons, flat start and prior, constrained by
// F(000) = 64 and F(100) = 5 (sigma 0.5) with its Friedel mate.
struct MemRun {
    // Scratch folder that every file name below points into, so tests can read the log, listing
    // and written maps back by name.
    TempDir dir;
    RunState st;
    // Console output is captured here and compared as text.
    std::ostringstream con;

    // From the tests: lambda 0 asks for an automatic start (346), a negative lambda is fixed at
    // its magnitude (-2 ends as 2 in 369), and an aim of 1000 is already met by the flat start
    // (361).
    MemRun(double lambda, double aim) {
        memtest::tiny_grid(st, 4, 4, 4, 64.0);
        st.con = &con;
        st.algorithm = Algorithm::sakata_sato;
        st.filetitle = fixed((dir / "run").string(), 264);
        st.filebase = idel(st.filetitle) + 1;
        st.logfile = fixed((dir / "run.QLlog").string(), 264);
        st.memreflfile = fixed((dir / "run.QLout").string(), 264);
        st.comfile = fixed((dir / "run.QLcom").string(), 264);
        // Starting from an empty log means log(), log_has() and log_count() see only lines from
        // this run.
        dir.write("run.QLlog", "");
        // Paired with fftfree in the destructor.
        fftinit(st);

        memtest::f_only(st, {entry(64, 0, 0, 0, 1), entry(5, 0, 0, 0, 0.5)});
        st.refl(2).hklfg = {1, 0, 0};
        // The iteration's constraint list repeats F(100) as its Friedel mate (-1 0 0) with its own
        // array location, so both halves of the pair are fitted; msec spans all three entries.
        st.memrefl.allocate(1, 3);
        st.memrefl(1) = st.refl(1);
        st.memrefl(2) = st.refl(2);
        st.memrefl(2).sfloc = 2;
        st.memrefl(3) = st.refl(2);
        st.memrefl(3).hklfg = {-1, 0, 0};
        st.memrefl(3).sfloc = 6;
        st.refl(2).sfloc = 2;
        st.msec.f.start = 1;
        st.msec.f.end = st.msec.prif.end = 3;
        st.lambda = lambda;
        st.aim = aim;
        // Must follow the reflection setup; the test that replaces the reflections calls it again.
        rfactorinit(st);
    }
    ~MemRun() { fftfree(st); }

    std::vector<std::string> log() { return lines_of(dir.read("run.QLlog")); }
    std::vector<std::string> listing() { return lines_of(dir.read("run.QLout")); }
    bool log_has(const std::string& l) {
        std::vector<std::string> g = log();
        return std::find(g.begin(), g.end(), l) != g.end();
    }
    // Counts lines that begin with the prefix, since rfind at position 0 matches only there.
    int log_count(const std::string& prefix) {
        std::vector<std::string> g = log();
        return static_cast<int>(std::count_if(
            g.begin(), g.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
    // Sums orbit values without multiplicities, which is the total charge only because every P1
    // orbit is one voxel; 64 for the flat start.
    double charge_sum() {
        double s = 0;
        for (int i = 1; i <= st.norb; ++i) s += st.au(i);
        return s;
    }
};

// Whole-line match, unlike log_count.
bool contains(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

}  // namespace

TEST(Mem, AutomaticLambdaReachesTheAimAndKeepsTheCharge) {
    MemRun r(0.0, 1.0);
    mem(r.st);
    // The combined misfit must end at or below the aim of 1.0 while the charge stays 64 and F(100)
    // comes within 0.5 of its observed 5.
    EXPECT_LE(r.st.fgcon, 1.0);
    EXPECT_NEAR(r.charge_sum(), 64.0, 1e-9);
    EXPECT_NEAR(r.st.refl(2).amem, 5.0, 0.5);
    EXPECT_EQ(r.log_count("Automatic calculation of starting lambda: the value set to "), 1);
    EXPECT_GE(r.log_count("Cycle: "), 1);
    // The entropy carried through the cycle is the entropy of the density.
    double s = r.st.s;
    entropy(r.st);
    EXPECT_NEAR(s, r.st.s, 1e-9 * std::max(1.0, std::fabs(s)));
    EXPECT_NE(r.con.str().find(" Cycle      1"), std::string::npos);
}

// The flat start misses F(100) by (5 - 0) / 0.5 = 10 sigma, well inside an aim of 1000, so the
// listing reports 0 cycles and lambda stays as given.
TEST(Mem, StartThatMeetsTheAimRunsNoCycle) {
    MemRun r(0.5, 1000.0);
    mem(r.st);
    EXPECT_EQ(r.log_count("Cycle: "), 0);
    EXPECT_TRUE(contains(r.listing(), " After          0 Cycles of iteration"));
    EXPECT_EQ(r.st.lambda, 0.5);
}

TEST(Mem, FixedLambdaStopsOnDivergence) {
    // Fixed lambda 2 makes the constraints diverge; with lambda control off the run stops after
    // one cycle, and the notice reaches both log and console.
    MemRun r(-2.0, 1.0);
    mem(r.st);
    EXPECT_EQ(r.st.lambda, 2.0);
    EXPECT_TRUE(r.log_has("Divergence in constraints, lambda control off => stopping."));
    EXPECT_NE(r.con.str().find("Divergence in constraints, lambda control off => stopping.\n"),
              std::string::npos);
    EXPECT_TRUE(contains(r.listing(), " After          1 Cycles of iteration"));
}

TEST(Mem, ExponentBeyondTheRangeStopsWithAdvice) {
    MemRun r(-2000.0, 1.0);
    // Gradient 0.625 at most: 707 / 0.625 = 1131.2.
    const std::string msg = "Lambda too large. Lower the value at least to 0.113E+04. Stopping.";
    // The stop is a RunStop exception, and the console holds nothing but the advice.
    EXPECT_THROW(mem(r.st), RunStop);
    EXPECT_TRUE(r.log_has(msg));
    EXPECT_EQ(r.con.str(), msg + "\n");
}

TEST(Mem, ChargeJumpRepeatsTheCycleWithASmallerLambda) {
    // Lambda 50 is large enough to trip the charge-jump check in the only allowed cycle.
    MemRun r(50.0, 1.0);
    r.st.maxcycles = 1;
    mem(r.st);
    EXPECT_TRUE(r.log_has("The charge increase factor is too high, the results might be inaccurate."));
    EXPECT_EQ(r.log_count("Repeating with lambda decreased to "), 1);
    EXPECT_GT(r.st.lambda, 0.0);
    // The repeat must cut lambda below a tenth of its start yet keep it positive.
    EXPECT_LT(r.st.lambda, 50.0 / 10);
    // The repeated cycle restored the flat start.
    for (int i = 1; i <= r.st.norb; ++i) EXPECT_NEAR(r.st.au(i), 1.0, 1e-12);
    EXPECT_NEAR(r.st.refl(2).amem, 0.0, 1e-9);
}

TEST(Mem, StopCommandEndsBeforeTheCycle) {
    MemRun r(0.5, 1.0);
    // STOP is read before the first cycle: the command file is removed, maxcycles drops to 0, no
    // cycle is logged and the density is untouched.
    r.dir.write("run.QLcom", "STOP\n");
    mem(r.st);
    EXPECT_FALSE(r.dir.exists("run.QLcom"));
    EXPECT_TRUE(r.log_has("User forced termination of iteration. Stopping."));
    EXPECT_EQ(r.st.maxcycles, 0);
    EXPECT_EQ(r.log_count("Cycle: "), 0);
    EXPECT_TRUE(contains(r.listing(), " After          1 Cycles of iteration"));
    EXPECT_NEAR(r.st.au(1), 1.0, 1e-15);
}

TEST(Mem, TwoChannelsAreNotRescaled) {
    MemRun r(0.05, 1.0);
    r.st.nchan = 2;
    // The second channel doubles the orbit array; each voxel starts at 1.05 and 0.05 with the same
    // values as prior.
    r.st.au.allocate(1, 2 * r.st.norb);
    for (int i = 1; i <= r.st.norb; ++i) {
        r.st.au(i) = 1.05;
        r.st.au(i + r.st.norb) = 0.05;
    }
    r.st.rau = r.st.au;
    r.st.maxcycles = 1;
    mem(r.st);
    std::vector<std::string> g = r.log();
    auto it = std::find_if(g.begin(), g.end(), [](const std::string& s) { return s.rfind("Test: ", 0) == 0; });
    ASSERT_NE(it, g.end());
    // Skips the "Test: " prefix and a 7-character field; a factor of exactly 1.0000 shows no
    // rescaling was applied.
    EXPECT_EQ(it->substr(6 + 7), "     Charge increase factor:  1.0000");
}

TEST(Mem, ExtraReflectionsShowTheFinalDensityEvenWithoutACycle) {
    MemRun r(0.0, 1000.0);
    // A start with a cos(pi x) wave: F(200) = 0.5 * 32 * 2 = 32.
    for (int v = 0; v < 64; ++v) r.st.au(v + 1) = 1.0 + 0.5 * std::cos(M_PI * (v % 4));
    r.st.rau = r.st.au;
    r.st.refl.allocate(1, 3);
    r.st.refl(1) = entry(64, 0, 0, 0, 1);
    r.st.refl(2) = entry(5, 0, 0, 0, 0.5);
    r.st.refl(2).hklfg = {1, 0, 0};
    r.st.refl(2).sfloc = 2;
    r.st.refl(3) = entry(0, 0, 0, 0, 0);
    r.st.refl(3).hklfg = {2, 0, 0};
    r.st.refl(3).sfloc = 4;
    // Reflection 3 lies only in the extra section, so it is not fitted, yet its F must be computed
    // from the density mem() leaves.
    r.st.sec.extra.start = r.st.sec.extra.end = 3;
    mem(r.st);
    EXPECT_NEAR(r.st.refl(3).amem, 32.0, 1e-9);
    EXPECT_NEAR(r.st.refl(3).bmem, 0.0, 1e-9);
}

TEST(Mem, CheckFileSamplesEveryKthOrbit) {
    MemRun r(0.5, 1000.0);
    r.st.memcheck = 3;  // 64 / 3: orbits 21, 42 and 63
    r.st.title = fixed("check", 132);
    mem(r.st);
    std::vector<std::string> l = lines_of(r.dir.read("run.QLcheck"));
    // Four header lines and three orbit rows (indices 4 to 6), then three two-line blocks; l[11]
    // opens the last of them.
    ASSERT_EQ(l.size(), 4u + 3u + 2u + 2u + 2u);
    EXPECT_EQ(l[0], "# Title:" + fixed("check", 132));
    EXPECT_EQ(l[1], "# Algorithm: S-S");
    EXPECT_EQ(l[4].substr(0, 6), "    21");
    EXPECT_EQ(l[6].substr(0, 6), "    63");
    // The prior itself: dS/drho = -1 and dS/dF = 0.
    EXPECT_EQ(l[4].substr(6, 14), "  -0.10000E+01");
    EXPECT_EQ(l[11].substr(6, 14), "   0.00000E+00");
}

TEST(MemSys, StopsWithTheNoticeInLogAndConsole) {
    TempDir dir;
    RunState st;
    std::ostringstream con;
    st.con = &con;
    st.logfile = fixed((dir / "run.QLlog").string(), 264);
    dir.write("run.QLlog", "");
    // The log line ends in CR LF while the console copy starts with a blank and has a double space
    // before "is", so both texts are compared exactly.
    EXPECT_THROW(memsys_stop(st), RunStop);
    EXPECT_EQ(dir.read("run.QLlog"),
              "Sorry, the MEMSys package is commercial and is not a part of this freely "
              "distributed package.\r\n");
    EXPECT_EQ(con.str(), " Sorry, the MEMSys package is commercial and  is not a part of this freely "
                         "distributed package.\n");
}

TEST(Mem, RejectedCycleThatMetTheAimDoesNotEndTheRun) {
    // A tight prior structure factor F(200) = 0 makes every sizeable step
    // diverge in fpgcon, although the step fits F(100) within the aim.
    MemRun r(0.3, 20.0);
    r.st.refl.allocate(1, 3);
    r.st.refl(1) = entry(64, 0, 0, 0, 1);
    r.st.refl(2) = entry(5, 0, 0, 0, 0.5);
    r.st.refl(2).hklfg = {1, 0, 0};
    r.st.refl(2).sfloc = 2;
    r.st.refl(3) = entry(0, 0, 0, 0, 0.005);
    r.st.refl(3).hklfg = {2, 0, 0};
    r.st.refl(3).sfloc = 4;
    r.st.sec.prif.start = r.st.sec.prif.end = 3;
    // Start after end makes the G and extra sections empty, so only F(000), F(100) and the prior
    // F(200) count.
    r.st.sec.g.start = r.st.sec.extra.start = 4;
    r.st.sec.g.end = r.st.sec.extra.end = 3;
    r.st.addprisf = true;
    r.st.memrefl.allocate(1, 4);
    for (int i = 1; i <= 2; ++i) r.st.memrefl(i) = r.st.refl(i);
    r.st.memrefl(3) = r.st.refl(2);
    r.st.memrefl(3).hklfg = {-1, 0, 0};
    r.st.memrefl(3).sfloc = 6;
    r.st.memrefl(4) = r.st.refl(3);
    r.st.msec.prif.start = r.st.msec.prif.end = 4;
    r.st.maxcycles = 3;
    rfactorinit(r.st);
    mem(r.st);
    std::vector<std::string> g = r.log();
    // The Combined FG line is searched from the first cycle header on, so it is cycle 1's figure;
    // characters 25 to 39 hold its value.
    auto first = std::find(g.begin(), g.end(), "Cycle:          1");
    auto fg = std::find_if(first, g.end(), [](const std::string& s) { return s.rfind("Combined FG", 0) == 0; });
    ASSERT_NE(fg, g.end());
    EXPECT_LE(std::stod(fg->substr(25, 15)), 20.0);  // cycle 1 met the aim ...
    EXPECT_TRUE(r.log_has("Divergence in constraints, lowering lambda and repeating the cycle."));
    EXPECT_EQ(r.log_count("Cycle: "), 3);  // ... but was rejected, and the run went on
}

TEST(Mem, DensityCommandWritesTheCurrentDensityAndKeepsTheOutputName) {
    MemRun r(0.5, 1.0);
    r.st.maxcycles = 1;
    // The run's own map name must survive the DENSITY command untouched.
    r.st.outrhotype = fixed("QLascii", 264);
    r.st.outrhofile = fixed("final.asc", 264);
    quilmo_test::set_cell(r.st, {10, 10, 10, 90, 90, 90});
    const std::string mid = (r.dir / "mid.asc").string();
    // Quoted: in a list-directed value a slash would end the list.
    r.dir.write("run.QLcom", "DENSITY '" + mid + "'\n");
    mem(r.st);
    EXPECT_FALSE(r.dir.exists("run.QLcom"));
    EXPECT_TRUE(r.dir.exists("mid.asc"));
    EXPECT_TRUE(r.log_has("Writing out the current density to the file " + mid));
    EXPECT_EQ(r.st.outrhofile, fixed("final.asc", 264));
}

// The DENSITY command takes the rest of its line as the file name, so paths
// and names with blanks work; a name with control characters is refused, and
// the names of the run's own maps are never taken for a map during the run.
TEST(Mem, DensityCommandNamesTheWholeRestOfTheLine) {
    struct Case {
        std::string value;  // after "DENSITY"
        std::string file;   // written, relative to the scratch folder; empty: nothing written
        std::string log;    // a log line that must be there
    };
    // Covered: blanks inside a name, a double-quoted name after a tab, a control character, an
    // empty quoted value, and the run's own output name.
    const std::vector<Case> cases = {
        {" sub/mid map.asc  ", "sub/mid map.asc", "Writing out the current density to the file "},
        {"\t\"sub/quoted.asc\"", "sub/quoted.asc", "Writing out the current density to the file "},
        {" sub/a\x01" "b.asc", "", "Reading error or invalid key/value in the "},
        {" ''", "", "Reading error or invalid key/value in the "},
        {" final.asc", "", " is kept for the run's own density; the DENSITY command is ignored."},
    };
    for (const Case& c : cases) {
        MemRun r(0.5, 1.0);
        r.st.maxcycles = 1;
        r.st.outrhotype = fixed("QLascii", 264);
        quilmo_test::set_cell(r.st, {10, 10, 10, 90, 90, 90});
        std::filesystem::create_directories(r.dir / "sub");
        // Absolute names, as the program's working directory is elsewhere.
        std::string value = c.value;
        // Prefixes the scratch path to the first "sub/" or "final.asc" in the value, leaving
        // surrounding blanks, tabs and quotes where they were.
        for (const char* rel : {"sub/", "final.asc"}) {
            const auto p = value.find(rel);
            if (p != std::string::npos) value.insert(p, r.dir.path().string() + "/");
        }
        // Absolute, so the fifth case names exactly the run's own map.
        r.st.outrhofile = fixed((r.dir / "final.asc").string(), 264);
        r.dir.write("run.QLcom", "DENSITY" + value + "\n");
        mem(r.st);
        EXPECT_FALSE(r.dir.exists("run.QLcom")) << c.value;
        EXPECT_NE(r.dir.read("run.QLlog").find(c.log), std::string::npos) << c.value;
        if (!c.file.empty()) {
            EXPECT_TRUE(r.dir.exists(c.file)) << c.value;
        }
        // The run's own map is never written during these runs, whatever the command named.
        EXPECT_FALSE(r.dir.exists("final.asc")) << c.value;
        EXPECT_EQ(trim(r.st.outrhofile), (r.dir / "final.asc").string());
        // The sub folder holds exactly one file when a case writes one and none otherwise, so
        // refused names leave nothing behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(r.dir / "sub"),
                                std::filesystem::directory_iterator()),
                  c.file.empty() ? 0 : 1)
            << c.value;
    }
}
