// The model commands of the discrete species: non-interacting species in the sector cell and in the other
// geometries, the electrophoresis data loader, the rapid self-associations, A + B <-> AB, the nonideal
// models, zone centrifugation and the Faxen simulation. Each is built from the steps of app/model_reset.h.
#include <array>

#include "app/help.h"
#include "app/menu_state.h"
#include "app/model_memory.h"
#include "app/model_reset.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/scan_file.h"
#include "fitting/discrete_geometry.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/reaction_model.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/commands/buffer_sed_dialog.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/services.h"
#include "resources/command_ids.h"

namespace {

void ClearConcentrationSlots()
{
    for (int k = 9; k <= 12; ++k)
        SetSlot(k, 0.0f);
}

// The geometry variants of the non-interacting species: 280, 281, 282 and 291. False when the command stops.
bool SelectGeometry(TXLAWindow* pWindow, char& bOwnFlag, int nItem, bool bHelpAndRefusal)
{
    if (bHelpAndRefusal) {
        if (OfferHelpInsteadOfCommand(pWindow)) return false;
        if (RefuseForDlsData(pWindow)) return false;
    }
    LeaveDistribution(pWindow);
    if (bOwnFlag && bModelDiscreteSpecies) return false; // (c(v) has the electrophoresis geometry as well)
    SelectModel(pWindow, {&bModelDiscreteSpecies, &bOwnFlag}, nItem);
    ChooseLammSolver({.bAuto = false, .bClaverie = true, .bMovingHat = false});
    ResetParameterVectorFlags();
    ClearConcentrationSlots();
    return true;
}

void AskOilVolume()
{
    float fValue = fOilVolume;
    if (AskFloat(fValue, fOilVolume, true, "enter volume of oil used in run [ml]", "EXTERNAL LOADING GEOMETRY"))
        fOilVolume = fValue;
    else
        fOilVolume = 0.0f;
}

} // namespace

void TXLAWindow::CmDiscreteSpecies()
{
    if (OfferHelpInsteadOfCommand(this)) return;
    LeaveDistribution(this);
    if (bModelDiscreteSpecies && !bModelZoneCentrifugation && !bDlsStokesRadii && !bDlsCumulants &&
        !bLinearGeometry && !bExternalLoadingCell && !bElectrophoresisGeometry && !bAlternativeGeometry)
        return;
    if (bDlsStokesRadii) { // Stokes radii (nm) back to D (1e-7 cm^2/s)
        const float fCelsius = fTemperatureK - 273.15f;
        for (int j = 1; j <= kSpeciesCount; ++j)
            if (pfMorD[j] > 0.0f) SetSlot(j, float(DFromStokesRadius(pfMorD[j] * 1e-9f, fCelsius) * 1e7));
    }
    if (bDlsCumulants)
        for (int j = 2; j <= kSpeciesCount; ++j)
            SetSlot(j, 0.0f);
    ResetModelFlags(this);
    bModelDiscreteSpecies = 1;
    bAutoFEAlgorithm = 1;
    CheckMenuItem(CM_DISCRETE_SPECIES, true);
    // Every species waits to be included in the parameter dialog, unless the species the user left come back
    // with their fit flags (app/model_memory.h); the buffer's component is checked against those.
    for (int j = 1; j <= kSpeciesCount; ++j)
        pnSpeciesIncluded[j] = 0;
    ResetParameterVectorFlags();
    ClearConcentrationSlots();
    ReturnToChosenModel(this);
    if (bBufferMismatch) CheckBufferSedimentationCompatibility(this);
    RebuildSimulationArrays(false);
}

void TXLAWindow::CmLinearLammEquation()
{
    if (!SelectGeometry(this, bLinearGeometry, CM_LINEAR_LAMM_EQUATION, true)) return;
    RebuildSimulationArrays(false);
}

void TXLAWindow::CmExternalLoadingCell()
{
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    if (bExternalLoadingCell) { // chosen again: only the oil volume is asked again
        LeaveDistribution(this);
        AskOilVolume();
        return;
    }
    if (!SelectGeometry(this, bExternalLoadingCell, CM_EXTERNAL_LOADING_CELL, false)) return;
    AskOilVolume();
    RebuildSimulationArrays(false);
}

void TXLAWindow::CmAlternativeGeometry()
{
    if (!SelectGeometry(this, bAlternativeGeometry, CM_ALTERNATIVE_GEOMETRY, false)) return;
    RebuildSimulationArrays(false);
}

