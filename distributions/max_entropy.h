// Maximum-entropy regularization of the distribution problem. Until its own solver exists it is served by
// the Tikhonov-Phillips regularization (distributions/regularization.h), and the diagnostics note
// "maximum entropy not available: Tikhonov-Phillips regularization used" is written once per run through
// the display hook that writes the diagnostics file.
#pragma once

class TXLAWindow;

// The regularized solution into pdSolution (as Regularization).
void MaxEntRegularization(TXLAWindow* window);
