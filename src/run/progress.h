// Progress of a long step on the console: a line "<what>: NN % of <total>
// <unit>" after the first kProgressFirst seconds and then every
// kProgressEvery seconds, so that a step which ends within seconds says
// nothing and one that runs for minutes is never silent.
#pragma once

#include <chrono>
#include <string>

#include "run/state.h"

namespace quilmo {

inline constexpr double kProgressFirst = 5;   // s
inline constexpr double kProgressEvery = 10;  // s

class Progress {
public:
    Progress(RunState& st, std::string what, double total, std::string unit);
    // `done` of the total are done.  The clock is read at every 4096th
    // call, so a loop may call this at every step.
    void at(double done);

private:
    RunState& st_;
    std::string what_, unit_;
    double total_;
    unsigned calls_ = 0;
    std::chrono::steady_clock::time_point next_;
};

}  // namespace quilmo
