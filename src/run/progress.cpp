/*
 * Reports progress on a console stream only once a step outlasts a quiet time. The inline at()
 * reads no clock itself and passes only every 64th call to report. report prints a line once next_
 * has passed, then moves next_ one interval on. told_ records that a line was shown, so the
 * destructor prints "done" only for steps that reported.
 */
#include "run/progress.h"

#include <cstdio>

#include "run/console.h"

namespace quilmo {

Progress::Progress(std::ostream* out, std::string what, double total, std::string unit,
                   std::chrono::milliseconds quiet, std::chrono::milliseconds interval)
    : out_(out),
      what_(std::move(what)),
      unit_(std::move(unit)),
      total_(total),
      interval_(interval),
      start_(std::chrono::steady_clock::now()),
      next_(start_ + quiet) {}

Progress::Progress(RunState& st, std::string what, double total, std::string unit)
    : Progress(st.con, std::move(what), total, std::move(unit)) {
    st_ = &st;
}

Progress::~Progress() {
    if (!told_) return;
    *out_ << what_ << ": done\n";
    flush();
}

void Progress::report(double done) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    next_ = now + interval_;
    told_ = true;
    char line[96];
    // A non-positive total prints 100 %; done 250 of total 1000 gives ": 25 % of 1000", then the
    // unit.
    std::snprintf(line, sizeof line, ": %.0f %% of %.0f%s", total_ > 0 ? 100 * done / total_ : 100.0, total_,
                  unit_.empty() ? "" : " ");
    char time[32];
    std::snprintf(time, sizeof time, " (%.0f s)", std::chrono::duration<double>(now - start_).count());
    *out_ << what_ << line << unit_ << time << '\n';
    flush();
}

void Progress::flush() {
    // Built from a RunState, the flush goes through the run's console flush instead of the bare
    // stream.
    if (st_)
        fplivc(*st_);
    else
        out_->flush();
}

}  // namespace quilmo
