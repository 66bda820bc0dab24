#include "fitting/inhomogeneous_solvent.h"

#include <cstdlib>

#include "numerics/cvector.h"

TInhomogeneousSolvent InhomogeneousSolvent;
char bApparentVbar = 0;

void FreeSolventCoefficients() {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    std::free(is.pdDensityCoefficients);
    std::free(is.pdViscosityCoefficients);
    is.pdDensityCoefficients = is.pdViscosityCoefficients = nullptr;
    is.nDensityCoefficients = is.nViscosityCoefficients = 0;
}

double* ReadCoefficientFile(const char* path, int* count) {
    *count = 0;
    CVector values;
    values.ReadFile(path);
    const int n = int(values.nCount);
    if (n < 1) return nullptr;
    double* a = static_cast<double*>(std::calloc(std::size_t(n) + 1, sizeof(double)));
    if (!a) return nullptr;
    for (int k = 1; k <= n; ++k)
        a[k] = double(values.pfData[k - 1]);
    *count = n;
    return a;
}

void ResetInhomogeneousSolvent() {
    FreeSolventCoefficients();
    InhomogeneousSolvent = TInhomogeneousSolvent{};
}
