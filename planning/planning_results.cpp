/*
 * Writes a finished simulation to text files: deviations from equilibrium, scans, speed courses
 * and an equilibrium method. The writers only read the simulation, whose arrays are counted from
 * 1, and those that place several files derive the folder from a path given by the caller.
 * WriteRpmTimeCourse also calls WriteSpeedCourseFile, so one call leaves the step table, the
 * plotted course and a copy of the parameter file side by side. Failures come back as false, and
 * those met when opening through Create are also shown to the user.
 */
#include "planning/planning_results.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "data/scan_file.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_settings.h"
#include "planning/rotor_speed_profile.h"

namespace {

// The slash is kept so that a file name can be appended directly: "runs/a/out.txt" gives
// "runs/a/". Null or a path without a slash gives an empty string, which makes the resulting name
// relative to the working directory.
std::string FolderOf(const char* path) {
    std::string p = path ? path : "";
    std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string FileNameOf(const char* path) {
    std::string p = path ? path : "";
    std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

void ReportOpenFailure(const std::string& path) {
    std::string text = "\n\aAttention: could not open " + path;
    ShowError(text.c_str(), 0);
}

std::FILE* Create(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) ReportOpenFailure(path);
    return f;
}

const char kScanDescription[] = " simulated approach to equilibrium";

}  // namespace

bool WriteDeltaEQFile(const CApproachToEqSim* sim, const char* folderOf, const char* name) {
    std::string path = FolderOf(folderOf) + FileNameOf(name);
    std::FILE* f = Create(path);
    if (!f) return false;
    // All three arrays are needed for a row; without them the file is still created and the result
    // is still true.
    if (sim->pfTimeHours && sim->pfRmsDeviation && sim->pfMaxDeviation)
        for (int i = 1; i < sim->nTimePoints; ++i)
            std::fprintf(f, "%f\t%f\t%f\n", sim->pfTimeHours[i], sim->pfRmsDeviation[i], sim->pfMaxDeviation[i]);
    if (sim->pfRmsDeviation && !sim->bEqReached) std::fprintf(f, "not reached\n");
    std::fclose(f);
    return true;
}

bool WriteSimulatedScans(const CApproachToEqSim* sim, const char* folderOf) {
    if (!sim->ppfTotal || !sim->pfRadius || !sim->pTimeRecords || sim->nTimePoints < 1) return false;
    std::string folder = FolderOf(folderOf);
    bool ok = true;
    char name[64];
    for (int i = 1; i <= sim->nTimePoints; ++i) {
        std::snprintf(name, sizeof name, "00%03d.R00", i);
        // The call stands on the right of &=, so it runs even after an earlier failure: one scan
        // that cannot be written does not keep the others from being tried.
        ok &= WriteScanFile((folder + name).c_str(), sim->nRadii, sim->pfRadius, sim->ppfTotal[i], nullptr,
                            kScanDescription, true, sim->pTimeRecords[i]);
    }
    // The equilibrium profile has no time of its own and borrows the record of the last time
    // point.
    if (sim->pfEquilibrium)
        ok &= WriteScanFile((folder + "eq.R00").c_str(), sim->nRadii, sim->pfRadius, sim->pfEquilibrium, nullptr,
                            kScanDescription, true, sim->pTimeRecords[sim->nTimePoints]);
    bool fromState = bContinueHistory || fSimAppEqParams[kKivaInitialRpm].f > 0.f;
    if (fromState && sim->ppfInitial && sim->pInitialRecord)
        for (int d = 1; d <= sim->nSimSpecies; ++d) {
            if (!sim->ppfInitial[d]) continue;
            std::snprintf(name, sizeof name, "initial%d.R00", d);
            ok &= WriteScanFile((folder + name).c_str(), sim->nRadii, sim->pfRadius, sim->ppfInitial[d], nullptr,
                                " initial for approach to equilibrium", true, sim->pInitialRecord[1]);
        }
    if (sim->pHistoryProfile) sim->pHistoryProfile->WriteSpeedStepsFile((folder + "initial_speedsteps.txt").c_str());
    return ok;
}

// Turns the steps into corner points of a speed curve, in hours and rpm, two for each step: where
// the old speed ends and where the new one is reached. Without steps the file stays empty and the
// result is true.
bool WriteSpeedCourseFile(const CApproachToEqSim* sim, const char* path, bool) {
    std::FILE* f = Create(path);
    if (!f) return false;
    int n = sim->bSimSteps ? sim->nSimSteps : 0;
    const float *t = sim->pfSimStepStart, *w = sim->pfSimStepRpm, *a = sim->pfSimStepAcceleration;
    if (n >= 1 && t && w && a) {
        // Ramps at the step's acceleration; a step without acceleration changes the speed at once.
        auto ramp = [&](int i, float dw) { return a[i] > 0.f ? dw / a[i] : 0.f; };
        std::fprintf(f, "%f\t%f\n", 0.f, 0.f);
        // The first ramp starts from rest at time 0, so 30000 rpm at 300 rpm/s is reached after
        // 100 s, written as 0.027778 h.
        std::fprintf(f, "%f\t%f", ramp(1, w[1]) / 3600.f, w[1]);
        for (int i = 2; i <= n; ++i) {
            // The previous speed holds until the step begins. For a step at 7200 s from 30000 to
            // 15000 rpm at 300 rpm/s, the two points are 2.000000 h at 30000 and, 50 s later,
            // 2.013889 h at 15000.
            std::fprintf(f, "\n%f\t%f\n", t[i] / 3600.f, w[i - 1]);
            std::fprintf(f, "%f\t%f", (t[i] + ramp(i, std::fabs(w[i] - w[i - 1]))) / 3600.f, w[i]);
        }
    }
    std::fclose(f);
    return true;
}

// The path must not be null, since a string is built from it directly.
bool WriteRpmTimeCourse(const CApproachToEqSim* sim, const char* path, bool openInEditor) {
    std::string p = path;
    std::FILE* f = Create(p);
    if (!f) return false;
    if (sim->bSimSteps && sim->pfSimStepStart)
        for (int i = 1; i <= sim->nSimSteps; ++i)
            std::fprintf(f, i < sim->nSimSteps ? "%f\t%f\t%f\n" : "%f\t%f\t%f", sim->pfSimStepStart[i],
                         sim->pfSimStepRpm[i], sim->pfSimStepAcceleration[i]);
    std::fclose(f);
    std::size_t slash = p.find_last_of('/'), dot = p.find_last_of('.');
    // A dot counts as the start of an extension only after the last slash; "runs.v2/plan" has
    // none.
    bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string stem = hasExt ? p.substr(0, dot) : p, ext = hasExt ? p.substr(dot) : std::string();
    // For "out/plan.txt" this writes "out/plan_rpmtimecourse.txt", and the parameter copy below
    // becomes "out/simparams.txt".
    bool ok = WriteSpeedCourseFile(sim, (stem + "_rpmtimecourse" + ext).c_str(), openInEditor);
    std::string copy = FolderOf(path) + "simparams" + ext;
    std::error_code ec;
    // With the error code argument a failed copy is reported through ec instead of an exception;
    // the files written before it stay in place.
    std::filesystem::copy_file(szSimAppEqParamsIniPath, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        ReportOpenFailure(copy);
        ok = false;
    }
    return ok;
}

bool WriteSimEQUMethod(const CApproachToEqSim* sim, const char* path, float scanCycleTime, int temperature,
                       int finalScans, int maxScansPerStep, bool writeSpeedSteps) {
    if (!sim->bSimSteps || sim->nSimSteps < 1) return false;
    std::string p = path;
    std::size_t slash = p.find_last_of('/'), dot = p.find_last_of('.');
    // Replaces an extension or appends one: both "out/plan.txt" and "out/plan" end as
    // "out/plan.EQU".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.erase(dot);
    p += ".EQU";
    // A local profile carries the steps to the method writer, so the simulation itself stays
    // unchanged.
    CRotorSpeedProfile profile;
    profile.SetSpeedSteps(sim->nSimSteps, sim->pfSimStepStart, sim->pfSimStepRpm, sim->pfSimStepAcceleration);
    return profile.WriteEQUMethodFile(p.c_str(), scanCycleTime, temperature, finalScans, maxScansPerStep,
                                      writeSpeedSteps);
}
