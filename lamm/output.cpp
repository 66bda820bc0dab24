// Output of the solution at the scan times: progress, key polling, the profile as a scan records it
// (instantly, or swept outward by a scanner of finite speed), resampling to the scan's radii, the live curve.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "numerics/scan_header.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_services.h"
#include "numerics/interpolation.h"
#include "numerics/polling.h"
#include "numerics/progress_clock.h"

namespace {

constexpr int kStepsPerPoll = 64;  // steps between two polls of the stepping for a stop
constexpr std::int64_t kSparePollMs = 10; // polls of a solver on the calling thread of a list of one
constexpr int kStepsPerReadoutCheck = 16; // steps between two looks at the clock for a progress readout
constexpr double kRunOnTime = 1e8; // s, the "next scan" while the stepping goes on after the last scan

unsigned long EquationColour(int nEquation) {
    auto rgb = [](unsigned r, unsigned g, unsigned b) {
        return static_cast<unsigned long>(r | (g << 8) | (b << 16));
    };
    switch (nEquation) {
    case 1:
        return rgb(150, 0, 150);
    case 2:
        return rgb(0, 255, 0);
    case 3:
        return rgb(0, 0, 255);
    case 4:
        return rgb(0, 150, 150);
    default:
        return 0;
    }
}

// The progress lines of a solve are handed over at most once per kProgressInterval per thread.
thread_local std::chrono::steady_clock::time_point tLastProgress;

// The four progress lines of the solver's current step, on its window.
void DrawProgress(const CLammIdeal& s, double ri) {
    const LammServices& hooks = GetLammServices();
    char text[128];
    std::snprintf(text, sizeof text, "dt = %f sec  ", s.dDt);
    hooks.pfnDrawText(s.pWindow, 10, 70, text);
    std::snprintf(text, sizeof text, "#it = %d   ", s.nSteps);
    hooks.pfnDrawText(s.pWindow, 10, 90, text);
    if (s.nMassCheck != 0)
        std::snprintf(text, sizeof text, "t = %.0f sec (M=%f) ", s.dTime, s.dTotalAmount);
    else
        std::snprintf(text, sizeof text, "t = %.0f sec  ", s.dTime);
    hooks.pfnDrawText(s.pWindow, 10, 110, text);
    std::snprintf(text, sizeof text, "ri=%f  ", ri);
    hooks.pfnDrawText(s.pWindow, 10, 130, text);
}

} // namespace

void CLammIdeal::CLDrawRow(const float* radii, const float* values, int n) {
    const LammServices& hooks = GetLammServices();
    if (bShowProgress && pWindow && pLivePlot && !bQuiet && !bQuietFit && hooks.pfnDrawCurve)
        hooks.pfnDrawCurve(pWindow, pLivePlot, radii, values, n, EquationColour(nEquation), -1, 0);
}

void CLammIdeal::CLResampleScanProfile(float* row, const float* radii, int n) {
    const bool movingFrame = bMovingHat && !bClaverie && !bConcentrationDependent;
    if (movingFrame) { // the laboratory radii move with every step
        ResampleCurveFromDouble(n, radii, row, nNodes, pdRadius, pdScanProfile);
        return;
    }
    if (!pOutputTable) pOutputTable = new ResampleTable;
    if (!pOutputTable->PreparedFor(n, radii, nNodes, pdRadius)) pOutputTable->Prepare(n, radii, nNodes, pdRadius);
    pOutputTable->Apply(row, pdScanProfile);
}

