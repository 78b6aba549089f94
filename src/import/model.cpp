/*
 * Works on the crystal's atom model with gemmi: structure factors, their vanishing, occupancies
 * and cell contents. with_images builds a SmallStructure whose cell carries every non-identity
 * operator of the group as an image, which both model_structure_factors and
 * make_occupancies_crystallographic rely on. vanishing compares each |Fc| with a limit derived
 * from the atoms' summed squared form factors. atom_contents counts each element's occupancies
 * over the group's order.
 */
#include "import/model.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <gemmi/it92.hpp>
#include <gemmi/sfcalc.hpp>

#include "import/operators.h"
#include "import/problem.h"

namespace quilmo {

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;

// |Fc| below this share of the mean amplitude of the atoms (Wilson's
// sqrt(sum f^2)) is zero but for rounding: a random structure gives it to
// one reflection in a million or fewer.
constexpr double kVanishing = 1e-6;

// The model with the crystal's cell and all symmetry images but the
// identity, as gemmi's calculator wants it.
gemmi::SmallStructure with_images(const Crystal& c) {
    gemmi::SmallStructure s = c.model;
    s.cell = gemmi::UnitCell(c.cell.six());
    // The images are rebuilt from the crystal's group rather than taken from the model, and
    // cs_count makes gemmi treat every one of them as crystallographic symmetry.
    s.cell.images.clear();
    for (const Operator& o : c.group.all()) {
        if (o == Operator::identity(3)) continue;
        const gemmi::Op op = gemmi_op(o);
        s.cell.images.push_back(gemmi::FTransform(gemmi::Transform{gemmi::rot_as_mat33(op), gemmi::tran_as_vec3(op)}));
    }
    s.cell.cs_count = static_cast<short>(s.cell.images.size());
    return s;
}

}  // namespace

double u_equivalent(const gemmi::SMat33<double>& u, const Cell& cell) {
    const gemmi::UnitCell uc(cell.six());
    // Cubic example: with a = 10 A, all angles 90 and U11 = U22 = U33 = 0.01, each a*_i a_i is 1
    // and the off-diagonal cosines are 0, so the sum is 0.03 and Ueq is 0.01.
    const double rl[3] = {uc.ar, uc.br, uc.cr};
    const double len[3] = {cell[0], cell[1], cell[2]};
    const double cosang[3][3] = {{1, std::cos(cell[5] * kDegree), std::cos(cell[4] * kDegree)},
                                 {std::cos(cell[5] * kDegree), 1, std::cos(cell[3] * kDegree)},
                                 {std::cos(cell[4] * kDegree), std::cos(cell[3] * kDegree), 1}};
    const double uij[3][3] = {{u.u11, u.u12, u.u13}, {u.u12, u.u22, u.u23}, {u.u13, u.u23, u.u33}};
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += uij[i][j] * rl[i] * rl[j] * len[i] * len[j] * cosang[i][j];
    return sum / 3;
}

const gemmi::IT92<double>::Coef& form_factor(const Crystal& c, const gemmi::SmallStructure::Site& site) {
    if (!gemmi::IT92<double>::has(site.element.elem))
        bad_input(c.file, "no form factor for element " + std::string(site.element.name()) + " of atom " + site.label);
    return gemmi::IT92<double>::get(site.element.elem);
}

std::vector<std::complex<double>> model_structure_factors(const Crystal& c, const std::vector<gemmi::Miller>& hkl,
                                                          Progress* progress) {
    const gemmi::SmallStructure s = with_images(c);
    // Every element is checked before any reflection is computed, so a missing form factor ends
    // the import before the loop starts.
    for (const auto& site : s.sites) form_factor(c, site);
    gemmi::StructureFactorCalculator<gemmi::IT92<double>> calc(s.cell);
    std::vector<std::complex<double>> out;
    out.reserve(hkl.size());
    for (const gemmi::Miller& h : hkl) {
        if (progress) progress->at(out.size());
        out.push_back(calc.calculate_sf_from_small_structure(s, h));
    }
    return out;
}

std::vector<bool> vanishing(const Crystal& c, const std::vector<gemmi::Miller>& hkl,
                            const std::vector<std::complex<double>>& fc, Progress* progress) {
    const gemmi::UnitCell cell(c.cell.six());
    std::vector<bool> out(hkl.size());
    for (std::size_t k = 0; k < hkl.size(); ++k) {
        if (progress) progress->at(k);
        const double stol2 = cell.calculate_stol_sq(hkl[k]);
        double sum = 0;
        for (const auto& site : c.model.sites) {
            // Each form factor is damped by exp(-8 pi^2 U s^2), the isotropic displacement factor
            // with B = 8 pi^2 U.
            const double f = gemmi::IT92<double>::get(site.element.elem).calculate_sf(stol2) *
                             std::exp(-8 * kPi * kPi * site.u_iso * stol2);
            sum += std::fabs(site.occ) * f * f;
        }
        // The sum runs over the listed sites only, so multiplying by the group order covers the
        // whole cell; a sum of 400 with order 4 gives a limit of 1e-6 * 40 = 4e-5 electrons.
        out[k] = std::abs(fc[k]) < kVanishing * std::sqrt(sum * c.group.order());
    }
    return out;
}

void make_occupancies_crystallographic(Crystal& c) {
    if (!c.chemical_occupancies) return;
    gemmi::SmallStructure s = with_images(c);
    // gemmi needs the images to find sites on special positions; the copy keeps the site order, so
    // occupancies are copied back by index, and clearing the flag turns a second call into a
    // no-op.
    s.change_occupancies_to_crystallographic();
    for (std::size_t k = 0; k < s.sites.size(); ++k) c.model.sites[k].occ = s.sites[k].occ;
    c.chemical_occupancies = false;
}

Contents atom_contents(const Crystal& c) {
    Contents out;
    if (c.model.sites.empty()) return out;
    std::map<std::string, double> count;
    for (const auto& site : c.model.sites) {
        // Deuterium counts as hydrogen, as in a formula.
        const gemmi::Element el = site.element.is_hydrogen() ? gemmi::Element(gemmi::El::H) : site.element;
        // Each occupancy counts once per group operation: carbon sites with occupancies 1 and 0.5
        // in a group of order 4 give 6 carbon atoms per cell.
        count[el.name()] += site.occ * c.group.order();
    }
    // Hill's order, as in a formula: C and H first when there is carbon,
    // then the others alphabetically.
    std::vector<std::string> order;
    // H follows C only when carbon is present; otherwise H takes its alphabetical place from the
    // map, and an H with no count is skipped below.
    if (count.count("C")) order = {"C", "H"};
    for (const auto& [symbol, n] : count)
        if (std::find(order.begin(), order.end(), symbol) == order.end()) order.push_back(symbol);
    const double z = c.contents.composition.z;
    out.composition.z = z;
    for (const std::string& symbol : order) {
        if (!count.count(symbol)) continue;
        // With Z given, the counts become per formula unit (6 C with Z = 2 gives C3), while the
        // electrons are summed from the per-cell counts.
        const Constituent a{element_by_symbol(symbol), z > 0 ? count[symbol] / z : count[symbol]};
        out.composition.atoms.push_back(a);
        out.electrons += count[symbol] * a.electrons();
    }
    out.source = {c.file, c.atoms_line, "the atoms"};
    return out;
}

}  // namespace quilmo
