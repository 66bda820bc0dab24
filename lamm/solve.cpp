// Solving one Lamm equation: validation, the four stages (settings, scheme, grid, time stepping), the
// closed forms without diffusion, the retries with safer discretisations, and the post-processing of the
// written scans.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "numerics/scan_header.h"
#include "lamm/lamm_ideal.h"
#include "numerics/error_box.h"
#include "numerics/held_run.h"
#include "numerics/interpolation.h"
#include "numerics/polling.h"

namespace {

constexpr double kRadPerRpm = 2.0 * M_PI / 60.0;
constexpr double kWaterDensity20 = 0.99823; // g/ml

} // namespace

// Output row of scan d: the private accumulation row when the solution is to be added, else the caller's row.
float* CLammIdeal::CLOutputRow(int d) {
    if (bPerScanRadii || bAddToOutput) return ppfAccumulation ? ppfAccumulation[d] : nullptr;
    return ppfOutput ? ppfOutput[d] : nullptr;
}

int CLammIdeal::CLSolve() {
    // 1. diagnostics
    if (bDebugLog) CLWriteDebugLog(nullptr);

    // 2.-4. refusals (the output stays untouched)
    if (bSpecialGeometry) {
        ShowError("can't do special geometries in this solver", 0);
        return kLammInvalidSettings;
    }
    if (!bSpeciesValid) {
        // One box naming the values that were refused.
        char text[400];
        if (bLimitsInsideCell)
            std::snprintf(text, sizeof text,
                          "invalid geometry or s, D parameters: meniscus %.4f cm, bottom %.4f cm, fitting limits "
                          "%.4f to %.4f cm, s %.4g S, D %.4g cm^2/s",
                          dMeniscus, dBottom, double(fFitLimitInner), double(fFitLimitOuter), dS, dD);
        else
            std::snprintf(text, sizeof text,
                          "meniscus (%.4f cm) or bottom (%.4f cm) in conflict with the fitting limits (%.4f to "
                          "%.4f cm)",
                          dMeniscus, dBottom, double(fFitLimitInner), double(fFitLimitOuter));
        static const char* const kDetail[] = {"", "\nmeniscus or bottom <= 0", "\nloading concentration < 0",
                                              "\ndiffusion coefficient < 0"};
        std::string message = text;
        if (nSpeciesError >= 1 && nSpeciesError <= 3) message += kDetail[nSpeciesError];
        ShowError(message.c_str(), 0);
        return kLammInvalidSettings;
    }
    if (!bOutputValid) {
        ShowError("invalid output parameters (scans, radii or times)", 0);
        return kLammInvalidSettings;
    }
    if (!bModelLoaded) {
        ShowError("model not set properly", 0);
        return kLammInvalidSettings;
    }
    if (!bDiscretizationLoaded) {
        ShowError("Lamm equation discretization parameters not set", 0);
        return kLammInvalidSettings;
    }
    if (!bSelfAssociationLoaded) {
        ShowError("self-association parameters not set properly", 0);
        return kLammInvalidSettings;
    }
    if (!bNonidealityLoaded) {
        ShowError("non-ideality parameters not set properly", 0);
        return kLammNonidealityRejected;
    }
    if (bTimeDependentSolvent && bCosoluteFormula && !sCosoluteFileFault.empty()) {
        ShowError(sCosoluteFileFault.c_str(), 0); // an s(c) or D(c) file of the cosolute that cannot be taken
        return kLammInvalidSettings;
    }

    // 5. a slow acceleration of the first scan means a low-speed phase the ramp cannot describe
    if (bRampSpeed && bAccelerationCheck) {
        const double rate = pHeaders[pnScanIndex[1]].dAccelerationRate;
        if (rate < 150 && rate > 1e-4) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "too slow rotor acceleration: %.0f rpm/s in the first scan (at least 150 rpm/s needed)",
                          rate);
            ShowError(text, 0);
            RequestAbort();
            return kLammSlowAcceleration;
        }
    }

    bFlotationShutOffReported = 0;
    bScanWriteReported = 0;
    bStepControlFailed = 0;
    bTridagFailed = 0;
    bStoppedEarly = 0;
    bRetry = 0;
    nAttempts = 0;

    // 6. the stages: rotor speed, scheme, grid
    CLPrepareRotorSpeed();
    CLChooseScheme();
    CLCheckAccelerationDt();
    CLSetupGrid();
    // a static grid that would oscillate: the moving frame from the start, as the retries would reach it
    if (CLStaticGridOscillates()) {
        bClaverie = 0;
        bMovingHat = 1;
        CLSetupGrid();
    }

    // 7. fast boundary under a speed schedule: when the diffusional spread sqrt(D t) up to the last scan
    // whose boundary is still inside the fitting range stays below one grid spacing, which the grid cannot
    // resolve, sediment without diffusion; also when no scan's boundary lies inside the fitting range. The
    // closed form is that of a uniform loading: a loaded initial distribution keeps its diffusion.
    const bool initialDistribution =
        bInitialDistribution && !bBandLoading && !(nComponents > 0 && pdComponentLoading);
    if (bSpeedSteps && dS > 0 && dD != 0 && !initialDistribution) {
        int kept = 0;
        for (int k = 1; k <= nOutputScans; k++) {
            const ScanHeader& h = pHeaders[pnScanIndex[k]];
            const float w2t = static_cast<float>(h.dOmega2t);
            if (dMeniscus * std::exp(dS * 1e-13 * w2t) < fFitLimitOuter)
                kept = k;
            else
                break;
        }
        if (!kept) {
            dD = 0;
        } else {
            const double t = pHeaders[pnScanIndex[kept]].dTime;
            if (t > 0 && nNodes > 1 && (dBottom - dMeniscus) / (nNodes - 1) >= std::sqrt(dD * t)) dD = 0;
        }
    }

    // 8. work arrays
    if (!bArraysAllocated) return kLammNoWorkArrays;

    // 9. initial profile
    CLSetInitialProfile();

    int result = kLammSolved;
    if (dD == 0) {
        // 10. solutions without diffusion
        if (bNonidealActive) {
            ShowError("D = 0 or s = 0 models are not implemented yet for concentration dependent "
                      "sedimentation models",
                      0);
            return kLammInvalidSettings;
        }
        if (dS == 0) {
            bNoMotion = 1;
        } else {
            bNoMotion = 0;
            if (bInhomogeneousSolvent && !bCompressibleSolvent) {
                ShowError("D = 0 or s = 0 models are not implemented yet for inhomogeneous solvent", 0);
                return kLammInvalidSettings;
            }
        }
        CLWriteClosedFormScans();
    } else {
        // 11. time stepping, retried with safer discretisations after a failure
        bNoMotion = 0;
        bCosoluteInitFailed = 0;
        nAttempts = 1;
        CLStartTimeStepping();
        if (bCosoluteInitFailed) return kLammNoWorkArrays; // the cosolute arrays could not be allocated
        CLPostProcessScans();
        if (bStepControlFailed || bTridagFailed) CLRetryFailedStepping();
        // 12. the accumulated solution goes into the caller's rows
        CLSumAccumulation();
    }

    // 13.
    if (bStepControlFailed)
        result = kLammStepControlFailed;
    else if (bTridagFailed)
        result = kLammTridagFailed;
    return result;
}