namespace {

std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void CLammIdeal::CLPollSparingly() {
    bSparePolls = 1;
    nLastKeyPollMs = SteadyMilliseconds();
}

bool CLammIdeal::CLKeyStop() {
    if (bInWorker) return bAbort.load(); // the waiting thread polls and sets it
    if (bSparePolls) {
        const std::int64_t now = SteadyMilliseconds();
        if (now - nLastKeyPollMs < kSparePollMs) return bAbort.load();
        nLastKeyPollMs = now;
    }
    return KeyPressed();
}

void CLammIdeal::CLEachIterationOutput(double ri) {
    const LammServices& hooks = GetLammServices();
    const bool visible = pWindow && !bQuiet && !bQuietFit;

    // 1. progress: the first step of a solve, then at most every kProgressInterval, and the step that ends
    // the stepping here (at the end of this function), so that the lines left on the window are the last ones
    struct OwedProgress { // drawn when this call ends the stepping (the step's values are unchanged by it)
        const CLammIdeal* solver = nullptr;
        double ri = 0;
        ~OwedProgress() {
            if (solver && !solver->bStepping) DrawProgress(*solver, ri);
        }
    } owed;
    if (bShowProgress && visible && hooks.pfnDrawText) {
        // the display's own interval when it gives one, else kProgressInterval; the clock is asked at the first
        // step, whose lines are drawn whatever it says and start the interval anew when it is due, and then
        // only every kStepsPerReadoutCheck steps (a step of a small grid takes about a microsecond, a clock
        // reading a good part of that)
        const bool first = nSteps <= 1;
        bool draw = false;
        if (first || nSteps % kStepsPerReadoutCheck == 0) {
            if (hooks.pfnReadoutDue) {
                draw = hooks.pfnReadoutDue() || first;
            } else {
                const auto now = std::chrono::steady_clock::now();
                draw = first || now - tLastProgress >= kProgressInterval;
                if (draw) tLastProgress = now;
            }
        }
        if (draw) {
            DrawProgress(*this, ri);
        } else {
            owed.solver = this;
            owed.ri = ri;
        }
    }

    // 2a. a stop at a bounded interval of steps, wherever the next scan lies (a resting rotor stepping to a
    // scan taken at 1e9 s would not reach a scan time to poll at): a key press here, in a worker the stop
    // request that the waiting thread sets (bAbort) on a key
    if (++nStepsSincePoll >= kStepsPerPoll) {
        nStepsSincePoll = 0;
        if (CLKeyStop()) {
            bStepping = 0;
            bInterrupted = 1;
            return;
        }
    }

    // 2. not yet at the next scan; running on after the last scan, where no scan time comes to poll at, a
    // key press ends the stepping
    if (dTime < dNextScanTime) {
        if (dNextScanTime == kRunOnTime && !bInWorker && CLKeyStop()) {
            bStepping = 0;
            bInterrupted = 1;
        }
        nSweepFilled = 0;
        dSweepElapsed = 0;
        nSweepStep = 0;
        return;
    }

    // 3. key polling (not inside a worker)
    if (!bInWorker && CLKeyStop()) {
        bStepping = 0;
        bInterrupted = 1;
    }

    // 4. laboratory radii of the moving frame
    if (bMovingHat && !bClaverie && !bConcentrationDependent) CLLabFrameRadii();

    // 5. the scan being taken
    if (nCurrentScan < 1 || nCurrentScan > nOutputScans) {
        bStepping = 0;
        return;
    }
    const int d = pnScanIndex[nCurrentScan];
    const int N = nNodes;

    // 6. scan profile
    bool complete = false;
    const double v = fScannerVelocity / 60.0; // cm/s
    if (!bFiniteScanTime || !(fScannerVelocity > 0) || !(dScanSubsteps > 2)) {
        std::copy(pdConcentration + 1, pdConcentration + N + 1, pdScanProfile + 1);
        complete = true;
        bSweepRunning = 0;
    } else {
        dSweepDuration = (dBottom - dMeniscus) / v;
        dSweepInterval = dSweepDuration / dScanSubsteps;
        dSweepRadius = dMeniscus + (nSweepStep + 1) * dSweepInterval * v;
        if (nSweepStep == 0) {
            int i = 1;
            while (i <= N && pdRadius[i] < dSweepRadius) {
                pdScanProfile[i] = pdConcentration[i];
                i++;
            }
            nSweepFilled = i - 1;
            for (; i <= N; i++)
                pdScanProfile[i] = 0;
            dSweepElapsed = (dTime - dNextScanTime) + dSweepInterval;
            nSweepStep = 1;
            bSweepRunning = 1;
        } else if (nSweepStep < dScanSubsteps - 1) {
            if (dTime >= dNextScanTime + dSweepElapsed + dSweepInterval - 1e-10) {
                int i = nSweepFilled + 1;
                while (i <= N && pdRadius[i] < dSweepRadius) {
                    pdScanProfile[i] = pdConcentration[i];
                    i++;
                }
                nSweepFilled = i - 1;
                dSweepElapsed += dSweepInterval;
                nSweepStep++;
            }
            bSweepRunning = 1;
        } else {
            if (dTime >= dNextScanTime + dSweepElapsed + dSweepInterval - 1e-10) {
                for (int i = nSweepFilled + 1; i <= N; i++)
                    pdScanProfile[i] = pdConcentration[i];
                nSweepFilled = N;
                nSweepStep++;
                complete = true;
                bSweepRunning = 0;
            } else {
                bSweepRunning = 1;
            }
        }
    }

    // 7. the complete scan into its row
    if (complete) {
        if (bRadialResolution) CLRadialResolutionOnGrid(N, fResolutionWidth, pdRadius, pdScanProfile);
        const float* radii = bPerScanRadii ? ppfScanRadii[d] : pfRadii;
        const int n = bPerScanRadii ? pnScanRadii[d] : nRadii;
        float* row = CLOutputRow(d);
        if (row && radii && n > 0) {
            CLResampleScanProfile(row, radii, n);
            CLDrawRow(radii, row, n);
        }
        nScansWritten = nCurrentScan;

        // the sedimenting cosolute on its own grid: drawn and written with equation 1 only
        if (!bQuiet && !bQuietFit && bCosoluteOwnGrid && ppdCosolute && nCosoluteAllocated > 1 &&
            nEquation == 1) {
            const int Nc = nCosoluteAllocated;
            if (bDrawCosolute && pLivePlot && pWindow && hooks.pfnDrawCurveDouble)
                hooks.pfnDrawCurveDouble(pWindow, pLivePlot, ppdCosolute[1], ppdCosolute[2], Nc, 0xFF0000UL,
                                         -1, 1);
            if (bWriteCosoluteScans && !sCosoluteFolder.empty() && pHeaders && hooks.pfnWriteScanFile &&
                !bScanWriteReported) {
                std::string folder = sCosoluteFolder;
                while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
                    folder.pop_back();
                // into the folder "1" of the cosolute folder, made when missing (a failure leaves the
                // writer to name the file it could not open)
                folder += "/1";
                std::error_code ignored;
                std::filesystem::create_directories(folder, ignored);
                char name[64];
                std::snprintf(name, sizeof name, "comp2_%d.r00", nCurrentScan);
                const std::string path = folder + "/" + name;
                std::vector<float> r(Nc + 1), c(Nc + 1);
                for (int i = 1; i <= Nc; i++) {
                    r[i] = static_cast<float>(ppdCosolute[1][i]);
                    c[i] = static_cast<float>(ppdCosolute[2][i]);
                }
                // a failed write is reported by the writer once; the solve goes on without further files
                if (!hooks.pfnWriteScanFile(path.c_str(), Nc, r.data(), c.data(), "component 2",
                                            pHeaders[d].bTimeStampTagged != 0, &pHeaders[d]))
                    bScanWriteReported = 1;
            }
        }
    }

    // 8. next output
    if (bSweepRunning) {
        dNextOutputTime = dNextScanTime + dSweepElapsed + dSweepInterval;
        bOutputPending = 1;
        bScanDone = 0;
    } else if (nCurrentScan >= nOutputScans) {
        bScanDone = 1;
        // Stepping on needs steps that report the change of the profile, which the equilibrium stop reads: the
        // moving frame and fixed steps report none, so after the last scan only a key would end them.
        const bool movingFrame = bMovingHat && !bClaverie && !bConcentrationDependent;
        if (bContinueAfterLastScan && !movingFrame && !bFixedDt) {
            dNextScanTime = kRunOnTime;
            bOutputPending = 0;
        } else {
            bStepping = 0;
        }
    } else {
        bScanDone = 1;
        nCurrentScan++;
        const ScanHeader& h = pHeaders[pnScanIndex[nCurrentScan]];
        dNextScanTime = dTimeShift + ((bRampSpeed || bSpeedSteps) ? h.dRecordedTime : h.dTime);
        bOutputPending = 1;
        dNextOutputTime = dNextScanTime;
        nSweepFilled = 0;
        dSweepElapsed = 0;
        nSweepStep = 0;
    }
}
