#include "fitting/inhomogeneous_solvent.h"

#include <cstdlib>

#include "numerics/error_box.h"

TInhomogeneousSolvent InhomogeneousSolvent;
char bApparentVbar = 0;

void FreeSolventCoefficients() {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    std::free(is.pdDensityCoefficients);
    std::free(is.pdViscosityCoefficients);
    is.pdDensityCoefficients = is.pdViscosityCoefficients = nullptr;
    is.nDensityCoefficients = is.nViscosityCoefficients = 0;
}

double* ReadCheckedCoefficientFile(TCoefficientFile file, const std::string& path, double loading,
                                   int* count) {
    std::string fault;
    double* a = ReadCoefficientFileChecked(file, path, loading, count, fault);
    if (!a) ShowError(fault.c_str(), 0);
    return a;
}

void ResetInhomogeneousSolvent() {
    FreeSolventCoefficients();
    InhomogeneousSolvent = TInhomogeneousSolvent{};
}
