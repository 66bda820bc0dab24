/*
 * Chooses the rotor speed profile that goes with the loaded scans and switches the scan times
 * between recorded ones and ones derived from w^2t. The profile comes from a speedsteps.txt beside
 * the data, from the w^2t values of the scans, or from a given low-speed phase. It is held in the
 * global pRotorSpeedProfile, and bSpeedProfileActive is raised only when it has more than one
 * step. dRecordedTime stays untouched as the source from which dTime can be restored. A
 * temperature check and the storage of a distribution vector complete the set.
 */
#include "planning/speed_profile_at_load.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "data/file_list.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "lamm/lamm_settings.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "planning/rotor_speed_profile.h"
#include "platform/dialogs.h"
#include "platform/window.h"

char bMixedSpeedConditions = 0;
char bRisingSpeedSteps = 0;
// Hook that CheckTemperatureFluctuations calls before its message; while it is null, only the plot
// is left out.
void (*pfnShowTemperaturePlot)(TFrameWindow* owner) = nullptr;

namespace {

constexpr const char* kInconsistentProfile = "oops - speedsteps.txt rotor speed profile inconsistent with data";

// Replaces the data's profile by a new empty one named path.
CRotorSpeedProfile* NewDataProfile(const std::string& path) {
    // Pointers to the old profile or its time course end here, and path must not refer to the old
    // profile's own szFileName. The new profile stays inactive until the caller has seen its
    // steps.
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = new CRotorSpeedProfile;
    pRotorSpeedProfile->szFileName = path;
    bSpeedProfileActive = 0;
    return pRotorSpeedProfile;
}

// The folder of the loaded scans, found through the file list of the first scan in time order.
std::string LoadedScansFolder() {
    // The list is 1-based and the folder is copied out of it before it is released.
    BuildFileList(0);
    std::string folder = nFileListCount > 0 ? FolderOfPath(ppszFileListPaths[1]) : szDataDirectory;
    FreeFileList();
    return folder;
}

// The profile compared with the scans at their recorded times: with times from w^2t on, the analyses' times
// are not those of the speed history the profile describes.
bool ProfileMatchesScans(CRotorSpeedProfile* profile) {
    if (nScans < 1 || !pScanHeaders) return profile->CheckSpeedStepsAgainstScans(nScans, pScanHeaders) != 0;
    // The headers are copied with the unused element 0, so the 1-based check can run on recorded
    // times without altering dTime of the loaded scans.
    std::vector<ScanHeader> recorded(pScanHeaders, pScanHeaders + nScans + 1);
    for (int i = 1; i <= nScans; ++i)
        recorded[size_t(i)].dTime = recorded[size_t(i)].dRecordedTime;
    return profile->CheckSpeedStepsAgainstScans(nScans, recorded.data()) != 0;
}

} // namespace

// Returns 1 on every path, so a profile that does not fit never stops the load. After a mismatch
// the user is warned but the profile is kept, whereas LoadSpeedStepsProfile discards it.
int PrepareSpeedProfileAtLoad(TWindow* owner, const std::string& folder) {
    if (bAutoLoadRunning) return 1;
    std::string path = WithTrailingSeparator(folder) + "speedsteps.txt";
    bMixedSpeedConditions = 0;
    bRisingSpeedSteps = 0;
    bool variable = ClassifyScanSpeeds(nScans, pScanHeaders, &bMixedSpeedConditions, &bRisingSpeedSteps);
    bool exists = FileExists(path);
    if (!variable && !exists) {
        delete pRotorSpeedProfile;
        pRotorSpeedProfile = nullptr;
        bSpeedProfileActive = 0;
        return 1;
    }
    if (variable && bMixedSpeedConditions && !exists) {
        // Advice on what the set is good for; the load goes on: the load's own caption, not an error's.
        MessageBox(owner, "detecting approach to equilibrium data without speedsteps file - please only sort, don't fit",
                   "LOAD FILES");
        return 1;
    }
    CRotorSpeedProfile* profile = NewDataProfile(path);
    // Equilibrium scans at several speeds need no speed history: without a file the profile stays empty, as a
    // read of the missing file leaves it, but no box says that the file was not found.
    if (exists || !bEquilibriumData) profile->ReloadSpeedStepsFile();
    // Without a file nothing was read that could disagree with the scans; the profile told the user already.
    if (exists && !ProfileMatchesScans(profile)) MessageBox(owner, kInconsistentProfile, "LOAD ERROR");
    // A file with one step leaves its profile in place but inactive, as constant speed needs no
    // schedule.
    if (profile->nSteps > 1) bSpeedProfileActive = 1;
    RestoreRecordedScanTimes();
    return 1;
}

