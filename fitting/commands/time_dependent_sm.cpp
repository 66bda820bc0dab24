/*
 * Runs the same fit on a sequence of scan sets and gathers one point per set in three shared
 * arrays indexed from 1. Both entry points build an Analysis object, which allocates the arrays
 * and switches the global fit modes, and then call FitSet for one set after another. Its
 * destructor puts the parameters back, writes the files and builds the plot, so an analysis cut
 * short by a failed fit still delivers the points it has. The file-name flag has to be set before
 * that destructor runs.
 */
#include "fitting/commands/time_dependent_sm.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "display/commands/display_plots.h"
#include "fitting/commands/fit_runner.h"
#include "fitting/commands/serial_fit.h"
#include "data/scan_set.h"
#include "distributions/variant_evaluation.h"
#include "fitting/fit_state.h"
#include "fitting/parameter_store.h"
#include "fitting/time_dependent_fit.h"
#include "lamm/lamm_settings.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/services/sounds.h"
#include "plot/filled_picture.h"
#include "plot/winplot.h"

int nScansPerSet = 4;
int nTimeDependentScans = 0;
int nTimeDependentPoints = 0;
float* pfTimeDependentTime = nullptr;
float* pfTimeDependentM = nullptr;
float* pfTimeDependentS = nullptr;
char bTimeDependentIncreasingSets = 0;
CWINPlot* pMwOfTimePlot = nullptr;

namespace {

CVector* pTimeVector = nullptr;
CVector* pMVector = nullptr;
CCurve* pMwOfTimeCurve = nullptr;
// Never null, because SetTimeDependentSetFit turns a null argument into RunFit; FitSet therefore
// calls it without a check.
SetFitFunction pfnSetFit = &RunFit;

// Goes through pnScanOrder, so the position counts in scan order and is not an index into the
// headers. Both arrays must exist, which the two fit commands check before they pass this function
// on.
double ElapsedTime(int position) {
    return pScanHeaders[pnScanOrder[position]].dTime;
}

// The state common to both variants for the duration of the analysis: the parameter vector is kept, the
// best-parameter file is not written, the rmsd counts the current set.
class Analysis {
  public:
    explicit Analysis(TXLAWindow* window) : pWindow(window), saved(SaveParameterValues()) {
        // Must come before nTimeDependentScans is overwritten: the release works out the length of
        // the old arrays from the old count.
        FreeTimeDependentSM();
        nTimeDependentScans = nScans;
        // Growing sets start with two scans, so 10 scans give 9 sets, 1..2 to 1..10. The callers
        // refuse fewer than two scans, which keeps n at 1 or more.
        const int n = nTimeDependentScans - 1;
        pfTimeDependentTime = vector(1, n);
        pfTimeDependentM = vector(1, n);
        pfTimeDependentS = vector(1, n);
        for (int i = 1; i <= n; ++i)
            pfTimeDependentTime[i] = pfTimeDependentM[i] = pfTimeDependentS[i] = 0;
        nTimeDependentPoints = 0;
        fLammTolerance = kTimeDependentTolerance;
        bSaveBestParameters = 0;
        bTimeDependentFit = 1;
    }
    ~Analysis() {
        RestoreParameters();
        BuildTimeDependentPlot();
        bTimeDependentFit = 0;
        // Moving sets leave a later scan as the initial profile; this returns to the first one.
        SetInitialProfileFromFirstScan();
        bSaveBestParameters = 1;
        PlayFitDoneSound();
    }
    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;

    // Fits the set of positions first..last twice from the kept parameters and stores element `element`
    // with the time given; false (nothing stored) when a fit could not run or was stopped by a key press.
    bool FitSet(int first, int last, int element, double time) {
        nTimeFitFirstScan = first;
        nTimeFitLastScan = last;
        // Done once per set and not between the two runs, so each set starts from the same values
        // while the second run carries on from what the first one left.
        RestoreParameters();
        for (int run = 0; run < 2; ++run) {
            // Cleared before each run so that an interruption noted earlier cannot end this set.
            bSerialFitInterrupted = 0;
            if (!pfnSetFit(pWindow) || bSerialFitInterrupted) return false;
        }
        pfTimeDependentTime[element] = float(time);
        pfTimeDependentM[element] = pfFitVector[1];
        pfTimeDependentS[element] = pfFitVector[5];
        // The count is simply the last element stored, so sets must arrive in ascending order
        // without gaps. If the set for element 4 fails, the count stays 3.
        nTimeDependentPoints = element;
        return true;
    }

