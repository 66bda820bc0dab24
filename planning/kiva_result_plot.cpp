#include "planning/kiva_result_plot.h"

#include <cstdio>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"
#include "plot/adhoc_plot.h"
#include "plot/winplot.h"

CAdHocPlot* pKivaAdHocPlot = nullptr;
CWINPlot* pKivaApproachPlot = nullptr;

CWINPlot* pKivaRadialPlot = nullptr;
int nKivaRadialRefPoints = 0, nKivaRadialBestPoints = 0;
float* pfKivaRadialRefRadius = nullptr;
float* pfKivaRadialRefDiff = nullptr;
float* pfKivaRadialBestRadius = nullptr;
float* pfKivaRadialBestDiff = nullptr;
CVector *pKivaRadialRefRadiusView = nullptr, *pKivaRadialRefDiffView = nullptr,
        *pKivaRadialBestRadiusView = nullptr, *pKivaRadialBestDiffView = nullptr;
CCurve *pKivaRadialRefCurve = nullptr, *pKivaRadialBestCurve = nullptr;

std::string szKivaStatusConst, szKivaStatusResult, szKivaStatusInitial;

namespace {

CAdHocPlot* pOwnedAdHocPlot = nullptr; // the ad-hoc plot created last, shown or forgotten

float Slot(int i) {
    return fSimAppEqParams[i].f;
}

// Adds a copy of the simulation's rms difference to equilibrium against time (h); -1 when it has none.
int AddRmsCourse(CAdHocPlot* plot, const CApproachToEqSim* sim) {
    if (!sim || sim->nTimePoints < 1 || !sim->pfTimeHours || !sim->pfRmsDeviation) return -1;
    int n = sim->nTimePoints;
    return plot->AddSeries(n, copy_vector(sim->pfTimeHours, n), copy_vector(sim->pfRmsDeviation, n));
}

// The simulation holds total profiles and an equilibrium at its compared time point.
bool HasProfiles(const CApproachToEqSim* sim) {
    return sim && sim->nRadii >= 1 && sim->pfRadius && sim->pfEquilibrium && sim->ppfTotal &&
           sim->iEqIndexRms >= 1 && sim->iEqIndexRms <= sim->nTimePoints && sim->ppfTotal[sim->iEqIndexRms];
}

// Difference to equilibrium at the compared time point, pfEquilibrium - k x total, as a new array
// [1..nRadii].
float* DifferenceToEquilibrium(const CApproachToEqSim* sim, float k) {
    const float* total = sim->ppfTotal[sim->iEqIndexRms];
    float* d = vector(1, sim->nRadii);
    for (int i = 1; i <= sim->nRadii; ++i)
        d[i] = sim->pfEquilibrium[i] - k * total[i];
    return d;
}

CVector* ViewOf(float* v, int n) {
    CVector* view = new CVector;
    view->Wrap(v, n, 1);
    return view;
}

// A simulation evaluated against the equilibrium whose difference never fell below the target.
bool NotReached(const CApproachToEqSim* sim) {
    return sim && sim->pfRmsDeviation && !sim->bEqReached;
}

void WriteStatusLines() {
    char text[64];
    if (bKivaConstSpeedValid) {
        // The reference's own time: the time span (slot 2) also changes with a loaded profile.
        if (NotReached(pAppEqSimConstSpeed))
            std::snprintf(text, sizeof text, "teq constant speed:  not reached");
        else
            std::snprintf(text, sizeof text, "teq constant speed:  %.1fh", fConstSpeedTeqHours);
        szKivaStatusConst = text;
    } else {
        szKivaStatusConst.clear(); // a failed reference leaves no time of its own
    }
    if (bKivaResultValid && pAppEqSimTool) {
        if (NotReached(pAppEqSimTool))
            std::snprintf(text, sizeof text, "teq kiVA:  not reached");
        else
            std::snprintf(text, sizeof text, "teq kiVA:  %.1fh", pAppEqSimTool->fTimeToEqRms / 3600.f);
        szKivaStatusResult = text;
    } else {
        szKivaStatusResult.clear(); // no plan of the parameters in force
    }
    if (bContinueHistory) {
        std::snprintf(text, sizeof text, "initial condition %.1f sec of ", Slot(kKivaHistoryDuration));
        szKivaStatusInitial = text + szHistoryFileName; // the path is never cut
    } else if (bKivaConstSpeedValid || bKivaResultValid) {
        if (Slot(kKivaInitialRpm) == 0.f) {
            szKivaStatusInitial = "initial condition from rest";
        } else {
            std::snprintf(text, sizeof text, "initial condition SE at %f rpm", Slot(kKivaInitialRpm));
            szKivaStatusInitial = text;
        }
    } else {
        szKivaStatusInitial.clear(); // nothing computed for the parameters in force
    }
}

} // namespace

