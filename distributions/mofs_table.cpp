/*
 * Turns a sedimentation value into a molar mass by linear interpolation in a two-column table held
 * in global 1-based arrays. Loading replaces the arrays as a whole and lookups only read them,
 * while freeing is also the first step of each load. The functions are reached through pointers in
 * hook structures, which InstallMofSTable has to fill first.
 */
#include "distributions/mofs_table.h"

#include <string>

#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "numerics/error_box.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "numerics/services/paths.h"

char bMofSTableLoaded = 0;
int nMofSTableRows = 0;
double* pdMofSTableS = nullptr;
double* pdMofSTableM = nullptr;

bool LoadMofSTable() {
    FreeMofSTable();
    int rows = 0;
    float** m = ReadMatrixFileColumns(szMofsPath.c_str(), 2, rows);
    if (!m) return false;
    if (rows < 2) {
        free_matrix(m, 1, 2, 1, rows > 0 ? rows : 1);
        ShowError(("\n\aAttention: could not read from " + szMofsPath).c_str(), 0);
        return false;
    }
    pdMofSTableS = dvector(1, rows);
    pdMofSTableM = dvector(1, rows);
    for (int i = 1; i <= rows; ++i) {
        pdMofSTableS[i] = m[1][i];
        pdMofSTableM[i] = m[2][i];
    }
    free_matrix(m, 1, 2, 1, rows);
    // FreeMofSTable passes this count to free_dvector, so it must stay equal to the length both
    // arrays were allocated with.
    nMofSTableRows = rows;
    bMofSTableLoaded = 1;
    return true;
}

double MofSFromTable(double s, double /*T*/) {
    if (!bMofSTableLoaded || nMofSTableRows < 2) return 1.0;
    const double* S = pdMofSTableS;
    const double* M = pdMofSTableM;
    const int n = nMofSTableRows;
    const double s20 = s * (1.0 - double(fVbar) * double(fWaterDensity20)) / (1.0 - double(fVbarRho)) *
                       double(fBufferViscosity);
    double s1, m1, s2, m2;
    if (s20 < S[1]) {
        s1 = 0, m1 = 0, s2 = S[1], m2 = M[1];
    } else if (s20 > S[n]) {
        s1 = S[n - 1], m1 = M[n - 1], s2 = S[n], m2 = M[n];
    } else if (s20 == S[n]) {
        return M[n] * 1000.0;
    } else {
        // Ends at the first row above s20, or at row n. With rows (2, 20) and (4, 60), s20 = 3
        // gives 20 + 1 * 40 / 2 = 40 kDa, returned as 40000; s20 equal to S[1] stops at i = 2 and
        // gives M[1].
        int i = 2;
        while (i < n && !(S[i] > s20))
            ++i;
        s1 = S[i - 1], m1 = M[i - 1], s2 = S[i], m2 = M[i];
    }
    if (s2 == s1) return 1.0;
    return (m1 + (s20 - s1) * (m2 - m1) / (s2 - s1)) * 1000.0;
}

void FreeMofSTable() {
    if (pdMofSTableS) free_dvector(pdMofSTableS, 1, nMofSTableRows);
    if (pdMofSTableM) free_dvector(pdMofSTableM, 1, nMofSTableRows);
    pdMofSTableS = pdMofSTableM = nullptr;
    nMofSTableRows = 0;
    bMofSTableLoaded = 0;
}

void InstallMofSTable() {
    DistributionGridServices.pfnLoadMofSTable = &LoadMofSTable;
    DistributionDisplay.pfnMofSFromTable = &MofSFromTable;
    DistributionDisplay.pfnFreeMofSTable = &FreeMofSTable;
    DistributionDisplay.pfnWriteWormChainMofSTable = [] {
        // Without a stored distribution or its molar mass grid the hook does nothing, so no file
        // is written.
        if (nDistributionPoints < 1 || !pDistribution[0] || !pfMolarMassGrid) return;
        WriteWormChainMofSTable(nDistributionPoints, pDistribution[0], pfMolarMassGrid, szWormChainMofsPath.c_str());
    };
}
