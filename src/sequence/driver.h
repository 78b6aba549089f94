// The run sequence: the steps of a run in their fixed order.
#pragma once

#include <functional>

#include "run/state.h"

namespace quilmo {

// The main sequence of a run: input, set-up, the chosen iteration or
// synthesis, the density file.  Returns normally only when the run reaches
// its end; every failure, and an interruption, is a RunStop.  `started` is
// called once the run set-up has named the run files, before the input is
// read.
void mainsequence(RunState& st, const std::function<void()>& started = {});

}  // namespace quilmo
