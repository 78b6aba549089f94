// The structure factors of the final map, <title>_sf.cif, read back by
// gemmi (from Python, as the peak files are): every F-constraint but
// F(000), every G member with its group and every extra reflection, in the
// listing's order and with the listing's calculated A and B to its digits;
// the cell, F(000) and operators that gemmi recognises as the group.  The
// file never overwrites one, and runs without a maximum-entropy map write
// none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "run/version.h"
#include "support/e2e.h"

using quilmo_test::lines_of;
using quilmo_test::run_quilmo;
using quilmo_test::slurp;
using quilmo_test::TempDir;

namespace {

std::string test_input(const std::string& file) { return slurp(std::string(QUILMO_TEST_DATA) + "/" + file); }

std::string replace_line(std::string text, const std::string& start, const std::string& line) {
    const std::size_t at = text.find("\n" + start) + 1;
    return text.replace(at, text.find('\n', at) - at, line);
}

// One reflection: its indices, its group ("." outside the groups) and the
// calculated A and B as the listing writes them, or F, phase, A, B as the
// structure-factor file does.
struct Row {
    std::string indices, group;
    std::vector<std::string> values;
};

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// The F, G and extra sections of the output listing, F(000) left out.
std::vector<Row> listing_rows(const std::string& listing, int sdim) {
    std::vector<Row> rows;
    char section = 0;
    std::string group;
    for (const std::string& l : lines_of(listing)) {
        const std::vector<std::string> w = words(l);
        if (l == "F-Constraints:" || l == "G-Constraints:" || l == "Extra reflections") section = l[0];
        if (section == 0 || w.empty()) continue;
        if (w[0] == "group") group = w[2];
        // A row starts with its number and a colon.
        if (w[0].back() != ':' || !std::isdigit(static_cast<unsigned char>(w[0][0]))) continue;
        Row r{"", section == 'G' ? group : ".", {}};
        bool zero = true;
        for (int k = 1; k <= sdim; ++k) {
            r.indices += (k > 1 ? " " : "") + w[static_cast<std::size_t>(k)];
            zero = zero && w[static_cast<std::size_t>(k)] == "0";
        }
        // F and extra rows hold the observed A and B before the calculated.
        const std::size_t a = static_cast<std::size_t>(sdim) + (section == 'G' ? 1 : 3);
        r.values = {w[a], w[a + 1]};
        if (!zero) rows.push_back(r);
    }
    return rows;
}

// What gemmi reads: the header lines, then one Row per reflection.
std::pair<std::vector<std::string>, std::vector<Row>> gemmi_read(const TempDir& dir, const std::string& file,
                                                                 int sdim) {
    const std::string cmd = "cd '" + dir.path().string() + "' && /usr/bin/python3 '" +
                            std::string(QUILMO_TEST_DATA) + "/mem/gemmi_sf.py' " + file + " > gemmi.txt";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::vector<std::string> head;
    std::vector<Row> rows;
    for (const std::string& l : lines_of(dir.read("gemmi.txt"))) {
        const std::vector<std::string> w = words(l);
        if (w.empty() || w[0] != "row") {
            head.push_back(l);
            continue;
        }
        Row r{"", w[static_cast<std::size_t>(sdim) + 1], {}};
        for (int k = 1; k <= sdim; ++k) r.indices += (k > 1 ? " " : "") + w[static_cast<std::size_t>(k)];
        r.values.assign(w.begin() + sdim + 2, w.end());
        rows.push_back(r);
    }
    return {head, rows};
}

TEST(StructureFactorFile, GemmiReadsTheListingsReflectionsWithTheirCalculatedValues) {
    struct Case {
        const char* name;
        std::string input;
        int sdim;
        std::vector<std::string> head;
    };
    const std::vector<Case> cases = {
        {"centred group with G groups and an extra reflection (S-S)", test_input("inputstep/cmm2.Quilmo"), 3,
         {"cell 8.50000 10.20000 6.40000 90.00000 90.00000 90.00000 F000 120.0000", "group 8 C m m 2",
          "refln_block 6 6"}},
        {"cubic F-constraints (DUAL)",
         replace_line(test_input("mem/nacl_mem.Quilmo"), "algorithm", "algorithm DUAL"), 3,
         {"cell 5.64000 5.64000 5.64000 90.00000 90.00000 90.00000 F000 112.0000", "group 192 F m -3 m",
          "refln_block 35 35"}},
        {"(3+1)-dimensional superspace", test_input("inputstep/modulated.Quilmo"), 4,
         {"cell 5.00000 6.00000 7.00000 90.00000 95.00000 90.00000 F000 64.0000", "ssg_ops 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("run.Quilmo", c.input);
        const auto r = run_quilmo(dir, {"run"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<Row> listed = listing_rows(dir.read("run.QLout"), c.sdim);
        const auto [head, rows] = gemmi_read(dir, "run_sf.cif", c.sdim);
        EXPECT_EQ(head, c.head);
        ASSERT_FALSE(listed.empty());
        ASSERT_EQ(rows.size(), listed.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(listed[i].indices);
            EXPECT_EQ(rows[i].indices, listed[i].indices);
            EXPECT_EQ(rows[i].group, listed[i].group);
            ASSERT_EQ(rows[i].values.size(), 4u);
            const double a = std::stod(rows[i].values[2]), b = std::stod(rows[i].values[3]);
            EXPECT_NEAR(a, std::stod(listed[i].values[0]), 1e-12);
            EXPECT_NEAR(b, std::stod(listed[i].values[1]), 1e-12);
            // |F| and the phase to their own digits.
            const double f = std::stod(rows[i].values[0]), phase = std::stod(rows[i].values[1]) * M_PI / 180;
            EXPECT_NEAR(f, std::hypot(a, b), 2e-7);
            EXPECT_NEAR(f * std::cos(phase), a, 1e-5 * f + 1e-7);
            EXPECT_NEAR(f * std::sin(phase), b, 1e-5 * f + 1e-7);
            EXPECT_GT(phase, -M_PI);
        }
        const auto summary = nlohmann::json::parse(dir.read("run.QLsum.json"));
        const auto files = summary.at("files_written");
        EXPECT_NE(std::find(files.begin(), files.end(), "run_sf.cif"), files.end());
    }
}

TEST(StructureFactorFile, NeverOverwritesAndOnlyMaximumEntropyMapsHaveOne) {
    TempDir dir;
    const std::string input = test_input("inputstep/cmm2.Quilmo");
    dir.write("run.Quilmo", input);
    dir.write("run_sf.cif", "kept\n");
    dir.write("qlmap00_sf.cif", "kept too\n");
    ASSERT_EQ(run_quilmo(dir, {"run"}).status, 0);
    EXPECT_EQ(dir.read("run_sf.cif"), "kept\n");
    EXPECT_EQ(dir.read("qlmap00_sf.cif"), "kept too\n");
    const std::string spare = dir.read("qlmap01_sf.cif");
    EXPECT_EQ(spare.substr(0, spare.find("_cell")),
              "# Cmm2 test crystal\ndata_qlmap01\n\n_audit_creation_method 'Quilmo " + std::string(quilmo::version()) +
                  ", structure factors of run.raw'\n");
    EXPECT_NE(dir.read("run.QLlog").find("Structure factors written to file qlmap01_sf.cif\r\n"), std::string::npos);

    for (const char* kind : {"fourier", "CF\ndelta AUTO"}) {
        SCOPED_TRACE(kind);
        TempDir other;
        other.write("run.Quilmo", replace_line(input, "title", std::string("title T\nperform ") + kind));
        ASSERT_EQ(run_quilmo(other, {"run"}).status, 0);
        EXPECT_TRUE(other.exists("run.raw"));
        EXPECT_FALSE(other.exists("run_sf.cif"));
    }
}

}  // namespace
