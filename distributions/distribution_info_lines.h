// Lines of the fit information of the continuous models (fitting/fit_info.h places them).
#pragma once

#include <string>

// "ME regularization P = %.2f", "Tikhonov regularization P = %.2f" or, with both shown, "ME(black) and
// TP(blue) regularization P = %.2f", each with ", with prior probability <file>" while a prior file is in use
// (its name alone when both are shown); empty without regularization.
std::string FitInfoRegularizationHead();
// The second line of a continuous model: its D, grid of s, scaling law or frictional ratio (with vbar when
// vbar floats).
std::string FitInfoContinuousLine90();
