#include "app/model_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <string_view>

#include "app/model_reset.h"
#include "app/txla_window.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_results.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/solvent.h"
#include "resources/command_ids.h"

namespace {

// Slots whose values belong to the data: meniscus, bottom and the time offset (with its fit flag).
constexpr int kSlotMeniscus = 13, kSlotBottom = 14, kSlotStartTime = 24;

// Everything a model keeps while another one is chosen.
struct TModelValues {
    std::array<float, kFitVectorSlots + 1> afSlot{};
    std::array<int, kFitVectorSlots + 1> anFlag{};
    std::array<int, kSpeciesCount + 1> anIncluded{};
    uint8_t bByMolarMass = 1;
    uint8_t bFitTINoise = 0, bFitRINoise = 0, bFitBaseline = 0, bLinearConcentrations = 0;
    std::array<uint8_t, 5> abRadioPair{};
    // options of the model's dialog, set beside the store
    char bModelFlag172 = 0, bSelfAssociationVariant = 0, bContinuousModelOption = 0;
    char bNonidealRepulsive = 0, bNonidealSecond = 0, bNonidealPolynomial = 0, bNonidealCsCl = 0;
    char bInvertBand = 0, bNonidealEstimateFromData = 0, bSyntheticBoundary = 0;
    std::array<float, 4> afNonidealExtinction{};
    float fRegularization2D = 0, fHybridLsgThreshold = 0;
    int bFitPowerLawKb = 0;
    char bAreaFractionDisjointGroups = 0, bFitBoundaryFractions = 0, bAreaFractionFitInfoOff = 0;
    char bDlsLinearIntegration = 0, bDlsGridLogRh = 0, bDlsGridLogD = 0, bDlsGridLinearD = 0;
    char bFirstRangeIsM = 0, bSecondRangeIsM = 0, bSecondRangeIsRh = 0, bSecondRangeIsD = 0;
    // values that a model keeps beside the vector where it keeps them in no slot (the nonideality of the
    // self-association variant, the discrete species of the hybrid with its extra species)
    float fLog10Ks = 0, fLog10Kd = 0;
    int bFitLog10Ks = 0, bFitLog10Kd = 0;
    float fDiscreteComponentM = 0, fDiscreteComponentS = 0, fDiscreteComponentD = 0;
    int bFitDiscreteComponentMorD = 0, bFitDiscreteComponentS = 0;
};

std::map<std::uint64_t, TModelValues> KeptValues;

struct TSpan {
    bool bOpen = false;
    std::uint64_t nLeftModel = 0;
    bool bReturned = false;
    TXLAWindow* pWindow = nullptr;
} Span;
int nHolds = 0;

// The flags that are options of a model's dialog, or the state of a boundary analysis, not a model.
bool IsOptionFlag(const char* pszName) {
    static constexpr std::string_view kOptions[] = {"bModelFlag172", "bSelfAssociationVariant",
                                                     "bContinuousModelOption", "bBoundaryResultShown",
                                                     "bVhwFlotation"};
    return std::find(std::begin(kOptions), std::end(kOptions), std::string_view(pszName)) != std::end(kOptions);
}

// c(s) with one discrete component is one model, whose component is given by M or by D as the species are.
bool IsCofSWithOneDiscrete() {
    return bModelCofSDiscrete || bModelCofSDiscrete2;
}

// The current model: one bit per model flag (one for both kinds of c(s) with one discrete component), and the
// plain c(s) kind; 0 while no model is chosen.
std::uint64_t CurrentModel() {
    static_assert(kModelFlagCount < 62, "a bit per model flag, and two more");
    std::uint64_t nKey = 0;
    for (std::size_t i = 0; i < kModelFlagCount; ++i) {
        const TModelFlag& flag = kModelFlags[i];
        if (flag.pFlag == &bModelCofSDiscrete || flag.pFlag == &bModelCofSDiscrete2) continue;
        if (*flag.pFlag && !IsOptionFlag(flag.pszName)) nKey |= std::uint64_t(1) << i;
    }
    if (IsCofSWithOneDiscrete()) nKey |= std::uint64_t(1) << 62;
    if (nKey != 0 && bModelCofS) nKey |= std::uint64_t(1) << 63;
    return nKey;
}

TModelValues ValuesOfCurrentModel() {
    TModelValues v;
    std::copy(std::begin(pfFitVector), std::end(pfFitVector), v.afSlot.begin());
    std::copy(std::begin(pnFitVectorFlags), std::end(pnFitVectorFlags), v.anFlag.begin());
    std::copy(std::begin(pnSpeciesIncluded), std::end(pnSpeciesIncluded), v.anIncluded.begin());
    // (the component of c(s) with one discrete component is given as its kind says)
    v.bByMolarMass = IsCofSWithOneDiscrete() ? uint8_t(bModelCofSDiscrete2) : bSpeciesByMolarMass;
    v.bFitTINoise = bFitTINoise;
    v.bFitRINoise = bFitRINoise;
    v.bFitBaseline = bFitBaseline;
    v.bLinearConcentrations = bLinearConcentrations;
    std::copy(std::begin(pbRadioPairSwitch), std::end(pbRadioPairSwitch), v.abRadioPair.begin());
    v.bModelFlag172 = bModelFlag172;
    v.bSelfAssociationVariant = bSelfAssociationVariant;
    v.bContinuousModelOption = bContinuousModelOption;
    v.bNonidealRepulsive = bNonidealRepulsive;
    v.bNonidealSecond = bNonidealSecond;
    v.bNonidealPolynomial = bNonidealPolynomial;
    v.bNonidealCsCl = bNonidealCsCl;
    v.bInvertBand = bInvertBand;
    v.bNonidealEstimateFromData = bNonidealEstimateFromData;
    v.bSyntheticBoundary = bSyntheticBoundary;
    std::copy(std::begin(pfNonidealExtinction), std::end(pfNonidealExtinction), v.afNonidealExtinction.begin());
    v.fRegularization2D = fRegularization2D;
    v.fHybridLsgThreshold = fHybridLsgThreshold;
    v.bFitPowerLawKb = bFitPowerLawKb;
    v.bAreaFractionDisjointGroups = bAreaFractionDisjointGroups;
    v.bFitBoundaryFractions = bFitBoundaryFractions;
    v.bAreaFractionFitInfoOff = bAreaFractionFitInfoOff;
    v.bDlsLinearIntegration = bDlsLinearIntegration;
    v.bDlsGridLogRh = bDlsGridLogRh;
    v.bDlsGridLogD = bDlsGridLogD;
    v.bDlsGridLinearD = bDlsGridLinearD;
    v.bFirstRangeIsM = bFirstRangeIsM;
    v.bSecondRangeIsM = bSecondRangeIsM;
    v.bSecondRangeIsRh = bSecondRangeIsRh;
    v.bSecondRangeIsD = bSecondRangeIsD;
    v.fLog10Ks = fLog10Ks;
    v.fLog10Kd = fLog10Kd;
    v.bFitLog10Ks = bFitLog10Ks;
    v.bFitLog10Kd = bFitLog10Kd;
    v.fDiscreteComponentM = fDiscreteComponentM;
    v.fDiscreteComponentS = fDiscreteComponentS;
    v.fDiscreteComponentD = fDiscreteComponentD;
    v.bFitDiscreteComponentMorD = bFitDiscreteComponentMorD;
    v.bFitDiscreteComponentS = bFitDiscreteComponentS;
    return v;
}

// The values of the data, as they are before a model's values come back.
struct TDataValues {
    float fMeniscus, fBottom, fStartTime;
    uint8_t bFitStartTime;
    float fVbar, fBufferDensity, fBufferViscosity, fHydration;
};
TDataValues CurrentDataValues() {
    return {fMeniscus, fBottom, fStartTime, bFitStartTime, fVbar, fBufferDensity, fBufferViscosity, fHydration};
}

// The model's values back, with the data's values where the model keeps them. The model's flags are set.
void BringBack(const TModelValues& v, TXLAWindow* pWindow) {
    const TDataValues data = CurrentDataValues();
    // Species given by M or by D come back as they were given, and so does the component of c(s) with one
    // discrete component (its variant follows).
    if ((HoldsSpeciesMorD(1) || IsCofSWithOneDiscrete()) && bSpeciesByMolarMass != v.bByMolarMass) {
        bSpeciesByMolarMass = v.bByMolarMass;
        pWindow->CheckMenuItem(CM_FIT_M_AND_S, bSpeciesByMolarMass != 0);
        if (IsCofSWithOneDiscrete()) {
            bModelCofSDiscrete2 = char(bSpeciesByMolarMass);
            bModelCofSDiscrete = char(!bSpeciesByMolarMass);
        }
    }
    // The options first: they decide where the slots' values go (slots 20 and 21 hold log10 ks and kd with
    // the nonideal first species).
    bModelFlag172 = v.bModelFlag172;
    bSelfAssociationVariant = v.bSelfAssociationVariant;
    bContinuousModelOption = v.bContinuousModelOption;
    bNonidealRepulsive = v.bNonidealRepulsive;
    bNonidealSecond = v.bNonidealSecond;
    bNonidealPolynomial = v.bNonidealPolynomial;
    bNonidealCsCl = v.bNonidealCsCl;
    bInvertBand = v.bInvertBand;
    bNonidealEstimateFromData = v.bNonidealEstimateFromData;
    bSyntheticBoundary = v.bSyntheticBoundary;
    std::copy(v.afNonidealExtinction.begin(), v.afNonidealExtinction.end(), std::begin(pfNonidealExtinction));
    fRegularization2D = v.fRegularization2D;
    fHybridLsgThreshold = v.fHybridLsgThreshold;
    bFitPowerLawKb = v.bFitPowerLawKb;
    bAreaFractionDisjointGroups = v.bAreaFractionDisjointGroups;
    bFitBoundaryFractions = v.bFitBoundaryFractions;
    bAreaFractionFitInfoOff = v.bAreaFractionFitInfoOff;
    bDlsLinearIntegration = v.bDlsLinearIntegration;
    bDlsGridLogRh = v.bDlsGridLogRh;
    bDlsGridLogD = v.bDlsGridLogD;
    bDlsGridLinearD = v.bDlsGridLinearD;
    bFirstRangeIsM = v.bFirstRangeIsM;
    bSecondRangeIsM = v.bSecondRangeIsM;
    bSecondRangeIsRh = v.bSecondRangeIsRh;
    bSecondRangeIsD = v.bSecondRangeIsD;
    // Beside the vector where the model keeps them in no slot; the slots below win where it does.
    SetModelValue(fLog10Ks, v.fLog10Ks);
    SetModelValue(fLog10Kd, v.fLog10Kd);
    SetModelValue(bFitLog10Ks, v.bFitLog10Ks);
    SetModelValue(bFitLog10Kd, v.bFitLog10Kd);
    SetModelValue(fDiscreteComponentM, v.fDiscreteComponentM);
    SetModelValue(fDiscreteComponentS, v.fDiscreteComponentS);
    SetModelValue(fDiscreteComponentD, v.fDiscreteComponentD);
    SetModelValue(bFitDiscreteComponentMorD, v.bFitDiscreteComponentMorD);
    SetModelValue(bFitDiscreteComponentS, v.bFitDiscreteComponentS);

    for (int k = 1; k <= kFitVectorSlots; ++k) {
        if (k == kSlotStartTime) continue;
        if (k != kSlotMeniscus && k != kSlotBottom) SetSlot(k, v.afSlot[std::size_t(k)]);
        SetSlotFlag(k, v.anFlag[std::size_t(k)]);
    }
    for (int j = 1; j <= kSpeciesCount; ++j)
        pnSpeciesIncluded[j] = v.anIncluded[std::size_t(j)];
    bFitTINoise = v.bFitTINoise;
    bFitRINoise = v.bFitRINoise;
    bFitBaseline = v.bFitBaseline;
    bLinearConcentrations = v.bLinearConcentrations;
    std::copy(v.abRadioPair.begin(), v.abRadioPair.end(), std::begin(pbRadioPairSwitch));

    // The data's values, in the homes the model keeps them in.
    SetModelValue(fMeniscus, data.fMeniscus);
    SetModelValue(fBottom, data.fBottom);
    SetModelValue(fStartTime, data.fStartTime);
    SetModelValue(bFitStartTime, data.bFitStartTime);
    SetModelValue(fVbar, data.fVbar);
    SetModelValue(fBufferDensity, data.fBufferDensity);
    SetModelValue(fBufferViscosity, data.fBufferViscosity);
    SetModelValue(fHydration, data.fHydration);
    PackParameterVector(); // the settings the model derives from its slots (the values were consistent when kept)
}

void Keep() {
    if (nHolds > 0) return;
    if (const std::uint64_t nModel = CurrentModel()) KeptValues[nModel] = ValuesOfCurrentModel();
}

} // namespace

