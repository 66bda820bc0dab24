/*
 * Fixes a test node and its threshold from the start profile, then compares the current profile
 * with them, so the choice must run once that profile is filled and before it is stepped.
 */
#include "lamm_variants/depletion_stop.h"

#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "lamm/solver_state.h"

int nDepletionTestPoint = 1;
float fDepletionStopLevel = 0;
char bDepletionTestActive = 0;

void ChooseDepletionTestPoint() {
    const TLammSolverState& st = LammSolverState;
    const int n = SimulationArraysSize();
    bDepletionTestActive = 0;
    if (n < 1 || !pdSimRadius || !pdSimProfile || st.dSolverS == 0) return;
    int k = 0;
    if (st.dSolverS > 0) {
        // Stays the last node when no radius exceeds the right limit.
        k = n;
        for (int i = 1; i <= n; ++i)
            if (pdSimRadius[i] > fFitRightLim) {
                k = i;
                break;
            }
    } else {
        k = 1;
        // Without a break the last match wins; node 1 stays if none matches.
        for (int i = 1; i <= n; ++i)
            if (pdSimRadius[i] <= fFitLeftLim) k = i;
    }
    nDepletionTestPoint = k;
    fDepletionStopLevel = float(fDepletionStopFraction * pdSimProfile[k]);
    bDepletionTestActive = 1;
}

char DepletionReached(int nActiveStart) {
    if (!bDepletionTestActive || InhomogeneousSolvent.bInhomogeneousSolvent || bModelZoneCentrifugation) return 0;
    const int k = nDepletionTestPoint;
    if (k < 1 || k > SimulationArraysSize() || !pdSimProfile) return 0;
    // A start value of 0 gives level 0, and the strict comparison then ignores a concentration
    // still at 0.
    return (pdSimProfile[k] < fDepletionStopLevel || nActiveStart > k) ? 1 : 0;
}
