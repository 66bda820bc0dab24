#include "lamm_variants/hetero_association.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/cell_limits.h"
#include "distributions/distribution_state.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "distributions/variant_evaluation.h"
#include "fitting/fit_state.h"
#include "fitting/reaction_model.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/hat_integrals.h"
#include "lamm_variants/moving_grid.h"
#include "lamm_variants/self_association.h"
#include "lamm_variants/solver_run.h"
#include "numerics/error_box.h"
#include "numerics/linalg.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/script.h"
#include "platform/services.h"
#include "platform/window.h"

char bFluxTablePause = 1;
char bHeteroAssociationActive = 0;
char bStoreComplex = 1;
double dReactionOmegaSquared = 0;
double dFluxAsymmetry = 0;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSectorFactor = 1.2 * 0.03490658503988659; // 1.2 cm height, 2 degrees
constexpr std::int64_t kRunOnRedrawMs = 30;
// The passes go on until the mean flux difference is below this fraction of the mean lumped amount per
// second (and below 1e-4 per second): then both constituents are conserved to about that fraction per step.
constexpr double kRelativeFluxTolerance = 1e-9;

// Layout of the node arrays in ppdHeteroWork.
enum : int {
    kFreeA,
    kFreeB,
    kComplex,
    kFreeAOld,
    kFreeBOld,
    kFreeAPrev,
    kFreeBPrev,
    kFreeATrial,
    kFreeBTrial,
    kFluxA,
    kFluxB,
    kStiffA,               // three: sub, diag, super
    kStiffB = kStiffA + 3, // three
    kComplexMass = kStiffB + 3,      // seven bands
    kComplexTransport = kComplexMass + 7, // seven bands
    kPartnerMean = kComplexTransport + 7,
    kPartnerRate,
    kNodeArrays
};
static_assert(kNodeArrays <= 34, "the node arrays fit into ppdHeteroWork");

double* Node(int k) {
    return ppdHeteroWork[k];
}

struct Tri {
    double* sub;
    double* diag;
    double* super;
};

// Work of a run that is not a node array of the model: sized at the entry, never during a step.
struct TWork {
    int n = 0;
    std::vector<double> massSub, massDiag, massSuper;
    std::vector<double> sysSub, sysDiag, sysSuper, rhs, gamma, solution;
    std::vector<double> weight;  // HatWeight(i) on the grid
    std::vector<double> prevSignal; // the signal at the start of the step
    void Resize(int size) {
        n = size;
        for (auto* v : {&massSub, &massDiag, &massSuper, &sysSub, &sysDiag, &sysSuper, &rhs, &gamma, &solution, &weight, &prevSignal})
            v->assign(size_t(size) + 2, 0.0);
    }
} W;

THeteroAssociationCounts Counts;
TFrameWindow* (*pfnWindowOf)(TXLAWindow*) = nullptr;
std::int64_t nLastTableDraw = INT64_MIN / 2;
std::int64_t nLastDrawDuration = 0;

Tri Mass() {
    return {W.massSub.data(), W.massDiag.data(), W.massSuper.data()};
}
Tri StiffA() {
    return {Node(kStiffA), Node(kStiffA + 1), Node(kStiffA + 2)};
}
Tri StiffB() {
    return {Node(kStiffB), Node(kStiffB + 1), Node(kStiffB + 2)};
}
Tri System() {
    return {W.sysSub.data(), W.sysDiag.data(), W.sysSuper.data()};
}

// flux = M (cNew - cOld)/dt + S (cNew + cOld)/2: what the transport of the free species does not explain.
void ConstituentReactionFlux(double* flux, const double* cNew, const double* cOld, double dt, const Tri& S, int n) {
    if (dt == 0) {
        std::fill(flux + 1, flux + n + 1, 0.0);
        return;
    }
    const Tri M = Mass();
    const double inv = 1.0 / dt;
    double dl = 0, sl = 0;                                  // change and sum at i - 1
    double dc = cNew[1] - cOld[1], sc = cNew[1] + cOld[1]; // at i
    for (int i = 1; i <= n; ++i) {
        const double dr = i < n ? cNew[i + 1] - cOld[i + 1] : 0.0, sr = i < n ? cNew[i + 1] + cOld[i + 1] : 0.0;
        flux[i] = (M.sub[i] * dl + M.diag[i] * dc + M.super[i] * dr) * inv +
                  0.5 * (S.sub[i] * sl + S.diag[i] * sc + S.super[i] * sr);
        dl = dc, sl = sc, dc = dr, sc = sr;
    }
}

