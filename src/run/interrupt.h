// Interruption by SIGINT or SIGTERM.  The handler only notes the signal; the
// run stops at its next safe point (before each cycle of an iteration and
// each step of the search for symmetry, between the steps of the run), so a
// file being written is finished and takes its name first.  A second signal
// ends the process at once, for a step that runs long without a safe point.
#pragma once

#include <string>

namespace quilmo {

// Installs the handlers.  The program does; a library test that never
// installs them is never interrupted.
void catch_interrupts();

// The signal that asked the run to end, 0 while none did.
int interrupt_signal();

// "SIGINT", "SIGTERM" (or "signal N") for the signal that asked the run to end.
std::string interrupt_name();

// Stops the run (RunStop "Interrupted by SIGTERM") when a signal asked it to.
void stop_if_interrupted();

}  // namespace quilmo
