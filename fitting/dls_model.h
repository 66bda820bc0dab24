// The field autocorrelation g(1) that a diffusing species, or a grid point of a size distribution, produces
// in each loaded light-scattering measurement: the kernels of the continuous I(Rh), I(D) and I(Rh,t)
// distributions and the contribution of a discrete species to the fit.
//
// For a measurement with solvent refractive index n, laser wavelength lambda (m) and scattering angle theta,
// the scattering vector is q = 4 pi n sin(theta / 2) / lambda (1/m, single precision). A species of
// translational diffusion coefficient D (cm^2/s) decays with the rate Gamma = 1e-4 D q^2 (1/s; 1/m^2 =
// 1e-4 /cm^2); at the lag time t = 10^x s (x a stored log10 lag time)
//     g(x) = A exp(-Gamma t)                                               single exponential
//     g(x) = A exp(-Gamma_m t) (1 + mu2 u^2 t^2 / 2 - mu3 u^3 t^3 / 6),   u = 1e-4 q^2      cumulants
// with Gamma_m from the mean D and the second and third cumulants in diffusion units (Koppel's cumulant
// expansion). A diffusion coefficient of 0 or less stands for the constant (baseline) term: A at the first
// point, 0 elsewhere. Values are stored as floats.
//
// The routines read the loaded measurements (data/scan_set.h, pDlsHeaders), the common grid and the model
// flags, and write into targets owned by the distribution and fitting engines above this library, which
// they reach through DlsModelServices (installed by InstallDlsModelServices, distributions/dls_targets.h).
// User-interface thread only; not re-entrant.
#pragma once

#include "numerics/hook_list.h"

// ---- inputs, set by the caller before each call ----
extern double dCurrentD;         // cm^2/s of the species or grid point; <= 0: the constant term
extern double dDlsAmplitude;     // factor of every computed value
extern double dDlsCumulantMeanD; // cumulant model: mean D, cm^2/s
extern double dDlsCumulantMu2;   // second cumulant, cm^4/s^2
extern double dDlsCumulantMu3;   // third cumulant, cm^6/s^3

// A column to be filled: values[1..capacity] (not owned).
struct DlsColumn {
    float* values = nullptr;
    int capacity = 0;
};

// The targets above this library. A hook left null counts as "no target".
// pfnKernelColumn: the kernel column of the current distribution grid point for a scan (one value per
//   common-grid point).
// pfnKernelOnDataPoints: the kernel is taken on the lag times of measurement 1 instead of the common grid
//   (a distribution is simulated onto the data points).
// pfnSpeciesComponent: the component array of the current discrete species for a scan, on the common grid.
// pfnAmplitudesSolvedLinearly: the amplitudes of the discrete species are solved linearly afterwards.
// pfnTimeSlice: the scans of the current I(Rh,t) time slice, first..last.
#define TOLVEX_DLS_MODEL_SERVICES(X)                                                                       \
    X(pfnKernelColumn, DlsColumn(int))                                                                    \
    X(pfnKernelOnDataPoints, bool())                                                                      \
    X(pfnSpeciesComponent, DlsColumn(int))                                                                \
    X(pfnAmplitudesSolvedLinearly, bool())                                                                \
    X(pfnTimeSlice, void(int*, int*))

struct DlsModelServices {
    TOLVEX_DLS_MODEL_SERVICES(TOLVEX_DECLARE_HOOK)
};
void SetDlsModelServices(const DlsModelServices& services); // copied
const DlsModelServices& GetDlsModelServices();

// q^2 (1/m^2) of a measurement's constants, in single precision as the instrument converters store them.
float DlsScatteringVectorSquared(float refractiveIndex, float wavelength, float angleDegrees);

// The kernel columns of the I(Rh,t) time course for the scans of the current time slice, on the common grid.
// Polls KeyPressed once per scan (a key sets bAbort; the loop goes on, the caller stops). A measurement of
// the slice holding g(2)-1 gives "no field ACF in DLS distribution model" (ShowError, not fatal) before any
// column is written, and false; false too without a kernel target. True when every column was filled.
bool BuildDlsDistributionKernel();

// The distribution models (bModelDlsIRh, bModelDlsID): the kernel columns of the current grid point for all
// scans, with the same refusal of g(2)-1 data as above. Discrete species: the component arrays of the
// current species (amplitudes solved linearly or TI noise fitted), else the contribution added to ppfFit of
// every measurement, in the cumulant form while bDlsCumulants is set; the kind of the data is not checked.
// False when the distribution kernel is refused or has no target, true otherwise.
bool ComputeDlsModel();
