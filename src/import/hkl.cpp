/*
 * Reads a SHELX HKLF reflection file of fixed columns into a ReflectionSet. Each non-blank line up
 * to a 0 0 0 line gives indices transformed by the matrix and a scaled value and sigma, which go
 * through keep.
 */
#include "import/hkl.h"

#include <cmath>

#include "import/plausible.h"
#include "import/problem.h"
#include "import/words.h"

namespace quilmo {

namespace {


// A blank index field counts as 0, so a line whose three index columns are all blank ends the data
// like 0 0 0.
int index_field(const std::string& line, std::size_t start, const std::string& file, int n, const char* what) {
    const std::string f = field(line, start, 4);
    return f.empty() ? 0 : whole_number(f, file, n, what);
}

// An F8.2 field: blank is 0, a number without decimal point has two
// implied decimals.
double value_field(const std::string& line, std::size_t start, const std::string& file, int n, const char* what) {
    const std::string f = field(line, start, 8);
    if (f.empty()) return 0;
    const double v = real_number(f, file, n, what);
    // "1234" is read as 12.34, while "12.5" stays 12.5.
    return f.find('.') == std::string::npos ? v / 100 : v;
}

}  // namespace

ReflectionSet read_hkl(const std::string& text, const std::string& file, int hklf, double scale,
                        const std::array<double, 9>& matrix) {
    ReflectionSet r;
    r.file = file;
    r.intensities = hklf != 3;
    r.kind = "HKLF " + std::to_string(hklf);
    const std::vector<std::string> lines = split_lines(text);
    // Without an end line the data run to the last line, and end_line and end report that.
    r.end_line = static_cast<int>(lines.size());
    r.end = "the end of the file";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const int n = static_cast<int>(i) + 1;
        // A blank line (a CR of a line end included) is no reflection and
        // does not end the data: only a 0 0 0 line with something on it does.
        if (l.find_first_not_of(" \r") == std::string::npos) continue;
        if (l.find('\t') != std::string::npos) bad_input(file, n, "a tab in a file of fixed columns");
        const int h[3] = {index_field(l, 0, file, n, "h"), index_field(l, 4, file, n, "k"),
                          index_field(l, 8, file, n, "l")};
        if (h[0] == 0 && h[1] == 0 && h[2] == 0) {
            r.end_line = n;
            r.end = "the end line 0 0 0";
            break;
        }
        Observation o;
        o.line = n;
        for (int a = 0; a < 3; ++a) {
            double t = 0;
            // Computes h' = M h with M given in rows. Each result must have a magnitude below
            // kMaxIndex and lie within 1e-3 of a whole number, so a matrix that halves an odd
            // index stops the import.
            for (int b = 0; b < 3; ++b) t += matrix[static_cast<std::size_t>(3 * a + b)] * h[b];
            if (!(std::fabs(t) < kMaxIndex) || std::fabs(t - std::round(t)) > 1e-3)
                bad_input(file, n, "the HKLF matrix gives indices that are no whole numbers");
            o.h[static_cast<std::size_t>(a)] = static_cast<int>(std::round(t));
        }
        o.value = scale * value_field(l, 12, file, n, r.intensities ? "I" : "F");
        o.sigma = scale * value_field(l, 20, file, n, r.intensities ? "sigma(I)" : "sigma(F)");
        // Only a positive sigma is checked for plausibility. Every line read is counted in read,
        // whatever keep then does with it.
        if (o.sigma > 0) check_measurement(o.value, o.sigma, r.intensities, file, n);
        ++r.read;
        r.keep(o);
    }
    return r;
}

}  // namespace quilmo
