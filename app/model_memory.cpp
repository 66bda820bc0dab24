#include "app/model_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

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

// A switch or value that the program writes directly, and one of the store that it writes through
// SetModelValue (fitting/parameter_store.h).
using TPlace = std::variant<char*, uint8_t*, int*, float*>;
using TStorePlace = std::variant<const uint8_t*, const int*, const float*>;

// The switches of a model beside its slots, and the options its dialog sets beside the store.
const std::vector<TPlace>& ModelSwitches() {
    static const std::vector<TPlace> places = [] {
        std::vector<TPlace> p = {&bFitTINoise,
                                 &bFitRINoise,
                                 &bFitBaseline,
                                 &bLinearConcentrations,
                                 &bModelFlag172,
                                 &bSelfAssociationVariant,
                                 &bContinuousModelOption,
                                 &bNonidealRepulsive,
                                 &bNonidealSecond,
                                 &bNonidealPolynomial,
                                 &bNonidealCsCl,
                                 &bInvertBand,
                                 &bNonidealEstimateFromData,
                                 &bSyntheticBoundary,
                                 &fRegularization2D,
                                 &fHybridLsgThreshold,
                                 &bFitPowerLawKb,
                                 &bAreaFractionDisjointGroups,
                                 &bFitBoundaryFractions,
                                 &bAreaFractionFitInfoOff,
                                 &bDlsLinearIntegration,
                                 &bDlsGridLogRh,
                                 &bDlsGridLogD,
                                 &bDlsGridLinearD,
                                 &bFirstRangeIsM,
                                 &bSecondRangeIsM,
                                 &bSecondRangeIsRh,
                                 &bSecondRangeIsD};
        for (int j = 1; j <= kSpeciesCount; ++j)
            p.push_back(&pnSpeciesIncluded[j]);
        for (uint8_t& b : pbRadioPairSwitch)
            p.push_back(&b);
        for (float& f : pfNonidealExtinction)
            p.push_back(&f);
        return p;
    }();
    return places;
}

// Values that a model keeps beside the vector where it keeps them in no slot (the nonideality of the
// self-association variant, the discrete species of the hybrid with its extra species).
const std::vector<TStorePlace>& ModelValuesBesideTheSlots() {
    static const std::vector<TStorePlace> places = {&fLog10Ks,
                                                    &fLog10Kd,
                                                    &bFitLog10Ks,
                                                    &bFitLog10Kd,
                                                    &fDiscreteComponentM,
                                                    &fDiscreteComponentS,
                                                    &fDiscreteComponentD,
                                                    &bFitDiscreteComponentMorD,
                                                    &bFitDiscreteComponentS};
    return places;
}

// The values of the data, which stay as they are whatever model is chosen.
const std::vector<TStorePlace>& DataValues() {
    static const std::vector<TStorePlace> places = {&fMeniscus,        &fBottom,   &fStartTime,
                                                    &bFitStartTime,    &fVbar,     &fBufferDensity,
                                                    &fBufferViscosity, &fHydration};
    return places;
}

template <class TPlaces> std::vector<double> ValuesAt(const TPlaces& places) {
    std::vector<double> values;
    for (const auto& place : places)
        std::visit([&values](const auto* p) { values.push_back(double(*p)); }, place);
    return values;
}
void Put(const std::vector<TPlace>& places, const std::vector<double>& values) {
    for (std::size_t i = 0; i < places.size(); ++i)
        std::visit([x = values[i]](auto* p) { *p = static_cast<std::remove_pointer_t<decltype(p)>>(x); },
                   places[i]);
}
// Into the homes that the current model keeps them in.
void Put(const std::vector<TStorePlace>& places, const std::vector<double>& values) {
    for (std::size_t i = 0; i < places.size(); ++i)
        std::visit(
            [x = values[i]](const auto* p) {
                SetModelValue(*p, static_cast<std::remove_cvref_t<decltype(*p)>>(x));
            },
            places[i]);
}

// Everything a model keeps while another one is chosen.
struct TModelValues {
    std::array<float, kFitVectorSlots + 1> afSlot{};
    std::array<int, kFitVectorSlots + 1> anFlag{};
    uint8_t bByMolarMass = 1;
    std::vector<double> vSwitches, vBesideTheSlots; // at ModelSwitches(), ModelValuesBesideTheSlots()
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
    return std::find(std::begin(kOptions), std::end(kOptions), std::string_view(pszName)) !=
           std::end(kOptions);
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
    // (the component of c(s) with one discrete component is given as its kind says)
    v.bByMolarMass = IsCofSWithOneDiscrete() ? uint8_t(bModelCofSDiscrete2) : bSpeciesByMolarMass;
    v.vSwitches = ValuesAt(ModelSwitches());
    v.vBesideTheSlots = ValuesAt(ModelValuesBesideTheSlots());
    return v;
}

// The model's values back, with the data's values where the model keeps them. The model's flags are set.
void BringBack(const TModelValues& v, TXLAWindow* pWindow) {
    const std::vector<double> data = ValuesAt(DataValues());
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
    // The switches and options first: they decide where the slots' values go (slots 20 and 21 hold log10 ks
    // and kd with the nonideal first species). The values beside the slots next; the slots win where the
    // model keeps them in slots.
    Put(ModelSwitches(), v.vSwitches);
    Put(ModelValuesBesideTheSlots(), v.vBesideTheSlots);
    for (int k = 1; k <= kFitVectorSlots; ++k) {
        if (k == kSlotStartTime) continue;
        if (k != kSlotMeniscus && k != kSlotBottom) SetSlot(k, v.afSlot[std::size_t(k)]);
        SetSlotFlag(k, v.anFlag[std::size_t(k)]);
    }
    Put(DataValues(), data); // in the homes the model keeps them in
    PackParameterVector();   // the settings the model derives from its slots (the values were consistent when
                             // kept)
}

void Keep() {
    if (nHolds > 0) return;
    if (const std::uint64_t nModel = CurrentModel()) KeptValues[nModel] = ValuesOfCurrentModel();
}

} // namespace

bool IsModelCommand(int nCommandId) {
    return std::find(std::begin(kModelMenuItems), std::end(kModelMenuItems), nCommandId) !=
               std::end(kModelMenuItems) ||
           nCommandId == CM_EQUILIBRIUM_SPECIES_MODEL ||
           nCommandId == CM_EQUILIBRIUM_HETERO_ASSOCIATION_MODEL ||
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
