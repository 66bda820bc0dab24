// The calibration of the scaling law s = ks M^kb from (s, M) pairs in a text file, for the scaling-law
// models.
#pragma once

class TXLAWindow;

// Asks for the calibration file (two columns, s first), fits log10(s) against log10(M) (one row: the exponent
// is asked), shows the line in the auxiliary plot, waits for a key and asks to accept. Yes stores ks in
// fPowerLawKs, pfConcentration[3] and slot 11, kb in fPowerLawKb, pfExtra[3] and slot 18 and returns true;
// every other path (No, Cancel, no rows, non-positive s or M, equal molar masses) stores nothing and returns
// false.
bool CalibrateSMPowerLaw(TXLAWindow* pWindow);
