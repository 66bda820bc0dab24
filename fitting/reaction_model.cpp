/*
 * Keeps the parameters of the 1:1 association A + B <-> AB and computes how much complex is
 * present at loading. The values live in private variables, and the rest of the program reads them
 * through const references. ResetReactionModel fills them during static initialisation. After a
 * change to log10 Ka, a total or a signal factor, HeteroAssociationEquilibrium has to run again,
 * because fHeteroKa, fComplexLoading and dExtinctionAB are derived there and do not follow by
 * themselves.
 */
#include "fitting/reaction_model.h"

#include <cmath>

// Written by the parameter store only (fitting/parameter_store.cpp) and by ResetReactionModel; everything else
// reads them as const.
namespace {
float fHeteroLogKaValue;
float fTotalAValue;
float fExtinctionAValue;
float fTotalBValue;
float fExtinctionBValue;
float fHeteroMorDAValue;
float fHeteroMorDBValue;
float fHeteroMorDABValue;
float fHeteroSAValue;
float fHeteroSBValue;
float fHeteroSABValue;
int bFitHeteroLogKaValue;
int bFitTotalAValue;
int bFitTotalBValue;
int bFitHeteroMorDAValue;
int bFitHeteroMorDBValue;
int bFitHeteroMorDABValue;
int bFitHeteroSAValue;
int bFitHeteroSBValue;
int bFitHeteroSABValue;
} // namespace
const float& fHeteroLogKa = fHeteroLogKaValue;
const float& fTotalA = fTotalAValue;
const float& fExtinctionA = fExtinctionAValue;
const float& fTotalB = fTotalBValue;
const float& fExtinctionB = fExtinctionBValue;
const float& fHeteroMorDA = fHeteroMorDAValue;
const float& fHeteroMorDB = fHeteroMorDBValue;
const float& fHeteroMorDAB = fHeteroMorDABValue;
const float& fHeteroSA = fHeteroSAValue;
const float& fHeteroSB = fHeteroSBValue;
const float& fHeteroSAB = fHeteroSABValue;
const int& bFitHeteroLogKa = bFitHeteroLogKaValue;
const int& bFitTotalA = bFitTotalAValue;
const int& bFitTotalB = bFitTotalBValue;
const int& bFitHeteroMorDA = bFitHeteroMorDAValue;
const int& bFitHeteroMorDB = bFitHeteroMorDBValue;
const int& bFitHeteroMorDAB = bFitHeteroMorDABValue;
const int& bFitHeteroSA = bFitHeteroSAValue;
const int& bFitHeteroSB = bFitHeteroSBValue;
const int& bFitHeteroSAB = bFitHeteroSABValue;
float fHeteroKa, fComplexLoading;
double dExtinctionAB;
float fSolverDA = 0, fSolverDB = 0, fSolverDAB = 0;
double dPrevTimeStep = 0;
void (*pfnHeteroAssociationInitialCondition)() = nullptr;

namespace {
struct InitialReactionModel {
    // The reset writes only variables of this file whose own initialisation is constant, so it
    // cannot run too early for them.
    InitialReactionModel() { ResetReactionModel(); }
} initialReactionModel;
} // namespace

void ResetReactionModel() {
    fHeteroLogKaValue = 0;
    fHeteroKa = 1.f;
    fTotalAValue = fTotalBValue = 0.5f;
    fExtinctionAValue = fExtinctionBValue = 1.f;
    fComplexLoading = 0;
    dExtinctionAB = 2.0;
    fHeteroMorDAValue = fHeteroMorDBValue = 100000.f;
    fHeteroMorDABValue = 200000.f;
    fHeteroSAValue = fHeteroSBValue = 7.f;
    fHeteroSABValue = 11.f;
    bFitHeteroLogKaValue = bFitTotalAValue = bFitTotalBValue = 0;
    bFitHeteroMorDAValue = bFitHeteroMorDBValue = bFitHeteroMorDABValue = 0;
    bFitHeteroSAValue = bFitHeteroSBValue = bFitHeteroSABValue = 0;
}

void HeteroAssociationEquilibrium() {
    const double ka = std::pow(10.0, static_cast<double>(fHeteroLogKa));
    fHeteroKa = static_cast<float>(ka);
    const double a0 = fExtinctionA > 0 ? static_cast<double>(fTotalA) / fExtinctionA : 0.0; // molar totals
    const double b0 = fExtinctionB > 0 ? static_cast<double>(fTotalB) / fExtinctionB : 0.0;
    const double e = a0 + b0 + 1.0 / ka;
    // The smaller root, written so that it does not cancel when Ka a0 b0 is small: c0 = 2 a0 b0 / (e + sqrt).
    const double disc = std::sqrt(std::fmax(e * e - 4.0 * a0 * b0, 0.0));
    // With the defaults Ka = 1 and a0 = b0 = 0.5, e = 2, disc = sqrt(4 - 1) = 1.732 and c0 = 0.5 /
    // 3.732 = 0.134, which satisfies 0.134 = 1 * 0.366 * 0.366. The test avoids 0 / 0 when both
    // totals are 0 and 1 / ka has reached 0.
    const double c0 = (e + disc) > 0 ? 2.0 * a0 * b0 / (e + disc) : 0.0;
    fComplexLoading = static_cast<float>(c0);
    dExtinctionAB = static_cast<double>(fExtinctionA) + fExtinctionB;
    // The hook runs after Ka, the complex and its signal factor are stored, so it can read the new
    // composition.
    if (pfnHeteroAssociationInitialCondition) pfnHeteroAssociationInitialCondition();
    dPrevTimeStep = 0;
}
