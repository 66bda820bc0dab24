#include "fitting/commands/time_dependent_sm.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/commands/display_plots.h"
#include "fitting/commands/fit_runner.h"
#include "fitting/commands/serial_fit.h"
#include "data/initial_profile.h"
#include "data/radial_grid.h"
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

constexpr double kRpmToRadPerSec = 0.10471975511965977;

CVector* pTimeVector = nullptr;
CVector* pMVector = nullptr;
CCurve* pMwOfTimeCurve = nullptr;
int nArraySize = 0; // elements of the three result arrays
SetFitFunction pfnSetFit = &RunFit;

double ElapsedTime(int position) {
    return pScanHeaders[pnScanOrder[position]].dTime;
}

// The state common to both variants for the duration of the analysis: the parameter vector is kept, the
// best-parameter file is not written, the rmsd counts the current set.
class Analysis {
  public:
    explicit Analysis(TXLAWindow* window) : pWindow(window), saved(pfFitVector, pfFitVector + kFitVectorSlots + 1) {
        FreeTimeDependentSM();
        nTimeDependentScans = nScans;
        nArraySize = nScans - 1;
        pfTimeDependentTime = vector(1, nArraySize);
        pfTimeDependentM = vector(1, nArraySize);
        pfTimeDependentS = vector(1, nArraySize);
        for (int i = 1; i <= nArraySize; ++i)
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
        RestoreParameters();
        for (int run = 0; run < 2; ++run) {
            bSerialFitInterrupted = 0;
            if (!pfnSetFit(pWindow) || bSerialFitInterrupted) return false;
        }
        pfTimeDependentTime[element] = float(time);
        pfTimeDependentM[element] = pfFitVector[1];
        pfTimeDependentS[element] = pfFitVector[5];
        nTimeDependentPoints = element;
        return true;
    }

  private:
    void RestoreParameters() {
        std::copy(saved.begin(), saved.end(), pfFitVector);
        UnpackParameterVector();
    }
    TXLAWindow* pWindow;
    std::vector<float> saved;
};

} // namespace

SetFitFunction SetTimeDependentSetFit(SetFitFunction fit) {
    const SetFitFunction previous = pfnSetFit;
    pfnSetFit = fit ? fit : &RunFit;
    return previous;
}

bool FitTimeDependentSM(TXLAWindow* pWindow) {
    bTimeDependentIncreasingSets = 1;
    if (nScans < 2 || !pScanHeaders || !pnScanOrder) return false;
    Analysis analysis(pWindow);
    for (int i = 2; i <= nScans; ++i)
        if (!analysis.FitSet(1, i, i - 1, ElapsedTime(i))) break;
    return true;
}

bool FitTimeDependentSMdcdt(TXLAWindow* pWindow) {
    bTimeDependentIncreasingSets = 0;
    if (nScans < 2 || !pScanHeaders || !pnScanOrder) return false;
    const int W = std::max(nScansPerSet, 1);
    Analysis analysis(pWindow);
    SetInitialProfileFromFirstScan();
    bool going = true;
    for (int i = 2; going && i <= std::min(W, nScans); ++i)
        going = analysis.FitSet(1, i, i - 1, (ElapsedTime(1) + ElapsedTime(i)) / 2);
    for (int k = 1; going && k <= nScans - W; ++k) {
        SetInitialProfileFromScan(k);
        going = analysis.FitSet(k, k + W, k + W - 1, (ElapsedTime(k) + ElapsedTime(k + W)) / 2);
    }
    return true;
}

void SetInitialProfileFromFirstScan() {
    SetInitialProfileFromScan(1);
}

void SetInitialProfileFromScan(int k) {
    if (nScans < 1 || k < 1 || k > nScans || !pnScanOrder || !pnScanPoints || !ppfRadius || !ppfSignal) return;
    FreeInitialProfile();
    bSkipFirstScan = k == 1;
    const int s = pnScanOrder[k];
    const int n = pnScanPoints[s];
    if (n < 1) return;
    pfInitialRadius = vector(1, n);
    pfInitialSignal = vector(1, n);
    nInitialProfilePoints = n;
    for (int p = 1; p <= n; ++p) {
        pfInitialRadius[p] = ppfRadius[s][p];
        pfInitialSignal[p] = ppfSignal[s][p];
        if (ppfFit && ppfFit[s]) ppfFit[s][p] = ppfSignal[s][p];
    }
    const ScanHeader& h = pScanHeaders[s];
    ScanHeader& profile = InitialProfileHeader;
    std::memcpy(profile.szDescription, h.szDescription, sizeof profile.szDescription);
    profile.cType = h.cType;
    profile.nCell = h.nCell;
    profile.fTemperature = h.fTemperature;
    profile.fRotorSpeed = h.fRotorSpeed;
    profile.dTime = h.dTime;
    profile.dOmega2t = h.dOmega2t;
    profile.fWavelength = h.fWavelength;
    profile.nReplicates = h.nReplicates;
    profile.fMeniscus = h.fMeniscus;
    profile.nPoints = h.nPoints;
    if (bTimesFromW2t) {
        const double omega = double(h.fRotorSpeed) * kRpmToRadPerSec;
        if (omega > 0) profile.dTime = h.dOmega2t / (omega * omega);
    }
    if (pfnExtendInitialProfileToMeniscus) pfnExtendInitialProfileToMeniscus();
    if (pfnExtendInitialProfileToBottom) pfnExtendInitialProfileToBottom();
}

void WriteTimeDependentFiles(const float* times, const float* m, const float* s, int n) {
    const bool increasing = bTimeDependentIncreasingSets != 0;
    const auto write = [&](const float* y, const char* name) {
        CVector t, v;
        for (int i = 1; i <= n; ++i) {
            t.Append(times[i]);
            v.Append(y[i]);
        }
        CCurve curve(&t, &v);
        curve.WriteFile(DataFolderFile(name).c_str());
    };
    write(m, increasing ? "MW(t).dat" : "MWdcdt.dat");
    write(s, increasing ? "S(t).dat" : "Sdcdt.dat");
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
    if (n > 0) {
        pTimeVector->Wrap(pfTimeDependentTime, n, 1);
        pMVector->Wrap(pfTimeDependentM, n, 1);
    }
    pMwOfTimeCurve = new CCurve(pTimeVector, pMVector);
    WriteTimeDependentFiles(pfTimeDependentTime, pfTimeDependentM, pfTimeDependentS, n);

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
    pMwOfTimePlot->ToggleYFromZero();
    pMwOfTimePlot->ToggleConnectPoints();
}

TPicture RenderTimeDependentPlot() {
    if (!pMwOfTimePlot) return {};
    pMwOfTimePlot->Autoscale();
    if (!pMwOfTimePlot->Render() || !pMwOfTimePlot->hMetaFile) return {};
    return *pMwOfTimePlot->hMetaFile;
}

void FreeTimeDependentSM() {
    delete pMwOfTimePlot;
    delete pMwOfTimeCurve;
    delete pTimeVector;
    delete pMVector;
    pMwOfTimePlot = nullptr;
    pMwOfTimeCurve = nullptr;
    pTimeVector = pMVector = nullptr;
    if (pfTimeDependentTime) free_vector(pfTimeDependentTime, 1, nArraySize);
    if (pfTimeDependentM) free_vector(pfTimeDependentM, 1, nArraySize);
    if (pfTimeDependentS) free_vector(pfTimeDependentS, 1, nArraySize);
    pfTimeDependentTime = pfTimeDependentM = pfTimeDependentS = nullptr;
    nArraySize = 0;
    nTimeDependentPoints = 0;
}
