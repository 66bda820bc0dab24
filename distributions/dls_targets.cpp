/*
 * Gives the light-scattering correlation model its targets and switches through five callbacks.
 * Each callback reads the program's globals at the moment it is called, so the current grid point
 * or species must be set before the model is evaluated, while installation is needed just once.
 */
#include "distributions/dls_targets.h"

#include <algorithm>

#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/dls_model.h"

namespace {

// The kernel matrix holds nGridPoints values per column (AllocKernelMatrix with the common grid).
DlsColumn KernelColumn(int scan) {
    // DistributionUnknowns sets the upper bound, so under a 2-D grid the index may run past
    // nDistributionPoints, up to nSizeShapePoints.
    if (!pppfKernel || iCurrentGridPoint < 1 || iCurrentGridPoint > DistributionUnknowns() || scan < 1 ||
        scan > nScans)
        return {};
    return {pppfKernel[iCurrentGridPoint][scan], nGridPoints};
}

bool KernelOnDataPoints() {
    return bFixedDistribution != 0;
}

DlsColumn SpeciesComponent(int scan) {
    if (iCurrentSpecies < 1 || iCurrentSpecies > 4 || !pppfSpeciesSignal[iCurrentSpecies] || scan < 1 ||
        scan > nSpeciesSignalScans)
        return {};
    // The length is the species arrays' own point count, not nGridPoints.
    return {pppfSpeciesSignal[iCurrentSpecies][scan], nSpeciesSignalGridPoints};
}

bool AmplitudesSolvedLinearly() {
    return bSolveAmplitudes != 0;
}

void TimeSlice(int* first, int* last) {
    *first = iTimeWindowFirst;
    *last = iTimeWindowLast;
}

} // namespace

void InstallDlsModelServices() {
    DlsModelServices services;
    services.pfnKernelColumn = &KernelColumn;
    services.pfnKernelOnDataPoints = &KernelOnDataPoints;
    services.pfnSpeciesComponent = &SpeciesComponent;
    services.pfnAmplitudesSolvedLinearly = &AmplitudesSolvedLinearly;
    services.pfnTimeSlice = &TimeSlice;
    SetDlsModelServices(services);
}
