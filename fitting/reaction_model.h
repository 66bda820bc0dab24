// ReactionModel: the parameters of A + B <-> AB, two components that form a 1:1 complex in instantaneous
// local equilibrium, and the composition at loading.
//
// The parameter store carries A in species 1, B in species 2, AB in species 3 and the two signal factors
// and log10 Ka in species 4 (fitting/parameter_store.h); PackParameterVector and UnpackParameterVector copy
// them here and call HeteroAssociationEquilibrium. The solver of the model reads them (after its caller has
// turned the three M-or-D values into D in cm^2/s). Fit flags are ints (0 or 1).
#pragma once

extern const float &fHeteroLogKa; // log10 Ka, Ka in 1/M [0]
extern const int &bFitHeteroLogKa;
extern float fHeteroKa; // 10^fHeteroLogKa, set by HeteroAssociationEquilibrium [1]
extern const float &fTotalA;   // loading signal of A, free plus complexed [0.5]
extern const int &bFitTotalA;
extern const float &fExtinctionA; // signal of A per molar concentration [1]
extern const float &fTotalB;      // loading signal of B [0.5]
extern const int &bFitTotalB;
extern const float &fExtinctionB;    // signal of B per molar concentration [1]
extern float fComplexLoading; // molar concentration of AB at loading, computed [0]
extern double dExtinctionAB;  // signal of AB per molar concentration, fExtinctionA + fExtinctionB [2]
extern const float &fHeteroMorDA;    // M (g/mol) or D (1e-7 cm^2/s) of A [100000]
extern const int &bFitHeteroMorDA;
extern const float &fHeteroMorDB; // the same for B [100000]
extern const int &bFitHeteroMorDB;
extern const float &fHeteroMorDAB; // the same for AB; as a molar mass always Ma + Mb, never floated [200000]
extern const int &bFitHeteroMorDAB;
extern const float &fHeteroSA; // S [7]
extern const int &bFitHeteroSA;
extern const float &fHeteroSB; // S [7]
extern const int &bFitHeteroSB;
extern const float &fHeteroSAB; // S [11]
extern const int &bFitHeteroSAB;

// The composition at loading. Ka = 10^fHeteroLogKa; the molar totals A0 = fTotalA / fExtinctionA and
// B0 = fTotalB / fExtinctionB; mass action c = Ka (A0 - c)(B0 - c) gives the complex concentration as the
// smaller root of c^2 - (A0 + B0 + 1/Ka) c + A0 B0 = 0, so that 0 <= c <= min(A0, B0) (fComplexLoading).
// Sets fHeteroKa, fComplexLoading and dExtinctionAB, hands the composition to the solver's initial condition
// (when installed) and clears dPrevTimeStep. A signal factor not above 0 counts as no material of that
// component (the solver refuses such a run).
void HeteroAssociationEquilibrium();

// D of A, B and AB in cm^2/s as the solver takes them; the model evaluation sets them from the M-or-D values
// above before each solve.
extern float fSolverDA, fSolverDB, fSolverDAB;

extern double dPrevTimeStep; // s, length of the solver's last completed step; 0 at the start of a run
// The solver's uniform initial condition on its node arrays (lamm_variants/hetero_association.h); null: none.
extern void (*pfnHeteroAssociationInitialCondition)();

// Puts every value above back to its initial value (the program's start, and tests).
void ResetReactionModel();
