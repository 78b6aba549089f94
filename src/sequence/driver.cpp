#include "sequence/driver.h"

#include "chargeflip/flipping.h"
#include "density/files.h"
#include "fourier/fft.h"
#include "fourier/synthesis.h"
#include "grid/voxels.h"
#include "input/input.h"
#include "mem/dual.h"
#include "mem/histogram.h"
#include "mem/iteration.h"
#include "mem/rfactor.h"
#include "peaks/search.h"
#include "run/interrupt.h"
#include "sequence/meminit.h"

namespace quilmo {

// A signal asks the run to end at the next of the checks between the steps
// (and within the long ones), so that no file is left half written.
void mainsequence(RunState& st, const std::function<void()>& started) {
    initinput(st);
    if (started) started();
    readinput(st);
    stop_if_interrupted();
    fftinit(st);
    meminit(st);
    rfactorinit(st);
    stop_if_interrupted();
    if (st.fourier) {
        ft(st);
        expandrho(st);
    } else {
        if (st.flipcharge) {
            chargeflipping(st);
            // The maximum-entropy R-factors must be taken over the
            // observations the flipping handed over, not the ones read.
            if (st.performmem) rfactorinit(st);
        }
        if (st.performmem) {
            if (st.algorithm == Algorithm::sakata_sato) mem(st);
            if (st.algorithm == Algorithm::memsys) memsys_stop(st);
            if (st.algorithm == Algorithm::dual) memdual(st);
            histogram(st, 1);
            expandrho(st);
        }
    }
    stop_if_interrupted();
    rhowrite(st);
    stop_if_interrupted();
    peaksearch(st);
    stop_if_interrupted();
    if (st.performmem) diffour(st);
    st.hst.close();
    st.log.close();
    fftfree(st);
}

}  // namespace quilmo
