// What the result codes of a Lamm equation solution mean for the solver state; the installed report shows
// them.
#include "fitting/lamm_error_report.h"

#include "fitting/run_state.h"

char bFitRunning = 0;
char bDiscretizationWarned = 0;

namespace {

LammErrorReportHandler pfnReport = nullptr;

} // namespace

LammErrorReportHandler SetLammErrorReportHandler(LammErrorReportHandler h) {
    LammErrorReportHandler previous = pfnReport;
    pfnReport = h;
    return previous;
}

const char* LammSolverFailure(int code) {
    switch (code) {
    case 1: return "the Lamm equation's arrays could not be allocated";
    case 2: return "discretization error in the Lamm equation";
    case 3: return "singular tridiagonal matrix in the Lamm equation";
    case 4: return "invalid settings of the Lamm equation";
    case 5: return "rotor acceleration too slow for the first scan";
    case 6: return "nonideal parameters of the Lamm equation refused";
    default: return nullptr;
    }
}

void ReportLammSolverError(TXLAWindow* window, int code) {
    const char* failure = LammSolverFailure(code);
    if (!failure) return; // solved
    FailRun(failure); // no solution, or one the step control or the tridiagonal solve gave up on
    switch (code) {
    case 2:
        LammSolverState.bDiscretizationFailed = 1;
        if (bFitRunning) {
            if (bDiscretizationWarned) return; // once per fit
            bDiscretizationWarned = 1;
        }
        break;
    case 3:
        LammSolverState.bTridagFailed = 1;
        break;
    case 4:
        return; // reported by the solver itself
    default:
        break;
    }
    if (pfnReport) pfnReport(window, code);
}
