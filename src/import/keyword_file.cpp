#include "import/keyword_file.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "import/problem.h"
#include "import/words.h"
#include "textio/stop.h"

namespace quilmo {

namespace {

// The program cuts its lines at 132 characters and takes "#" and "!" as
// the start of a comment: texts that go into values lose those characters.
std::string value_text(std::string s, std::size_t room) {
    for (char& c : s)
        if (c == '#' || c == '!' || c == '\t' || c == '\r' || c == '\n') c = ' ';
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    s = s.substr(a, s.find_last_not_of(' ') - a + 1);
    return s.substr(0, room);
}

// A value of an F line in `width` columns with six decimals, or in
// exponent form (which the program reads there too) when the fixed form
// would overflow the field or show a sigma as zero.
std::string value(double v, int width, bool sigma) {
    if (!std::isfinite(v)) throw RunStop("a value that is not finite cannot be written to the keyword file");
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, "%*.6f", width, v);
    if (n <= width && !(sigma && v < 5e-7)) return buf;
    std::snprintf(buf, sizeof buf, "%*.6E", width, v);
    return buf;
}

// Indices with a blank before each, however long they are: h k l and the
// satellites of a superspace.
std::string fline(const gemmi::Miller& h, const Satellites& m, int dim, double a, double b, double sigma) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %3d %3d %3d", h[0], h[1], h[2]);
    std::string line = buf;
    for (int i = 3; i < dim; ++i) {
        std::snprintf(buf, sizeof buf, " %3d", m[static_cast<std::size_t>(i - 3)]);
        line += buf;
    }
    line.append(" ").append(value(a, 15, false)).append(" ").append(value(b, 15, false));
    return line.append(" ").append(value(sigma, 13, true)).append("\n");
}

}  // namespace

