// The model reset and the steps that every model command of the Model menu is built from:
//
//   void TXLAWindow::CmSomeModel() {
//       if (OfferHelpInsteadOfCommand(this)) return;                 // 1. help mode (app/help.h)
//       if (RefuseForDlsData(this)) return;                          // 2. data refusals
//       LeaveDistribution(this);                                     // 3. leaving a distribution
//       if (ModelAlreadySelected({&bModelSome})) return;             // 4. already selected
//       SelectModel(this, {&bModelSome}, CM_SOME_MODEL);             // 5. reset, own flags, check mark
//       ChooseLammSolver({.bAuto = true});                           // 6. solver choice
//       SeedParameterVector({{9, 0.0f}, {23, fLamellaWidth, 1}});     // 7. parameter seeding
//       RebuildSimulationArrays(false);                              // 8. simulation arrays
//   }
#pragma once

#include <initializer_list>

class TXLAWindow;

// The model menu items whose check marks the reset removes (48 items).
constexpr int kModelMenuItemCount = 48;
extern const int kModelMenuItems[kModelMenuItemCount];

// Clears every model flag (fitting/model_flags.h) and the check marks of the model items, in this order:
// switches times from w^2t off (with the box "switching off times from w^2t option"), sets bDataChanged
// and bAutoFEAlgorithm, restores nGridSizeInUse from nGridSize after the c(M) grid size, clears the
// discrete flags, leaves the equilibrium test mode, clears the other flags and the plain c(s) kind
// (bModelCofS: the c(s) commands set it again after the reset, and no other model is shown or computed as
// c(s)), leaves the ln c display and unchecks the items (items absent from the menu are ignored). The model
// left keeps its values for the way back (KeepValuesOfCurrentModel, app/model_memory.h). Then
// ClearModelResults.
void ResetModelFlags(TXLAWindow* pWindow);

// No result of the model left is a result of the new one: its fit curves (and with them the residuals, their
// bitmap and histogram), rmsd, fit counters, the buttons of the noise it computed, a failed Run's reason and
// its distribution with the plot leave the screen; the window is repainted after the command. Every model
// switch ends in it, also the switches inside the continuous family that keep the flags of the family (into
// c(M) and its kinds among them), and so does a confirmation of the inhomogeneous solvent's dialog that
// changes the values the results were computed from.
void ClearModelResults(TXLAWindow* pWindow);

// ---- step 2: data refusals; each returns true when the command must stop (box owned by the window) ----
bool RefuseForDlsData(TXLAWindow* pWindow);             // a sedimentation model with light-scattering data
bool RefuseWithoutDlsData(TXLAWindow* pWindow);         // a light-scattering model without them
bool RefuseForEquilibriumData(TXLAWindow* pWindow);     // the nonideal models with equilibrium data
bool RefuseWithoutEquilibriumData(TXLAWindow* pWindow); // the equilibrium models without them (no sound)

// ---- step 3: a continuous model or boundary analysis was current: its distribution is discarded ----
void LeaveDistribution(TXLAWindow* pWindow);

// ---- step 4: every flag of the command's own combination is set ----
bool ModelAlreadySelected(std::initializer_list<const char*> flags);

// ---- step 5: ResetModelFlags, then the own flags and the own check mark (0: none) ----
void SelectModel(TXLAWindow* pWindow, std::initializer_list<char*> flags, int nMenuItem);

// ---- step 6: the finite-element algorithm of the Lamm solvers ----
struct TLammSolverChoice {
    bool bAuto = true;       // bAutoFEAlgorithm
    bool bClaverie = false;  // bClaverieAlgorithm
    bool bMovingHat = false; // bMovingHatAlgorithm
    int nFixedTimeStep = -1; // bFixedTimeStep: 0 or 1, -1 keeps it
    int nGridSize = 0;       // nGridSizeInUse when > 0, else kept
};
void ChooseLammSolver(const TLammSolverChoice& choice);

// ---- step 7: every fit flag off (ResetParameterVectorFlags), then the model's own slots of pfFitVector ----
struct TSlotSeed {
    int nSlot; // 1..34
    float fValue;
    int nFlag = -1; // fit flag of the slot: 0 or 1, -1 leaves it off
};
void SeedParameterVector(std::initializer_list<TSlotSeed> seeds);
// A + B <-> AB (velocity and equilibrium): the loading signals of A and B (slots 9, 10), their signal factors
// (4, 12) and Ma, Mb (1, 2) from ReactionModel.
void SeedReactionModelSlots();

// ---- step 8: the simulation arrays follow the new model (zone models: resized to nGridSizeInUse) ----
void RebuildSimulationArrays(bool bZoneModel);
