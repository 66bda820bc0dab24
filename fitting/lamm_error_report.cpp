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

void ReportLammSolverError(TXLAWindow* window, int code) {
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
    case 1:
    case 5:
    case 6:
        bRunFailed = 1; // refused: no solution was computed
        break;
    case 4:
        bRunFailed = 1;
        return; // reported by the solver itself
    default:
        return; // solved
    }
    if (pfnReport) pfnReport(window, code);
}
