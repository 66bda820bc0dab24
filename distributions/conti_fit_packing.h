// The packed parameter vector of the continuous-model fit (distributions/commands/conti_fit.h): the floating
// nonlinear parameters around the distribution in one fixed order, with the clamps of packing and unpacking.
//
// Packed order (a row takes the next position while its condition holds; vectors are 1-based floats):
//  1 vbar of the inhomogeneous solvent   2 excitation cone   3 kbleach   4 Alim   5 linear drift
//  6 convolution width   7 radial magnification   8 nonlinear detection power   9-11 depletion s, D, amplitude
//  12 buffer amplitude (never: the distribution's normal equations solve it)   13 buffer Mb or D   14 buffer s
//  15 meniscus difference   16 concentration ratio   17 reference Mb or D   18 reference s
//  19 f/f0   20 second f/f0   21 vbar of the fixed-f/f0 model   22 scaling-law Ks   23 exponent bs
//  24 persistence length   25 invariant D   26 log10 ks   27 log10 kd   28 discrete s   29 discrete D or M
//  30 meniscus   31 bottom   32 lamella width   33 electrophoresis D
// User-interface thread only.
#pragma once

constexpr int kContiPackingRows = 33;

// Count of floating parameters; with v, writes them at 1..n with the packing clamps (which also change the
// stored parameter).
int PackContiParams(int n, float* v);
// Writes a full vector into the model with the unpacking clamps and slot copies; rebuilds the simulation
// grid when the meniscus or bottom differs from the one it was built for. The vector keeps its values
// except where a row clamps "value and vector".
void UnpackContiParams(float* v);
// 0.01 at the positions of meniscus and bottom, 0.1 at the lamella width, 1 elsewhere (last packing).
float ContiSimplexStepScale(int position);
// Relative derivative factors and absolute steps of positions 1..n (MarquardtState).
void SetContiDerivativeSteps(int n);
// The packing row (1..33) at position 1..count of the current packing; 0 outside.
int ContiPackingRow(int position);
