/*
 * Checks the set-up step afterpass2 on a run state built as if the input had already been read.
 * The AfterRead fixture makes a small cell with the given grid and symmetry operators. It also
 * names the log and listing inside a temporary folder, sets a flat prior and Sakata-Sato, and
 * opens the log. Each test runs afterpass2 once, then either inspects the grid counts, arrays,
 * prior and files, or expects a RunStop with exactly one console message.
 */
#include <gtest/gtest.h>

#include "input/input.h"
#include "support/crystal.h"
#include "support/e2e.h"
#include "textio/stop.h"

using namespace quilmo;
using quilmo_test::op;

namespace {

// These are the identity and the inversion, as nine rotation entries and a zero translation; only
// the diagonals are set, so the order of the nine does not matter here.
const Operator kE = op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0});
const Operator kInv = op({-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0});

// The run state as the second reading pass leaves it.
struct AfterRead {
    quilmo_test::TempDir dir;
    RunState st;
    std::ostringstream con;
    // The crystal and symmetry are built first; the log and listing are named inside the temporary
    // folder, so the run writes nothing outside it.
    AfterRead(std::vector<double> cell, std::vector<int> nvox, std::vector<Operator> ops) {
        quilmo_test::make_crystal(st, con, cell, nvox);
        quilmo_test::set_symmetry(st, ops);
        st.logfile = fixed((dir / "t.QLlog").string(), 264);
        st.memreflfile = fixed((dir / "t.QLout").string(), 264);
        st.initrhotype = fixed("flat", 264);
        // 98.304 / 49152 voxels = 0.002 electrons per voxel, the exact value the first test
        // expects from the flat prior.
        st.charge = 98.304;
        st.algorithm = Algorithm::sakata_sato;
        st.refl.allocate(1, 1);
        // The log is opened here so the first test can see afterpass2 close it.
        st.log.open(quilmo::trim(st.logfile), TextOut::Mode::Append);
    }
};

}  // namespace

TEST(Afterpass2, GridSizesArraysAndFlatPrior) {
    AfterRead a({10, 10, 10, 90, 90, 90}, {32, 32, 48}, {kE, kInv});
    afterpass2(a.st);
    const RunState& st = a.st;
    // 32 * 32 * 48 = 49152; n(k) are the running products 32, 32 * 32 = 1024 and 49152, and the
    // last indices are 49152 - 1 and 2 * 49152 - 1.
    EXPECT_EQ(st.nvoxtot, 49152);
    EXPECT_EQ(st.n(1), 32);
    EXPECT_EQ(st.n(2), 1024);
    EXPECT_EQ(st.n(3), 49152);
    EXPECT_EQ(st.lstrhoel, 49151);
    EXPECT_EQ(st.lstel, 98303);
    EXPECT_EQ(st.rho.size(), 49152);
    EXPECT_EQ(st.sf.nvoxtot(), 49152);
    // capvx is the cell volume 10 * 10 * 10 = 1000 over 49152 voxels, and the flat prior puts epv
    // = 0.002 into each voxel, checked here at the last one.
    EXPECT_NEAR(st.capvx, 1000.0 / 49152, 1e-15);
    EXPECT_NEAR(st.epv, 0.002, 1e-15);
    EXPECT_NEAR(st.rho(49151), 0.002, 1e-15);
    EXPECT_EQ(st.nsym, 2);
    EXPECT_EQ(st.rmati(1, 1, 2), -1);
    // A good set-up writes nothing to the console, leaves the log closed and creates the listing
    // t.QLout.
    EXPECT_TRUE(a.con.str().empty()) << a.con.str();
    EXPECT_FALSE(st.log.is_open());
    EXPECT_TRUE(a.dir.exists("t.QLout"));
}

TEST(Afterpass2, ZeroVolumeCellStopsWithItsOwnMessageOnly) {
    // A third angle of 0 degrees flattens the cell to zero volume.
    AfterRead a({10, 10, 10, 90, 90, 0}, {8, 8, 8}, {kE});
    // Clearing what the fixture wrote leaves only afterpass2's output, so the match proves a
    // single message.
    a.con.str("");
    EXPECT_THROW(afterpass2(a.st), RunStop);
    EXPECT_EQ(a.con.str(),
              "Error, the cell parameters define a cell with zero volume. Please correct the parameters.\n");
}

TEST(Afterpass2, IncompleteGroupStops) {
    // Repeating the inversion makes operators 2 and 3 equal; the number field puts two spaces
    // before each index.
    AfterRead a({10, 10, 10, 90, 90, 90}, {8, 8, 8}, {kE, kInv, kInv});
    EXPECT_THROW(afterpass2(a.st), RunStop);
    EXPECT_EQ(a.con.str(), "Error, the symmetry operators  2 and  3 are identical!\n");
}

TEST(Afterpass2, ChargeFlippingReferenceDensity) {
    AfterRead flat({10, 10, 10, 90, 90, 90}, {8, 8, 8}, {kE});
    flat.st.flipcharge = true;
    flat.st.performmem = false;
    flat.st.refrhotype = fixed("flat", 264);
    // Charge flipping without MEM refuses a flat reference density.
    EXPECT_THROW(afterpass2(flat.st), RunStop);
    EXPECT_EQ(flat.con.str(), "Error, reference density in charge flipping cannnot be flat!\n");

    AfterRead none({10, 10, 10, 90, 90, 90}, {8, 8, 8}, {kE});
    none.st.flipcharge = true;
    afterpass2(none.st);  // CF+MEM: zero reference, flat prior
    // The reference spans all 8 * 8 * 8 = 512 voxels and stays zero, while the prior is positive.
    ASSERT_EQ(none.st.refrho.size(), 512);
    EXPECT_EQ(none.st.refrho(511), 0.0);
    EXPECT_GT(none.st.rho(511), 0.0);
}

TEST(Afterpass2, PriorTypeWithoutFileStops) {
    AfterRead a({10, 10, 10, 90, 90, 90}, {8, 8, 8}, {kE});
    // A prior type read from a file stops the run when no file is named.
    a.st.initrhotype = fixed("jana", 264);
    EXPECT_THROW(afterpass2(a.st), RunStop);
    EXPECT_EQ(a.con.str(), "Error, no input density file specified!\n");
}