  private:
    void RestoreParameters() {
        RestoreParameterValues(saved);
        UnpackParameterVector();
    }
    TXLAWindow* pWindow;
    TParameterValues saved; // the values of the vector and the store before the first fit
};

} // namespace

SetFitFunction SetTimeDependentSetFit(SetFitFunction fit) {
    const SetFitFunction previous = pfnSetFit;
    pfnSetFit = fit ? fit : &RunFit;
    return previous;
}

bool FitTimeDependentSM(TXLAWindow* pWindow) {
    // Set ahead of the checks, so it changes even when the command returns false.
    bTimeDependentIncreasingSets = 1;
    if (nScans < 2 || !pScanHeaders || !pnScanOrder) return false;
    Analysis analysis(pWindow);
    for (const TTimeDependentSet& set : TimeDependentSets(false, nScans, nScansPerSet, &ElapsedTime))
        if (!analysis.FitSet(set.nFirst, set.nLast, set.nElement, set.dTime)) break;
    return true;
}

bool FitTimeDependentSMdcdt(TXLAWindow* pWindow) {
    bTimeDependentIncreasingSets = 0;
    if (nScans < 2 || !pScanHeaders || !pnScanOrder) return false;
    Analysis analysis(pWindow);
    SetInitialProfileFromFirstScan();
    for (const TTimeDependentSet& set : TimeDependentSets(true, nScans, nScansPerSet, &ElapsedTime)) {
        // A set without a profile scan keeps the profile already in place. The change has to
        // precede the fit that uses it.
        if (set.nProfileScan > 0) SetInitialProfileFromScan(set.nProfileScan);
        if (!analysis.FitSet(set.nFirst, set.nLast, set.nElement, set.dTime)) break;
    }
    return true;
}

void BuildTimeDependentPlot() {
    delete pMwOfTimePlot;
    delete pMwOfTimeCurve;
    delete pTimeVector;
    delete pMVector;
    pMwOfTimePlot = nullptr;
    pMwOfTimeCurve = nullptr;
    const int n = nTimeDependentPoints;
    pTimeVector = new CVector;
    pMVector = new CVector;
    // Without points the vectors stay empty and the curve is not added to the plot, but the plot
    // object is still created and the file writer is still called with n = 0.
    if (n > 0) {
        pTimeVector->Wrap(pfTimeDependentTime, n, 1);
        pMVector->Wrap(pfTimeDependentM, n, 1);
    }
    pMwOfTimeCurve = new CCurve(pTimeVector, pMVector);
    WriteTimeDependentFiles(bTimeDependentIncreasingSets != 0, pfTimeDependentTime, pfTimeDependentM,
                            pfTimeDependentS, n);

    pMwOfTimePlot = new CWINPlot;
    const TPanelRect rc = DataPanelRect();
    pMwOfTimePlot->SetRect(rc.top, rc.left, rc.bottom, rc.right);
    if (n > 0) {
        pMwOfTimePlot->AddCurve(pMwOfTimeCurve);
        pMwOfTimePlot->SetCurveStyle(0, 6);
    }
    pMwOfTimePlot->nSymbolHalfSize = 8;
    pMwOfTimePlot->SetXLabel("time [sec]");
    pMwOfTimePlot->SetYLabel("MWapp [Da]");
    // These calls flip a state rather than set it, so they belong here, once, on a newly made
    // plot.
    pMwOfTimePlot->ToggleYFromZero();
    pMwOfTimePlot->ToggleConnectPoints();
}

TPicture RenderTimeDependentPlot() {
    if (!pMwOfTimePlot) return {};
    pMwOfTimePlot->Autoscale();
    const std::unique_ptr<TPicture> filled = RenderPlotFilled(*pMwOfTimePlot); // the plot fills the copy
    return filled ? *filled : TPicture{};
}

void FreeTimeDependentSM() {
    delete pMwOfTimePlot;
    delete pMwOfTimeCurve;
    delete pTimeVector;
    delete pMVector;
    pMwOfTimePlot = nullptr;
    pMwOfTimeCurve = nullptr;
    pTimeVector = pMVector = nullptr;
    // Read before the count is zeroed below; free_vector needs the same bounds that vector was
    // given.
    const int n = nTimeDependentScans - 1; // the arrays' length
    if (pfTimeDependentTime) free_vector(pfTimeDependentTime, 1, n);
    if (pfTimeDependentM) free_vector(pfTimeDependentM, 1, n);
    if (pfTimeDependentS) free_vector(pfTimeDependentS, 1, n);
    pfTimeDependentTime = pfTimeDependentM = pfTimeDependentS = nullptr;
    nTimeDependentScans = 0;
    nTimeDependentPoints = 0;
}
