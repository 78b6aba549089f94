// quilmo: electron density from diffraction data.
#include <fftw3.h>

#include <iostream>

#include "run/cli.h"
#include "run/console.h"
#include "run/interrupt.h"
#include "sequence/summary_file.h"
#include "textio/stop.h"

namespace {

// One run; its state, and with it the transform plans, is gone on return.
// An interrupted run ends with the status of the signal, as a shell
// reports a process the signal ended, but only after its safe point.
int run(int argc, char** argv) {
    quilmo::RunState st;
    st.args.assign(argv + 1, argv + argc);
    if (quilmo::commandline_option(st.args, std::cout)) return 0;
    quilmo::catch_interrupts();
    try {
        quilmo::summarized_run(st);
    } catch (...) {
        std::cout.flush();
        if (const int sig = quilmo::interrupt_signal()) {
            std::cerr << "STOP Interrupted by " << quilmo::interrupt_name() << '\n';
            return 128 + sig;
        }
        try {
            throw;
        } catch (const quilmo::RunStop& stop) {
            // Every stop says something on the console, if only where to look.
            const std::string line = quilmo::stop_line(st, stop.message());
            if (!line.empty()) std::cerr << line << '\n';
        } catch (...) {
            std::cerr << "STOP " << quilmo::unexpected_failure() << '\n';
        }
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // FFTW's own tables go after the last plan, on every end.
    fftw_cleanup();
    return status;
}
