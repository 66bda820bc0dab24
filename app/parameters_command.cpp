// The Parameters command: fill the dialog's transfer buffer from the parameter store, choose the resource
// of the model, run the dialog with the model's own steps, read the entries back and prepare the next Run.
#include "app/parameters_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "equilibrium/commands/equilibrium_modes.h"
#include "app/help.h"
#include "app/params_box.h"
#include "display/commands/paint.h"
#include "app/power_law_calibration.h"
#include "display/commands/screen_buttons.h"
#include "app/txla_window.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

namespace {

// Runs one parameter dialog for many models by giving the same numbered controls different
// meanings. CmParameters unpacks the parameter vector, FillBuffer writes the globals into the
// shared transfer buffer, and BeforeDialog overlays the controls a particular resource uses
// otherwise. After OK, AfterDialog takes those special values out and puts saved controls back,
// and only then does ReadBuffer store the common ones. The model flags steer both directions, so a
// control's meaning must agree between filling and reading back. The command then checks and packs
// the values and, if a correction was needed, starts again.
constexpr int kHelpContextParameters = 320;

std::string Format(const char* pszFormat, double dValue) {
    char sz[64];
    std::snprintf(sz, sizeof sz, pszFormat, dValue);
    return sz;
}

float Value(const TParamsBoxTransfer& b, int nControl) {
    return TextToFloat(b.Text(nControl).c_str());
}

bool IsZoneModel() {
    return bModelZoneCentrifugation || bModelZoneCofS || bModelZoneLsg;
}
bool IsSizeShapeModel() {
    return bModelCofSff0 || bModelCofSff0Discrete;
}
bool IsScalingLawModel() {
    return bModelScalingLaw || bModelFofM;
}
bool IsNonidealSpecies() {
    return bModelNonidealSingle || bModelNonidealMultiple;
}
bool IsSelfAssociationModel() {
    return bModelMonomerDimer || bModelMonomerTrimer || bModelMonomerDimerTetramer ||
           bModelMonomerTetramerOctamer;
}
bool ShowsSignalPerMgMl() {
    return bSelfAssociationVariant || bModelNonidealCofS || IsNonidealSpecies();
}

// ---- fill ----
void FillBuffer(TParamsBoxTransfer& b) {
    auto state = [&b](int id, bool bValue) { b.State(id) = bValue; };
    auto text = [&b](int id, const char* pszFormat, double dValue) {
        b.Text(id) = Format(pszFormat, dValue);
    };

    // The four species rows lie seven control numbers apart while the species arrays count from 1:
    // j = 2 gives box 415 for species 3. The fixed numbers below follow the same step, such as
    // 402, 409, 416 and 423 for the concentration boxes.
    for (int j = 0; j < 4; ++j)
        state(401 + 7 * j, pnSpeciesIncluded[j + 1] != 0);
    // Concentrations solved linearly are shown floated (CheckParameterConsistency hands them back).
    const auto concentrationFloats = [](int j) {
        return pnFitConcentration[j] != 0 || (bLinearConcentrations && pnSpeciesIncluded[j]);
    };
    state(402, concentrationFloats(1));
    state(409, bModelFofM         ? bNoDiffusionalDeconvolution != 0
               : bModelScalingLaw ? false
                                  : concentrationFloats(2));
    // Box 416 has four meanings, and the first matching model wins. ReadBuffer tests the models in
    // the same order; a case added or moved here must be added or moved there too, or the tick
    // would land in another model's flag.
    if (bAreaFractionExtrapolation)
        state(416, !bAreaFractionDisjointGroups); // "slide frame"
    else if (bModelCofSff0Discrete)
        state(416, bFitDiscreteComponentMorD != 0);
    else if (IsScalingLawModel())
        state(416, bFitPowerLawKs != 0);
    else
        state(416, concentrationFloats(3));
    state(423, concentrationFloats(4));
    state(403, pnFitMorD[1] != 0);
    state(410, bModelNonidealCofS ? bFitLog10Ks != 0 : pnFitMorD[2] != 0);
    if (IsNonidealSpecies()) state(410, bNonidealRepulsive != 0);
    state(417, pnFitMorD[3] != 0);
    state(424, pnFitMorD[4] != 0);
    state(404, pnFitS[1] != 0);
    state(411, bModelCofSff0Discrete ? bFitDiscreteComponentS != 0 : pnFitS[2] != 0);
    state(418, pnFitS[3] != 0);
    state(425, IsZoneModel()         ? bFitLamellaWidth != 0
               : IsScalingLawModel() ? bFitPowerLawKb != 0
                                     : pnFitS[4] != 0);
    state(432, bFloatBaseline || bFitBaseline);
    state(434, bFitMeniscus != 0);
    state(436, bFitBottom != 0);
    const bool bSizeShape = IsSizeShapeModel() && !IsZoneModel();
    if (bSizeShape) {
        state(429, bSecondRangeIsD != 0);
        state(430, bFirstRangeIsM != 0);
    }
    state(431, bFitTINoise != 0);
    state(455, bFitRINoise != 0);
    state(441, bClaverieAlgorithm != 0);
    state(442, bAreaFractionExtrapolation ? bFitBoundaryFractions != 0
               : IsSizeShapeModel()       ? bSecondRangeIsM != 0
                                          : bAutoFEAlgorithm != 0);
    state(444, bMovingHatAlgorithm != 0);
    // For the size and shape models box 445 means that none of the four range flags is set, so it
    // is worked out from them. Reading back runs the other way: a ticked 445 clears all four.
    if (bAreaFractionExtrapolation)
        state(445, bAreaFractionFitInfoOff != 0);
    else if (IsSizeShapeModel())
        state(445, !(bSecondRangeIsD || bFirstRangeIsM || bSecondRangeIsM || bSecondRangeIsRh));
    else if (bModelNonidealCofS)
        state(445, bFitLog10Kd != 0);
    else
        state(445, bAutoSGrid != 0);
    state(446, IsSizeShapeModel() ? bSecondRangeIsRh != 0 : bFixedTimeStep != 0);
    // Each switch fills two buttons with opposite states: pbRadioPairSwitch[3] = 1 sets 451 and
    // clears 452. ReadBuffer reads only the first of a pair, since the second follows from it. For
    // bModelNonidealCofS the opposites are 449 and 448, both taken from bNonidealEstimateFromData.
    state(447, pbRadioPairSwitch[1] != 0);
    if (bModelNonidealCofS) {
        state(449, bNonidealEstimateFromData != 0);
        state(448, !bNonidealEstimateFromData);
    } else {
        state(449, pbRadioPairSwitch[2] != 0);
        state(448, !pbRadioPairSwitch[1]);
    }
    state(450, !pbRadioPairSwitch[2]);
    state(451, pbRadioPairSwitch[3] != 0);
    state(452, !pbRadioPairSwitch[3]);
    state(453, pbRadioPairSwitch[4] != 0);
    state(454, !pbRadioPairSwitch[4]);

    // Edits.
    const bool bByMass = bSpeciesByMolarMass && !IsSelfAssociationModel() && !bModelContinuous;
    // With a buffer mismatch the fourth species row is taken: 426, 427 and 428 show the word
    // "buffer" instead of numbers. ReadBuffer computes the same condition and leaves these edits
    // alone, otherwise the word would be converted and stored as values of species 4.
    const bool bBufferMismatchVariant = bModelDiscreteSpecies && bBufferMismatch;
    // For bModelCofS one test on pfS[1] sets the decimals of both 406 and 407: above 1000 they
    // have none, otherwise one. ReadBuffer stores what the text says, so the format also fixes the
    // precision kept: 12.34 is shown as 12.3 and comes back as 12.3.
    const char* pszLimits = pfS[1] > 1000.0f ? "%.0f" : "%.1f";
    text(405, bModelCofS ? "%.0f" : "%.5f", pfConcentration[1]);
    text(412, "%.5f", pfConcentration[2]);
    text(419, "%.5f", pfConcentration[3]);
    if (bBufferMismatchVariant)
        b.Text(426) = "buffer";
    else
        text(426, "%.5f", pfConcentration[4]);
    text(406, bModelCofS ? pszLimits : bByMass ? "%.0f" : "%.5f", pfMorD[1]);
    text(413, bByMass ? "%.0f" : "%.5f", pfMorD[2]);
    if (bModelNonidealCofS)
        text(420, "%.4f", fVbar);
    else
        text(420, bByMass ? "%.0f" : "%.5f", pfMorD[3]);
    if (bModelNonidealCofS)
        text(427, "%.3f", fLog10Kd);
    else if (bModelCofSff0Discrete)
        text(427, "%.3f", fDiscreteComponentS);
    else if (bBufferMismatchVariant)
        b.Text(427) = "buffer";
    else
        text(427, bByMass ? "%.0f" : "%.5f", pfMorD[4]);
    text(407, bModelCofS ? pszLimits : "%.5f", pfS[1]);
    text(414, "%.5f", pfS[2]);
    text(421, "%.5f", pfS[3]);
    if (bBufferMismatchVariant)
        b.Text(428) = "buffer";
    else if (IsZoneModel())
        text(428, "%.5f", fLamellaWidth);
    else if (IsScalingLawModel())
        text(428, "%.3e", fPowerLawKb);
    else
        text(428, "%.5f", pfS[4]);
    text(433, "%.5f", fBaseline);
    text(435, "%.4f", fMeniscus);
    text(437, "%.4f", bElectrophoresisGeometry ? fElectrophoresisCellLength : fBottom);
    text(438, "%.3f", 100.0 * fLammTolerance);
    text(439, "%.0f", double(nGridSize));
    text(440, "%.4f", ShowsSignalPerMgMl() ? dSignalPerMgMl : dMaxDcOverC);
    if (bModelNonidealCofS)
        text(443, "%.3f", fLog10Ks);
    else if (bModelCofSff0Discrete)
        text(443, "%.1f", fDiscreteComponentM);
    else
        text(443, "%.2f", dSGrid);
}

// ---- read-back ----
void ReadBuffer(const TParamsBoxTransfer& b, TXLAWindow* pWindow) {
    auto st = [&b](int id) { return b.State(id) ? 1 : 0; };
    auto val = [&b](int id) { return Value(b, id); };
    const bool bBufferMismatchVariant = bModelDiscreteSpecies && bBufferMismatch;

    for (int j = 0; j < 4; ++j)
        pnSpeciesIncluded[j + 1] = st(401 + 7 * j);
    // Every value goes where the model keeps it (SetModelValue); the command packs the vector afterwards. The
    // hybrid without its extra species keeps its discrete component in slots 10 and 6, which its own fields
    // (443, 438, 445, 418) wrote: the species fields of those slots are not read.
    const bool bHybridComponent = bModelHybridCsLsg && !bContinuousModelOption;
    SetModelValue(pfConcentration[1], val(405));
    // The condition uses bContinuousModelOption as it stands after OK: for resource 951
    // AfterDialog has already stored the new state of box 411. Reading back earlier would judge by
    // the old option and could overwrite the discrete component's slots.
    if (!bHybridComponent) SetModelValue(pfConcentration[2], val(412));
    SetModelValue(pfConcentration[3], val(419));
    if (!bBufferMismatchVariant) SetModelValue(pfConcentration[4], val(426));
    SetModelValue(pfMorD[1], val(406));
    SetModelValue(pfMorD[2], val(413));
    SetModelValue(pfMorD[3], val(420));
    if (bModelNonidealCofS) {
        SetModelValue(fLog10Kd, val(427)); // slot 21
    } else if (bModelCofSff0Discrete) {
        SetModelValue(fDiscreteComponentS, val(427)); // slot 17
    } else if (!bBufferMismatchVariant) {
        SetModelValue(pfMorD[4], val(427));
    }
    SetModelValue(pfS[1], val(407));
    if (!bHybridComponent) SetModelValue(pfS[2], val(414));
    SetModelValue(pfS[3], val(421));
    if (IsZoneModel())
        SetModelValue(fLamellaWidth, val(428));
    else if (IsScalingLawModel())
        SetModelValue(fPowerLawKb, val(428));
    else if (!bBufferMismatchVariant)
        SetModelValue(pfS[4], val(428));
    SetModelValue(fBaseline, val(433));
    if (bModelNonidealCofS) {
        SetModelValue(fLog10Ks, val(443)); // slot 20
    } else if (bModelCofSff0Discrete) {
        SetModelValue(fDiscreteComponentM, val(443)); // slot 16
    }
    // The old positions are kept so that a change is noticed whatever caused it, including a
    // bottom that moved along with the meniscus. The comparison is exact, and bDataChanged is only
    // raised here, not cleared.
    const float fMeniscusBefore = fMeniscus, fBottomBefore = fBottom;
    if (bElectrophoresisGeometry) fElectrophoresisCellLength = val(437); // the bottom follows the meniscus
    SetModelValue(fMeniscus, val(435));
    if (!bElectrophoresisGeometry) SetModelValue(fBottom, val(437));
    if (fMeniscus != fMeniscusBefore || fBottom != fBottomBefore) bDataChanged = 1;
    if (ShowsSignalPerMgMl()) dSignalPerMgMl = val(440);

    SetModelValue(pnFitConcentration[1], st(402));
    if (!bHybridComponent) SetModelValue(pnFitConcentration[2], st(409));
    if (bAreaFractionExtrapolation) {
        bAreaFractionDisjointGroups = !st(416);
    } else if (bModelCofSff0Discrete) {
        SetModelValue(bFitDiscreteComponentMorD, st(416)); // flag 16
    } else if (IsScalingLawModel()) {
        SetModelValue(bFitPowerLawKs, st(416)); // flag 11
        if (bModelFofM) SetModelValue(bNoDiffusionalDeconvolution, st(409)); // flag 10
    } else {
        SetModelValue(pnFitConcentration[3], st(416));
    }
    SetModelValue(pnFitConcentration[4], st(423));
    SetModelValue(pnFitMorD[1], st(403));
    if (bModelNonidealCofS) {
        SetModelValue(bFitLog10Ks, st(410)); // flag 20
    } else if (IsNonidealSpecies()) {
        // box 410 of the nonideal species is the repulsive switch, not a fit flag
        bNonidealRepulsive = bNonidealSecond = char(st(410));
        // Box 410 was no fit box in this case, so the flag of M or D 2 is set to 0; left alone it
        // could keep a 1 set earlier.
        SetModelValue(pnFitMorD[2], 0);
    } else {
        SetModelValue(pnFitMorD[2], st(410));
    }
    SetModelValue(pnFitMorD[3], st(417));
    SetModelValue(pnFitMorD[4], st(424));
    SetModelValue(pnFitS[1], st(404));
    if (bModelCofSff0Discrete)
        SetModelValue(bFitDiscreteComponentS, st(411)); // flag 17
    else if (!bHybridComponent)
        SetModelValue(pnFitS[2], st(411));
    SetModelValue(pnFitS[3], st(418));
    if (IsZoneModel())
        SetModelValue(bFitLamellaWidth, st(425));
    else if (IsScalingLawModel())
        bFitPowerLawKb = st(425);
    else
        SetModelValue(pnFitS[4], st(425));
    SetModelValue(bFloatBaseline, st(432));
    SetModelValue(bFitMeniscus, st(434));
    SetModelValue(bFitBottom, st(436));
    // The four flags are copied before the boxes change them. Further down the copy is compared
    // with the new set, and the plot is built again only if they differ: {1,0,0,0} turning into
    // {0,0,0,0} does it, an equal set does not.
    const char abPlotsBefore[4] = {bSecondRangeIsD, bFirstRangeIsM, bSecondRangeIsM, bSecondRangeIsRh};
    if (IsSizeShapeModel()) {
        bSecondRangeIsD = char(st(429));
        bFirstRangeIsM = char(st(430));
    }
    bFitTINoise = uint8_t(st(431));
    bFitRINoise = uint8_t(st(455));
    if (bAreaFractionExtrapolation) {
        bFitBoundaryFractions = char(st(442));
        bAreaFractionFitInfoOff = char(st(445));
    } else if (IsSizeShapeModel()) {
        bSecondRangeIsM = char(st(442));
    }
    // Box 445 is applied after the single range boxes so that it overrides them: with 429 and 445
    // both ticked, bSecondRangeIsD is first set and then cleared. bSecondRangeIsRh, read after
    // this, repeats the test for the same reason.
    if (IsSizeShapeModel() && st(445))
        bSecondRangeIsD = bFirstRangeIsM = bSecondRangeIsM = 0;
    else if (bModelNonidealCofS)
        SetModelValue(bFitLog10Kd, st(445)); // flag 21
    if (IsSizeShapeModel()) {
        bSecondRangeIsRh = IsSizeShapeModel() && st(445) ? 0 : char(st(446));
        const char abPlotsAfter[4] = {bSecondRangeIsD, bFirstRangeIsM, bSecondRangeIsM, bSecondRangeIsRh};
        if (std::equal(abPlotsBefore, abPlotsBefore + 4, abPlotsAfter) == false) {
            BuildSizeShapePlot();
            pWindow->CmUpdate();
        }
    }
    pbRadioPairSwitch[1] = uint8_t(st(447));
    if (bModelNonidealCofS)
        bNonidealEstimateFromData = char(st(449));
    else
        pbRadioPairSwitch[2] = uint8_t(st(449));
    pbRadioPairSwitch[3] = uint8_t(st(451));
    pbRadioPairSwitch[4] = uint8_t(st(453));
}

// ---- the model-specific steps around the dialog ----
struct TBorrowed {
    // Indexed by the case that fills it: all nine entries in the order of kBorrowed892 for
    // resource 892, and for 325 just the first two, boxes 411 and 424.
    bool abStates[9] = {};
    bool bState411 = false;
    // Holds the text of edit 412 for resource 951 but that of edit 419 for 596 and 599. One dialog
    // pass runs a single case, so the two uses cannot meet.
    std::string sText412;
};
constexpr int kBorrowed892[9] = {424, 401, 423, 411, 418, 422, 445, 415, 408};
// The ten pairs of the multiple nonideal species: fit box and edit.
constexpr int kPairs892[10][2] = {{401, 439}, {423, 420}, {442, 443}, {411, 414}, {418, 413},
                                  {446, 428}, {422, 426}, {445, 421}, {415, 427}, {408, 438}};

// Overwrites what FillBuffer has just written, so it must run after it and before the dialog is
// shown. The case labels are numbers returned by ParamsBoxResourceForModel; a resource without a
// case keeps the buffer as filled. Cases that use saved keep a borrowed control's former content
// there, for AfterDialog to put back before ReadBuffer reads it.
void BeforeDialog(int nResource, TParamsBoxTransfer& b, TBorrowed& saved) {
    switch (nResource) {
    case 316:
        b.State(446) = bInvertBand != 0;
        break;
    case 400:
    case 573:
        b.State(450) = bModelFlag172 != 0;
        break;
    case 308:
        b.State(425) = bSelfAssociationVariant != 0;
        b.Text(428) = Format("%.5f", fLog10Ks);
        break;
    case 325: // the fit boxes of s2 and of M or D 4 show the two switches, and get their own state back after
        saved.abStates[0] = b.State(411);
        saved.abStates[1] = b.State(424);
        b.State(411) = bNonidealPolynomial != 0;
        b.State(424) = bNonidealCsCl != 0;
        break;
    // All nine states are saved before any is overwritten, because the pair loop writes into
    // several of the same boxes, 401 and 411 among them. Pair k shows entry k of
    // NonidealMultipleParameters: k = 3 puts its fit flag into box 411 and its value into edit
    // 414.
    case 892:
        for (int k = 0; k < 9; ++k)
            saved.abStates[k] = b.State(kBorrowed892[k]);
        b.State(424) = bSyntheticBoundary != 0;
        for (int k = 0; k < 10; ++k) {
            b.State(kPairs892[k][0]) = NonidealMultipleParameters[k].bFit != 0;
            b.Text(kPairs892[k][1]) = Format("%.5f", NonidealMultipleParameters[k].fValue);
        }
        break;
    case 596:
    case 599:
        saved.sText412 = b.Text(419);
        b.Text(419) = Format("%.5f", fRegularization2D);
        break;
    // Shows the hybrid's own option and threshold in controls of species 2, whose state and text
    // are saved first. It then falls through to 871, since both resources show the discrete
    // component in the same four controls.
    case 951:
        saved.bState411 = b.State(411);
        saved.sText412 = b.Text(412);
        b.Text(405) = Format("%.0f", pfConcentration[1]);
        b.Text(406) = Format("%.0f", pfMorD[1]);
        b.Text(407) = Format("%.0f", pfS[1]);
        b.State(411) = bContinuousModelOption != 0;
        b.Text(412) = Format("%.1f", fHybridLsgThreshold);
        [[fallthrough]];
    case 871:
        b.State(418) = bFitDiscreteComponentS != 0;
        b.State(445) = bFitDiscreteComponentMorD != 0;
        b.Text(443) = Format("%.1f", fDiscreteComponentM);
        b.Text(438) = Format("%.3f", fDiscreteComponentS);
        break;
    case 888:
        b.State(409) = bNoDiffusionalDeconvolution != 0;
        [[fallthrough]];
    case 873:
        b.State(416) = bFitPowerLawKs != 0;
        b.Text(419) = Format("%.3e", fPowerLawKs);
        b.State(425) = bFitPowerLawKb != 0;
        b.Text(428) = Format("%.3f", fPowerLawKb);
        break;
    case 333:
    case 334:
    case 335:
        b.State(447) = bDlsLinearIntegration != 0;
        b.State(448) = !bDlsLinearIntegration;
        b.State(450) = bDlsGridLinearD != 0; // equidistant 1/tau, or (451 and its copy 449) log(1/tau)
        b.State(451) = b.State(449) = !bDlsGridLinearD;
        break;
    default:
        break;
    }
}

// The steps after OK that come before the common read-back. Returns false when the scaling-law calibration
// failed (the command then opens the dialog again).
bool AfterDialog(int nResource, TParamsBoxTransfer& b, const TBorrowed& saved, TXLAWindow* pWindow) {
    switch (nResource) {
    case 316:
        bInvertBand = b.State(446);
        break;
    case 400:
    case 573:
        bModelFlag172 = b.State(450);
        // The nonideal values are asked for one by one instead of being read from the buffer, each
        // prompt starting from the present value. dSignalPerMgMl goes through a float copy and
        // changes only if AskFloat returns true.
        if (bModelFlag172) {
            // log10 ks and kd go into slots 20 and 21 of the nonideal first component
            const char* pszCaption = "NONIDEAL COMPONENT 1";
            float fValue = fLog10Ks;
            AskFloat(fValue, fLog10Ks, true, "log10(ks/(mg/ml)):", pszCaption);
            SetModelValue(fLog10Ks, fValue);
            SetModelValue(bFitLog10Ks, MessageBox(pWindow, "fit ks?", pszCaption, TBoxButtons::YesNo) == kIdYes);
            fValue = fLog10Kd;
            AskFloat(fValue, fLog10Kd, true, "log10(kd/(mg/ml)):", pszCaption);
            SetModelValue(fLog10Kd, fValue);
            SetModelValue(bFitLog10Kd, MessageBox(pWindow, "fit kd?", pszCaption, TBoxButtons::YesNo) == kIdYes);
            float fSignal = float(dSignalPerMgMl);
            if (AskFloat(fSignal, fSignal, true, "Signal per mg/ml:", pszCaption)) dSignalPerMgMl = fSignal;
            bNonidealRepulsive = bNonidealSecond = 1;
        }
        break;
    case 308:
        bSelfAssociationVariant = b.State(425);
        if (bSelfAssociationVariant) SetModelValue(fLog10Ks, Value(b, 428));
        break;
    case 325:
        bNonidealPolynomial = b.State(411);
        bNonidealCsCl = b.State(424);
        // The boxes get their fit states back now that the switches are stored. Without this
        // ReadBuffer would take a ticked bNonidealPolynomial for the fit flag of s 2 and
        // bNonidealCsCl for that of M or D 4.
        b.State(411) = saved.abStates[0];
        b.State(424) = saved.abStates[1];
        break;
    case 892: {
        bSyntheticBoundary = b.State(424);
        for (int k = 0; k < 10; ++k) {
            SetModelValue(NonidealMultipleParameters[k].bFit, b.State(kPairs892[k][0]) ? 1 : 0); // slot 25 + k
            SetModelValue(NonidealMultipleParameters[k].fValue, Value(b, kPairs892[k][1]));
        }
        if (NonidealMultipleParameters[2].fValue > 0) {
            AskFloat(pfNonidealExtinction[1], pfNonidealExtinction[1], true,
                     "extinction species 1:", "NONIDEAL COMPONENT 1");
            AskFloat(pfNonidealExtinction[2], pfNonidealExtinction[2], true,
                     "extinction species 2:", "NONIDEAL COMPONENT 2");
        }
        if (NonidealMultipleParameters[6].fValue > 0)
            AskFloat(pfNonidealExtinction[3], pfNonidealExtinction[3], true,
                     "extinction species 3:", "NONIDEAL COMPONENT 3");
        // Comes last, since the first loop still needed the dialog's states in these boxes; from
        // here on they hold what FillBuffer wrote.
        for (int k = 0; k < 9; ++k)
            b.State(kBorrowed892[k]) = saved.abStates[k];
        break;
    }
    case 596:
    case 599:
        fRegularization2D = Value(b, 419);
        b.Text(419) = saved.sText412;
        break;
    case 871:
    case 951:
        // the discrete component: slots 16 and 17 of the bimodal model, 10 and 6 of the hybrid without its
        // extra species, the variables alone with it
        if (nResource == 951) bContinuousModelOption = b.State(411);
        // For 951 the option has just been taken from box 411, and it decides where SetModelValue
        // keeps the discrete component. Storing these four values before it would send them to the
        // places of the old choice.
        SetModelValue(bFitDiscreteComponentS, b.State(418));
        SetModelValue(bFitDiscreteComponentMorD, b.State(445));
        SetModelValue(fDiscreteComponentM, Value(b, 443));
        SetModelValue(fDiscreteComponentS, Value(b, 438));
        if (nResource == 951) {
            fHybridLsgThreshold = Value(b, 412);
            // Without the option the component is not fitted, whatever boxes 418 and 445 say, so
            // both flags go back to 0.
            if (!bContinuousModelOption) {
                SetModelValue(bFitDiscreteComponentS, 0);
                SetModelValue(bFitDiscreteComponentMorD, 0);
            }
            b.State(411) = saved.bState411;
            b.Text(412) = saved.sText412;
        }
        break;
    case 888:
    case 873: {
        // ks in slot 11, bs in slot 18 (flag 18 is never set: bs floats with ks, by bFitPowerLawKb)
        SetModelValue(fPowerLawKb, Value(b, 428));
        bFitPowerLawKb = b.State(425);
        SetModelValue(fPowerLawKs, Value(b, 419));
        SetModelValue(bFitPowerLawKs, b.State(416));
        bool bCalibrationFailed = false;
        if (nResource == 888) {
            SetModelValue(bNoDiffusionalDeconvolution, b.State(409)); // flag 10
            // Box 425 starts the calibration here in addition to floating bs. On success both fit
            // flags go to 0, and the buffer is updated along with the globals, because ReadBuffer
            // reads 416, 425 and 428 once more and would otherwise bring back the ticks and the
            // old bs.
            if (b.State(425)) { // "calibrate"
                if (CalibrateSMPowerLaw(pWindow)) {
                    SetModelValue(bFitPowerLawKs, 0);
                    bFitPowerLawKb = 0;
                    b.State(416) = b.State(425) = false;
                    b.Text(419) = Format("%.3e", fPowerLawKs);
                    b.Text(428) = Format("%.3f", fPowerLawKb);
                } else {
                    MessageBox(pWindow, "calibration of scaling law failed", "Parameter Error");
                    // The failure is only noted, so that the remaining checks still run; the false
                    // result then makes CmParameters open the dialog again.
                    bCalibrationFailed = true;
                }
            }
            // The test stands after the calibration, whose success has already cleared both flags
            // and so avoids the message. The boxes are cleared too, since ReadBuffer takes the
            // flags from them again.
            if (bNoDiffusionalDeconvolution && (bFitPowerLawKs || bFitPowerLawKb)) {
                MessageBox(
                    pWindow,
                    "fitting for ks and bs impossible without diffusion deconvolution, switching this off.",
                    "ATTENTION");
                SetModelValue(bFitPowerLawKs, 0);
                bFitPowerLawKb = 0;
                b.State(416) = b.State(425) = false;
            }
        }
        if (bFitPowerLawKs)
            MessageBox(pWindow, "note: fitting ks will make prior calibration invalid", "ATTENTION");
        return !bCalibrationFailed;
    }
    case 333:
    case 334:
    case 335:
        bDlsLinearIntegration = b.State(447);
        SetLightScatteringGridSpacing(b.State(450));
        break;
    default:
        break;
    }
    return true;
}

// Brings fVbar20 into line with a changed fVbar, for the continuous models not excluded below. A
// mean temperature within half a degree of 20 copies it silently: 19.7 does, while 4.0 brings up
// the question, and any answer but Yes leaves fVbar20 as it was. Without scans the mean is
// reported as 20, so the copy is silent there too.
void SetVbar20(TXLAWindow* pWindow) {
    const bool bApplies = bModelContinuous && !bModelLsgStar && !bAreaFractionExtrapolation &&
                          !bModelFixedFf0FloatVbar && !bModelScalingLaw && !bModelFofM;
    if (!bApplies || fVbar20 == fVbar) return;
    const float fMean = MeanScanTemperature();
    if (std::fabs(fMean - 20.0f) < 0.5f) {
        fVbar20 = fVbar;
        return;
    }
    char szText[80];
    std::snprintf(szText, sizeof szText, "set VBAR20 equal to VBAR(%.2fC)?", double(fMean));
    if (MessageBox(pWindow, szText, "SETTING VBAR PARAMETERS", TBoxButtons::YesNo) == kIdYes) fVbar20 = fVbar;
}


// A limit of 0 or below counts as not set, and then no value is outside. With 5.90 to 6.00 a value
// of 5.85 is outside; with both limits 0 the same 5.85 passes. A value equal to a limit is inside.
bool Outside(float value, float low, float high) {
    return low > 0 && high > 0 && (value < low || value > high);
}

bool FloatedStartOutsideRange() {
    return (bFitMeniscus && Outside(fMeniscus, fMinMeniscus, fMaxMeniscus)) ||
           (bFitBottom && Outside(fBottom, fMinBottom, fMaxBottom));
}

// Moves only the side that was crossed: a start of 5.85 with the range 5.90 to 6.00 gives 5.85 to
// 6.00. Ranges that are not set, or whose parameter is fixed, stay as they are.
void WidenRangesToHoldStarts() {
    if (bFitMeniscus && Outside(fMeniscus, fMinMeniscus, fMaxMeniscus)) {
        fMinMeniscus = std::fmin(fMinMeniscus, fMeniscus);
        fMaxMeniscus = std::fmax(fMaxMeniscus, fMeniscus);
    }
    if (bFitBottom && Outside(fBottom, fMinBottom, fMaxBottom)) {
        fMinBottom = std::fmin(fMinBottom, fBottom);
        fMaxBottom = std::fmax(fMaxBottom, fBottom);
    }
}

} // namespace