bool CLammIdeal::CLRetryFailedStepping() {
    auto attempt = [this]() {
        CLPrepareRotorSpeed();
        CLCheckAccelerationDt();
    };
    auto run = [this]() {
        nAttempts++;
        CLSetInitialProfile();
        CLStartTimeStepping();
        CLPostProcessScans();
    };
    auto failed = [this]() { return bStepControlFailed || bTridagFailed; };
    auto clampN = [this](double v) { return ClampGridSize(v); };

    if (bNonidealActive) {
        bRetry = 1;
        attempt();
        bOptimizedGrid = 0;
        CLResizeWorkArrays(clampN(fStaticGridSize));
        if (bArraysAllocated) run();
        bRetry = 0;
        return !failed();
    }

    const uint8_t savedTruncate = bTruncate;
    bTruncate = 0;
    // (a) the same scheme and grid, without truncation
    attempt();
    run();
    // (b) the moving frame, when the static grid failed
    if (failed() && bClaverie) {
        bClaverie = 0;
        bMovingHat = 1;
        attempt();
        CLResizeWorkArrays(clampN(fMovingFrameGridSize));
        if (bArraysAllocated) run();
        bClaverie = 1;
        bMovingHat = 0;
        bFixedDt = 0;
    }
    // (c) the static grid once more, with the meniscus fix-up of the retry
    if (failed()) {
        bRetry = 1;
        bClaverie = 1;
        bMovingHat = 0;
        bFixedDt = 0;
        attempt();
        if (bClaverie && bOptimizeGrid && CLBackDiffusionNegligible(dS, dD) && !bBandLoading) {
            nNodes = clampN(fStaticGridSize);
            CLBuildOptimizedGrid(fOptimizedGridStart);
        } else {
            bOptimizedGrid = 0;
            CLResizeWorkArrays(clampN(fStaticGridSize));
        }
        if (bArraysAllocated) run();
        bRetry = 0;
    }
    bTruncate = savedTruncate;
    return !failed();
}