void BuildKivaRadialInset(const CApproachToEqSim* ref, const CApproachToEqSim* best, bool bZerosWithoutBest,
                          unsigned refColor) {
    FreeKivaRadialPlot();
    if (!HasProfiles(ref)) return;

    // With an initial concentration step the simulated column may hold another mass than the equilibrium
    // profile; the compared profile is scaled to the equilibrium's mass (integral of r c dr).
    float k = 1.f;
    if (Slot(kKivaInitialStepRadius) > Slot(kKivaMeniscus)) {
        float q = ref->WeightedRadialIntegral(ref->ppfTotal[ref->iEqIndexRms]);
        if (q > 0.f) k = ref->WeightedRadialIntegral(ref->pfEquilibrium) / q;
    }
    nKivaRadialRefPoints = ref->nRadii;
    pfKivaRadialRefRadius = copy_vector(ref->pfRadius, ref->nRadii);
    pfKivaRadialRefDiff = DifferenceToEquilibrium(ref, k);

    const bool bBest = HasProfiles(best);
    const bool bZeros = !bBest && bZerosWithoutBest; // a line of zeros on the reference's radii
    if (bBest) {
        nKivaRadialBestPoints = best->nRadii;
        pfKivaRadialBestRadius = copy_vector(best->pfRadius, best->nRadii);
        pfKivaRadialBestDiff = DifferenceToEquilibrium(best, k);
    } else if (bZeros) {
        nKivaRadialBestPoints = ref->nRadii;
        pfKivaRadialBestRadius = copy_vector(ref->pfRadius, ref->nRadii);
        pfKivaRadialBestDiff = vector(1, ref->nRadii);
    }

    pKivaRadialRefRadiusView = ViewOf(pfKivaRadialRefRadius, nKivaRadialRefPoints);
    pKivaRadialRefDiffView = ViewOf(pfKivaRadialRefDiff, nKivaRadialRefPoints);
    pKivaRadialRefCurve = new CCurve(pKivaRadialRefRadiusView, pKivaRadialRefDiffView);
    if (pfKivaRadialBestDiff) {
        pKivaRadialBestRadiusView = ViewOf(pfKivaRadialBestRadius, nKivaRadialBestPoints);
        pKivaRadialBestDiffView = ViewOf(pfKivaRadialBestDiff, nKivaRadialBestPoints);
        pKivaRadialBestCurve = new CCurve(pKivaRadialBestRadiusView, pKivaRadialBestDiffView);
    }

    pKivaRadialPlot = new CWINPlot;
    pKivaRadialPlot->SetRect(kKivaPanelTop + 100, kKivaPanelLeft + 500, kKivaPanelBottom - 500,
                             kKivaPanelRight - 50);
    pKivaRadialPlot->SetXLabel("radius (cm)");
    pKivaRadialPlot->SetYLabel("difference to eq");
    pKivaRadialPlot->AddCurve(pKivaRadialRefCurve);
    pKivaRadialPlot->SetCurveColor(0, refColor);
    pKivaRadialPlot->SetCurveRange(0, ref->iFirstCompared, ref->iLastCompared);
    if (pKivaRadialBestCurve) {
        pKivaRadialPlot->AddCurve(pKivaRadialBestCurve);
        pKivaRadialPlot->SetCurveColor(1, kKivaBestColor);
        if (bBest)
            pKivaRadialPlot->SetCurveRange(1, best->iFirstCompared, best->iLastCompared);
        else
            pKivaRadialPlot->SetCurveRange(1, 1, 2);
    }
}

