// A loaded scan as the experimental initial profile (see scan_initial_profile.h).
#include "distributions/scan_initial_profile.h"

#include <cstring>

#include "data/initial_profile.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/variant_evaluation.h"
#include "lamm/lamm_settings.h"
#include "numerics/nrutil.h"

namespace {

constexpr double kRpmToRadPerSec = 0.10471975511965977;

} // namespace

void SetInitialProfileFromFirstScan() {
    SetInitialProfileFromScan(1);
}

void SetInitialProfileFromScan(int k) {
    if (nScans < 1 || k < 1 || k > nScans || !pnScanOrder || !pnScanPoints || !ppfRadius || !ppfSignal)
        return;
    // The old profile is given up before the point count is looked at, so a scan with n < 1 leaves
    // no new profile, though bSkipFirstScan has by then followed k.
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
        // For 60000 rpm omega^2 is about 3.948e7, so w^2t = 3.948e10 becomes 1000 s. A rotor speed
        // of zero keeps the header's time, which avoids a division by zero.
        if (omega > 0) profile.dTime = h.dOmega2t / (omega * omega);
    }
    // The extension hooks come last, once points and header are filled in, and each is skipped
    // while null.
    if (pfnExtendInitialProfileToMeniscus) pfnExtendInitialProfileToMeniscus();
    if (pfnExtendInitialProfileToBottom) pfnExtendInitialProfileToBottom();
}
