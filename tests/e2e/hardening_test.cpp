// The program on hostile input and a hostile disk: every stop says something
// on the console, wild data cannot blow up the histogram, densities without
// usable numbers are refused, and a full disk stops the run with its reason
// instead of scattering empty spare files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "support/e2e.h"
#include "support/point_atoms.h"

using quilmo_test::run_quilmo;
using quilmo_test::RunResult;
using quilmo_test::TempDir;

namespace {

const std::vector<quilmo_test::Atom> kAtoms = {{0.10, 0.20, 0.30, 6.0}, {0.50, 0.60, 0.70, 8.0}};

std::string mem_input(const std::string& extra, int voxels = 16) {
    return quilmo_test::point_atom_input(kAtoms, "MEM", "initialdensity flat\n" + extra, {voxels, 2, 1.0});
}

// `text` with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto p = text.find(from);
    if (p != std::string::npos) text.replace(p, from.size(), to);
    return text;
}

std::vector<std::string> files_of(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Hardening, AStopWithItsReasonOnlyInTheLogPointsThere) {
    TempDir dir;
    dir.write("run.Quilmo", mem_input("algorithm S-S AUTO\noutputformat QLascii\n"));
    RunResult r = run_quilmo(dir, {"run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Stopped: see run.QLlog\n");
    EXPECT_NE(dir.read("run.QLlog").find("Error reading algorithmic settings!"), std::string::npos);
}

TEST(Hardening, WildResidualsGiveASmallHistogramAtOnce) {
    // One F of 1e20 among ordinary ones; then a G group of 1e20.
    for (const std::string& extra :
         {std::string(), std::string("gbegin\nggroup 1e20 1.0\n1 1 1\nendg\n")}) {
        TempDir dir;
        std::string input = mem_input("algorithm S-S 1e-30 1.0\noutputformat QLascii\n" + extra);
        if (extra.empty()) {
            // The first reflection line after fbegin gets the huge amplitude.
            const auto p = input.find('\n', input.find("fbegin")) + 1;
            const auto e = input.find('\n', p);
            std::istringstream line(input.substr(p, e - p));
            std::string h, k, l;
            line >> h >> k >> l;
            input.replace(p, e - p, h + " " + k + " " + l + " 1e20 0.0 1.0");
        }
        dir.write("run.Quilmo", input);
        const auto start = std::chrono::steady_clock::now();
        RunResult r = run_quilmo(dir, {"run", "2"});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 20.0);  // was 45 s and 13 million lines (sanitizer builds are slower)
        ASSERT_TRUE(dir.exists("run.QLhst")) << r.out << r.err;
        EXPECT_LT(dir.read("run.QLhst").size(), 600000u);
        EXPECT_NE(dir.read("run.QLlog").find("residuals beyond +-200 sigma are counted in the end bins."),
                  std::string::npos);
    }
}

