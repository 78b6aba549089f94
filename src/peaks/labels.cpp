// Elements for the strongest peaks of a map, within the composition's
// counts: first by height, then exchanged between peaks while that makes
// the heights, the electrons of the basins and the bonds fit better.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "peaks/composition.h"

namespace quilmo {

namespace {

// The spread the costs measure deviations in: of ln(height) and of the
// basin's electrons (a fraction of the mean over the atoms) about the
// element's expected value, and of a bond length outside its range.  Met on
// the charge-flipping maps of sucrose and five measured structures: the
// heights of one element scatter by about a tenth, the electrons by about
// a sixth, the bond lengths by 0.03 to 0.05 A.
constexpr double kHeightSpread = 0.12;
constexpr double kElectronSpread = 0.15;
constexpr double kElectronFloor = 0.3;
constexpr double kBondSpread = 0.05;
// The cost of each bond beyond the most an element forms: as a deviation
// of three spreads.
constexpr double kExtraBond = 9;
constexpr double kRobust = 1.5;
// Atoms closer than this share of the sum of their radii cannot both be
// atoms (a multiple bond is 0.8 of it, a short hydrogen-free contact far more).
constexpr double kTooClose = 0.7;
// A bond is counted up to this much beyond the sum of the radii.
constexpr double kBondReach = 0.3;
// The range of lengths of a bond between two covalent elements: a single
// bond is the sum of the radii, a little longer when strained; where both
// form shortened bonds, down to kShortening shorter.
constexpr double kShortening = 0.33;  // A: C-C 1.52, C#C 1.20; C-N 1.47, C#N 1.14
constexpr double kLengthening = 0.06;  // A: strained and long single bonds

struct Model {
    double a = 0, b = 1;  // ln(height) = a + b ln(Z)
    double e = 0;         // electrons = e Z
    double espread = 1;
    bool heights = false, electrons = false;
};

class Assignment {
public:
    Assignment(const std::vector<Peak>& peaks, std::vector<const Element*>& el) : p_(peaks), el_(el) {}

    // The expectations fitted to the peaks as they are now labelled.
    void fit() {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, ez = 0, zz = 0, esum = 0;
        bool positive = true;
        for (std::size_t i = 0; i < p_.size(); ++i) {
            if (!el_[i]) continue;
            const int z = el_[i]->z;
            const double x = std::log(z), h = p_[i].height;
            positive = positive && h > 0;
            const double y = h > 0 ? std::log(h) : 0;
            n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
            ez += p_[i].electrons * z, zz += static_cast<double>(z) * z, esum += p_[i].electrons;
        }
        m_.heights = positive && n > 0;
        if (m_.heights) {
            const double det = n * sxx - sx * sx;
            m_.b = det > 1e-9 * n * n ? std::clamp((n * sxy - sx * sy) / det, 0.5, 2.5) : 1.0;
            m_.a = (sy - m_.b * sx) / n;
        }
        m_.e = zz > 0 ? ez / zz : 0;
        m_.electrons = m_.e > 0;
        m_.espread = std::max(kElectronFloor, kElectronSpread * (n > 0 ? std::fabs(esum) / n : 0));
    }

