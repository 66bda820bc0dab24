// Lines of the fit information of the continuous models (fitting/fit_info.h places them).
#pragma once

#include <string>

// "ME regularization P = %.2f", "Tikhonov regularization P = %.2f" or, with both shown, "ME(black) and
// TP(blue) regularization P = %.2f", each with ", with prior probability <file>" while a prior file is in use
// (its name alone when both are shown); empty without regularization.
std::string FitInfoRegularizationHead();
// The line of a continuous model's own parameters: its D, second f/f0 and its s range, nonideality, grid of
// s, worm-like chain (in the fit information its chain, with the monomer on line 110), scaling law or
// frictional ratio (with vbar when vbar floats); nothing for the van Holde-Weischet and ls-g*(s) analyses and
// for light-scattering data and models. In the fit information (its line 90) the s and M of a discrete
// species at grid point 1 follow (" - [s1 = .., M1 = ..]"); in the progress of a continuous fit the c(s,ff0)
// models show their f/f0 grid and c(s) with an M(s) table the table's file instead.
enum class TContinuousModelLine { kFitInformation, kFitProgress };
std::string ContinuousModelLine(TContinuousModelLine use);
// ContinuousModelLine(kFitInformation), the hook of the fit information.
std::string FitInfoContinuousLine90();
// Line 110 of the fit information: the monomer of the worm-like chain; empty for the other models.
std::string FitInfoContinuousLine110();
