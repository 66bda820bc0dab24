// The bead-model extraction of the Calculator menu (TXLAWindow::CmExtractSFromBeadModel) and its two steps.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The (N, D) pairs of a BEST/BEMINE output text: each "Number of Surface Patches" followed by its number of
// patches N, and the word after the next "DTT(EXACT) =" before the following model as D (cm^2/s). A model
// without its D is skipped; at most 100 models.
std::vector<std::pair<float, float>> ParseBeadModelOutput(const std::string& text);

// D at 1/N = 0 from x[1..n] = 1/N ascending and y[1..n] = D (element 0 unused): one model its own D; two or
// three the line through all; from four on the smallest model is dropped while that cuts the residual sum of
// squares below 0.3 times that of the fit with it, as long as more than three models remain. nUsed is the
// number of models of the accepted line, slope its slope. NaN when the line cannot be computed.
float ExtrapolateBeadModels(const std::vector<float>& x, const std::vector<float>& y, int& nUsed,
                            float& slope);
