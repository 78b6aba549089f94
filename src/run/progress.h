// Progress of a long step on the console.  A step that ends within a few
// seconds says nothing; a longer one says every few seconds how far it is
// ("<what>: NN % of <total> <unit> (<t> s)") and at the end "<what>: done",
// so that a large problem is never mistaken for a hang.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "run/state.h"

namespace quilmo {

class Progress {
public:
    // Lines go to `out` (a null stream says nothing): the first after
    // `quiet`, the others `interval` apart.
    Progress(std::ostream* out, std::string what, double total, std::string unit = "",
             std::chrono::milliseconds quiet = std::chrono::seconds(3),
             std::chrono::milliseconds interval = std::chrono::seconds(5));
    // On the console of a run, flushed with the run's files.
    Progress(RunState& st, std::string what, double total, std::string unit);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `done` of the total are done.  The clock is read at every 64th call,
    // so a loop may call this at every step.
    void at(double done) {
        if (out_ && ++calls_ % 64 == 0) report(done);
    }

private:
    void report(double done);
    void flush();

    std::ostream* out_;
    RunState* st_ = nullptr;
    std::string what_, unit_;
    double total_;
    unsigned calls_ = 0;
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point start_, next_;
    bool told_ = false;
};

}  // namespace quilmo