// One constituent c with partner p (p1, or the mean of p1 and p2) and partner rate r = (later - earlier)/dtRate
// (0 when dtRate is 0). The loaded bands L_M = M + T p (the mass of (1 + Ka p) c) and L_S = S + U p + T r
// (the free species' transport, the complex's transport and Ka c dp/dt), the tensors contracted over their
// third index, are formed row by row straight into the Crank-Nicolson system
// (L_M + dt/2 L_S) c = (L_M - dt/2 L_S) cOld, which is solved into target.
void SolveConstituent(const double* p1, const double* p2, const double* earlier, const double* later,
                      double dtRate, const Tri& S, const double* cOld, double* target, int n) {
    const double x = 0.5 * LammSolverState.dTimeStep;
    double* p = Node(kPartnerMean);
    double* r = Node(kPartnerRate);
    const double inv = dtRate != 0 ? 1.0 / dtRate : 0.0;
    for (int i = 1; i <= n; ++i) {
        p[i] = p2 ? 0.5 * (p1[i] + p2[i]) : p1[i];
        r[i] = dtRate != 0 ? (later[i] - earlier[i]) * inv : 0.0;
    }
    const double *T0 = Node(kComplexMass), *T1 = Node(kComplexMass + 1), *T2 = Node(kComplexMass + 2),
                 *T3 = Node(kComplexMass + 3), *T4 = Node(kComplexMass + 4), *T5 = Node(kComplexMass + 5),
                 *T6 = Node(kComplexMass + 6);
    const double *U0 = Node(kComplexTransport), *U1 = Node(kComplexTransport + 1),
                 *U2 = Node(kComplexTransport + 2), *U3 = Node(kComplexTransport + 3),
                 *U4 = Node(kComplexTransport + 4), *U5 = Node(kComplexTransport + 5),
                 *U6 = Node(kComplexTransport + 6);
    const Tri M = Mass(), sys = System();
    double* rhs = W.rhs.data();
    for (int i = 1; i <= n; ++i) {
        const bool left = i > 1, right = i < n;
        const double pl = left ? p[i - 1] : 0.0, pc = p[i], pr = right ? p[i + 1] : 0.0;
        const double rl = left ? r[i - 1] : 0.0, rc = r[i], rr = right ? r[i + 1] : 0.0;
        const double mSub = left ? M.sub[i] + pl * T0[i] + pc * T1[i] : 0.0;
        const double mDiag = M.diag[i] + pl * T2[i] + pc * T3[i] + pr * T4[i];
        const double mSuper = right ? M.super[i] + pc * T5[i] + pr * T6[i] : 0.0;
        const double sSub = left ? S.sub[i] + pl * U0[i] + pc * U1[i] + rl * T0[i] + rc * T1[i] : 0.0;
        const double sDiag = S.diag[i] + pl * U2[i] + pc * U3[i] + pr * U4[i] + rl * T2[i] + rc * T3[i] + rr * T4[i];
        const double sSuper = right ? S.super[i] + pc * U5[i] + pr * U6[i] + rc * T5[i] + rr * T6[i] : 0.0;
        sys.sub[i] = mSub + x * sSub;
        sys.diag[i] = mDiag + x * sDiag;
        sys.super[i] = mSuper + x * sSuper;
        double v = (mDiag - x * sDiag) * cOld[i];
        if (left) v += (mSub - x * sSub) * cOld[i - 1];
        if (right) v += (mSuper - x * sSuper) * cOld[i + 1];
        rhs[i] = v;
    }
    tridag(sys.sub, sys.diag, sys.super, rhs, target, n);
}

