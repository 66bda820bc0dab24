// The state of the buffer-mismatch model (lamm_variants/buffer_mismatch.h): the sedimenting salt component
// of the sample side, the optional reference component and meniscus mismatch, and their fit flags. The
// switch is bBufferMismatch and the signal's fit flag bFitBufferSignal (fitting/model_settings.h).
// Units: s in S, D in 1e-7 cm^2/s, Mb in g/mol. User-interface thread only.
#pragma once

struct TBufferMismatchRecord {
    char bBufferExcessInSample = 1;    // the excess buffer signal is in the sample side
    char bBufferExcessInReference = 0; // ... in the reference side
    double dBufferSignalSign = 1.0;    // +1 excess in the sample, -1 in the reference
    // Set only while the command that subtracts the buffer estimate from the raw data runs.
    char bSubtractBufferFromData = 0;
    double dBufferD = 86;              // sample-side component, 1e-7 cm^2/s
    double dBufferM = 60;              // its buoyant molar mass, g/mol
    double dBufferS = 0.21;            // its s, S
    double dBufferSignal = 30;         // loading signal of the mismatch, kept positive
    char bMeniscusMismatch = 0;        // the reference sector's meniscus differs
    double dMeniscusDifference = 0.1;  // meniscus of the sample minus meniscus of the reference, cm
    double dRelativeConcentration = 1; // buffer concentration of the sample relative to the reference
    char bReferenceBuffer = 0;         // a different buffer component in the reference side
    double dReferenceD = 200;          // 1e-7 cm^2/s
    double dReferenceM = 100;          // g/mol
    double dReferenceS = 0.1;          // S
    // Fit flags: [0] Mb or D of the sample side, [1] its s, [2] unused (the signal: bFitBufferSignal),
    // [3] meniscus difference, [4] relative concentration (both only with the meniscus mismatch),
    // [5] Mb or D of the reference component, [6] its s (both only with the reference buffer).
    char pbFit[7] = {};
    char bBufferNoteShown = 0; // the note on interference data was shown in this program run
};
extern TBufferMismatchRecord BufferMismatchModel;
