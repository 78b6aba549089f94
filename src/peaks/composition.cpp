#include "peaks/composition.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace quilmo {

double formula_units(const Composition& c, double electrons, int group_order) {
    if (c.z > 0) return c.z;
    if (electrons > 0) return std::max(1.0, std::round(electrons / c.electrons()));
    return group_order;
}

void label_peaks(std::vector<Peak>& peaks, const Composition& c, double units) {
    // Atoms per cell still to place, heaviest first.
    std::map<int, std::pair<const Element*, double>, std::greater<int>> left;
    for (const Constituent& a : c.atoms)
        if (!a.element->hydrogen()) {
            auto& e = left[a.element->z];
            e.first = a.element;
            e.second += a.count * units;
        }
    std::map<int, int> used;
    int q = 0;
    for (Peak& p : peaks) {
        auto it = std::find_if(left.begin(), left.end(), [](const auto& e) { return e.second.second >= 0.5; });
        if (it == left.end()) {
            p.element.clear();
            p.label = std::string(1, 'Q').append(std::to_string(++q));
            continue;
        }
        p.element = it->second.first->symbol;
        p.label = p.element + std::to_string(++used[it->first]);
        it->second.second -= p.copies;
    }
}

}  // namespace quilmo
