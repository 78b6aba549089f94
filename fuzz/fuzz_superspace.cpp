// The importer's readers of modulated crystals on arbitrary file contents.
// The first byte picks what runs:
//
// - without bit 8, one reader on the rest (bits 0-1: 0 Jana basic data
//   .m50, 1 Jana reflections .m90, 2 free-format h k l m... I sigma,
//   3 msCIF, its model, or with bit 16 its reflection loop); the reflection
//   readers take 3 + (byte / 16) % 6 indices, 3 to 8;
// - with bit 8, the whole import as its command line gives it, on two files,
//   the structure file before a line "%%" and the reflection file after it
//   (bits 0-1: 0 --m50 with --m90, 1 --m50 with --hklm, 2 --cell-from an
//   msCIF with --fcf an msCIF, or with bit 4 --m90, with bit 64 --hklm;
//   3 the whole text one msCIF, --fcf, or with bit 64 --cif); bit 16:
//   fourier, else cf, and bit 128 mem over both; bit 32: --no-wilson.  The
//   keyword file it writes must pass quilmo's own input step.
//
// A stop with a message is the importer's ordinary answer to bad input;
// anything else escaping, a crash, a sanitizer report, a hang or a keyword
// file that quilmo refuses is a finding.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/import_harness.h"
#include "import/cif.h"
#include "import/jana.h"
#include "import/options.h"

namespace {

void read_one(unsigned mode, const std::string& text) {
    const int dim = 3 + static_cast<int>((mode >> 4) % 6);
    switch (mode % 4) {
        case 0: {
            const quilmo::Crystal c = quilmo::read_m50(text, "f.m50");
            if (static_cast<int>(c.qvectors.size()) != c.group.dim() - 3) std::abort();
            quilmo_fuzz::use(c);
            break;
        }
        case 1:
            quilmo_fuzz::check_kept(quilmo::read_m90(text, "f.m90", dim).reflections);
            break;
        case 2:
            quilmo_fuzz::check_kept(quilmo::read_hklm(text, "f.hklm", dim));
            break;
        default:
            if (mode & 16) {
                const quilmo::CrystalData d = quilmo::read_cif_reflections(text, "f.cif");
                quilmo_fuzz::check_kept(d.reflections);
                quilmo_fuzz::use(d.crystal);
            } else {
                quilmo_fuzz::use(quilmo::read_cif_crystal(text, "f.cif"));
            }
    }
}

void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

void import_whole(unsigned mode, const std::string& text) {
    const quilmo_fuzz::TwoFiles f = quilmo_fuzz::split_files(text);
    std::vector<std::string> args = {mode & 128 ? "mem" : mode & 16 ? "fourier" : "cf"};
    switch (mode % 4) {
        case 0:
        case 1:
            write("s.m50", f.structure);
            write("r.refl", f.reflections);
            args.insert(args.end(), {"--m50", "s.m50", mode % 4 == 0 ? "--m90" : "--hklm", "r.refl"});
            break;
        case 2:
            write("s.cif", f.structure);
            write("r.refl", f.reflections);
            args.insert(args.end(), {"--cell-from", "s.cif", mode & 4 ? "--m90" : mode & 64 ? "--hklm" : "--fcf", "r.refl"});
            break;
        default:
            write("r.cif", text);
            args.insert(args.end(), {mode & 64 ? "--cif" : "--fcf", "r.cif"});
    }
    if (mode & 32) args.push_back("--no-wilson");
    args.insert(args.end(), {"--seed", "1", "--force", "-o", "k"});
    // A command line of the target's own making: a stop here is a finding.
    quilmo::ImportOptions o;
    try {
        o = quilmo::parse_import_options(args);
    } catch (const quilmo::RunStop&) {
        std::abort();
    }
    quilmo_fuzz::import_and_read(o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 8) == 0)
        quilmo_fuzz::until_stop([&] { read_one(data[0], text); });
    else
        quilmo_fuzz::in_scratch([&] { import_whole(data[0], text); });
    return 0;
}