bool IsModelCommand(int nCommandId) {
    return std::find(std::begin(kModelMenuItems), std::end(kModelMenuItems), nCommandId) !=
               std::end(kModelMenuItems) ||
           nCommandId == CM_EQUILIBRIUM_SPECIES_MODEL || nCommandId == CM_EQUILIBRIUM_HETERO_ASSOCIATION_MODEL ||
           nCommandId == CM_LOAD_ELECTROPHORESIS_DATA;
}

TModelChoice::TModelChoice(TXLAWindow* pWindow) : bOutermost(!Span.bOpen) {
    if (!bOutermost) return;
    Keep();
    Span = {true, CurrentModel(), false, pWindow};
}

TModelChoice::~TModelChoice() {
    if (!bOutermost) return;
    ReturnToChosenModel(Span.pWindow);
    Span = {};
}

void ReturnToChosenModel(TXLAWindow* pWindow) {
    if (!Span.bOpen || Span.bReturned || nHolds > 0) return;
    const std::uint64_t nModel = CurrentModel();
    if (nModel == 0 || nModel == Span.nLeftModel) return;
    Span.bReturned = true;
    const auto kept = KeptValues.find(nModel);
    if (kept != KeptValues.end()) BringBack(kept->second, pWindow);
}

TModelMemoryHold::TModelMemoryHold() {
    ++nHolds;
}
TModelMemoryHold::~TModelMemoryHold() {
    --nHolds;
}

void KeepValuesOfCurrentModel() {
    if (!Span.bOpen) Keep();
}

void ForgetModelValues() {
    KeptValues.clear();
    Span = {};
    nHolds = 0;
}
