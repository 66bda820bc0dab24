#include "planning/speed_profile_at_load.h"

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "lamm/lamm_settings.h"
#include "planning/rotor_speed_profile.h"

float LowSpeedPhaseDuration(float W0, float a, const ScanHeader& h) {
    float W = h.fRotorSpeed;
    float omega = W * 0.10471975511965977f; // rad/s
    float t = static_cast<float>(h.dRecordedTime);
    float w2t = static_cast<float>(h.dOmega2t);
    float gap = W * W - W0 * W0;
    if (!(gap > 0.f) || !(a > 0.f) || !(omega > 0.f)) return 0.f;
    return W * W * (t - w2t / (omega * omega)) / gap + W0 / a + (-2.f * W * W * W) / (3.f * a * gap);
}

void CreateLowSpeedPhaseProfile(float T1, float W0, const ScanHeader& h, float a) {
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = new CRotorSpeedProfile;
    bSpeedProfileActive = 0;
    float t[3] = {0.f, 0.f, T1};
    float w[3] = {0.f, W0, h.fRotorSpeed};
    float acc[3] = {0.f, a, a};
    pRotorSpeedProfile->SetSpeedSteps(2, t, w, acc);
    pRotorSpeedProfile->WriteSpeedStepsFile((szDataDirectory + "speedsteps.txt").c_str());
    if (pRotorSpeedProfile->nSteps > 1) {
        bSpeedProfileActive = 1;
        RestoreRecordedScanTimes();
    }
}

void RestoreRecordedScanTimes() {
    if (!bTimesFromW2t) return;
    bTimesFromW2t = 0;
    bRampRotorSpeed = 1;
    if (bElectrophoresisData || bDlsData || !pScanHeaders) return;
    for (int i = 1; i <= nScans; ++i)
        pScanHeaders[i].dTime = pScanHeaders[i].dRecordedTime;
}
