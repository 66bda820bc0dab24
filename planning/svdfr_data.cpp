/*
 * Writes simulated radial profiles as a text table with one row per radius and three columns per
 * time point, padding with zeros so that all rows have the same width.
 */
#include "planning/svdfr_data.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "planning/approach_to_eq_sim.h"

int WriteSvdfrData(const char* path, const CApproachToEqSim* sim, int maxCount) {
    if (!sim || !sim->ppfTotal || !sim->pfRadius) return 0;
    const int n = std::min(maxCount, sim->nTimePoints); // time points written
    const int m = sim->nRadii;
    if (n < 1) return 0;
    // The table has at least as many rows as time points: 50 radii and 80 times give 80 rows, the
    // last 30 of them zeros.
    const int rows = std::max(m, n);

    std::string name = path && *path ? std::string(path) : szTempFolder + "svdfrdata.dat";
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) {
        std::string text = "\n\aAttention: could not open " + name;
        ShowError(text.c_str(), 0);
        return 0;
    }
    for (int k = 1; k <= rows; ++k) {
        std::fprintf(f, "%e %e %e ", 0.0, 0.0, 0.0);
        for (int j = 1; j <= n; ++j) {
            double r = 0.0, c = 0.0;
            if (k <= m) {
                r = sim->pfRadius[k];
                c = sim->ppfTotal[j][k];
            }
            std::fprintf(f, "%e %e %e ", r, c, c);
        }
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    return n;
}