// The first test that holds decides, so with several flags set the order matters: discrete species
// not given by molar mass, with both bElectrophoresisGeometry and a zone flag, get 322 and not
// 317. The numbers are also the case labels of BeforeDialog and AfterDialog. 0 means no dialog:
// CmParameters then skips those two steps and reads back the buffer it has just filled.
int ParamsBoxResourceForModel() {
    const bool bByMass = bSpeciesByMolarMass != 0;
    if (bEqExponentialModel) return bByMass ? 306 : 400;
    if (bModelDiscreteSpecies && bByMass) {
        if (IsZoneModel()) return 316;
        return bBufferMismatch ? 574 : 306;
    }
    if (bModelDiscreteSpecies) {
        if (bElectrophoresisGeometry) return 322;
        if (IsZoneModel()) return 317;
        if (bDlsStokesRadii) return 339;
        if (bDlsCumulants) return 891;
        return bBufferMismatch ? 573 : 400;
    }
    if (bModelMonomerDimer) return bByMass ? 308 : 307;
    if (bModelMonomerTetramerOctamer) return 330;
    if (bModelMonomerDimerTetramer) return 331;
    if (bModelNonidealSingle) return 325;
    if (bModelNonidealMultiple) return 892;
    if (bModelMonomerTrimer) return bByMass ? 310 : 309;
    // Within the continuous models 311 remains when none of the tests below holds. A new model
    // needs its test ahead of any flag that can be set together with it, otherwise that flag's
    // resource is taken.
    if (bModelContinuous) {
        if (bModelElectrophoresisCofV) return 328;
        if (bModelCofSff0Discrete) return 599;
        if (bModelCofSff0) return 596;
        if (bModelBimodalFf0) return 340;
        if (bModelBimodalFf0Discrete) return 871;
        if (bModelHybridCsLsg) return 951;
        if (bModelFixedFf0FloatVbar) return 604;
        if (bModelFofM) return 888;
        if (bModelScalingLaw) return 873;
        if (bModelWormlikeChain) return 605;
        if (bModelConformationalChange) return 329;
        if (bModelCofSDiscrete) return 337;
        if (bModelCofSDiscrete2) return 338;
        if (bModelCofSWithMsTable) return 588;
        if (bModelNonidealCofS) return 586;
        if (bModelInvariantD) return 336;
        if (bModel521) return 332;
        if (bVanHoldeWeischet && bAreaFractionExtrapolation) return 324;
        if (bModelLsgStarDiscrete) return 538;
        if (bModelLsgStar) return bModelElectrophoresisLsg ? 323 : bModelZoneLsg ? 327 : 319;
        if (bModelCofS) return bModelZoneCofS ? 326 : 320;
        if (bModelCofMInvariantD) return 321;
        if (bModelDlsID) return 334;
        if (bModelDlsIRh) return 333;
        if (bModelDlsIRhTime) return 335;
        return 311;
    }
    if (bModel267 || bEqModel523) return 318;
    return 0;
}

