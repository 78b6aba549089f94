// The SHELX file of the peaks: a refinement program opens it as it is.
#include <cmath>
#include <cstdio>

#include "crystal/latt.h"
#include "crystal/notation.h"
#include "peaks/peakfiles.h"

namespace quilmo {

namespace {

// Lines of at most 80 characters: a longer one is cut between words and
// continued on the next line after " =".
void put(std::string& out, const std::string& line) {
    std::string rest = line;
    while (rest.size() > 80) {
        std::size_t cut = rest.rfind(' ', 77);
        if (cut == std::string::npos || cut < 4) cut = 77;
        out += rest.substr(0, cut) + " =\n";
        rest = "   " + rest.substr(cut + (rest[cut] == ' ' ? 1 : 0));
    }
    out += rest + "\n";
}

// A remark in REM lines of at most 80 characters, cut between words: a
// refinement program reads no continuation of a REM line.
void remark(std::string& out, const std::string& text) {
    std::string rest = text;
    while (!rest.empty()) {
        std::size_t cut = rest.size() <= 76 ? rest.size() : rest.rfind(' ', 76);
        if (cut == std::string::npos || cut == 0) cut = std::min<std::size_t>(76, rest.size());
        out += "REM " + rest.substr(0, cut) + "\n";
        rest = rest.substr(std::min(rest.size(), cut + (cut < rest.size() && rest[cut] == ' ' ? 1 : 0)));
    }
}

std::string number(double x) {
    char buf[32];
    if (std::fabs(x - std::round(x)) < 1e-6)
        std::snprintf(buf, sizeof buf, "%.0f", x);
    else
        std::snprintf(buf, sizeof buf, "%.2f", x);
    return buf;
}

}  // namespace

std::string shelx_text(const Frame& f, const PeakTable& t, const ModelInfo& m) {
    std::string out;
    char buf[160];
    out += ("TITL " + m.run).substr(0, 80) + "\n";
    for (const std::string& d : m.doubts) remark(out, "Doubtful: " + d);
    std::snprintf(buf, sizeof buf, "CELL %7.5f %9.4f %9.4f %9.4f %8.3f %8.3f %8.3f", m.wavelength, m.cell[0],
                  m.cell[1], m.cell[2], m.cell[3], m.cell[4], m.cell[5]);
    put(out, buf);
    // The cell's uncertainties are not known here.
    std::snprintf(buf, sizeof buf, "ZERR %s %9.4f %9.4f %9.4f %8.3f %8.3f %8.3f", number(m.units).c_str(),
                  0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    put(out, buf);
    const ShelxSymmetry sym = shelx_symmetry(f.ops);
    put(out, "LATT " + std::to_string(sym.latt));
    for (const Operator& op : sym.symm) put(out, "SYMM " + triplet(op, TripletStyle::shelx));

    // SFAC in the order of the composition; without one, carbon for the
    // electrons of the cell.
    std::vector<std::pair<const Element*, double>> units;
    for (const Constituent& a : m.composition.atoms) {
        bool merged = false;
        for (auto& u : units)
            if (u.first == a.element) u.second += a.count * m.units, merged = true;
        if (!merged) units.emplace_back(a.element, a.count * m.units);
    }
    if (units.empty()) units.emplace_back(element_by_symbol("C"), std::max(1.0, std::round(m.electrons / 6)));
    std::string sfac = "SFAC", unit = "UNIT";
    for (const auto& [e, n] : units) {
        sfac.append(" ").append(e->symbol);
        unit.append(" ").append(number(n));
    }
    put(out, sfac);
    put(out, unit);

    auto sfac_number = [&](const std::string& element) {
        for (std::size_t k = 0; k < units.size(); ++k)
            if (element == units[k].first->symbol) return static_cast<int>(k) + 1;
        return 1;
    };
    // The atoms, then, after END, the Q-peaks with their heights, as a
    // refinement program writes them: a reader takes the model up to END
    // and the peaks as the map's suggestions.  The occupancy is fixed
    // (10 +) at the share of the site: 1 on a general position.
    for (const Peak& p : t.peaks) {
        if (p.element.empty()) continue;
        std::snprintf(buf, sizeof buf, "%-5s %2d %11.6f %11.6f %11.6f %11.5f %8.5f", p.label.c_str(),
                      sfac_number(p.element), p.x[0], p.x[1], p.x[2], 10.0 + 1.0 / p.site, 0.05);
        put(out, buf);
    }
    put(out, "HKLF 4");
    put(out, "END");
    for (const Peak& p : t.peaks) {
        if (!p.element.empty()) continue;
        std::snprintf(buf, sizeof buf, "%-5s %2d %11.6f %11.6f %11.6f %11.5f %8.5f %8.2f", p.label.c_str(), 1,
                      p.x[0], p.x[1], p.x[2], 10.0 + 1.0 / p.site, 0.05, p.height);
        put(out, buf);
    }
    return out;
}

std::string symmetry_code(const Contact& c) {
    for (int a : c.cell)
        if (a < -4 || a > 4)
            return std::to_string(c.op) + "_" + std::to_string(c.cell[0]) + "," + std::to_string(c.cell[1]) +
                   "," + std::to_string(c.cell[2]);
    return std::to_string(c.op) + "_" + std::to_string(5 + c.cell[0]) + std::to_string(5 + c.cell[1]) +
           std::to_string(5 + c.cell[2]);
}

}  // namespace quilmo
