// The importer on arbitrary file contents.  The first byte picks what runs:
//
// - without bit 8, one reader on the rest (bits 0-1: 0 .hkl, 1 .ins/.res,
//   2 model CIF, 3 reflection CIF, or with bit 4 the parts of a deposited
//   CIF; bit 4: HKLF 3);
// - with bit 8, the whole import on two files, the structure file before a
//   line "%%" and the reflection file after it (bits 0-1: 0 a reflection CIF
//   alone, 1 .hkl with --model .ins, 2 .hkl with --model CIF, 3 reflection
//   CIF with --model CIF; bit 4: HKLF 3; bit 16: mem, else cf;
//   bit 32: --no-wilson; bit 64: the CIF alone read as a deposit, --cif;
//   bit 128 with bits 0-1 at 0: the file is a Rietveld CIF, --pdcif,
//   phase 1).  The keyword file it writes must pass quilmo's own input step.
//
// A stop with a message is the importer's ordinary answer to bad input;
// anything else escaping, a crash, a sanitizer report, a hang or a keyword
// file that quilmo refuses is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "crystal/notation.h"
#include "fuzz/harness.h"
#include "import/cif.h"
#include "import/grid.h"
#include "import/hkl.h"
#include "import/importer.h"
#include "import/operators.h"
#include "import/shelx.h"
#include "input/input.h"

namespace {

// What the importer does next with a crystal: its symmetry lines and the
// grid rule, which must hold for whatever group a reader accepted.
void use(const quilmo::Crystal& c) {
    for (const quilmo::Operator& op : c.group.ops)
        if (quilmo::program_words(op).empty()) std::abort();
    for (int d : quilmo::grid_rule(c.group).divisor)
        if (d < 1 || 24 % d != 0) std::abort();
}

void read_one(unsigned mode, const std::string& text) {
    switch (mode % 4) {
        case 0: {
            const auto r = quilmo::read_hkl(text, "f.hkl", mode & 4 ? 3 : 4);
            for (const auto& o : r.obs)
                if (!(o.sigma > 0)) std::abort();
            break;
        }
        case 1:
            use(quilmo::read_shelx(text, "f.ins"));
            break;
        case 2:
            use(quilmo::read_cif_crystal(text, "f.cif"));
            break;
        default:
            if (mode & 4)
                quilmo::read_deposit_parts(text, "f.cif");
            else
                use(quilmo::read_cif_reflections(text, "f.fcf").crystal);
    }
}

// Grids above this many voxels are not handed to quilmo: its input step
// allocates the whole grid, and the fuzzer's memory limit is no finding.
constexpr long long kMaxVoxels = 64 * 64 * 64;

long long voxels(const std::string& keywords) {
    std::istringstream in(keywords);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voxel ", 0) == 0) {
            std::istringstream v(line.substr(6));
            long long a = 0, b = 0, c = 0;
            v >> a >> b >> c;
            return a * b * c;
        }
    return 0;
}

void import_whole(unsigned mode, const std::string& text) {
    const std::size_t cut = text.find("\n%%\n");
    const std::string structure = cut == std::string::npos ? text : text.substr(0, cut);
    const std::string reflections = cut == std::string::npos ? std::string() : text.substr(cut + 4);
    quilmo::ImportOptions o;
    o.run = mode & 16 ? quilmo::ImportRun::mem : quilmo::ImportRun::cf;
    o.run_word = mode & 16 ? "mem" : "cf";
    o.wilson = (mode & 32) == 0;
    o.hklf = mode & 4 ? 3 : 4;
    o.seed = "1";
    o.force = true;
    o.title = "k";
    const unsigned files = mode % 4;
    if (files != 0) {
        o.structure = files == 1 ? "s.ins" : "s.cif";
        o.use_atoms = true;
        std::ofstream(o.structure, std::ios::binary) << structure;
    }
    if (files == 0 && (mode & 128)) {
        o.pdcif = "r.cif";
        o.phase = "1";
        o.run = quilmo::ImportRun::mem;
        std::ofstream(o.pdcif, std::ios::binary) << structure + reflections;
    } else if (files == 1 || files == 2) {
        o.hkl = "r.hkl";
        std::ofstream(o.hkl, std::ios::binary) << reflections;
    } else {
        // A deposit: the CIF holds the model and the reflections.
        std::string& file = files == 0 && (mode & 64) ? o.cif : o.fcf;
        file = "r.cif";
        std::ofstream(file, std::ios::binary) << (files == 0 ? structure + reflections : reflections);
    }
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

void clear_scratch() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(quilmo_fuzz::scratch(), ec))
        if (e.is_regular_file(ec)) std::filesystem::remove(e.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if ((data[0] & 8) == 0) {
            read_one(data[0], text);
        } else {
            const std::filesystem::path home = std::filesystem::current_path();
            std::filesystem::current_path(quilmo_fuzz::scratch());
            import_whole(data[0], text);
            clear_scratch();
            std::filesystem::current_path(home);
        }
    } catch (const quilmo::RunStop&) {
    }
    return 0;
}
