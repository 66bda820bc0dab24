/*
 * Holds the run and fit flags together with a private failure reason and outdated mark, which are
 * reached only through the functions here. A TResultValuesWatch copies the fit vector and fitting
 * limits when built and compares them again when destroyed, so a change within its scope marks the
 * result outdated.
 */
#include "fitting/run_state.h"

#include <iterator>

#include "data/scan_set.h"
#include "fitting/parameter_store.h"

char bComputing = 0;
char bModelComputed = 0;
char bFofMPlotPending = 0;
char bHiddenSolverOption = 0;
char bFitAvailable = 0;
char bRunFailed = 0;

namespace {
std::string szRunFailureReason;
bool bResultOutdated = false;
} // namespace

void FailRun(const std::string& reason) {
    // An empty first reason does not hold its place: the next one replaces it.
    if (!bRunFailed || szRunFailureReason.empty()) szRunFailureReason = reason;
    bRunFailed = 1;
}

void ClearRunFailure() {
    bRunFailed = 0;
    szRunFailureReason.clear();
    bResultOutdated = false;
}

const std::string& RunFailureReason() {
    return szRunFailureReason;
}

void MarkResultOutdated() {
    bResultOutdated = true;
}

bool ResultOutdated() {
    return bResultOutdated;
}

namespace {
std::vector<float> ValuesOfTheResult() {
    // Slot 0 is left out, as the slots in use count from 1.
    std::vector<float> values(std::begin(pfFitVector) + 1, std::end(pfFitVector));
    values.push_back(fFitLeftLim);
    values.push_back(fFitRightLim);
    return values;
}
} // namespace

TResultValuesWatch::TResultValuesWatch() : vValues(ValuesOfTheResult()) {}

TResultValuesWatch::~TResultValuesWatch() {
    // The comparison is exact: a value changed and set back leaves no mark, while a NaN counts as
    // a change.
    if (ValuesOfTheResult() != vValues) MarkResultOutdated();
}

void ResetRunState() {
    bComputing = 0;
    bModelComputed = 0;
    bFofMPlotPending = 0;
    bHiddenSolverOption = 0;
    bFitAvailable = 0;
    ClearRunFailure();
}
