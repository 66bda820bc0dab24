// The buffer mismatch of interference data: a small difference between the buffers of the sample and the
// reference sector sediments on its own and adds its boundary to every scan. The mismatch is one
// sedimenting salt component in the sample side (s and D, or s and the buoyant molar mass Mb), optionally a
// different component in the reference side, optionally a meniscus mismatch between the sectors, and the
// loading signal with its sign. The reference side's signal counts with the opposite sign.
//
// The model takes the last species slot of the parameter store (slot nSpecies): its amplitude is the buffer
// signal. The switch is bBufferMismatch and the signal's fit flag bFitBufferSignal (fitting/model_settings.h).
// Units: s in S, D in 1e-7 cm^2/s, Mb in g/mol, D = s 1e-6 fRT / Mb. User-interface thread only.
#pragma once

#include "fitting/buffer_mismatch_model.h" // TBufferMismatchRecord, BufferMismatchModel

class TXLAWindow;

// Why the current model cannot take the buffer mismatch; null when it can.
const char* BufferModelRefusal();

// The state part of the compatibility check (no boxes): false when the model refuses (the buffer model
// is then switched off); otherwise, with the discrete-species model, Component 4 gives way to the buffer
// slot (*pbComponent4Cleared tells whether its M (or D) or s had to be zeroed) and, with a continuous model
// without both noises, the buffer signal floats.
bool PrepareBufferSedimentationSlot(bool* pbComponent4Cleared = nullptr);
// The model off in the state: the switch, and with the discrete-species model the buffer slot and its fit
// flags. The installed hook takes the check mark of the menu item off (null: nothing).
void SwitchOffBufferSedimentationState();
extern void (*pfnBufferSedimentationSwitchedOff)();
// With the discrete-species model: with linear concentrations all other included species float and the
// buffer's concentration floats as bFitBufferSignal says; then the consistency of the store, the packed
// parameter vector and the species signal arrays.
void UpdateBufferSedimentationFlags();

// D (1e-7 cm^2/s) or Mb derived from the other for both components, with the clamps of a model evaluation.
void DeriveBufferDOrMass(double fRT);
