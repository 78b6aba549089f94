// The transform plans and the transforms of the transform array sf.
#pragma once

#include "run/state.h"

namespace quilmo {

// Makes the two plans (density to structure factors and back) once per run.
void fftinit(RunState& st);

// ifdirec 1: the density of the transform array to its structure factors,
// unscaled; -1: the structure factors back to a density, divided by the
// number of grid points; anything else: nothing.  A sparse spectrum is
// folded in by `nthreads` threads.
void fft(DensityPart& d, int ifdirec, int nthreads);
inline void fft(RunState& st, int ifdirec) { fft(st, ifdirec, st.nthreads); }

// The backward transform without the division, for passes that fold the
// 1/norm into their own arithmetic.
void fft_backward_unscaled(DensityPart& d, int nthreads);
inline void fft_backward_unscaled(RunState& st) { fft_backward_unscaled(st, st.nthreads); }

// The same transform of a half spectrum held elsewhere (nhalf values, laid
// out as sf's half) into `out` (nvoxtot values), both from fftw_malloc;
// `half` is overwritten.
void fft_backward_unscaled(const DensityPart& d, cplx* half, double* out);

// Releases the plans before the run state goes, for example at the end of
// a run; the run state releases them itself otherwise.
void fftfree(DensityPart& d);

}  // namespace quilmo
