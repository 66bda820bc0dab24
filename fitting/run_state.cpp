#include "fitting/run_state.h"

char bComputing = 0;
char bModelComputed = 0;
char bFofMPlotPending = 0;
char bHiddenSolverOption = 0;
char bFitAvailable = 0;
char bRunFailed = 0;

void ResetRunState() {
    bComputing = 0;
    bModelComputed = 0;
    bFofMPlotPending = 0;
    bHiddenSolverOption = 0;
    bFitAvailable = 0;
    bRunFailed = 0;
}
