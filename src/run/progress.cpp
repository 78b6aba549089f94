#include "run/progress.h"

#include <cstdio>

#include "run/console.h"

namespace quilmo {

namespace {

std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

Progress::Progress(RunState& st, std::string what, double total, std::string unit)
    : st_(st),
      what_(std::move(what)),
      unit_(std::move(unit)),
      total_(total),
      next_(std::chrono::steady_clock::now() + seconds(kProgressFirst)) {}

void Progress::at(double done) {
    if (++calls_ % 4096 != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    next_ = now + seconds(kProgressEvery);
    char line[320];
    std::snprintf(line, sizeof line, "%s: %3.0f %% of %.0f %s", what_.c_str(),
                  total_ > 0 ? 100 * done / total_ : 100.0, total_, unit_.c_str());
    *st_.con << line << '\n';
    fplivc(st_);
}

}  // namespace quilmo