// Takes the scans in time order and opens a step at each change of speed. Its start T follows from
// the growth of w^2t between the two scans around it: Wp² (T - t0) + S + W² (t1 - T - D) = Q. The
// accelerations cannot be derived and come from the caller: a upwards, the magnitude of d
// downwards; neither may be zero.
char BuildSpeedStepsFromScans(float a, float d) {
    if (nScans < 1 || !pScanHeaders || !ScansHaveVariableSpeed(nScans, pScanHeaders)) {
        bSpeedProfileActive = 0;
        return 0;
    }
    std::vector<float> t(2, 0.f), w(2, 0.f), acc(2, 0.f); // 1-based
    const ScanHeader* first = &pScanHeaders[pnScanOrder[1]];
    w[1] = first->fRotorSpeed;
    acc[1] = a;
    float Wp = w[1];
    for (int k = 2; k <= nScans; ++k) {
        const ScanHeader& prev = pScanHeaders[pnScanOrder[k - 1]];
        const ScanHeader& cur = pScanHeaders[pnScanOrder[k]];
        float W = cur.fRotorSpeed;
        // Skipping equal speeds also keeps the divisor Wp² - W² below from being zero.
        if (W == Wp) continue;
        float rate = W > Wp ? a : -std::fabs(d);
        float D = std::fabs((W - Wp) / rate);
        // The factor is the square of 60 / (2 pi) and turns the w^2t difference from rad²/s into
        // rpm² s, the unit of S.
        float Q = float(cur.dOmega2t - prev.dOmega2t) * 91.18906527810401f;
        // Integral of the squared speed over the ramp: from 3000 to 6000 rpm at 400 rpm/s, D is
        // 7.5 s and S is 1.575e8 rpm² s.
        float S = Wp * Wp * D + Wp * rate * D * D + rate * rate * D * D * D / 3.f;
        float t0 = float(prev.dRecordedTime), t1 = float(cur.dRecordedTime);
        float T = (Wp * Wp * t0 + Q - W * W * (t1 - D) - S) / (Wp * Wp - W * W);
        if (t0 + 1.f > T) T = t0 + 1.f;
        // Applied last, so this bound wins when the scans lie closer than D + 2 s: with t0 = 1000,
        // t1 = 1005 and D = 7.5 the step starts at 996.5 s, before the earlier scan.
        if (t1 - D - 1.f < T) T = t1 - D - 1.f;
        t.push_back(T);
        w.push_back(W);
        acc.push_back(std::fabs(rate));
        Wp = W;
    }
    int n = int(t.size()) - 1;
    if (n > 1) {
        delete pRotorSpeedProfile;
        pRotorSpeedProfile = new CRotorSpeedProfile;
        pRotorSpeedProfile->SetSpeedSteps(n, t.data(), w.data(), acc.data());
        pRotorSpeedProfile->WriteSpeedStepsFile((FolderOfPath(szTmpParsPath) + "speedsteps.txt").c_str());
        bSpeedProfileActive = pRotorSpeedProfile->nSteps > 1 ? 1 : 0;
    }
    return bSpeedProfileActive;
}

char LoadSpeedStepsProfile() {
    if (nScans < 1 || bAutoLoadRunning) return 0;
    const std::string path = LoadedScansFolder() + "speedsteps.txt";
    const bool exists = FileExists(path);
    CRotorSpeedProfile* profile = NewDataProfile(path);
    profile->ReloadSpeedStepsFile();
    // The match is tested before anything is activated; without a match the profile is removed and
    // dTime stays as it was.
    if (exists && ProfileMatchesScans(profile)) {
        if (profile->nSteps > 1) {
            bSpeedProfileActive = 1;
            RestoreRecordedScanTimes();
        } else {
            bSpeedProfileActive = 0;
        }
    } else {
        // A missing file was reported by the profile itself: nothing was read that could disagree.
        if (exists) MessageBox(nullptr, kInconsistentProfile, "LOAD ERROR");
        delete pRotorSpeedProfile;
        pRotorSpeedProfile = nullptr;
        bSpeedProfileActive = 0;
    }
    return bSpeedProfileActive;
}

