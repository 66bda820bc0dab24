// The packed parameter vector of the discrete-species fit: the floating parameters in one fixed order, and
// what each consumer does when it writes a vector back into the model.
//
// Order (a row takes a position only while its condition holds): 1 vbar of the inhomogeneous solvent model,
// 2 excitation cone, 3 kbleach, 4 Alim, 5 linear drift, 6 radial convolution width, 7 radial magnification,
// 8 nonlinear detection coefficient, 9-12 the Johnston-Ogston s, D, amplitude and log10 Ks, 13 buffer signal
// amplitude (not while the amplitudes are solved linearly), 14 buffer Mb or D, 15 buffer s, 16 meniscus
// difference sample - reference, 17 concentration ratio sample / reference, 18 reference Mb or D,
// 19 reference s, then the floating slots 1..34 of pfFitVector in slot order.
//
// The consumers differ only in their clamps: the packing itself, the objective (SimplexSim), the simplex's
// write-back of its best vertex and the annealing's UnpackFitParameters. Vectors are 1-based floats.
// User-interface thread only.
#pragma once

#include <vector>

#include "fitting/marquardt.h" // kFitParameterRows, kMaxFitParameters, MarquardtState
#include "fitting/parameter_store.h"

// One floating parameter of a packing (this one and the continuous model's): its row in the packing's order,
// where it is kept and its derivative steps. It is kept in one of: a slot of the vector (written with SetSlot),
// a model value of the parameter store (written with SetModelValue, which writes the slot the model keeps it
// in), or a float or double of a model record (the fluorescence corrections, the buffer mismatch, the
// solvent's apparent vbar).
struct TPackedParameter {
    int row;
    int slot;             // slot 1..34, or 0
    const float* pfModel; // a model value of the store, or null
    float* pf;            // a float of a model record, or null
    double* pd;           // a double of a model record, or null
    double relFactor, absStep;
    double Get() const {
        if (slot) return double(pfFitVector[slot]);
        if (pfModel) return double(*pfModel);
        return pf ? double(*pf) : *pd;
    }
    void Set(double v) const {
        if (slot)
            SetSlot(slot, float(v));
        else if (pfModel)
            SetModelValue(*pfModel, float(v));
        else if (pf)
            *pf = float(v);
        else
            *pd = v;
    }
};

// The rows both packings share, appended to list while their conditions hold. Row 1: the floating vbar of the
// inhomogeneous solvent (the apparent one in the apparent-vbar mode). Rows first..first+6: the buffer
// mismatch's amplitude (while amplitudeFloats: it floats and is not solved linearly), its Mb or D and s,
// the meniscus difference and the concentration ratio (with the meniscus mismatch), the reference
// component's Mb or D and s (with the reference buffer).
void AppendSolventVbarRow(std::vector<TPackedParameter>& list);
void AppendBufferMismatchRows(std::vector<TPackedParameter>& list, int first, bool amplitudeFloats,
                              double* amplitude);

// Number of floating parameters. With a vector, writes position k for k <= n and applies the packing clamps
// (a negative vbar, a buffer D below 0.01, a concentration ratio below 1e-4, a negative reference D), which
// change the stored parameter as well.
int PackFitParameters(int n, float* x);
// The annealing's write-back of a full vector, with its limits; null is ignored.
void UnpackFitParameters(float* x);
// The objective's write-back: parameters, fit-vector slots with the model's clamps, then the store and the
// model settings from the vector (UnpackParameterVector). Returns the number of positions consumed.
int WriteObjectiveParameters(float* x);
// The simplex's write-back of its best vertex: fit-vector slots go into pfFitVector only.
void WriteSimplexVertex(float* x);
// Relative factors and absolute steps of the floating positions; returns their count (n plays no part).
int SetDerivativeIncrements(int n);
// Rows 2..n+1 of simplex[1..n+1][1..n] from row 1: a Gaussian spread fSimplexSpread relative to each value,
// then the rules of the fit-vector slots (non-negative values, meniscus and bottom within their ranges,
// fractions within [0, 1], wider draws for values that may be 0). A meniscus or bottom of row 1 outside its
// range is first brought back to the range.
void InitStartSimplex(int n, float** simplex);
// The spread and write-back of a restarted simplex fit of this packing (RestartedSimplex): restarts around
// row 1 by InitStartSimplex, the best row of the last run first copied there; the write-back is
// WriteSimplexVertex. The caller adds its convergence test.
TSimplexRestartSteps DiscreteSimplexRestartSteps();
