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
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/import_harness.h"
#include "import/cif.h"
#include "import/hkl.h"
#include "import/shelx.h"

namespace {

void read_one(unsigned mode, const std::string& text) {
    switch (mode % 4) {
        case 0:
            quilmo_fuzz::check_kept(quilmo::read_hkl(text, "f.hkl", mode & 4 ? 3 : 4));
            break;
        case 1:
            quilmo_fuzz::use(quilmo::read_shelx(text, "f.ins"));
            break;
        case 2:
            quilmo_fuzz::use(quilmo::read_cif_crystal(text, "f.cif"));
            break;
        default:
            if (mode & 4)
                quilmo::read_deposit_parts(text, "f.cif");
            else
                quilmo_fuzz::use(quilmo::read_cif_reflections(text, "f.fcf").crystal);
    }
}

void import_whole(unsigned mode, const std::string& text) {
    const auto [structure, reflections] = quilmo_fuzz::split_files(text);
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
    quilmo_fuzz::import_and_read(o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if ((data[0] & 8) == 0) {
            read_one(data[0], text);
        } else {
            quilmo_fuzz::in_scratch([&] { import_whole(data[0], text); });
        }
    } catch (const quilmo::RunStop&) {
    }
    return 0;
}