    // What peak i costs with its element: its height and electrons against
    // the element's, its bonds against their lengths, and its bonds beyond
    // the most the element forms.  Bonds to the peaks in `shared` count half
    // (the other half is theirs).
    double cost(std::size_t i, const std::vector<char>& shared) const {
        if (!el_[i]) return 0;
        const int z = el_[i]->z;
        double c = 0;
        if (m_.heights) c += robust((std::log(p_[i].height) - m_.a - m_.b * std::log(z)) / kHeightSpread);
        if (m_.electrons) c += robust((p_[i].electrons - m_.e * z) / std::max(kElectronFloor, kElectronSpread * m_.e * z));
        const Bonds& me = el_[i]->bonds;
        int bonds = 0;
        for (const Contact& k : p_[i].contacts) {
            const std::size_t j = static_cast<std::size_t>(k.peak);
            if (!el_[j]) continue;
            const Bonds& other = el_[j]->bonds;
            const double half = shared[j] && j != i ? 0.5 : 1.0;
            const double single = me.radius + other.radius;
            // Two atoms far closer than any bond: one of them is none.
            if (k.distance < kTooClose * single) c += kExtraBond * half;
            if (me.kind != Bonding::covalent) continue;
            const bool judged = other.kind == Bonding::covalent;
            if ((!judged && other.kind != Bonding::metal) || k.distance > single + kBondReach) continue;
            ++bonds;
            if (!judged) continue;
            const double longest = single + kLengthening;
            const double shortest = single - (me.shortened && other.shortened ? kShortening : 0.0);
            const double off = k.distance > longest    ? k.distance - longest
                               : k.distance < shortest ? shortest - k.distance
                                                       : 0.0;
            c += sq(off / kBondSpread) * half;
        }
        return me.kind == Bonding::covalent ? c + kExtraBond * std::max(0, bonds - me.most) : c;
    }

