// quilmo-import on a (3+1)-dimensional modulated sample in its three forms
// (Jana .m50 with .m90, .m50 with a free-format h k l m file, msCIF): the
// figures of the sample, one keyword file from all three, and a Fourier
// run of quilmo on what the msCIF gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "crystal/notation.h"
#include "support/e2e.h"

using quilmo_test::lines_of;
using quilmo_test::run_import;
using quilmo_test::run_quilmo;
using quilmo_test::TempDir;

namespace {

const std::string kData = std::string(QUILMO_TEST_DATA) + "/modulated/";

// The sample's .m90 is the .hklm in Jana's columns under Jana's header,
// with CR LF line ends: written here byte for byte rather than kept twice.
std::string m90_of_hklm(const std::string& hklm) {
    std::string out =
        "eformat91 0\r\ndatblock Block1\r\nnref 5758 obslim 3\r\nradtype 1 dattype 1\r\n"
        "lambda 0.71073 lpfactor 1 monangle 6.0827 perfmono 0.5\r\ndatcolltemp 295\r\nend\r\nData Block1\r\n";
    for (const std::string& l : lines_of(hklm)) {
        std::istringstream in(l);
        int h[4];
        double i, s;
        if (!(in >> h[0] >> h[1] >> h[2] >> h[3] >> i >> s) || (h[0] == 0 && h[1] == 0 && h[2] == 0 && h[3] == 0)) break;
        char buf[96];
        std::snprintf(buf, sizeof buf, "%4d%4d%4d%4d%9.1f%9.1f   1   0   1  0.0000\r\n", h[0], h[1], h[2], h[3], i, s);
        out += buf;
    }
    return out;
}

// The keyword file without its header; F lines apart.
struct KeywordLines {
    std::vector<std::string> head;  // every other line
    std::vector<std::string> f;
};
KeywordLines keyword_lines(const std::string& text) {
    KeywordLines k;
    bool in_f = false;
    for (const std::string& l : lines_of(text)) {
        if (l.rfind("#", 0) == 0) continue;
        if (l == "endf") in_f = false;
        (in_f ? k.f : k.head).push_back(l);
        if (l == "fbegin") in_f = true;
    }
    return k;
}

std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

TEST(ModulatedImport, EveryFormOfTheSampleGivesTheFiguresAndOneKeywordFile) {
    TempDir dir;
    dir.write("mod4d.m90", m90_of_hklm(quilmo_test::slurp(kData + "mod4d.hklm")));
    // The files hold intensities on the absolute scale, as the msCIF says
    // by its calculated values: the Jana forms keep their measured scale.
    const std::vector<std::vector<std::string>> runs = {
        {"cf", "--m50", kData + "mod4d.m50", "--m90", (dir / "mod4d.m90").string(), "--no-wilson", "-o", "m90"},
        {"cf", "--m50", kData + "mod4d.m50", "--hklm", kData + "mod4d.hklm", "--no-wilson", "-o", "hklm"},
        {"cf", "--fcf", kData + "mod4d.cif", "-o", "cif"},
        // The msCIF's head for the free-format file.
        {"cf", "--cell-from", kData + "mod4d.cif", "--hklm", kData + "mod4d.hklm", "--no-wilson", "-o", "head"},
        // The msCIF as a one-file deposit, as a 3-D CIF is given.
        {"cf", "--cif", kData + "mod4d.cif", "-o", "deposit"}};
    std::vector<KeywordLines> files;
    for (const auto& args : runs) {
        const auto r = run_import(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const bool merged = args[1] == "--fcf" || args[1] == "--cif";
        const std::string name = args.back();
        for (const char* figure :
             {"Unique                  848\n", "Satellite orders        200 main, 283 of order 1, 365 of order 2\n",
              "d_min                   0.7145 A\n", "Grid                    20 21 30 8,",
              "Group                   Pmmm(00g)s00, order 8 (8 point operators, primitive), centrosymmetric\n",
              "Electrons               76 per cell", "  with I > 3 sigma(I)   200, 274, 44\n"})
            EXPECT_NE(r.out.find(figure), std::string::npos) << name << ": " << figure << "\n" << r.out;
        EXPECT_NE(r.out.find(merged ? "Reflections read        848\n" : "Reflections read        5758\n"), std::string::npos);
        EXPECT_NE(r.out.find(merged ? "Absences left out       0 (none" : "Absences left out       84 (none"), std::string::npos)
            << r.out;
        files.push_back(keyword_lines(dir.read(args.back() + ".Quilmo")));
    }
    // The two Jana forms: the same file apart from the header.
    EXPECT_EQ(files[0].head, files[1].head);
    EXPECT_EQ(files[0].f, files[1].f);
    EXPECT_EQ(files[0].f, files[3].f);
    EXPECT_EQ(files[2].head, files[4].head);
    EXPECT_EQ(files[2].f, files[4].f);

    // The msCIF: its own title and order of the formula; its merged F^2
    // and sigma rounded to 3 decimals move the amplitudes in the fourth.
    const KeywordLines& jana = files[0];
    const KeywordLines& cif = files[2];
    ASSERT_EQ(jana.head.size(), cif.head.size());
    for (std::size_t i = 0; i < jana.head.size(); ++i) {
        if (jana.head[i].rfind("title ", 0) == 0 || jana.head[i].rfind("composition ", 0) == 0) continue;
        EXPECT_EQ(jana.head[i], cif.head[i]);
    }
    EXPECT_EQ(cif.head[0], "title mod4d");
    ASSERT_EQ(jana.f.size(), 849u);  // F(000) and the 848 unique reflections
    ASSERT_EQ(cif.f.size(), jana.f.size());
    for (std::size_t i = 0; i < jana.f.size(); ++i) {
        const std::vector<double> a = numbers(jana.f[i]), b = numbers(cif.f[i]);
        ASSERT_EQ(a.size(), 7u) << jana.f[i];
        ASSERT_EQ(b.size(), 7u) << cif.f[i];
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(a[k], b[k]) << jana.f[i] << " | " << cif.f[i];
        for (std::size_t k = 4; k < 7; ++k) EXPECT_NEAR(a[k], b[k], 2e-3) << jana.f[i] << " | " << cif.f[i];
    }

    // The superspace part of the keyword file.
    const auto has = [&](const std::string& line) {
        return std::find(jana.head.begin(), jana.head.end(), line) != jana.head.end();
    };
    for (const char* line : {"dimension 4", "qvectors", "  0 0 0.2917", "endqvectors", "voxel 20 21 30 8", "electrons 76.00",
                             "centro yes", "outputformat jana", "spacegroup Pmmm(00g)s00"})
        EXPECT_TRUE(has(line)) << line;
    EXPECT_FALSE(has("centers"));
    std::set<quilmo::Operator> ops, want;
    bool in = false;
    for (const std::string& l : jana.head) {
        if (l == "endsymmetry") in = false;
        if (in) ops.insert(*quilmo::parse_program_words(l, 4));
        if (l == "symmetry") in = true;
    }
    for (const char* w : {"x1 x2 x3 x4", "-x1 x2 x3 x4+1/2", "x1 -x2 x3 x4", "x1 x2 -x3 -x4", "-x1 -x2 x3 x4+1/2",
                          "-x1 x2 -x3 -x4+1/2", "x1 -x2 -x3 -x4", "-x1 -x2 -x3 -x4+1/2"})
        want.insert(*quilmo::parse_program_words(w, 4));
    EXPECT_EQ(ops, want);
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto p = s.find(from);
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

TEST(ModulatedImport, JanaFilesReadOrEndWithOneMessageAsDoDimensionsThatDoNotMatch) {
    TempDir dir;
    const std::string m50 = quilmo_test::slurp(kData + "mod4d.m50");
    const std::string head = "eformat91 0\r\ndatblock B\r\nnref 3\r\nlambda 0.71073\r\nend\r\nData B\r\n";
    // An intensity that fills its F9.1 field leaves no blank before it:
    // the fixed columns read it.
    const std::string m90 = head + "   1   0   0   01234567.8      0.3   1   0   1  0.0000\r\n"
                                   "   0   0   1   1     10.0      0.3   1   0   1  0.0000\r\n"
                                   "   1   1   1  -1      5.0      1.5   1   0   1  0.0000\r\n";
    struct Case {
        std::string m50, m90, message;  // empty message: read
    } cases[] = {
        {m50, m90, ""},
        {m50, replaced(m90, "nref 3", "nref 4"), ""},
        {replaced(m50, "ncomp 1", "ncomp 2"), m90, "a composite crystal (ncomp 2)"},
        {replaced(m50, "qi 0 0 0.2917", "qx 0 0 0.2917"), m90, "ndim 4 needs 1 q-vector (qi lines); the file gives 0"},
        {replaced(m50, "symmetry x1 -x2 x3 x4", "symmetry x1 -x2 x3 x4+1/3"), m90, "do not form a group"},
        {replaced(m50, "symmetry x1 -x2 x3 x4", "symmetry x1 -x2 x3"), m90, "'x1 -x2 x3' is no operator of 4 words"},
        {replaced(m50, "symmetry x1 -x2 x3 x4", "symmetry x1 -x2 x3 x4+1/5"), m90, "the operator 'x1 -x2 x3 x4+1/5' has a translation that is no multiple of 1/24"},
        {replaced(m50, "symmetry x1 -x2 x3 x4", "symmetry x2 x1 x3 x4"), m90, "do not form a group for this cell"},
        {m50, replaced(m90, "   1   1   1  -1", "   1   1   1   x"), "line 9"},
        // Bounds that keep a damaged file from growing without end what is
        // built from it: the satellite order (the points along x4, the
        // counts per order) and the operator list.
        {m50, replaced(m90, "   1   1   1  -1", "   1   1   1 10000"), "x.m90, line 9: '10000' is not an index (m1)"},
        {replaced(m50, "lattice P", "lattice X" + [] {
             std::string v;
             for (int i = 0; i < 600; ++i) v += "\nlattvec 0 0 0 1/2";
             return v;
         }()),
         m90, "8 operators times 601 centering vectors: more symmetry operators than any superspace group has"},
        {replaced(m50, "lattice P", "lattice X\nlattvec 0 0 0 x1+1/2"), m90,
         "'x1+1/2' is no fraction of a centering vector"},
    };
    for (const Case& c : cases) {
        dir.write("x.m50", c.m50);
        dir.write("x.m90", c.m90);
        const auto r = run_import(dir, {"cf", "--m50", "x.m50", "--m90", "x.m90", "-o", "x", "--force"});
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("Reflections read        3\n"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("nref 4") == std::string::npos, c.m90 == m90) << r.out;
        } else {
            EXPECT_EQ(r.status, 1) << c.message;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(r.err.rfind("STOP x.m", 0), 0u) << r.err;
        }
    }
    // Satellites without a superspace group, a superspace group without
    // satellites.
    const std::string nacl = std::string(QUILMO_TEST_DATA) + "/import/nacl.";
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"cf", "--fcf", kData + "mod4d.cif", "--cell-from", nacl + "ins", "-o", "y"}, "need the superspace group"},
             {{"cf", "--hkl", nacl + "hkl", "--cell-from", kData + "mod4d.cif", "-o", "y"}, "has no satellite indices"}}) {
        const auto r = run_import(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

TEST(ModulatedImport, FourierRunOfTheMsCifEndsInQuilmo) {
    TempDir dir;
    const auto imp = run_import(dir, {"fourier", "--fcf", kData + "mod4d.cif", "-o", "mod4d"});
    ASSERT_EQ(imp.status, 0) << imp.err;
    // Main reflections and even orders real, first-order satellites
    // imaginary: the phases of the centrosymmetric superspace group.
    int odd = 0;
    for (const std::string& l : keyword_lines(dir.read("mod4d.Quilmo")).f) {
        const std::vector<double> v = numbers(l);
        const bool first_order = std::abs(v[3]) == 1;
        odd += first_order;
        EXPECT_EQ(first_order ? v[4] : v[5], 0) << l;
    }
    EXPECT_EQ(odd, 283);
    const auto run = run_quilmo(dir, {"mod4d"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const nlohmann::json sum = nlohmann::json::parse(dir.read("mod4d.QLsum.json"));
    EXPECT_EQ(sum["end"], "normal");
    EXPECT_EQ(sum["dimension"], 4);
    EXPECT_EQ(sum["grid"], nlohmann::json({20, 21, 30, 8}));
    EXPECT_EQ(sum["reflections"]["F"], 849);
    EXPECT_TRUE(dir.exists("mod4d.m81"));
}

}  // namespace

// Charge flipping from the amplitudes alone, and maximum entropy from its
// phases: the average structure first, then the satellites beside it.
// Each atom's first harmonic along a comes back within 0.03 A up to the
// origin choices of the group (a shift of 1/2 along x4 turns the signs of
// both terms, the mirror z -> -z that of the sine term of O).  Seed 6 is
// one of the eight in twelve that solve.
TEST(ModulatedImport, ChargeFlippingFindsTheModulationFromTheAmplitudes) {
    const struct {
        const char* label;
        double cos, sin;
    } truth[] = {{"Sr1", 0.100, 0}, {"Ti1", 0.060, 0}, {"O1", 0.030, 0.080}};
    for (const std::string run : {"cf", "cf+mem"}) {
        SCOPED_TRACE(run);
        TempDir dir;
        const auto imp = run_import(
            dir, {run, "--m50", kData + "mod4d.m50", "--hklm", kData + "mod4d.hklm", "--seed", "6", "-o", "m"});
        ASSERT_EQ(imp.status, 0) << imp.err;
        std::string keywords = dir.read("m.Quilmo");
        EXPECT_NE(keywords.find("normalize none\n"), std::string::npos);
        // Plans made without timing: a measured plan adds in its own order,
        // and flipping turns the last bits into another run (from one
        // measured plan, a solution that has lost the modulations of Sr and
        // Ti).
        dir.write("m.Quilmo", keywords.replace(keywords.find("randomseed"), 0, "plancache no\n"));
        const auto ran = run_quilmo(dir, {"m"});
        ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
        EXPECT_NE(ran.out.find("the satellites join with random phases"), std::string::npos);
        const nlohmann::json sum = nlohmann::json::parse(dir.read("m.QLsum.json"));
        ASSERT_EQ(sum["modulation"].size(), 3u) << sum["modulation"];
        for (const auto& t : truth) {
            SCOPED_TRACE(t.label);
            int found = 0;
            for (const nlohmann::json& a : sum["modulation"]) {
                if (a["label"] != t.label) continue;
                ++found;
                const nlohmann::json& first = a["displacement"][0];
                EXPECT_NEAR(std::fabs(first["cos"][0].get<double>()), t.cos, 0.03);
                EXPECT_NEAR(std::fabs(first["sin"][0].get<double>()), t.sin, 0.03);
            }
            EXPECT_EQ(found, 1);
        }
    }
}
