#include "fitting/run_state.h"

char bComputing = 0;
char bModelComputed = 0;
char bFofMPlotPending = 0;
char bHiddenSolverOption = 0;
char bFitAvailable = 0;
char bRunFailed = 0;

namespace {
std::string szRunFailureReason;
} // namespace

void FailRun(const std::string& reason) {
    if (!bRunFailed || szRunFailureReason.empty()) szRunFailureReason = reason;
    bRunFailed = 1;
}

void ClearRunFailure() {
    bRunFailed = 0;
    szRunFailureReason.clear();
}

const std::string& RunFailureReason() {
    return szRunFailureReason;
}

void ResetRunState() {
    bComputing = 0;
    bModelComputed = 0;
    bFofMPlotPending = 0;
    bHiddenSolverOption = 0;
    bFitAvailable = 0;
    ClearRunFailure();
}
