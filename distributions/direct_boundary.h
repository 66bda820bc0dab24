// The direct boundary model of a g(s*) curve: the boundaries the curve gives without diffusion.
#pragma once

#include <string>

class CCurve;

// The boundaries of a g(s*) curve of n points (x: s* in S, y: g) without diffusion: every point of
// positive g adds a step of height ds g e^(-2 w2t s 1e-13) at meniscus e^(w2t s 1e-13) to the fit of every
// scan (and to the species-1 signal on the grid); fit limits not set go to meniscus and bottom, the noise is
// then solved with the amplitudes fixed and the rmsd computed; with the ls-g*(s) model the curve becomes
// the shown distribution. False, and nothing changed, without scans, curve or cell (meniscus or bottom 0).
bool ModelDirectBoundaries(CCurve* curve, int n);
// What is wrong with a g(s*) file's curve (s*[1..n] in S, g[1..n]) for the model: fewer than 2 rows (the
// step ds is taken between the first two), a value that is not a finite number, s* not rising from row to
// row, or no positive g (the model would be zero). The text names the file by its path; empty when nothing.
std::string GStarFileFault(const std::string& path, const float* s, const float* g, int n);