int CLammIdeal::ClampGridSize(double v) const {
    if (!(v >= nGridMin)) return nGridMin;
    if (v > nGridMax) return nGridMax;
    return static_cast<int>(std::floor(v));
}

void CLammIdeal::CLResetSteppingState() {
    // 1.-3. time, scans and step
    bStepping = 1;
    nSteps = 0;
    dTime = dStartTime;
    nCurrentScan = 1;
    nScansWritten = 0;
    const ScanHeader& first = pHeaders[pnScanIndex[1]];
    dNextScanTime = dTimeShift + ((bRampSpeed || bSpeedSteps) ? first.dRecordedTime : first.dTime);
    bInterrupted = 0;
    nStepsSincePoll = 0;
    bOutputPending = 1;
    dNextOutputTime = dNextScanTime;
    dDt = dInitialDt;
    bSweepRunning = 0;
    nSweepStep = 0;
    nSweepFilled = 0;
    dSweepElapsed = 0;
    nFirstActive = 1;
    nLastActive = nNodes;
    bStoppedEarly = 0;
    bStaticChecksValid = 0;
    bStaticCopyPending = 0;
    // 4. step-control tolerances from "max dc/c"
    dTolerance = dMaxDcOverCSetting;
    dToleranceLow = 0.05 * dTolerance;
    dToleranceTarget = 0.2 * dTolerance;
}

void CLammIdeal::CLStartTimeStepping() {
    CLResetSteppingState();
    // 5. the scheme
    if (bConcentrationDependent) {
        CLStepConcDependent();
    } else if (bClaverie) {
        InitializeBurn();
    } else if (bMovingHat) {
        CLMovingHatTimeStepping();
        CLLabFrameRadii();
    }
    // 6.
    if (bInterrupted) RequestAbort();
    // A scheme without its own overflow test may leave values that are not numbers: a failed attempt.
    for (int i = 1; i <= nNodes && !bStepControlFailed; i++)
        if (!std::isfinite(pdConcentration[i])) bStepControlFailed = 1;
}

// Initial concentration at the nodes: band loading (a lamella at the meniscus, or its inverse), a loaded
// initial distribution, or c0 everywhere; co-sedimenting components each with their own loading, the
// signal being the sum weighted by the signal factors.
void CLammIdeal::CLSetInitialProfile() {
    const int N = nNodes;
    double* c = pdConcentration;
    const double* r = pdRadius;
    auto loadingAt = [&](int i, double c0) {
        if (bBandLoading) {
            if (bBandLoadingInverse) return r[i] < r[1] + fLamella ? 0.0 : c0;
            return r[i] <= r[1] + fLamella ? c0 : 0.0;
        }
        return c0;
    };
    if (nComponents > 0 && pdComponentLoading) {
        for (int i = 1; i <= N; i++)
            c[i] = 0;
        for (int k = 1; k <= nComponents; k++) {
            const double f = pdComponentSignal ? pdComponentSignal[k] : 1.0;
            for (int i = 1; i <= N; i++) {
                const double ck = loadingAt(i, pdComponentLoading[k]);
                if (ppdComponentRows[0] && k <= nComponentRowsAllocated) {
                    ppdComponentRows[0][k][i] = ck;
                    ppdComponentRows[1][k][i] = f * ck;
                }
                c[i] += f * ck;
            }
        }
        return;
    }
    if (!bBandLoading && bInitialDistribution && pdInitialRadius && pdInitialValue) {
        for (int i = 1; i <= N; i++)
            c[i] = dC0;
        ResampleCurveDouble(N, r, c, nInitialPoints, pdInitialRadius, pdInitialValue);
        return;
    }
    for (int i = 1; i <= N; i++)
        c[i] = loadingAt(i, dC0);
}

