// The run summary file <title>.QLsum.json: one JSON object per run, replaced
// by every run, so that a script can tell how a run ended (and with what
// result) without parsing the log.
#pragma once

#include <string>

#include "run/state.h"

namespace quilmo {

// Runs the main sequence; once the run files are named, the summary of an
// earlier run makes way for one that says this run is under way, and at
// the end the summary tells how it ended.  A stop is written into the
// summary too and then passed on to the caller.
void summarized_run(RunState& st);

// How the whole run ended, beside what the run state holds.
struct RunEnd {
    bool stopped = false;  // ended by a stop (status 1), or interrupted
    int signal = 0;        // the signal that interrupted the run (status 128 + signal), 0 if none
    std::string message;   // the stop's message or, for a silent stop, its console lines
    double wall_seconds = 0;
    std::vector<std::string> run_files;  // run files this run created or changed
};

// The summary as JSON text, two-space indented.
std::string summary_json(const RunState& st, const RunEnd& end);

// The summary of a run under way: who runs (the process id) on what, since when.
std::string running_json(const RunState& st);

}  // namespace quilmo
