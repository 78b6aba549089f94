// The import as a pipeline: the crystal put together from two files, and a
// pair made by hand (as a new reader would make it) carried through every
// step to the keyword file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "import/keyword_writer.h"
#include "import/operators.h"
#include "import/pipeline.h"
#include "textio/stop.h"

namespace {

using quilmo::Crystal;
using quilmo::CrystalData;

Crystal crystal(const std::string& file, double a, const std::string& hall, double wavelength) {
    Crystal c;
    c.file = file;
    c.cell = {a, a, a, 90, 90, 90};
    c.cell_source = {file, 2, "CELL"};
    if (!hall.empty()) {
        c.group = quilmo::group_from_hall(hall, file, 3);
        c.group_source = {file, 3, "SYMM"};
    }
    c.diffrn_wavelength = wavelength;
    c.contents.electrons = 10;
    c.contents.source = {file, 4, "UNIT"};
    return c;
}

// The structure file gives the cell, and the symmetry when it has one; the
// reflection CIF's contents and wavelength stand behind the structure file's.
TEST(Pipeline, TheStructureFileGoesFirstAndTheReflectionFileFillsItsGaps) {
    struct Case {
        Crystal structure, head;
        const char *cell_from, *group_from, *measured_in, *also_stated_from;
        std::size_t warnings;
    };
    const Case cases[] = {
        {crystal("s.ins", 10, "P 2yb", 0), crystal("r.fcf", 10.5, "P 1", 0.71), "s.ins", "s.ins", "r.fcf", "r.fcf", 2},
        {crystal("s.ins", 10, "", 1.54), crystal("r.fcf", 10, "-P 1", 0.71), "s.ins", "r.fcf", "s.ins", "r.fcf", 0},
        {Crystal{}, crystal("r.fcf", 10, "-P 1", 0), "r.fcf", "r.fcf", "", "", 0},
    };
    for (const Case& k : cases) {
        quilmo::ImportOptions o;
        o.structure = k.structure.file;
        quilmo::ImportReport rep;
        CrystalData read{k.head, {}, {}};
        read.reflections.file = "r.fcf";
        const Crystal c = quilmo::put_together(o, k.structure, read, rep).crystal;
        EXPECT_EQ(c.cell_source.file, k.cell_from);
        EXPECT_EQ(c.group_source.file, k.group_from);
        EXPECT_EQ(c.group.order(), (std::string(k.group_from) == "s.ins" ? k.structure : k.head).group.order());
        EXPECT_EQ(c.measured_in, k.measured_in);
        EXPECT_EQ(c.also_stated.source.file, k.also_stated_from);
        EXPECT_EQ(rep.warnings.size(), k.warnings) << k.cell_from;
    }
    quilmo::ImportReport rep;
    CrystalData none;
    none.reflections.file = "r.hkl";
    EXPECT_THROW(quilmo::put_together({}, Crystal{}, none, rep), quilmo::RunStop);
}

// F with phases in P-1, Friedel mates and a reflection beyond --dmin among
// them: merged, on the file's absolute scale, real, on a grid the indices
// and the voxel edge allow.
TEST(Pipeline, AHandMadePairRunsThroughEveryStepToTheKeywordFile) {
    CrystalData d;
    d.crystal = crystal("", 10, "-P 1", 0);
    d.reflections.file = "made";
    d.reflections.kind = "F";
    d.reflections.intensities = false;
    d.reflections.phased = true;
    d.reflections.absolute = true;
    for (const auto& [h, f, phase] : std::vector<std::tuple<gemmi::Miller, double, double>>{
             {{1, 0, 0}, 10, 0}, {{-1, 0, 0}, 12, 0}, {{0, 2, 1}, 5, 180}, {{0, -2, -1}, 5, -180}, {{9, 9, 9}, 1, 0}})
        d.reflections.obs.push_back({h, f, 1, phase, 0});
    d.reflections.read = 5;
    quilmo::ImportOptions o;
    o.run = quilmo::ImportRun::fourier;
    quilmo::ImportReport rep;
    std::ostringstream out;
    const auto lines = quilmo::symmetry_lines(d.crystal);
    d = quilmo::complete_contents(std::move(d), 0);
    d = quilmo::limit_resolution(std::move(d), 1.0, rep);
    d = quilmo::merge_reflections(std::move(d), out);
    d = quilmo::count_electrons(std::move(d), 0, true);
    d = quilmo::make_amplitudes(std::move(d), rep, out);
    d = quilmo::phase_and_scale(o, std::move(d), rep, out);
    d = quilmo::choose_voxels(std::move(d), 0.6);
    const quilmo::KeywordFile k = quilmo::keyword_file_of(o, d, lines, rep);
    EXPECT_EQ(d.reflections.left.cut, 1);
    EXPECT_EQ(k.electrons, 10);
    EXPECT_EQ(k.voxel, (std::array<int, quilmo::kMaxDim>{18, 18, 18}));
    EXPECT_TRUE(k.absolute && k.centro);
    ASSERT_EQ(k.f.size(), 2u);
    std::vector<std::array<double, 3>> f;
    for (const quilmo::FLine& l : k.f) f.push_back({l.a, l.b, l.sigma});
    const double s = 1 / std::sqrt(2.0);
    EXPECT_EQ(f[0], (std::array<double, 3>{-5, 0, s}));  // 0 2 1 at 180 degrees
    EXPECT_EQ(f[1], (std::array<double, 3>{11, 0, s}));
}

}  // namespace