void SetKivaAdHocPlot(CAdHocPlot* plot) {
    if (pOwnedAdHocPlot != plot) delete pOwnedAdHocPlot;
    pOwnedAdHocPlot = plot;
    pKivaAdHocPlot = plot;
    pKivaApproachPlot = plot ? plot->pPlot : nullptr;
}

CAdHocPlot* KivaOwnedAdHocPlot() {
    return pOwnedAdHocPlot;
}

void FreeKivaRadialPlot() {
    delete pKivaRadialPlot; // before the curves it borrows
    pKivaRadialPlot = nullptr;
    delete pKivaRadialRefCurve;
    delete pKivaRadialBestCurve;
    pKivaRadialRefCurve = pKivaRadialBestCurve = nullptr;
    for (CVector** view : {&pKivaRadialRefRadiusView, &pKivaRadialRefDiffView, &pKivaRadialBestRadiusView,
                           &pKivaRadialBestDiffView}) {
        delete *view;
        *view = nullptr;
    }
    for (float** v : {&pfKivaRadialRefRadius, &pfKivaRadialRefDiff})
        if (*v) free_vector(*v, 1, nKivaRadialRefPoints), *v = nullptr;
    for (float** v : {&pfKivaRadialBestRadius, &pfKivaRadialBestDiff})
        if (*v) free_vector(*v, 1, nKivaRadialBestPoints), *v = nullptr;
    nKivaRadialRefPoints = nKivaRadialBestPoints = 0;
}

void FreeKivaPlots() {
    SetKivaAdHocPlot(nullptr);
    FreeKivaRadialPlot();
}

bool PaintKivaResults(TXLAWindow*) {
    if (!pAppEqSimTool) return false;
    CAdHocPlot* adhoc = new CAdHocPlot;
    SetKivaAdHocPlot(adhoc);
    CWINPlot* plot = adhoc->pPlot;

    if (bKivaConstSpeedValid || bKivaResultValid) bKivaShowDifference = true;

    int iSpeed = -1, iConstant = -1, iBest = -1;
    if (bKivaProfileLoaded) {
        int n = 0;
        float *hours = nullptr, *rpm = nullptr;
        if (pAppEqSimTool->SpeedTimeCourse(&n, &hours, &rpm)) {
            // The speed axis is mapped onto the difference axis once differences are shown.
            if (bKivaShowDifference && fRpmAxisMax > 0.f)
                for (int i = 1; i <= n; ++i)
                    rpm[i] *= fDiffAxisMax / fRpmAxisMax;
            iSpeed = adhoc->AddSeries(n, hours, rpm);
        }
    }
    if (bKivaConstSpeedValid) iConstant = AddRmsCourse(adhoc, pAppEqSimConstSpeed);
    if (bKivaResultValid) iBest = AddRmsCourse(adhoc, pAppEqSimTool);
    if (plot->nCurves == 0) adhoc->AddSeries(0, nullptr, nullptr); // the empty frame

    plot->SetRect(kKivaPanelTop, kKivaPanelLeft, kKivaPanelBottom, kKivaPanelRight);
    float yMax = bKivaProfileLoaded && !bKivaShowDifference ? fRpmAxisMax : fDiffAxisMax;
    plot->SetRange(0.f, Slot(kKivaMaxSimTime) / 3600.f, 0.f, yMax);
    plot->SetXLabel("time (h)");
    if (!bKivaShowDifference)
        plot->SetYLabel("rotor speed");
    else if (bKivaProfileLoaded)
        plot->SetYLabel("difference to eq / rotor speed");
    else
        plot->SetYLabel("difference to eq");
    plot->SetCurveColor(iBest, kKivaBestColor); // an index of -1 is ignored
    plot->SetCurveColor(iSpeed, kKivaProfileColor);
    plot->SetCurveColor(iConstant, kKivaConstantColor);

    // no result yet: a line of zeros in the place of the best result; no reference of the parameters in
    // force: no inset
    if (bKivaConstSpeedValid && pAppEqSimConstSpeed)
        BuildKivaRadialInset(pAppEqSimConstSpeed, bKivaResultValid ? pAppEqSimTool : nullptr,
                             !bKivaResultValid, kKivaConstantColor);
    else
        FreeKivaRadialPlot();
    WriteStatusLines();
    return true;
}