// Mean over the nodes of the lumped amounts of both constituents' free parts: the scale of the fluxes.
double LumpedAmount(const double* a, const double* b, int n) {
    double sum = 0;
    for (int i = 1; i <= n; ++i)
        sum += W.weight[size_t(i)] * (std::fabs(a[i]) + std::fabs(b[i]));
    return sum / n;
}

double MeanFluxDifference(int n) {
    const double* FA = Node(kFluxA);
    const double* FB = Node(kFluxB);
    double sum = 0;
    for (int i = 1; i <= n; ++i)
        sum += std::fabs(FA[i] - FB[i]);
    return sum / n;
}

// ---- the flux table ----

// The window of the table, or null (no solver window: nothing drawn and no keys read).
TFrameWindow* TableWindow() {
    if (!LammSolverState.pSolverWindow || !pfnWindowOf) return nullptr;
    return pfnWindowOf(LammSolverState.pSolverWindow);
}

// The table waits for a key only in an interactive Run: not in a fit or error projection, a quiet batch or
// a quiet distribution run, and in the scripted mode only while a scripted key press is still to come.
bool TableMayWait(TFrameWindow* window) {
    if (!window || bFitRunning || bQuietBatch || bQuietContiRun) return false;
    if (TScript::IsActive() && TScript::PendingKeyPresses() == 0) return false;
    return true;
}