    // The cost of the peaks in `set` (flags per peak) and of their bonds.
    double cost(const std::vector<std::size_t>& set, const std::vector<char>& in) const {
        double c = 0;
        for (std::size_t i : set) c += cost(i, in);
        return c;
    }

private:
    static double sq(double x) { return x * x; }
    // A square that grows only linearly beyond kRobust spreads, so that one
    // basin that took in a neighbour's electrons does not decide.
    static double robust(double x) {
        const double a = std::fabs(x);
        return a <= kRobust ? a * a : 2 * kRobust * a - kRobust * kRobust;
    }
    const std::vector<Peak>& p_;
    std::vector<const Element*>& el_;
    Model m_;
};

// A Q-peak may take over an atom's element when it stands at least this
// share of the atom's height: a truncation ripple beside a heavy atom can
// stand higher than a light atom, which its basin and bonds then tell apart.
constexpr double kTakeOverHeight = 0.5;

// Whether peaks i and j may exchange their elements: as many copies,
// different elements, and a Q-peak only with an atom not far above it.
bool exchangeable(const std::vector<Peak>& peaks, const std::vector<const Element*>& el, std::size_t i, std::size_t j) {
    if (el[i] == el[j] || peaks[i].copies != peaks[j].copies) return false;
    if (el[i] && el[j]) return true;
    const Peak& atom = el[i] ? peaks[i] : peaks[j];
    const Peak& q = el[i] ? peaks[j] : peaks[i];
    return q.height >= kTakeOverHeight * atom.height;
}

// Exchanges the elements of two peaks with as many copies (an atom's with
// a Q-peak's too), where that lowers the cost, until no exchange does (a
// few rounds at most).
void exchange_elements(const std::vector<Peak>& peaks, std::vector<const Element*>& el) {
    Assignment a(peaks, el);
    std::vector<char> in(peaks.size(), 0);
    for (int round = 0; round < 20; ++round) {
        a.fit();
        bool changed = false;
        for (std::size_t i = 0; i < peaks.size(); ++i)
            for (std::size_t j = i + 1; j < peaks.size(); ++j) {
                if (!exchangeable(peaks, el, i, j)) continue;
                // The peaks whose cost the exchange can change: both and
                // their neighbours.
                std::vector<std::size_t> set = {i, j};
                for (std::size_t k : {i, j})
                    for (const Contact& c : peaks[k].contacts)
                        set.push_back(static_cast<std::size_t>(c.peak));
                std::sort(set.begin(), set.end());
                set.erase(std::unique(set.begin(), set.end()), set.end());
                for (std::size_t k : set) in[k] = 1;
                const double before = a.cost(set, in);
                std::swap(el[i], el[j]);
                const double after = a.cost(set, in);
                if (after < before - 1e-9)
                    changed = true;
                else
                    std::swap(el[i], el[j]);
                for (std::size_t k : set) in[k] = 0;
            }
        if (!changed) break;
    }
}

std::string number(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", x);
    return buf;
}

// Peaks searched for a placement of the whole composition when the one by
// height leaves atoms out: the placement is tried for every element (or
// none) on each of so many peaks.
constexpr std::size_t kPlacementPeaks = 16;
constexpr long kPlacementBudget = 100000;

struct Heavier {
    bool operator()(const Element* a, const Element* b) const { return a->z > b->z; }
};
using Counts = std::map<const Element*, double, Heavier>;  // atoms per cell left, heaviest first

bool all_placed(const Counts& left) {
    return std::none_of(left.begin(), left.end(), [](const auto& e) { return e.second >= 0.5; });
}

bool fits(const Peak& p, double left) { return left >= 0.5 && p.copies <= left + 0.5; }

// Elements for the peaks from `i` on, each taking one, that place every
// atom left, the heavier elements tried first on the higher peaks; false
// when there are none or `budget` placements were tried.
bool place(const std::vector<Peak>& peaks, std::size_t i, std::size_t end, Counts& left,
           std::vector<const Element*>& el, long& budget) {
    if (all_placed(left)) return true;
    if (i == end || --budget < 0) return false;
    for (auto& [element, count] : left) {
        if (!fits(peaks[i], count)) continue;
        count -= peaks[i].copies;
        el[i] = element;
        if (place(peaks, i + 1, end, left, el, budget)) return true;
        el[i] = nullptr;
        count += peaks[i].copies;
    }
    return false;
}

// The first peak without an element that stands above the lowest atom
// (any, when there is no atom), peaks.size() when there is none.
std::size_t left_out(const std::vector<Peak>& peaks, const std::vector<const Element*>& el) {
    std::size_t lowest = peaks.size();
    for (std::size_t i = 0; i < peaks.size(); ++i)
        if (el[i]) lowest = i;
    for (std::size_t i = 0; i + 1 < peaks.size() && i < lowest; ++i)
        if (!el[i] && (lowest == peaks.size() || peaks[i].height > peaks[lowest].height)) return i;
    return peaks.size();
}

}  // namespace

std::string label_peaks(std::vector<Peak>& peaks, const Composition& c, double units) {
    Counts left;
    for (const Constituent& a : c.atoms)
        if (!a.element->hydrogen()) left[a.element] += a.count * units;
    const Counts all = left;
    // By height: each peak takes the heaviest element of which at least half
    // an atom is left and that has room for all its copies; a peak on more
    // positions than any element has atoms left stays a Q-peak.
    std::vector<const Element*> el(peaks.size(), nullptr);
    std::size_t end = 0;  // one past the lowest atom
    for (std::size_t i = 0; i < peaks.size() && !all_placed(left); ++i) {
        auto it =
            std::find_if(left.begin(), left.end(), [&](const auto& e) { return fits(peaks[i], e.second); });
        if (it == left.end()) continue;
        el[i] = it->first;
        it->second -= peaks[i].copies;
        end = i + 1;
    }
    // Where that left atoms out, every atom placed otherwise, if it can be:
    // on the peaks from the highest down, one element each, down to the
    // lowest atom and a few more.  A peak that stands above atoms but was
    // left out then: the map and the composition disagree.
    if (!all_placed(left) && end + 4 <= kPlacementPeaks) {
        Counts again = all;
        std::vector<const Element*> other(peaks.size(), nullptr);
        long budget = kPlacementBudget;
        if (place(peaks, 0, std::min(peaks.size(), end + 4), again, other, budget)) el = other;
    }
    const std::size_t crowded = left_out(peaks, el);
    std::string doubt;
    if (crowded < peaks.size())
        doubt = "a peak of " + number(peaks[crowded].height) + " e/A^3 lies on " +
                std::to_string(peaks[crowded].copies) +
                " positions in the cell, where no element of the composition has room";
    exchange_elements(peaks, el);

    std::map<const Element*, int> used;
    int q = 0;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        Peak& p = peaks[i];
        if (!el[i]) {
            p.element.clear();
            p.label = std::string(1, 'Q').append(std::to_string(++q));
        } else {
            p.element = el[i]->symbol;
            p.label = p.element + std::to_string(++used[el[i]]);
        }
    }
    return doubt;
}

}  // namespace quilmo
