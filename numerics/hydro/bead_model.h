// The s-value of a series of boundary-element models (BEST/BEMINE output): their diffusion coefficients read
// from the output text, extrapolated to an infinite number of surface patches and converted into s.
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

// The models sorted from the largest number of patches down (stable), x[1..n] = 1/N ascending and y[1..n] = D
// (element 0 unused), and the extrapolation of ExtrapolateBeadModels: fD0 (cm^2/s) and fSlope of the line
// through the nUsed largest models.
struct TBeadModelFit {
    std::vector<std::pair<float, float>> models;
    std::vector<float> x, y;
    float fD0 = 0, fSlope = 0;
    int nUsed = 0;
};
TBeadModelFit FitBeadModelSeries(std::vector<std::pair<float, float>> models);

// s (S) under standard conditions (water at 20 C, density 0.99823 g/ml) from D (cm^2/s), molar mass M (Da)
// and vbar (ml/g): the Svedberg relation s = M D (1 - vbar rho) / RT.
double SedimentationFromBeadModelD(float M, float vbar, float D);