// Corrections of the rows written in this attempt, then the fill of the scans an early stop did not reach.
void CLammIdeal::CLPostProcessScans() {
    const bool anyCorrection =
        bMagnificationGradient || bSignalDrift || bExcitationShadow || bRadialConvolution;
    if (anyCorrection) {
        for (int k = 1; k <= std::min(nScansWritten, nOutputScans); k++) {
            const int d = pnScanIndex[k];
            const float* radii = bPerScanRadii ? ppfScanRadii[d] : pfRadii;
            const int n = bPerScanRadii ? pnScanRadii[d] : nRadii;
            CLCorrectRow(CLOutputRow(d), radii, n, &pHeaders[d]);
        }
    }
    if (bStoppedEarly) {
        // The cell cleared or reached equilibrium: every later scan is the profile where the stepping stopped.
        // On common radii that is the row of the last written scan; otherwise (per-scan radii, rows added to
        // the output, or no scan written yet) the final profile itself, at each scan's radii.
        const int lastWritten = nScansWritten >= 1 ? pnScanIndex[std::min(nScansWritten, nOutputScans)] : 0;
        const bool copyRow = !bPerScanRadii && !bAddToOutput && lastWritten;
        if (!copyRow) {
            std::copy(pdConcentration + 1, pdConcentration + nNodes + 1, pdScanProfile + 1);
            if (bRadialResolution) CLRadialResolutionOnGrid(nNodes, fResolutionWidth, pdRadius, pdScanProfile);
        }
        for (int k = std::max(nScansWritten + 1, 1); k <= nOutputScans; k++) {
            const int d = pnScanIndex[k];
            float* row = CLOutputRow(d);
            if (!row) continue;
            const float* radii = bPerScanRadii ? ppfScanRadii[d] : pfRadii;
            const int n = bPerScanRadii ? pnScanRadii[d] : nRadii;
            if (copyRow) {
                const float* src = CLOutputRow(lastWritten);
                if (src != row) std::copy(src + 1, src + n + 1, row + 1);
            } else if (radii && n > 0) {
                CLResampleScanProfile(row, radii, n);
                if (anyCorrection) CLCorrectRow(row, radii, n, &pHeaders[d]);
            }
        }
    }
}

void CLammIdeal::CLSumAccumulation() {
    if (!ppfAccumulation || !ppfOutput) return;
    if (!bPerScanRadii && !bAddToOutput) return;
    for (int k = 1; k <= nOutputScans; k++) {
        const int d = pnScanIndex[k];
        const int n = bPerScanRadii ? pnScanRadii[d] : nRadii;
        for (int j = 1; j <= n; j++)
            ppfOutput[d][j] += ppfAccumulation[d][j];
    }
}

// Every listed scan without diffusion: the initial profile itself (s = 0) or the closed form.
void CLammIdeal::CLWriteClosedFormScans() {
    for (int k = 1; k <= nOutputScans; k++) {
        const int d = pnScanIndex[k];
        const ScanHeader& h = pHeaders[d];
        const float* radii = bPerScanRadii ? ppfScanRadii[d] : pfRadii;
        const int n = bPerScanRadii ? pnScanRadii[d] : nRadii;
        float* row = CLOutputRow(d);
        if (!row || !radii || n < 1) continue;
        if (bNoMotion)
            ResampleCurveFromDouble(n, radii, row, nNodes, pdRadius, pdConcentration);
        else
            CLLammNoDiffvec(static_cast<float>(dC0), dTimeShift + h.dTime, h.fRotorSpeed, h.dOmega2t, radii,
                            row, n);
        CLCorrectRow(row, radii, n, &h);
        if ((bPerScanRadii || bAddToOutput) && ppfOutput)
            for (int j = 1; j <= n; j++)
                ppfOutput[d][j] += row[j];
    }
}