// Grid points of the rows: 1..10, m+1..m+10 with m = (N + 10)/2, N-9..N; clamped into 1..N without repeats.
std::vector<int> TableRows(int n) {
    std::vector<int> rows;
    const int m = (n + 10) / 2;
    auto add = [&](int first) {
        for (int k = 0; k < 10; ++k) {
            const int p = std::clamp(first + k, 1, n);
            if (std::find(rows.begin(), rows.end(), p) == rows.end()) rows.push_back(p);
        }
    };
    add(1);
    add(m + 1);
    add(n - 9);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DrawTable(TFrameWindow* window, bool bPredictor) {
    const int n = LammSolverState.nGridSizeInUse;
    const double* a = bPredictor ? Node(kFreeATrial) : Node(kFreeA);
    const double* b = bPredictor ? Node(kFreeBTrial) : Node(kFreeB);
    const double* aOld = Node(kFreeAOld);
    const double* bOld = Node(kFreeBOld);
    const double* FA = Node(kFluxA);
    const double* FB = Node(kFluxB);
    const double* ab = Node(kComplex);
    TClientDC dc(*window);
    char text[400];
    std::snprintf(text, sizeof text, "%.0f sec", LammSolverState.dSimTime);
    dc.TextOut(10, 50, text);
    dc.TextOut(10, 70,
               bPredictor ? "#:    -     FreeATemp -     OldA    -      FluxA     -     FreeBTemp  -     OldB     -  "
                            "   FluxB    -      dFlux    -   Complex"
                          : "#:    -     FreeA    -     OldA    -      FluxA     -     FreeB     -     OldB     -     "
                            "FluxB    -      dFlux    -   Complex");
    const std::vector<int> rows = TableRows(n);
    int y = 85;
    for (size_t k = 0; k < rows.size(); ++k) {
        y = 85 + 15 * int(k) + (k >= 10 ? 10 : 0) + (k >= 20 ? 10 : 0);
        const int i = rows[k];
        const char* format = i < 10    ? "__%d:    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f "
                             : i < 100 ? "_%d:    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f "
                                       : "%d:    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f ";
        std::snprintf(text, sizeof text, format, i, a[i], aOld[i], FA[i], b[i], bOld[i], FB[i], FA[i] - FB[i], ab[i]);
        dc.TextOut(10, y, text);
    }
    const double* freeA = Node(kFreeA);
    const double* freeB = Node(kFreeB);
    const double complex = SectorAmount(ab);
    std::snprintf(text, sizeof text, "sum:    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f    %3.6f",
                  SectorAmount(freeA), SectorAmount(aOld), SectorAmount(FA), SectorAmount(freeB),
                  SectorAmount(bOld), SectorAmount(FB), complex);
    dc.TextOut(10, y + 30, text);
    std::snprintf(text, sizeof text, "total A  = %3.6f    total B = %3.6f; assymfact = %e", complex + SectorAmount(freeA),
                  complex + SectorAmount(freeB), dFluxAsymmetry);
    dc.TextOut(10, y + 45, text);
}

// A key of a paused table: "r" runs on, "s" stops the run after this step, any other shows the next table.
void PausedKey(int key) {
    if (key == 'r') {
        bFluxTablePause = 0;
    } else if (key == 's') {
        bFluxTablePause = 0;
        LammSolverState.bSimulationRunning = 0;
        bAbort = true;
    }
}

void ShowTable(bool bPredictor) {
    ++Counts.nTablesShown;
    TFrameWindow* window = TableWindow();
    if (!window) return;
    const bool bWait = bFluxTablePause && TableMayWait(window);
    const std::int64_t now = MonotonicMilliseconds();
    // Running on, the table is redrawn and the keys are read (a pass over the window's events) at most every
    // 30 ms, and so that this work takes at most a fifth of the time; in the scripted mode, whose clock
    // stands still, the keys are read at every table.
    const bool bDue = now - nLastTableDraw >= std::max(kRunOnRedrawMs, 4 * nLastDrawDuration);
    if (bWait || bDue) {
        DrawTable(window, bPredictor);
        nLastTableDraw = now;
        ++Counts.nTablesDrawn;
    }
    if (bWait) {
        for (;;) {
            const int key = ReadKeyAndEcho(window);
            if (key >= 0) {
                PausedKey(key);
                return;
            }
            if (!TableMayWait(window)) return;
            if (!TScript::IsActive()) WaitMilliseconds(5);
        }
    }
    if (!bDue && !TScript::IsActive()) return;
    const int key = ReadKeyAndEcho(window);
    if (bDue) nLastDrawDuration = MonotonicMilliseconds() - now;
    if (key < 0) return;
    if (bFluxTablePause)
        PausedKey(key);
    else
        bFluxTablePause = 1;
}

// ---- set-up ----

void SetUpHeteroAssociationGrid() {
    TElementTables& et = ElementTables;
    const TLammSolverState& st = LammSolverState;
    const int n = st.nGridSizeInUse;
    const double m = fMeniscus, b = fBottom;
    et.nFrameShifts = 0;
    et.dBottomOverMeniscus = b / m;
    const double w = 2 * kPi * st.dRotorSpeed / 60;
    dReactionOmegaSquared = w * w * 1e-13;
    et.dOmegaSquared = dReactionOmegaSquared;
    et.dFrameRate = dReactionOmegaSquared * dSGrid;
    et.dFrameTime = st.dSimTime;
    et.dFrameShiftInterval = 1e10;
    et.dFrameStretch = 1;
    et.dFrameRatio = std::pow(et.dBottomOverMeniscus, 1.0 / (n - 1));
    double* x = et.pdFrameRadius;
    x[1] = m;
    for (int i = 2; i < n; ++i)
        x[i] = m * std::pow(et.dBottomOverMeniscus, (i - 1.5) / (n - 1));
    x[n] = b;
    for (int i = 1; i <= n; ++i)
        pdSimRadius[i] = x[i];
}

void BuildHeteroAssociationMatrices() {
    const int n = LammSolverState.nGridSizeInUse;
    const double* x = ElementTables.pdFrameRadius;
    const double w2 = dReactionOmegaSquared;
    const double ka = fHeteroKa;
    const Tri M = Mass(), SA = StiffA(), SB = StiffB();
    const double DA = fSolverDA, DB = fSolverDB, DAB = fSolverDAB;
    const double sA = fHeteroSA, sB = fHeteroSB, sAB = fHeteroSAB;
    for (int i = 1; i <= n; ++i) {
        const int j[3] = {i - 1, i, i + 1};
        double* m3[3] = {M.sub, M.diag, M.super};
        double* a3[3] = {SA.sub, SA.diag, SA.super};
        double* b3[3] = {SB.sub, SB.diag, SB.super};
        for (int k = 0; k < 3; ++k) {
            m3[k][i] = HatMass(x, n, i, j[k]);
            const double diff = HatDiffusion(x, n, i, j[k]), sed = HatSedimentation(x, n, i, j[k]);
            a3[k][i] = DA * diff - w2 * sA * sed;
            b3[k][i] = DB * diff - w2 * sB * sed;
        }
        for (int k = 0; k < 7; ++k) {
            const int jj = i + kBandJ[k], kk = i + kBandK[k];
            Node(kComplexMass + k)[i] = ka * HatTripleMass(x, n, i, jj, kk);
            Node(kComplexTransport + k)[i] =
                ka * (DAB * HatTripleDiffusion(x, n, i, jj, kk) - w2 * sAB * HatTripleSedimentation(x, n, i, jj, kk));
        }
        W.weight[size_t(i)] = HatWeight(x, n, i);
    }
}

void CommitHeteroAssociationStep() {
    TLammSolverState& st = LammSolverState;
    dPrevTimeStep = st.dTimeStep;
    ++st.nTimeSteps;
    st.dSimTime += st.dTimeStep;
    HeteroAssociationSignal();
    st.dTotalAmount = SectorAmount(pdSimProfile);
}

bool NodeArraysReady() {
    return SimulationArraysExist() && Node(kNodeArrays - 1) && pdSimProfile &&
           SimulationArraysSize() == LammSolverState.nGridSizeInUse;
}

TWindow* MainWindow() {
    TApplication* app = GetApplication();
    return app ? app->GetMainWindow() : nullptr;
}

} // namespace

