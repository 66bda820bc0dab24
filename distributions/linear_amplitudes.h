// The quantities that enter a discrete model linearly, solved by least squares on the common radial grid
// after the species signals were simulated: the loading amplitudes of the species (bSolveAmplitudes), the
// time-invariant noise TI(j) (bFitTINoise), the radially invariant noise RI(s) (bFitRINoise) and the baseline
// (bFitBaseline). Noise is eliminated by centring: TI by the mean over the scans at each grid point, RI by
// the mean over the fit window of each scan, both by both. Every routine ends by composing the fit of every
// scan from the noise and the scaled species signals.
//
// Notation: y(s, j) = ppfGridSignal[s][j]; B_k(s, j) = pppfSpeciesSignal[k][s][j] simulated with amplitude
// c_k = afSpeciesAmplitude[k]; sums run over all scans and the grid window iGridFitFirst..iGridFitLast.
// Without TI and RI the amplitudes of the discrete model (absorbance and interference scans, no nonlinear
// detection) are summed on the scans' own fit-limit points instead: the data as measured against B_k
// resampled onto the scans' radii, as the fit takes it.
// The unknowns are the included species 1..4 of the discrete model, else species 1 alone. The noise enters
// the normal equations algebraically (A'PA from the sums of species and data over the scans, the grid points
// and the window, in double); neither the grid data nor the species signals are centred in place. An unknown
// that lies in the span of the noise (centred sum of squares below 1e-11 of its own) gets a zero row, and a
// singular system leaves the unknowns of all-zero rows at 0; no messages. User-interface thread only.
#pragma once

// ---- evaluation state shared with the model evaluation ----
extern float afSpeciesAmplitude[5]; // [1..4] amplitude each species was simulated with (0: not included)
extern int iFirstSimulatedScan;     // position in scan order of the first simulated scan (2 with the
                                    // experimental initial distribution, else 1)
extern char bConstantSignalSpecies; // the model has a species of constant signal: no normal equations

// Services of the buffer-mismatch model: its amplitude when the buffer's amplitude is solved (null: the
// solved amplitude only goes into the concentration and the fit vector).
extern void (*pfnStoreBufferAmplitude)(double amplitude);

// The work arrays of the solve (list of unknowns, normal matrix, right-hand side, solution); at program
// start. Every routine allocates them itself when this was not called.
void AllocLinearSolveArrays();

// The ten variants, chosen by the evaluation's common tail.
void SolveAmplitudes();           // amplitudes; baseline fixed (subtracted from the data); TI = 0
void SolveAmplitudesBaseline();   // amplitudes and baseline; TI = 0
void SolveAmplitudesTI();         // amplitudes and TI; baseline 0
void SolveAmplitudesRIBaseline(); // amplitudes and RI; TI = 0, baseline 0 (absorbed by RI)
void SolveAmplitudesTIRI();       // amplitudes, TI and RI; baseline 0
void SolveTI();                   // TI at the simulated amplitudes
void SolveTIRI();                 // TI and RI at the simulated amplitudes
void SolveRIBaseline();           // RI at the simulated amplitudes; TI = 0
void SolveBaseline();             // baseline = mean residual of the fit as simulated; TI = 0
void AddBaselineToFit();          // fBaseline added to the scans iFirstSimulatedScan..nScans in scan order

// Helpers.
// ybar(j) over the scans at every grid point, then fGridSignalSum (nScans x the window sum of ybar) and
// fGridSignalCount (nScans x the window points).
void ComputeMeanScanProfile();
// Solved absolute amplitudes into the stored form: the total on the first included species, fractions on
// the others (discrete model; with the buffer-mismatch model and solved amplitudes the buffer, species
// nSpecies, keeps its amplitude and is left out of the total).
void NormalizeSolvedConcentrations();
// Fit = TI (unless !bWithTI) plus every included species' signal, summed on the grid and resampled onto
// each scan's radii (copied for a scan on the grid's own radii), for the simulated scans (positions
// iFirstSimulatedScan..nScans of the scan order; an initial-distribution scan keeps its fit).
void ComposeFitFromSpecies(bool bWithTI = true);
// Mean of signal - fit over every scan's fit-limit points.
float MeanResidual();