TEST(Hardening, PriorDensityWithANaNIsRefused) {
    TempDir dir;
    // A binary prior for the 16^3 grid of the input with one NaN.
    auto i32 = [](int v) { std::string s(4, '\0'); std::memcpy(s.data(), &v, 4); return s; };
    auto f64 = [](double v) { std::string s(8, '\0'); std::memcpy(s.data(), &v, 8); return s; };
    std::string header = i32(3) + i32(3) + i32(16) + i32(16) + i32(16);
    for (double c : {10.0, 10.0, 10.0, 90.0, 90.0, 90.0, 1000.0}) header += f64(c);
    std::string values;
    for (int v = 0; v < 4096; ++v) values += f64(v == 100 ? std::nan("") : 0.01);
    auto record = [&](const std::string& d) { return i32(static_cast<int>(d.size())) + d + i32(static_cast<int>(d.size())); };
    dir.write("prior.raw", record(header) + record(values));
    std::string input = replaced(mem_input("algorithm S-S AUTO 1.0\noutputformat QLascii\n"), "initialdensity flat\n",
                                 "initialdensity QLbinary\ninitialfile prior.raw\n");
    dir.write("run.Quilmo", input);
    RunResult r = run_quilmo(dir, {"run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Record 2: value 101 is not a finite number!"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("File: prior.raw"), std::string::npos);
    EXPECT_NE(r.out.find("Error reading prior density file (Quilmo-binary format)!"), std::string::npos);
    EXPECT_FALSE(dir.exists("run.asc"));
}

// A disk that fills up: the file-size limit makes every write beyond 64 KB
// fail with "File too large" (SIGXFSZ ignored, as a full disk fails with "No
// space left on device").  The limit and the ignored signal pass to the
// program through fork and exec.
TEST(Hardening, AFullDiskStopsTheRunWithItsReasonAndLeavesNoFiles) {
    // A Fourier synthesis and a charge-flipping run (five cycles): the final
    // map of either goes through the same writer.
    quilmo_test::PointAtomData flip;
    flip.voxels = 32;
    flip.maxindex = 4;
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {quilmo_test::point_atom_input(
             kAtoms, "fourier", "algorithm S-S\ninitialdensity flat\noutputformat QLascii\n", {32, 1, 1.0}),
         {"run"}},
        {quilmo_test::point_atom_input(
             kAtoms, "CF", "searchsymmetry no\ndelta AUTO\nrandomseed 3\noutputformat QLascii\n", flip),
         {"run", "5"}},
    };
    for (const auto& [input, args] : runs) {
        TempDir dir;
        dir.write("run.Quilmo", input);
        const std::vector<std::string> before = files_of(dir);
        RunResult r;
        quilmo_test::with_file_size_limit(64 * 1024, [&, &a = args] { r = run_quilmo(dir, a); });

        EXPECT_EQ(r.status, 1) << args.size();
        EXPECT_EQ(r.err, "STOP Error! Cannot write the density file run.asc: " +
                             std::string(std::strerror(EFBIG)) + ". The incomplete file has been removed.\n");
        // No map and no spare names: only the run's own reports are new.
        for (const std::string& f : files_of(dir)) {
            if (std::find(before.begin(), before.end(), f) == before.end()) {
                EXPECT_EQ(f.rfind("run.QL", 0), 0u) << f;
            }
        }
        EXPECT_NE(dir.read("run.QLlog").find("Error! Cannot write into density file!"), std::string::npos);
    }
}