// Solves the w^2t of a two-step run for the start of the second step: from rest to W0 at a, hold,
// then to W at the same a until the scan. With W0 = 3000, W = 6000, a = 400 and a scan time
// 454.375 s above w2t / omega², the terms are 605.83 + 7.5 - 13.33, so 600 s.
float LowSpeedPhaseDuration(float W0, float a, const ScanHeader& h) {
    float W = h.fRotorSpeed;
    float omega = W * 0.10471975511965977f; // rad/s
    float t = static_cast<float>(h.dRecordedTime);
    float w2t = static_cast<float>(h.dOmega2t);
    float gap = W * W - W0 * W0;
    // Written as negated comparisons so that a not-a-number also gives 0; a scan no faster than W0
    // has no solution.
    if (!(gap > 0.f) || !(a > 0.f) || !(omega > 0.f)) return 0.f;
    return W * W * (t - w2t / (omega * omega)) / gap + W0 / a + (-2.f * W * W * W) / (3.f * a * gap);
}

// Both ramps use a, as LowSpeedPhaseDuration assumes. A speedsteps.txt already in the scans'
// folder is overwritten.
void CreateLowSpeedPhaseProfile(float T1, float W0, const ScanHeader& h, float a) {
    CRotorSpeedProfile* profile = NewDataProfile(LoadedScansFolder() + "speedsteps.txt");
    float t[3] = {0.f, 0.f, T1};
    float w[3] = {0.f, W0, h.fRotorSpeed};
    float acc[3] = {0.f, a, a};
    profile->SetSpeedSteps(2, t, w, acc);
    profile->WriteSpeedStepsFile(profile->szFileName.c_str());
    if (profile->nSteps > 1) {
        bSpeedProfileActive = 1;
        RestoreRecordedScanTimes();
    }
}

void RestoreRecordedScanTimes() {
    // Without this test a call on recorded times would still raise bRampRotorSpeed.
    if (!bTimesFromW2t) return;
    bTimesFromW2t = 0;
    bRampRotorSpeed = 1;
    if (bElectrophoresisData || bDlsData || !pScanHeaders) return;
    for (int i = 1; i <= nScans; ++i)
        pScanHeaders[i].dTime = pScanHeaders[i].dRecordedTime;
}

// Each time becomes the one a rotor at the scan's full speed from the start would need for the
// same w^2t: at 3000 rpm, 9.8696e8 rad²/s gives about 10000 s. A scan with zero speed keeps its
// dTime.
void SetScanTimesFromW2t() {
    ClearRampRotorSpeedFlag();
    bTimesFromW2t = 1;
    if (bElectrophoresisData || bDlsData || !pScanHeaders) return;
    for (int i = 1; i <= nScans; ++i) {
        double omega = pScanHeaders[i].fRotorSpeed * 0.10471975511965977;
        if (omega > 0.0) pScanHeaders[i].dTime = pScanHeaders[i].dOmega2t / (omega * omega);
    }
}

void ClearRampRotorSpeedFlag() {
    if (bRampRotorSpeed) bRampRotorSpeed = 0;
}

// Each scan is compared with the first in time order, not with its neighbour, so slow drift
// counts: 20.0, 20.3 and 20.6 degrees exceed a limit of 0.5 at the third scan.
bool CheckTemperatureFluctuations(TFrameWindow* owner, float limit) {
    if (nScans < 1 || !pScanHeaders) return true;
    float reference = pScanHeaders[pnScanOrder[1]].fTemperature;
    for (int k = 2; k <= nScans; ++k) {
        float t = pScanHeaders[pnScanOrder[k]].fTemperature;
        if (std::fabs(t - reference) > limit) {
            if (pfnShowTemperaturePlot) pfnShowTemperaturePlot(owner);
            PlayErrorSound();
            char text[80];
            std::snprintf(text, sizeof text, "temperature fluctuations exceed %.1f degrees", double(limit));
            MessageBox(owner, text, "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
            if (owner) owner->Invalidate();
            return false;
        }
    }
    return true;
}

bool SaveDistributionVector(const float* v, int n) {
    if (!v || n < 1) return false;
    CVector view;
    view.Wrap(const_cast<float*>(v), n, 1);
    return view.WriteFile(szSdistPath.c_str()) != 0;
}

// The file's values are 0-based and the returned array is 1-based; the caller owns it and releases
// it with free_vector(v, 1, n). On a null return *n is left unset.
float* LoadDistributionVector(int* n) {
    if (!FileExists(szSdistPath)) return nullptr;
    CVector values;
    values.ReadFile(szSdistPath.c_str());
    int count = int(values.nCount);
    if (count < 1) return nullptr;
    float* v = vector(1, count);
    for (int k = 0; k < count; ++k)
        v[k + 1] = values.pfData[k];
    if (n) *n = count;
    return v;
}