// Averages entries 1 to nScans, as the headers count from 1; 19.5 and 20.5 give 20.0. The early
// return also prevents a division by zero, and its value of 20 makes SetVbar20 copy without
// asking.
float MeanScanTemperature() {
    if (nScans <= 0 || !pScanHeaders || bDlsData) return 20.0f;
    double dSum = 0.0;
    for (int i = 1; i <= nScans; ++i)
        dSum += pScanHeaders[i].fTemperature;
    return float(dSum / nScans);
}

// Returns true when there was nothing to object to; false makes CmParameters open the dialog
// again. The two kinds of problem differ: a log grid with an unfit limit is switched off here, so
// the next pass gets by that test, whereas a wrong ff0 range or count is only reported and keeps
// its values.
bool CheckCofSff0Settings() {
    bool bCorrected = false;
    auto switchOffLogGrid = [] { SetModelValue(bLogGrid, 0); }; // flag 4 and the store's flag of M or D 4
    if (bModelContinuous && bLogGrid && fGridMin == 0.0f) {
        MessageBox(nullptr,
                   "smin = 0 is incompatible with log spacing of grid\n - switching off - please cconfirm",
                   "", TBoxButtons::Ok, TBoxIcon::Warning);
        switchOffLogGrid();
        bCorrected = true;
    }
    if (bModelContinuous && bLogGrid && (fGridMin < 0.0f || fGridMax < 0.0f)) {
        MessageBox(nullptr,
                   "smin < 0 and smax < 0 is incompatible with log spacing of grid\n - switching off - "
                   "please cconfirm",
                   "", TBoxButtons::Ok, TBoxIcon::Warning);
        switchOffLogGrid();
        bCorrected = true;
    }
    if (IsSizeShapeModel()) {
        // Written as a negated comparison so that equal limits and a NaN are refused too: 1.5
        // against 1.5 is an error here.
        if (!(fFf0Max > fFf0Min)) {
            ShowError("Error in bCofSff0: ff0max must be larger than ff0min", 0);
            bCorrected = true;
        }
        if (!(fFf0Count > 1.0f)) {
            ShowError("Error in bCofSff0: ff0resolution must be integer > 1", 0);
            bCorrected = true;
        }
    }
    return !bCorrected;
}