double* HeteroFreeA() {
    return SimulationArraysExist() ? Node(kFreeA) : nullptr;
}
double* HeteroFreeB() {
    return SimulationArraysExist() ? Node(kFreeB) : nullptr;
}
double* HeteroComplex() {
    return SimulationArraysExist() ? Node(kComplex) : nullptr;
}

const THeteroAssociationCounts& HeteroAssociationCounts() {
    return Counts;
}

void EnableFluxTablePause() {
    bFluxTablePause = 1;
}

double SectorAmount(const double* c) {
    const int n = std::min(W.n, LammSolverState.nGridSizeInUse);
    const double s = std::exp(ElementTables.dFrameRate * (LammSolverState.dSimTime - ElementTables.dFrameTime));
    double sum = 0;
    for (int i = 1; i <= n; ++i)
        sum += W.weight[size_t(i)] * c[i];
    return sum * s * s * kSectorFactor;
}

bool tridag(const double* sub, const double* diag, const double* super, const double* rhs, double* out, int n) {
    // Solved into the work row, so a failed system leaves out as it was.
    double* u = W.solution.data();
    const int rc = dtridag(sub, diag, super, rhs, u, W.gamma.data(), nullptr, 1, n);
    if (rc != kTridagSolved) {
        ShowError(dtridag_error_text(rc), 0);
        LammSolverState.bTridagFailed = 1;
        return false;
    }
    std::copy(u + 1, u + n + 1, out + 1);
    return true;
}

void HeteroAssociationSignal() {
    if (!NodeArraysReady()) return;
    const int n = LammSolverState.nGridSizeInUse;
    const double* a = Node(kFreeA);
    const double* b = Node(kFreeB);
    const double eA = fExtinctionA, eB = fExtinctionB, ka = fHeteroKa;
    for (int i = 1; i <= n; ++i)
        pdSimProfile[i] = eA * a[i] + eB * b[i] + dExtinctionAB * ka * a[i] * b[i];
    if (bStoreComplex) {
        double* ab = Node(kComplex);
        for (int i = 1; i <= n; ++i)
            ab[i] = ka * a[i] * b[i];
    }
}

