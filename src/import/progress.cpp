/*
 * Writes nothing until `quiet` has passed since construction, then at most one line per
 * `interval`. On destruction it writes a closing "done" line only if some progress line was
 * written.
 */
#include "import/progress.h"

#include <cstdio>

namespace quilmo {

Progress::Progress(std::ostream* out, std::string what, std::size_t total, std::chrono::milliseconds quiet,
                   std::chrono::milliseconds interval)
    : out_(out), what_(std::move(what)), total_(total), interval_(interval), start_(std::chrono::steady_clock::now()),
      next_(start_ + quiet) {}

Progress::~Progress() {
    if (told_) *out_ << what_ << ": done\n" << std::flush;
}

void Progress::report(std::size_t done) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    next_ = now + interval_;
    told_ = true;
    char buf[64];
    // A total of 0 reports 0 % instead of dividing by zero.
    std::snprintf(buf, sizeof buf, ": %.0f %% of %zu (%.0f s)", total_ > 0 ? 100.0 * done / total_ : 0.0, total_,
                  std::chrono::duration<double>(now - start_).count());
    *out_ << what_ << buf << '\n' << std::flush;
}

}  // namespace quilmo