std::string keyword_text(const KeywordFile& k) {
    std::string t;
    // Header lines longer than the program reads are wrapped at blanks.
    for (const std::string& h : k.header) {
        std::string rest = value_text(h, std::string::npos);
        bool first = true;
        while (!rest.empty()) {
            const std::size_t room = first ? 128 : 124;
            std::size_t cut = rest.size() <= room ? rest.size() : rest.rfind(' ', room);
            if (cut == std::string::npos || cut == 0) cut = std::min(room, rest.size());
            t.append(first ? "# " : "#     ").append(rest.substr(0, cut)).append("\n");
            rest = value_text(rest.substr(cut), std::string::npos);
            first = false;
        }
    }
    t += "title " + value_text(k.title, 120) + "\n";
    t += "perform " + k.perform + "\n";
    if (k.dimension > 3) t.append("dimension ").append(std::to_string(k.dimension)).append("\n");
    t += "cell";
    for (std::size_t i = 0; i < 6; ++i) t.append(" ").append(fmt(i < 3 ? "%.4f" : "%.3f", k.cell[i]));
    if (!k.qvectors.empty()) {
        t += "\nqvectors";
        for (const std::array<double, 3>& q : k.qvectors)
            t.append("\n  ").append(fmt("%.6g", q[0])).append(" ").append(fmt("%.6g", q[1])).append(" ").append(fmt("%.6g", q[2]));
        t += "\nendqvectors";
    }
    t += "\nvoxel";
    for (std::size_t i = 0; i < static_cast<std::size_t>(k.dimension); ++i) t.append(" ").append(std::to_string(k.voxel[i]));
    t += "\n";
    if (k.electrons > 0) t += "electrons " + fmt("%.2f", k.electrons) + "\n";
    if (!k.spacegroup.empty()) t += "spacegroup " + value_text(k.spacegroup, 100) + "\n";
    t += "symmetry\n";
    for (const std::string& op : k.operators) t += "  " + op + "\n";
    t += "endsymmetry\n";
    if (!k.centers.empty()) {
        t += "centers\n";
        for (const std::string& c : k.centers) t += "  " + c + "\n";
        t += "endcenters\n";
    }
    t += std::string("centro ") + (k.centro ? "yes" : "no") + "\n";
    t += "outputformat " + k.outputformat + "\n";
    // The formula labels the peaks of the final map, and the wavelength goes
    // into the SHELX file written beside it.
    if (!k.composition.empty())
        t += "composition " + k.composition + (k.z > 0 ? " Z " + fmt("%.0f", k.z) : std::string()) + "\n";
    if (k.wavelength > 0) t += "wavelength " + fmt("%g", k.wavelength) + "\n";
    if (k.two_channel) t += "2channel yes\n";
    if (k.peaks > 0) t += "peaks " + std::to_string(k.peaks) + "\n";
    if (!k.algorithm.empty())
        t += (k.prior.empty() ? "initialdensity flat\n" : "initialdensity QLascii\ninitialfile " + k.prior + "\n") +
             "algorithm " + k.algorithm + "\n";
    // Flipping normalised amplitudes, with a fresh start for an attempt that
    // has not converged after as many cycles as the size of the problem
    // needs, solves far more often than flipping F from one start.  Not so
    // in superspace: E of the weak satellites, normalised in the shells of
    // the main reflections, leave the modulation unfound (the (3+1)-D
    // sample: no seed in six, against four in six with F).
    if (k.flipping)
        t += std::string("delta AUTO\nnormalize ") + (k.dimension > 3 ? "none" : "local") +
             "\ncfrestart AUTO\nsearchsymmetry average\nsearchlog summary\nrandomseed " + k.seed + "\n";
    if (k.flipping && !k.algorithm.empty() && k.absolute && k.electrons > 0) t += "cff000 electrons\n";
    t += "fbegin\n";
    if (k.electrons > 0) {
        // F(000) first, with the sigma the program gives an F(000) it adds
        // itself: a third of the smallest sigma (and of the electrons).
        double smallest = std::max(k.electrons, 1000.0);
        for (const FLine& l : k.f) smallest = std::min(smallest, l.sigma);
        t += fline({0, 0, 0}, {}, k.dimension, k.electrons, 0, smallest / 3);
    }
    for (const FLine& l : k.f) t += fline(l.h, l.m, k.dimension, l.a, l.b, l.sigma);
    t += "endf\n";
    if (k.g.empty()) return t;
    t += "gbegin\n";
    for (const GGroup& g : k.g) {
        t += "ggroup " + value(g.g, 15, false) + " " + value(g.sigma, 13, true) + "\n";
        for (const gemmi::Miller& h : g.members) {
            char buf[48];
            std::snprintf(buf, sizeof buf, " %3d %3d %3d\n", h[0], h[1], h[2]);
            t += buf;
        }
    }
    return t + "endg\n";
}

void check_new_file(const std::string& path, bool force) {
    std::error_code ec;
    if (!force && std::filesystem::exists(path, ec))
        throw RunStop(path + " exists already; give --force to overwrite it");
}

void write_new_file(const std::string& path, const std::string& text, bool force) {
    namespace fs = std::filesystem;
    std::error_code ec;
    check_new_file(path, force);
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw RunStop(path + ": cannot be written: " + std::strerror(errno));
        out << text;
        out.close();
        if (!out) {
            fs::remove(tmp, ec);
            throw RunStop(path + ": cannot be written to its end");
        }
    }
    // Without --force the file must still not exist: link() refuses to
    // replace one that appeared meanwhile, where rename() would not.
    if (force) {
        fs::rename(tmp, path, ec);
    } else if (::link(tmp.c_str(), path.c_str()) != 0) {
        const int why = errno;
        if (why == EEXIST) {
            fs::remove(tmp, ec);
            throw RunStop(path + " exists already; give --force to overwrite it");
        }
        // A file system without hard links: the rename after the check.
        if (fs::exists(path, ec)) ec = std::make_error_code(std::errc::file_exists);
        else fs::rename(tmp, path, ec);
    }
    std::error_code ignored;
    if (!force || ec) fs::remove(tmp, ignored);
    if (ec) throw RunStop(path + ": cannot be written: " + ec.message());
}

}  // namespace quilmo
