// The Parameters command: the parameters of the current model in the TParamsBox resource of its model flags,
// read back into the parameter store, corrected and packed.
#pragma once

class TXLAWindow;

// The dialog resource of the current model flags (first match of the decision list), 0 when no model flag
// matches and no dialog is shown.
int ParamsBoxResourceForModel();

// The grid of a continuous model: log spacing is switched off with s min = 0 or a negative limit (box
// "... please cconfirm"); c(s,ff0) needs f/f0 max above f/f0 min and more than one f/f0 value (ShowError).
// True when nothing had to be corrected.
bool CheckCofSff0Settings();

// Mean temperature of the loaded scans, C (20 without scans or with light-scattering data).
float MeanScanTemperature();
