// The direct boundary model of a g(s*) curve (see direct_boundary.h).
#include "distributions/direct_boundary.h"

#include <cmath>
#include <cstdio>

#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/winplot.h"

// Sums the steps into a zeroed fit, solves the noise as if that fit were a single discrete
// species, then restores the borrowed model state before plotting and computing the rmsd.
bool ModelDirectBoundaries(CCurve* curve, int n) {
    if (nScans < 1 || !curve || !curve->pX || !curve->pY || n < 1) return false;
    // These tests come before the parameter vector is unpacked, so a refusal leaves the model
    // untouched.
    if (fMeniscus == 0 || fBottom == 0) return false;
    UnpackParameterVector();
    PlaceFitLimitsInTheCell(); // inside the meniscus and bottom just unpacked
    float** species = pppfSpeciesSignal[1];
    // Steps are added with += below, so points outside the fit range must be cleared as well.
    for (int j = 1; j <= nScans; ++j) {
        for (int p = 1; p <= pnScanPoints[j]; ++p)
            ppfFit[j][p] = 0;
        if (species && j <= nSpeciesSignalScans && species[j])
            for (int k = 1; k <= nSpeciesSignalGridPoints; ++k)
                species[j][k] = 0;
    }
    // The spacing of the first two points serves the whole curve, which therefore should be evenly
    // spaced. A single point gives ds = 0 and no step at all.
    const double ds = n >= 2 ? double(curve->pX->Element(1)) - double(curve->pX->Element(0)) : 0.0;
    for (int i = 0; i < n; ++i) {
        const double a = ds * double(curve->pY->Element(i));
        // Written as a negation so that a NaN is skipped too, along with zero and negative values.
        if (!(a > 0)) continue;
        const double s = curve->pX->Element(i);
        for (int j = 1; j <= nScans; ++j) {
            // The factor 1e-13 converts S to seconds. With w2t = 1e11 and s = 5, q is 0.05: a
            // meniscus at 6.0 moves to about 6.31 and the step shrinks to 0.905 of a, the radial
            // dilution (meniscus / rb)^2.
            const double q = pScanHeaders[j].dOmega2t * s * 1e-13;
            const double height = a * std::exp(-2 * q);
            const double rb = double(fMeniscus) * std::exp(q);
            if (species && j <= nSpeciesSignalScans && species[j])
                for (int k = iGridFitFirst; k <= iGridFitLast && k <= nSpeciesSignalGridPoints; ++k)
                    if (pfGridRadius[k] >= rb) species[j][k] += float(height);
            int first = 1, last = pnScanPoints[j];
            ScanFitRange(j, first, last);
            for (int p = first; p <= last; ++p)
                if (ppfRadius[j][p] >= rb) ppfFit[j][p] += float(height);
        }
    }
    // The flags, inclusions and amplitude changed from here on are saved first; a return added
    // before they are put back would leave the user's model altered.
    const char continuous = bModelContinuous, discrete = bModelDiscreteSpecies;
    bModelContinuous = 0;
    bModelDiscreteSpecies = 1;
    int included[5];
    // the linear solve of the noise sees one species of amplitude 1; the store is put back afterwards
    const TParameterValues kept = SaveParameterValues();
    const float amplitude = afSpeciesAmplitude[1];
    for (int k = 1; k <= 4; ++k) {
        included[k] = pnSpeciesIncluded[k];
        pnSpeciesIncluded[k] = k == 1;
    }
    SetModelValue(pfConcentration[1], 1.0f);
    afSpeciesAmplitude[1] = 1.0f;
    if (bFitTINoise && bFitRINoise)
        SolveTIRI();
    else if (bFitTINoise)
        SolveTI();
    else if (bFitBaseline)
        SolveBaseline();
    else
        AddBaselineToFit();
    for (int k = 1; k <= 4; ++k)
        pnSpeciesIncluded[k] = included[k];
    RestoreParameterValues(kept);
    afSpeciesAmplitude[1] = amplitude;
    bModelContinuous = continuous;
    bModelDiscreteSpecies = discrete;
    // The curve counts from 0 and the distribution arrays from 1, hence the shift; a curve longer
    // than the distribution is not shown.
    if (bModelLsgStar && pDistributionPlot && pDistribution[0] && pDistribution[1] && pfMolarMassGrid &&
        n <= nDistributionPoints) {
        for (int i = 1; i <= n; ++i) {
            pDistribution[0][i] = curve->pX->Element(i - 1);
            pDistribution[1][i] = curve->pY->Element(i - 1);
            pfMolarMassGrid[i] = 1.0f;
        }
        pDistributionPlot->Autoscale();
        pDistributionPlot->Render();
    }
    // Called for its side effect: it stores the rmsd of the fit including the noise just solved.
    ScanSetRmsd();
    return true;
}

// Returns the first fault in row order, reading s and g from index 1. The path is joined outside
// the fixed buffer, so a long one is not cut off.
std::string GStarFileFault(const std::string& path, const float* s, const float* g, int n) {
    const std::string named = "the g(s*) file " + path;
    char text[200];
    if (n < 2) {
        std::snprintf(text, sizeof text, " holds %d row%s: the model needs at least 2", n, n == 1 ? "" : "s");
        return named + text;
    }
    bool anyPositive = false;
    for (int i = 1; i <= n; ++i) {
        // Tested before the comparisons, which are false for a NaN and would let it pass.
        if (!std::isfinite(s[i]) || !std::isfinite(g[i])) {
            std::snprintf(text, sizeof text, ": row %d holds a value that is not a finite number", i);
            return named + text;
        }
        if (i > 1 && s[i] < s[i - 1]) {
            std::snprintf(text, sizeof text,
                          ": s* falls from %g to %g S at row %d; it must rise from row to row",
                          double(s[i - 1]), double(s[i]), i);
            return named + text;
        }
        // Equal neighbours get their own message: s* of 1.0, 1.2, 1.2 is reported as a repeat at
        // row 3. A repeat in rows 1 and 2 would make ds zero.
        if (i > 1 && s[i] == s[i - 1]) {
            std::snprintf(text, sizeof text, ": s* repeats %g S at row %d; it must rise from row to row",
                          double(s[i]), i);
            return named + text;
        }
        anyPositive = anyPositive || g[i] > 0;
    }
    if (!anyPositive) return named + " holds no positive g(s*): the model would be zero";
    return {};
}
