// Shared pieces of the importer's fuzz targets: a whole import run in the
// scratch folder, its keyword file handed to quilmo's own input step.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "crystal/notation.h"
#include "fuzz/harness.h"
#include "import/crystal_data.h"
#include "import/grid.h"
#include "import/importer.h"
#include "input/input.h"

namespace quilmo_fuzz {

// What the importer does next with a crystal: its symmetry lines and the
// grid rule, which must hold for whatever group a reader accepted.
inline void use(const quilmo::Crystal& c) {
    for (const quilmo::Operator& op : c.group.ops)
        if (quilmo::program_words(op).empty()) std::abort();
    const quilmo::GridRule rule = quilmo::grid_rule(c.group);
    for (int d : rule.divisor)
        if (d < 1 || 24 % d != 0) std::abort();
    for (int d : rule.internal)
        if (d < 1 || 24 % d != 0) std::abort();
}

// Kept reflections have a positive sigma.
inline void check_kept(const quilmo::ReflectionSet& r) {
    for (const quilmo::Observation& o : r.obs)
        if (!(o.sigma > 0)) std::abort();
}

// Grids above this many voxels are not handed to quilmo: its input step
// allocates the whole grid, and the fuzzer's memory limit is no finding.
constexpr long long kMaxVoxels = 64 * 64 * 64;

// The voxels of the keyword file's grid, the points along the internal
// axes of a superspace grid included.
inline long long voxels(const std::string& keywords) {
    std::istringstream in(keywords);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voxel ", 0) == 0) {
            std::istringstream v(line.substr(6));
            long long total = 1;
            for (long long n; v >> n;) total *= n;
            return total;
        }
    return 0;
}

// Imports with `o` (its files already in the current folder, its title
// "k"); a keyword file written must pass quilmo's input step.
inline void import_and_read(const quilmo::ImportOptions& o) {
    std::ostringstream console;
    try {
        quilmo::run_import(o, console);
    } catch (const quilmo::RunStop&) {
        return;
    }
    std::ifstream f("k.Quilmo", std::ios::binary);
    const std::string keywords((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (voxels(keywords) > kMaxVoxels) return;
    std::ostringstream con;
    std::istringstream conin;
    quilmo::RunState st;
    st.con = &con;
    st.conin = &conin;
    st.args = {"k", "1"};
    try {
        quilmo::input(st);
    } catch (const quilmo::RunStop& stop) {
        std::fprintf(stderr, "quilmo refuses the keyword file: %s\n%s\n", stop.message().c_str(), con.str().c_str());
        std::abort();
    }
}

// The structure file before a line "%%", the reflection file after it.
struct TwoFiles {
    std::string structure, reflections;
};
inline TwoFiles split_files(const std::string& text) {
    const std::size_t cut = text.find("\n%%\n");
    if (cut == std::string::npos) return {text, {}};
    return {text.substr(0, cut), text.substr(cut + 4)};
}

// Runs `step` with the scratch folder as the working directory and empties
// the folder afterwards.
template <class F>
void in_scratch(F&& step) {
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(scratch());
    until_stop(step);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratch(), ec))
        if (e.is_regular_file(ec)) std::filesystem::remove(e.path(), ec);
    std::filesystem::current_path(home);
}

}  // namespace quilmo_fuzz
