#include "fitting/reaction_model.h"

#include <cmath>

float fHeteroLogKa, fHeteroKa, fTotalA, fExtinctionA, fTotalB, fExtinctionB, fComplexLoading;
double dExtinctionAB;
float fHeteroMorDA, fHeteroMorDB, fHeteroMorDAB, fHeteroSA, fHeteroSB, fHeteroSAB;
int bFitHeteroLogKa, bFitTotalA, bFitTotalB, bFitHeteroMorDA, bFitHeteroMorDB, bFitHeteroMorDAB;
int bFitHeteroSA, bFitHeteroSB, bFitHeteroSAB;
double dPrevTimeStep = 0;
void (*pfnHeteroAssociationInitialCondition)() = nullptr;

namespace {
struct InitialReactionModel {
    InitialReactionModel() { ResetReactionModel(); }
} initialReactionModel;
} // namespace

void ResetReactionModel() {
    fHeteroLogKa = 0;
    fHeteroKa = 1.f;
    fTotalA = fTotalB = 0.5f;
    fExtinctionA = fExtinctionB = 1.f;
    fComplexLoading = 0;
    dExtinctionAB = 2.0;
    fHeteroMorDA = fHeteroMorDB = 100000.f;
    fHeteroMorDAB = 200000.f;
    fHeteroSA = fHeteroSB = 7.f;
    fHeteroSAB = 11.f;
    bFitHeteroLogKa = bFitTotalA = bFitTotalB = 0;
    bFitHeteroMorDA = bFitHeteroMorDB = bFitHeteroMorDAB = 0;
    bFitHeteroSA = bFitHeteroSB = bFitHeteroSAB = 0;
}

void HeteroAssociationEquilibrium() {
    const double ka = std::pow(10.0, static_cast<double>(fHeteroLogKa));
    fHeteroKa = static_cast<float>(ka);
    const double a0 = fExtinctionA > 0 ? static_cast<double>(fTotalA) / fExtinctionA : 0.0; // molar totals
    const double b0 = fExtinctionB > 0 ? static_cast<double>(fTotalB) / fExtinctionB : 0.0;
    const double e = a0 + b0 + 1.0 / ka;
    // The smaller root, written so that it does not cancel when Ka a0 b0 is small: c0 = 2 a0 b0 / (e + sqrt).
    const double disc = std::sqrt(std::fmax(e * e - 4.0 * a0 * b0, 0.0));
    const double c0 = (e + disc) > 0 ? 2.0 * a0 * b0 / (e + disc) : 0.0;
    fComplexLoading = static_cast<float>(c0);
    dExtinctionAB = static_cast<double>(fExtinctionA) + fExtinctionB;
    if (pfnHeteroAssociationInitialCondition) pfnHeteroAssociationInitialCondition();
    dPrevTimeStep = 0;
}