void HeteroAssociationInitialCondition() {
    if (!NodeArraysReady()) return;
    const int n = LammSolverState.nGridSizeInUse;
    const double a0 = fExtinctionA > 0 ? double(fTotalA) / fExtinctionA : 0.0;
    const double b0 = fExtinctionB > 0 ? double(fTotalB) / fExtinctionB : 0.0;
    const double c0 = fComplexLoading;
    const double a = std::max(a0 - c0, 0.0), b = std::max(b0 - c0, 0.0);
    for (int k : {kFreeA, kFreeAOld, kFreeAPrev})
        std::fill(Node(k) + 1, Node(k) + n + 1, a);
    for (int k : {kFreeB, kFreeBOld, kFreeBPrev})
        std::fill(Node(k) + 1, Node(k) + n + 1, b);
    HeteroAssociationSignal();
}

void HeteroAssociationCoupledStep() {
    const int n = LammSolverState.nGridSizeInUse;
    const double dt = LammSolverState.dTimeStep, dtp = dPrevTimeStep;
    double* a = Node(kFreeA);
    double* b = Node(kFreeB);
    const double* aOld = Node(kFreeAOld);
    const double* bOld = Node(kFreeBOld);
    const double* aPrev = Node(kFreeAPrev);
    const double* bPrev = Node(kFreeBPrev);
    double* aTrial = Node(kFreeATrial);
    double* bTrial = Node(kFreeBTrial);
    double* FA = Node(kFluxA);
    double* FB = Node(kFluxB);
    const Tri SA = StiffA(), SB = StiffB();
    ++Counts.nSteps;

    // predictor: partners at the start of the step, the fluxes of the previous step
    ConstituentReactionFlux(FA, aOld, aPrev, dtp, SA, n);
    ConstituentReactionFlux(FB, bOld, bPrev, dtp, SB, n);
    SolveConstituent(bOld, nullptr, bPrev, bOld, dtp, SA, aOld, aTrial, n);
    SolveConstituent(aOld, nullptr, aPrev, aOld, dtp, SB, bOld, bTrial, n);
    ConstituentReactionFlux(FA, aTrial, aOld, dt, SA, n);
    ConstituentReactionFlux(FB, bTrial, bOld, dt, SB, n);
    dFluxAsymmetry = MeanFluxDifference(n);
    ShowTable(true);

    // corrector passes: each constituent with the latest values of its partner, until the reaction fluxes
    // of A and B agree (then the change of the complex seen from A is the one seen from B)
    const double tolerance = std::min(1e-4, kRelativeFluxTolerance * LumpedAmount(aOld, bOld, n)) / dt;
    const double ka = fHeteroKa;
    double* ab = Node(kComplex);
    int passes = 0;
    do {
        ++passes;
        SolveConstituent(bTrial, bOld, bOld, bTrial, dt, SA, aOld, a, n);
        std::copy(a + 1, a + n + 1, aTrial + 1);
        SolveConstituent(aTrial, aOld, aOld, aTrial, dt, SB, bOld, b, n);
        std::copy(b + 1, b + n + 1, bTrial + 1);
        ConstituentReactionFlux(FA, a, aOld, dt, SA, n);
        ConstituentReactionFlux(FB, b, bOld, dt, SB, n);
        dFluxAsymmetry = MeanFluxDifference(n);
        for (int i = 1; i <= n; ++i) {
            if (a[i] < 0) a[i] = 0;
            if (b[i] < 0) b[i] = 0;
            ab[i] = ka * a[i] * b[i];
        }
        ShowTable(false);
        if (LammSolverState.bTridagFailed) break; // the step cannot converge; the run ends after it
        if (passes >= kMaxCorrectorPasses && !(dFluxAsymmetry < tolerance)) {
            LammSolverState.bDiscretizationFailed = 1;
            break;
        }
    } while (dFluxAsymmetry >= tolerance || !std::isfinite(dFluxAsymmetry));
    Counts.nCorrectorPasses += passes;
    Counts.nMaxPasses = std::max(Counts.nMaxPasses, passes);
}