// Sedimentation without diffusion: everything moves with dr/dt = s w^2 r, so the boundary leaves the
// meniscus as m exp(s w^2 t) and the plateau dilutes radially as c0 exp(-2 s w^2 t) (the sector's
// square-dilution law). Under a ramp or a schedule the effective time is w^2t / w^2 of the scan.
void CLammIdeal::CLLammNoDiffvec(float c0, double time, double rpm, double w2t, const float* x, float* values,
                                 int n) {
    if (!x || !values || n < 1) return;
    const double w = rpm * kRadPerRpm;
    double tau, k;
    if (bRampSpeed || bSpeedSteps) {
        tau = w > 0 ? w2t / (w * w) : 0;
        k = w * w * dS * 1e-13;
    } else {
        tau = time;
        k = dSW2;
    }
    const double m = dMeniscus, b = dBottom;
    const bool finite = bFiniteScanTime && fScannerVelocity > 0;
    const double v = fScannerVelocity / 60.0; // cm/s
    const double start = k > 0 ? m : b;
    double e = 0; // extra time until the scanner reaches the boundary
    if (finite) e = (start * std::exp(k * tau) - m) / v;

    if (!bCompressibleSolvent) {
        double d, p;
        if (finite) {
            d = start * std::exp(k * (tau + e));
            p = c0 * std::exp(-2 * k * (tau + e));
        } else if (k > 0 && k * tau > 2) {
            d = 10; // everything has pelleted
            p = 0;
        } else if (k > 0) {
            d = m * std::exp(k * tau);
            p = c0 * std::exp(-2 * k * tau);
        } else if (k * tau >= -2) {
            d = b * std::exp(k * tau);
            p = c0 * std::exp(-2 * k * tau);
        } else {
            d = 3;
            p = 0;
        }
        double d2 = (m + fLamella) * std::exp(k * tau);
        if (finite) {
            const double e2 = ((m + fLamella) * std::exp(k * tau) - m) / v;
            d2 = (m + fLamella) * std::exp(k * (tau + e2));
        }
        for (int j = 1; j <= n; j++) {
            const double xj = x[j];
            double val;
            if (bBandLoading && bBandLoadingInverse)
                val = (xj >= d && xj >= d2) ? p : 0;
            else if (bBandLoading)
                val = (d <= xj && xj < d2) ? p : 0;
            else if (k > 0)
                val = xj >= d ? p : 0;
            else
                val = xj <= d ? p : 0;
            if (finite && val != 0) val *= std::exp(-2 * k * (xj - m) / v);
            values[j] = static_cast<float>(val);
        }
    } else {
        // compressible solvent: density rises with the pressure of the liquid column
        const double kappa = dSolventCoefficient * 1e-6;
        const double rho0 = fSolventDensity0;
        const double vbar = fSpeciesVbar;
        const double f = dS * 1e-13 / fSolventRelativeViscosity;
        const double g = (1 - vbar * rho0) * f / (1 - vbar * kWaterDensity20);
        const double h = 1000 * rho0, l = 0.001 * vbar;
        const double B = 1 - l * h;
        const double A = w * w * h * (l * h) * kappa / 2;
        const double u = w * w * g / B;
        const double T = tau + e;
        const double mp = m / 100;
        const double X = std::exp(2 * u * T * (B + A * mp * mp));
        auto position = [&](double y) {
            return 100 * y * std::sqrt(A * mp * mp + B) /
                   std::sqrt((X * A * y * y + A * mp * mp - A * y * y + B) / X);
        };
        auto concentration = [&](double y) {
            const double q =
                std::exp(2 * u * T * (A * mp * mp + B)) * A * y * y + A * mp * mp - A * y * y + B;
            return c0 * std::exp(-2 * u * T * (A * mp * mp + B)) * q * q /
                   ((A * mp * mp + B) * (A * mp * mp + B));
        };
        const double boundary = position(mp);
        std::vector<float> tx(n + 1), ty(n + 1);
        int nt = 0;
        for (int j = 1; j <= n; j++) {
            const double y = x[j] / 100.0;
            nt++;
            tx[nt] = static_cast<float>(position(y));
            ty[nt] = static_cast<float>(concentration(y));
            if (tx[nt] > x[n] + 0.001) break;
        }
        int first = 0;
        for (int j = 1; j <= n; j++) {
            if (!first && x[j] >= boundary) first = j;
            if (!first) values[j] = 0;
        }
        if (!first) {
            for (int j = 1; j <= n; j++)
                values[j] = 0;
        } else {
            ResampleCurve(n - first + 1, x + first - 1, values + first - 1, nt, tx.data(), ty.data());
        }
    }
    if (bRadialResolution) CLRadialResolutionOnRow(n, fResolutionWidth, x, values);
}
