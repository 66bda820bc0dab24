// State of the Run and Fit commands that the engines, the display and the data loaders read.
#pragma once

#include <string>
#include <vector>

extern char bComputing;     // a Run or a generation computes (engines and display read it) (0)
extern char bModelComputed; // a model was computed at least once since start; set by every Run and Fit (0)
extern char
    bFofMPlotPending; // the next distribution-plot set-up takes the f(M) layout; Run and Fit clear it (0)
extern char bHiddenSolverOption; // the Lamm stepping goes on after the last scan (the solvers'
                                 // bContinueAfterLastScan) (0)
extern char bFitAvailable;       // the fit arrays hold a computed model; every load clears it (0)
extern char bRunFailed; // the last Run or Fit could not compute its model: no result is shown (0)

// Why the model could not be computed: the fit information shows it in place of the rmsd. FailRun sets
// bRunFailed; the first reason since ClearRunFailure stays (a refusal's consequences do not replace its
// cause). ClearRunFailure starts a Run, a Fit and every evaluation of a model; it also ends the mark of
// MarkResultOutdated.
void FailRun(const std::string& reason);
void ClearRunFailure();
const std::string& RunFailureReason();

// The values of the model changed after its result was computed (the Parameters dialog, the meniscus and
// bottom with their limits): the fit information shows no rmsd and no residual statistics beside them until
// the next computation.
void MarkResultOutdated();
bool ResultOutdated();
// Calls MarkResultOutdated at its end when the values of the parameter vector or the fitting range differ
// from those at its start (the span of a command that may change them).
class TResultValuesWatch {
  public:
    TResultValuesWatch();
    ~TResultValuesWatch();
    TResultValuesWatch(const TResultValuesWatch&) = delete;
    TResultValuesWatch& operator=(const TResultValuesWatch&) = delete;

  private:
    std::vector<float> vValues; // slots 1..34, then the fitting range
};

// Everything above back to its initial value (the program's start, and tests).
void ResetRunState();