void TXLAWindow::CmElectrophoresisLamm()
{
    if (!SelectGeometry(this, bElectrophoresisGeometry, CM_ELECTROPHORESIS_LAMM, true)) return;
    SetSlot(14, fMeniscus + fElectrophoresisCellLength); // fBottom: the end of the linear cell
    if (bSpeciesByMolarMass) CmFitMAndS();
    RebuildSimulationArrays(false);
}

void TXLAWindow::CmLoadElectrophoresisData()
{
    const char twoNumberHeaderBefore = bTwoNumberHeader;
    bTwoNumberHeader = 1;
    bElectrophoresisLoad = 1;
    const bool loaded = LoadNewFiles(this);
    bElectrophoresisLoad = 0;
    if (!loaded) { // the set before keeps its geometry and reader
        bTwoNumberHeader = twoNumberHeaderBefore;
        return;
    }
    // The previous analysis taken over by the load keeps its values through the model's seeding.
    const bool previous = LoadTookPreviousAnalysis();
    const TParameterValues restored = SaveParameterValues();
    std::array<int, kFitVectorSlots + 1> flags{};
    for (int k = 1; k <= kFitVectorSlots; ++k)
        flags[std::size_t(k)] = pnFitVectorFlags[k];
    CmElectrophoresisLamm();
    if (previous) {
        RestoreParameterValues(restored);
        for (int k = 1; k <= kFitVectorSlots; ++k)
            SetSlotFlag(k, flags[std::size_t(k)]);
    }
    LammSolverState.nGridSizeInUse = 200;
    UpdateMenusForDataKind(this);
}

namespace {

// 197 and 229: the slot meanings come from the parameter dialog.
void SelectMonomerOligomer(TXLAWindow* pWindow, char& bOwnFlag, int nItem)
{
    if (OfferHelpInsteadOfCommand(pWindow)) return;
    if (RefuseForDlsData(pWindow)) return;
    LeaveDistribution(pWindow);
    if (bOwnFlag) return;
    SelectModel(pWindow, {&bOwnFlag}, nItem);
    ResetParameterVectorFlags();
    RebuildSimulationArrays(false);
}

// 228 and 520: monomer, two oligomers of k1 and k2 times its mass; the fit flags are the model's own.
void SelectTwoOligomers(TXLAWindow* pWindow, char& bOwnFlag, int nItem, float k1, float k2)
{
    if (OfferHelpInsteadOfCommand(pWindow)) return;
    if (RefuseForDlsData(pWindow)) return;
    LeaveDistribution(pWindow);
    if (bOwnFlag) return;
    // The model's values as they are before the species switch to M, whose repacking derives them anew.
    const float m1 = fMultiD1, logK1 = fMultiLogK1, logK2 = fMultiLogK2;
    const float s1 = fMultiS1, s2 = fMultiS2, s3 = fMultiS3, c0 = fLoadingConcentration;
    const int fitM1 = bFitMultiD1, fitK1 = bFitMultiLogK1, fitK2 = bFitMultiLogK2;
    const int fitS1 = bFitMultiS1, fitS2 = bFitMultiS2, fitS3 = bFitMultiS3, fitC0 = bFitLoadingConcentration;
    ResetModelFlags(pWindow);
    bOwnFlag = 1;
    if (!bSpeciesByMolarMass) pWindow->CmFitMAndS();
    pWindow->CheckMenuItem(nItem, true);
    const auto seed = [](int nSlot, float fValue, int nFlag) {
        SetSlot(nSlot, fValue);
        SetSlotFlag(nSlot, nFlag);
    };
    // the oligomer masses in slots 2 and 12; the next packing derives fMultiD2 and fMultiD3 from slot 1
    seed(1, m1, fitM1);
    seed(2, k1 * m1, 0);
    seed(12, k2 * m1, 0);
    seed(3, logK1, fitK1);
    seed(7, logK2, fitK2);
    seed(5, s1, fitS1);
    seed(6, s2, fitS2);
    seed(8, s3, fitS3);
    seed(11, c0, fitC0);
    ChooseLammSolver({.bAuto = bAutoFEAlgorithm != 0, .bClaverie = true, .bMovingHat = false, .nFixedTimeStep = 0});
    RebuildSimulationArrays(false);
}

} // namespace

void TXLAWindow::CmMonomerDimerModel()
{
    SelectMonomerOligomer(this, bModelMonomerDimer, CM_MONOMER_DIMER_MODEL);
}

void TXLAWindow::CmMonomerTrimerModel()
{
    SelectMonomerOligomer(this, bModelMonomerTrimer, CM_MONOMER_TRIMER_MODEL);
}