// Each turn of the loop is a complete pass from unpacking to packing. It ends by Cancel, which
// returns at once with bParametersConfirmed at 0, or by a pass without corrections. Cancel in a
// reopened dialog does not undo the turn before, whose values are already stored and packed.
void TXLAWindow::CmParameters() {
    if (OfferHelpInsteadOfCommand(this, kHelpContextParameters)) return;
    if (bEqTestMode) {
        LeaveEquilibriumTestMode(this);
        Repaint(this);
        return;
    }
    const TResultValuesWatch watch; // values changed here are not those of the rmsd shown
    // A correction after OK or a failed calibration opens the dialog again with the corrected values.
    for (;;) {
        bParametersConfirmed = 1;
        MaybePlayInfoSound();
        if (bIntensityData) {
            bConstantInitialDistribution = 1;
            bExperimentalInitialDistribution = 0;
        }
        // FillBuffer reads the named globals, so they must hold the vector's current content
        // first. In a repeated turn this brings in what the turn before packed.
        UnpackParameterVector();

        TParamsBoxTransfer& b = ParamsBoxTransfer;
        FillBuffer(b);
        const int nResource = ParamsBoxResourceForModel();
        bool bCalibrationOk = true;
        if (nResource) {
            TBorrowed saved;
            BeforeDialog(nResource, b, saved);
            TParamsBox box(this, nResource, b);
            if (box.Execute() == kIdCancel) {
                bParametersConfirmed = 0;
                return;
            }
            bCalibrationOk = AfterDialog(nResource, b, saved, this);
        }
        ReadBuffer(b, this);

        // For continuous models the algorithm follows from the model, whatever was set before:
        // moving hat for bModelElectrophoresisCofV, Claverie for the others, never both.
        if (bModelContinuous) {
            bMovingHatAlgorithm = bModelElectrophoresisCofV ? 1 : 0;
            bClaverieAlgorithm = bModelElectrophoresisCofV ? 0 : 1;
        }
        // A floated start outside its range would be moved to the range's edge by the fit: the ranges are
        // asked for, and one that still excludes its start is widened to hold it.
        if ((!bMeniscusFitWarned && (bFitMeniscus || bFitBottom)) || FloatedStartOutsideRange()) {
            // The first time a meniscus or bottom is floated the ranges are asked for in any case;
            // once bMeniscusFitWarned is set, only when a floated start lies outside its range.
            CmSetMeniscusBottomLimits();
            bMeniscusFitWarned = 1;
        }
        WidenRangesToHoldStarts();
        if (bEquilibriumData && bFitTINoise) {
            bFitTINoise = 0;
            MessageBox(this, "switching off TI noise - not implemented for sed eq data", "", TBoxButtons::Ok,
                       TBoxIcon::Warning);
        }
        // The check may change flags and values in the globals, and packing then carries the
        // result into the vector. Packed first, the uncorrected values would come back with the
        // next UnpackParameterVector.
        CheckParameterConsistency();
        PackParameterVector();
        if (nScans > 0) PlaceFitLimitsInTheCell(); // a new meniscus or bottom takes the fit limits inside
        SetVbar20(this);
        AllocSpeciesSignals();
        // Runs even if the calibration failed, so that one turn reports both kinds of problem; the
        // loop ends only when neither occurred.
        const bool bSettingsOk = CheckCofSff0Settings();
        if (bSettingsOk && bCalibrationOk) break;
        // Step 15 of the repeated command follows its own dialog.
    }
    if (bFitAvailable && (bFitTINoise || bFitRINoise)) // the buttons act on the noise a Run or Fit computed
        ShowNoiseButtons(0);
    else
        RemoveNoiseButtons(0);
    Repaint(this); // the markers stand at the values just entered
}