TEST(Hardening, AnExistingMapIsNeverTouchedAndGetsASpareName) {
    TempDir dir;
    dir.write("run.Quilmo", quilmo_test::point_atom_input(kAtoms, "fourier",
                                                          "algorithm S-S\ninitialdensity flat\noutputformat QLascii\n",
                                                          {8, 1, 1.0}));
    dir.write("run.asc", "precious");
    RunResult r = run_quilmo(dir, {"run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("run.asc"), "precious");
    EXPECT_TRUE(dir.exists("qlmap00.asc"));
}

// Numbers that are no finite numbers, or that no crystal has: an amplitude
// whose synthesis would overflow, cell edges beyond every crystal's, angles
// that leave lattice planes closer than any bond.  Each is refused with its
// message before anything runs.
TEST(Hardening, InputNumbersNoCrystalHasAreRefused) {
    const std::string base = mem_input("algorithm S-S AUTO 1.0\noutputformat QLascii\n");
    const auto fline = base.find('\n', base.find("fbegin")) + 1;
    const std::string first_f = base.substr(fline, base.find('\n', fline) - fline);
    std::istringstream words(first_f);
    std::string h, k, l;
    words >> h >> k >> l;
    struct Case {
        std::string from, to, message;
    };
    const std::vector<Case> cases = {
        {first_f, h + " " + k + " " + l + " 1e999 0.0 1.0", "Error reading keyword fbegin."},
        {first_f, h + " " + k + " " + l + " nan 0.0 1.0", "Error reading keyword fbegin."},
        {"electrons 14", "electrons inf", "Error reading keyword electrons."},
        {"cell 10 10 10", "cell 10 10 1e400", "Error reading keyword cell."},
        {first_f, h + " " + k + " " + l + " 1e308 0.0 1.0",
         "Error in the fbegin block, A and B must not exceed 1e30: " + h + " " + k + " " + l +
             " 1e308 0.0 1.0"},
        {"fbegin", "gbegin\nggroup 1e31 1.0\n1 1 1\nendg\nfbegin",
         "Error in the gbegin block, G must not exceed 1e30: ggroup 1e31 1.0"},
        {"electrons 14", "electrons 1e31", "Error, the electrons of the cell must not exceed 1e30!"},
        {"cell 10 10 10", "cell 4294967296 10 10",
         "Error, no crystal has a cell edge of 4.29497e+09 A: every edge must lie between 1 and 10000 A!"},
        {"cell 10 10 10", "cell 0.3 0.3 0.3",
         "Error, no crystal has a cell edge of 0.3 A: every edge must lie between 1 and 10000 A!"},
        {"cell 10 10 10 90 90 90", "cell 10 10 10 90 90 178",
         "Error, the cell angles put lattice planes 0.349 A apart (no crystal has them closer than 0.5 A). "
         "Please correct the parameters."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("run.Quilmo", replaced(base, c.from, c.to));
        RunResult r = run_quilmo(dir, {"run"});
        EXPECT_EQ(r.status, 1) << c.to;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.to << "\n" << r.out;
        EXPECT_FALSE(dir.exists("run.asc"));
    }
}

// Grids too large to hold: a grid the operators cannot divide is refused by
// the symmetry check before anything is allocated, and one that would not
// fit into the machine by the memory estimate, each at once.
TEST(Hardening, GridsTooLargeToHoldAreRefusedBeforeTheSetUp) {
    const std::string nacl = quilmo_test::slurp(std::string(QUILMO_TEST_DATA) + "/mem/nacl_mem.Quilmo");
    const struct {
        std::string voxel, message;
    } cases[] = {
        {"voxel 1000000 24 24", "is not consistent with the voxel division"},
        {"voxel 1536 1536 1536", "Error, the voxel grid 1536 x 1536 x 1536 needs about "},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("nacl.Quilmo", replaced(nacl, "voxel 24 24 24", c.voxel));
        RunResult r = run_quilmo(dir, {"nacl"});
        EXPECT_EQ(r.status, 1) << c.voxel;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.voxel << r.out;
        if (c.voxel == "voxel 1536 1536 1536") {
            EXPECT_NE(r.out.find("GiB of memory; this machine has "), std::string::npos) << r.out;
        }
    }
}

// A prior with voxels that are not positive cannot go into the logarithms of
// the update: refused with the count, the first voxel and the remedy; with a
// cycle limit of 0 it is only passed through, as a map conversion.
TEST(Hardening, APriorThatIsNotPositiveIsRefused) {
    TempDir dir;
    dir.write("map.Quilmo", quilmo_test::point_atom_input(
                                kAtoms, "fourier", "algorithm S-S\ninitialdensity flat\noutputformat QLascii\n", {16, 2, 1.0}));
    ASSERT_EQ(run_quilmo(dir, {"map"}).status, 0);
    dir.write("run.Quilmo", replaced(mem_input("algorithm S-S AUTO 1.0\noutputformat QLascii\n"),
                                     "initialdensity flat\n", "initialdensity QLascii\ninitialfile map.asc\n"));
    RunResult r = run_quilmo(dir, {"run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error, the prior density has "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" of 4096 voxels that are not positive, the first at voxel "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cut, flat and raise (keyword correction)"), std::string::npos) << r.out;
    EXPECT_FALSE(dir.exists("run.asc"));

    EXPECT_EQ(run_quilmo(dir, {"run", "0"}).status, 0);
    dir.write("cut.Quilmo", replaced(dir.read("run.Quilmo"), "initialfile map.asc\n",
                                     "initialfile map.asc\ncorrection cut\n"));
    EXPECT_EQ(run_quilmo(dir, {"cut", "2"}).status, 0);
}