void TXLAWindow::CmSelfAssociation124Model()
{
    SelectTwoOligomers(this, bModelMonomerDimerTetramer, CM_SELF_ASSOCIATION_124_MODEL, 2.0f, 4.0f);
}

void TXLAWindow::CmSelfAssociation148Model()
{
    SelectTwoOligomers(this, bModelMonomerTetramerOctamer, CM_SELF_ASSOCIATION_148_MODEL, 4.0f, 8.0f);
}

// A in species 1, B in species 2, AB in species 3; the signal factors and log10 Ka in species 4.
void TXLAWindow::CmHeteroAssociationModel()
{
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    LeaveDistribution(this);
    if (bModel267) return;
    ResetModelFlags(this);
    if (!bSpeciesByMolarMass) CmFitMAndS();
    bConstantInitialDistribution = 1;
    bExperimentalInitialDistribution = 0;
    bMovingHatAlgorithm = 1;
    ResetParameterVectorFlags();
    bModel267 = 1;
    bLinearConcentrations = 0;
    bFitBaseline = 0;
    CheckMenuItem(CM_HETERO_ASSOCIATION_MODEL, true);
    SeedReactionModelSlots();
    SetSlot(5, fHeteroSA);
    SetSlot(6, fHeteroSB);
    SetSlot(7, fHeteroSAB);
    SetSlot(8, fHeteroLogKa);
    HeteroAssociationEquilibrium();
    SetSlot(11, fComplexLoading);
    SetSlot(3, fHeteroMorDA + fHeteroMorDB); // Mab; the next packing derives it again
    RebuildSimulationArrays(false);
}

namespace {

// The steps of 227 and 893 from the switch to D on.
void FinishNonidealModel(TXLAWindow* pWindow, int nItem)
{
    SetSlot(10, fLog10Ks);
    SetSlot(11, fLog10Kd);
    if (bSpeciesByMolarMass) pWindow->CmFitMAndS();
    pWindow->CheckMenuItem(nItem, true);
    ResetParameterVectorFlags();
    SetModelValue(fMonomerS, pfS[1]); // slot 5
    SetModelValue(fMonomerD, pfMorD[1]); // slot 1
    RebuildSimulationArrays(false);
}

} // namespace

void TXLAWindow::CmNonidealSingleSpecies()
{
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    if (RefuseForEquilibriumData(this)) return;
    LeaveDistribution(this);
    if (bModelNonidealSingle) return;
    ResetModelFlags(this);
    bModelNonidealSingle = 1;
    FinishNonidealModel(this, CM_NONIDEAL_SINGLE_SPECIES);
}

void TXLAWindow::CmNonidealMultipleSpecies()
{
    if (RefuseForDlsData(this)) return;
    if (RefuseForEquilibriumData(this)) return;
    LeaveDistribution(this);
    if (bModelNonidealMultiple) return;
    ResetModelFlags(this);
    bModelNonidealMultiple = 1;
    bNonidealPolynomial = 0;
    bNonidealCsCl = 0;
    for (int k = 0; k < kNonidealParameterCount; ++k) {
        SetSlot(25 + k, NonidealMultipleParameters[k].fValue);
        SetSlotFlag(25 + k, NonidealMultipleParameters[k].bFit);
    }
    bNonidealRepulsive = 1;
    bNonidealSecond = 1;
    FinishNonidealModel(this, CM_NONIDEAL_MULTIPLE_SPECIES);
}

void TXLAWindow::CmZoneCentrifugationSpecies()
{
    if (OfferHelpInsteadOfCommand(this)) return;
    LeaveDistribution(this);
    if (bModelZoneCentrifugation && bModelDiscreteSpecies) return;
    SelectModel(this, {&bModelZoneCentrifugation, &bModelDiscreteSpecies}, CM_ZONE_CENTRIFUGATION_SPECIES);
    bConstantInitialDistribution = 1;
    bExperimentalInitialDistribution = 0;
    ClearConcentrationSlots();
    pnSpeciesIncluded[4] = 0;
    ResetParameterVectorFlags();
    SetSlot(23, fLamellaWidth);
    SetSlotFlag(23, 1); // bFitLamellaWidth
    ChooseLammSolver({.bAuto = false, .bClaverie = false, .bMovingHat = true});
    RebuildSimulationArrays(true);
}

void TXLAWindow::CmFaxenSimulation()
{
    bFaxenApproximation = 1;
    CmRun();
    bFaxenApproximation = 0;
}