double HeteroAssociationTimeStep() {
    TLammSolverState& st = LammSolverState;
    const int n = st.nGridSizeInUse;
    st.dTimeStep = ElementTables.dFixedFrameStep;
    if (st.bStepLimitActive && st.dSimTime + st.dTimeStep > st.dStepLimitTime) {
        st.bStepLimitActive = 0;
        st.dTimeStep = st.dStepLimitTime - st.dSimTime;
    }
    if (st.dTimeStep == 0) { // at a scan time already: no step, the history stays
        st.dTimeStep = 1;
        return 1;
    }
    std::copy(Node(kFreeAOld) + 1, Node(kFreeAOld) + n + 1, Node(kFreeAPrev) + 1);
    std::copy(Node(kFreeBOld) + 1, Node(kFreeBOld) + n + 1, Node(kFreeBPrev) + 1);
    std::copy(Node(kFreeA) + 1, Node(kFreeA) + n + 1, Node(kFreeAOld) + 1);
    std::copy(Node(kFreeB) + 1, Node(kFreeB) + n + 1, Node(kFreeBOld) + 1);
    std::copy(pdSimProfile + 1, pdSimProfile + n + 1, W.prevSignal.begin() + 1);
    const bool bFirst = st.nTimeSteps == 0;
    HeteroAssociationCoupledStep();
    CommitHeteroAssociationStep();
    return bFirst ? st.dTimeStep : 1.0;
}

bool SetUpHeteroAssociationRun() {
    TLammSolverState& st = LammSolverState;
    bAutoSGrid = 0;
    dSGrid = 0;
    EnableFluxTablePause();
    bHeteroAssociationActive = 1;
    st.bShowTotalAmount = 1;
    if (!NodeArraysReady()) return false;
    const int n = st.nGridSizeInUse;
    if (n < 3 || !AllocFrameRadius(n)) return false;
    if (!(fExtinctionA > 0) || !(fExtinctionB > 0)) {
        MessageBox(MainWindow(), "extinction coefficients of A and B must be positive", "ERROR in simulation");
        st.bSimulationRunning = 0;
        return false;
    }
    W.Resize(n);
    Counts = THeteroAssociationCounts{};
    nLastTableDraw = INT64_MIN / 2;
    nLastDrawDuration = 0;
    for (int k = kFluxA; k < kNodeArrays; ++k)
        std::fill(Node(k), Node(k) + n + 1, 0.0);
    SetUpHeteroAssociationGrid();
    HeteroAssociationEquilibrium(); // the initial condition
    BuildHeteroAssociationMatrices();
    st.fStepChange = 1;
    st.dMatrixTimeStep = 0;
    st.bTridagFailed = 0;
    st.bDiscretizationFailed = 0;
    bFixedTimeStep = 1;
    st.dTimeStep = 1;
    ElementTables.dFixedFrameStep = std::min(st.dAdjustDtMaxIncrease, ElementTables.dFrameShiftInterval);
    st.dMaxTimeStep = 1000;
    st.dTotalAmount = SectorAmount(pdSimProfile);
    return true;
}

void RunHeteroAssociationLamm() {
    if (!SetUpHeteroAssociationRun()) return;
    TSolverRunHooks hooks;
    hooks.step = [] { return float(HeteroAssociationTimeStep()); };
    RunSolverLoop(hooks);
}

void InstallHeteroAssociationSolver(TFrameWindow* (*windowOf)(TXLAWindow*)) {
    pfnWindowOf = windowOf;
    VariantSolvers.pfnRunHeteroAssociationLamm = &RunHeteroAssociationLamm;
    RecordingServices.pfnHeteroAssociationSignal = &HeteroAssociationSignal;
    RecordingServices.pfnHeteroFluxTablesShown = [] { return bHeteroAssociationActive != 0; };
    pfnHeteroAssociationInitialCondition = &HeteroAssociationInitialCondition;
}
