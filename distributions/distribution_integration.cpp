// Integration ranges, their report and the text of one integral (see distribution_integration.h).
#include "distributions/distribution_integration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "data/scan_file.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/hydro/hydro.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"
#include "numerics/services/paths.h"
#include "platform/dialogs.h"

// Holds the last path read from the pointer file, so it also names a range file that then failed
// to load; ReadIntegrationRangeFile itself does not touch it.
std::string szIntegrationRangeFile;
float** ppfIntegrationRanges = nullptr;
int nIntegrationRanges = 0;

namespace {
// Row count the matrix was allocated with. free_matrix needs the same bounds as matrix, so this
// count is kept apart from nIntegrationRanges, which other files can write.
int nAllocatedRanges = 0;

} // namespace

std::string IntegrationRangePointerPath() {
    return szProgramFolder + "integratrangefile.txt";
}

// Resets the pointer and both counts along with the memory, so a repeated call, or one before the
// first load, does nothing.
void FreeIntegrationRanges() {
    if (ppfIntegrationRanges) free_matrix(ppfIntegrationRanges, 1, nAllocatedRanges, 1, 2);
    ppfIntegrationRanges = nullptr;
    nIntegrationRanges = nAllocatedRanges = 0;
}

bool ReadIntegrationRangeFile(const std::string& path) {
    // The old ranges go before the file is opened, so after a failed read no range is loaded
    // rather than a stale set.
    FreeIntegrationRanges();
    std::string text;
    if (!ReadWholeFile(path.c_str(), text)) return false; // a folder too
    std::vector<std::pair<float, float>> ranges;
    // one range a line: its first two numbers, locale-independent and finite (a line without them is skipped)
    for (const char *p = text.data(), *end = text.data() + text.size(); p < end;) {
        // A last line without a newline ends at end, which also ends the loop through the step at
        // the bottom.
        const char* lineEnd = std::find(p, end, '\n');
        float lo = 0, hi = 0;
        // The first call moves p past the number it read, so the second finds the next number of
        // the same line. The order of the two limits is not checked: a line "5 2" is stored as
        // lower 5, upper 2.
        if (ScanFloat(p, lineEnd, lo) && ScanFloat(p, lineEnd, hi)) ranges.emplace_back(lo, hi);
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    if (ranges.empty()) return false;
    nAllocatedRanges = nIntegrationRanges = int(ranges.size());
    // Rows and columns count from 1 while the vector counts from 0, hence the i - 1 in the copy
    // below.
    ppfIntegrationRanges = matrix(1, nIntegrationRanges, 1, 2);
    for (int i = 1; i <= nIntegrationRanges; ++i) {
        ppfIntegrationRanges[i][1] = ranges[size_t(i - 1)].first;
        ppfIntegrationRanges[i][2] = ranges[size_t(i - 1)].second;
    }
    return true;
}

bool LoadIntegrationRanges() {
    std::string pointer;
    // This return comes before anything is changed, so the ranges and the path of an earlier load
    // stay in force.
    if (!ReadWholeFile(IntegrationRangePointerPath().c_str(), pointer)) return false;
    // Without a newline find gives npos and substr takes the whole text, so a pointer file of one
    // unterminated line works too.
    std::string path = pointer.substr(0, pointer.find('\n'));
    while (!path.empty() && path.back() == '\r')
        path.pop_back();
    szIntegrationRangeFile = path;
    if (!ReadIntegrationRangeFile(path)) {
        MessageBox(nullptr, "could not load distribution ranges from file " + path, "SET INTEGRATION RANGE");
        return false;
    }
    return true;
}

std::vector<TRangeIntegral> IntegrateLoadedRanges() {
    std::vector<TRangeIntegral> result;
    float first = 0;
    // Range 1 is the reference for the percentages: first is set in the first pass, before the
    // percent is formed. Signals of 0.8 and 0.2 give 100 and 25, whatever share of the whole
    // distribution range 1 covers.
    for (int i = 1; i <= nIntegrationRanges && ppfIntegrationRanges; ++i) {
        TRangeIntegral r{ppfIntegrationRanges[i][1], ppfIntegrationRanges[i][2], 0, 0, 0};
        float total = 0;
        IntegrateDistribution(r.fLower, r.fUpper, &r.fSignal, &r.fSw, &total, nullptr, nullptr, nullptr);
        if (i == 1) first = r.fSignal;
        r.fPercent = first > 0 ? 100 * r.fSignal / first : 0;
        result.push_back(r);
    }
    return result;
}

std::string IntegrationReportText(const std::vector<TRangeIntegral>& ranges) {
    std::string text = "automatic integration limits are switched on, using file " + szIntegrationRangeFile + ":\n";
    // The percentages are formed again from the signals, by the same rule as in
    // IntegrateLoadedRanges; fPercent is not read here.
    const float first = ranges.empty() ? 0 : ranges[0].fSignal;
    char line[300];
    for (size_t i = 0; i < ranges.size(); ++i) {
        const TRangeIntegral& r = ranges[i];
        std::snprintf(line, sizeof line, "%d: from %.2fS to %0.2fS\n", int(i + 1), double(r.fLower),
                      double(r.fUpper));
        text += line;
        // Range 1 is printed as the total that the later lines refer to; when it has no signal,
        // those lines leave the percentage out instead of dividing by 0.
        if (i == 0)
            std::snprintf(line, sizeof line,
                          "\t c = %.4f (this is considered total for following %% amounts), sw = %.3f\n",
                          double(r.fSignal), double(r.fSw));
        else if (first > 0)
            std::snprintf(line, sizeof line, "\t c = %.4f (%.2f%% of c in range #1), sw = %.3f\n", double(r.fSignal),
                          100.0 * r.fSignal / first, double(r.fSw));
        else
            std::snprintf(line, sizeof line, "\t c = %.4f, sw = %.3f\n", double(r.fSignal), double(r.fSw));
        text += line;
    }
    return text + " ";
}

namespace {

// Chooses the box with the s20,w line in IntegrateRangeText. The c(s,f/f0) models are not listed
// because the branch for them comes earlier there.
bool SBasedDistribution() {
    return bModelLsgStar || bModelLsgStarDiscrete || bModelHybridCsLsg || bModelElectrophoresisCofV ||
           bVanHoldeWeischet || bModelCofS || bModelConformationalChange || bModelFixedFf0FloatVbar ||
           bModelScalingLaw || bModelWormlikeChain || bModelBimodalFf0 || bModelBimodalFf0Discrete ||
           bModelCofSDiscrete || bModelCofSDiscrete2 || bBufferMismatch || bModelCofSWithMsTable ||
           bModelInvariantD || bModelNonidealCofS || bModel521;
}

} // namespace

std::string IntegrateRangeText(float s1, float s2, float y1, float y2, float& signal, float& sw,
                               float* pTotal) {
    float total = 0, sd = 0, sn = 0, sz = 0;
    // The two outputs are cleared first, so the caller's old numbers cannot survive into the
    // clipboard.
    signal = sw = 0;
    TSizeShapeIntegrals r;
    const bool bSizeShape = bModelCofSff0 || bModelCofSff0Discrete;
    if (bSizeShape) {
        // the rectangle on the display's axes: what lies inside it in x and in y
        const TSizeShapeAxes axes = SizeShapeDisplayAxes();
        r = IntegrateSizeShape(axes.pfX, s1, s2, axes.pfY, y1, y2);
        signal = r.fSignal;
        sw = r.fMeanS;
        total = r.fTotal;
        sd = r.fSSpread;
    } else {
        // Only this branch fills sn and sz, and r keeps its initial values here; the text for the
        // c(s,f/f0) models reads r instead of them.
        IntegrateDistribution(s1, s2, &signal, &sw, &total, &sd, &sn, &sz);
    }
    if (pTotal) *pTotal = total;
    // This is Mz/Mw in the c(M) box: averages of 60000 and 50000 give 1.2. It is 0 when the weight
    // average is not positive, which avoids a division by 0.
    const double ratio = sw > 0 ? sz / sw : 0;
    // An empty distribution would divide by 0, so its total counts as 1. A signal of 0.3 out of a
    // total of 1.2 gives 25 percent.
    const double T = total == 0 ? 1.0 : double(total);
    const double c = signal, percent = 100 * c / T;
    char text[1000];
    // The data type is tested before the s and M models, so light-scattering data get a D or a
    // radius text even if another model flag is set.
    if (bDlsData && bModelDlsID) {
        // The limits are log10 of D in cm^2/s, and adding 7 to the exponent turns them into units
        // of 1e-7 cm^2/s: -6.3 becomes 10^0.7, about 5.01.
        std::snprintf(text, sizeof text, "Integral from %f to %f F:\nTotal Signal = %f (%.3f%%of total)\nSignal Average D = %f F",
                      std::pow(10.0, s1 + 7.0), std::pow(10.0, s2 + 7.0), c, percent, double(sw));
    } else if (bDlsData) {
        // The limits are log10 of the radius in metres, and adding 9 gives nanometres: -8.5
        // becomes 10^0.5, about 3.16 nm.
        std::snprintf(text, sizeof text, "Integral from %f to %f nm:\nTotal Signal = %f (%.3f%%of total)\nSignal Average R = %f nm",
                      std::pow(10.0, s1 + 9.0), std::pow(10.0, s2 + 9.0), c, percent, double(sw));
    } else if (bSizeShape) {
        // The estimated M is computed from the two averages sw and ff0w, so it is not itself an
        // average over the grid points.
        std::snprintf(
            text, sizeof text,
            "Integral from %f to %f (x) and %f to %f (y):\nLoading Concentration [Signal] = %f (%.3f%%of "
            "total)\nWeight (Signal) Average sw = %f\nWeight (Signal) Average ff0w = %f\nestimated M from "
            "(sw,ff0w): = %f\nD-average M = %f\nZ (Signal) Average M = %f\n (Signal) Average Rs = %f\n Std. "
            "deviation[as sqrt(second central moment)] ds = %.3f (best done without regularization)\n Std. "
            "deviation[as sqrt(second central moment)] dM = %.3f\n Std. deviation[as sqrt(second central "
            "moment)] dR = %.3f",
            double(s1), double(s2), double(y1), double(y2), c, percent, double(sw), double(r.fMeanFf0),
            CalculateMff02(sw, r.fMeanFf0), double(r.fMOfMeanSD), double(r.fZAverageM), double(r.fMeanRh),
            double(sd), double(r.fMSpread), double(r.fRhSpread));
    } else if (SBasedDistribution()) {
        std::snprintf(text, sizeof text,
                      "Integral from %f to %f:\nLoading Concentration [Signal] = %f (%.3f%%of total)\nWeight (Signal) "
                      "Average = %f\n Std. deviation[as sqrt(second central moment)] = %.3f (best done without "
                      "regularization)\nsw transformed to 20,w conditions = %f",
                      double(s1), double(s2), c, percent, double(sw), double(sd), ConvertSToS20w(sw));
    } else if (bModelFofM) {
        std::snprintf(text, sizeof text,
                      "Integral from %f to %f:\nLoading Concentration [Signal] = %f (%.3f%%of total)\nWeight (Signal) "
                      "Average = %f\nz-Average = %f\nMz/Mw = %f\n Std. deviation[as sqrt(second central moment)] = "
                      "%.3f (best done without regularization)",
                      double(s1), double(s2), c, percent, double(sw), double(sz), ratio, double(sd));
    } else {
        std::snprintf(text, sizeof text,
                      "Integral from %f to %f:\nLoading Concentration [Signal] = %f (%.3f%%of total)\nWeight (Signal) "
                      "Average = %f\n Std. deviation[as sqrt(second central moment)] = %.3f (best done without "
                      "regularization)",
                      double(s1), double(s2), c, percent, double(sw), double(sd));
    }
    return text;
}

// Expects x to ascend, because both limits are located by searching for the grid interval that
// contains them.
std::vector<TCurvePoint> DistributionRangePoints(float a, float b, const float* molarMassAxis) {
    std::vector<TCurvePoint> points;
    const int N = nDistributionPoints;
    const float* x = molarMassAxis ? molarMassAxis : pDistribution[0];
    const float* c = pDistribution[1];
    if (a == b || N < 2 || !x || !c) return points;
    const float lo = a < b ? a : b, hi = a < b ? b : a;
    auto interpolate = [&](int i, float at) {
        // Two points at the same x would divide by 0, so the left value is taken. Otherwise the
        // value is linear: x from 2 to 4 with c from 1 to 3 gives 2 at x = 3.
        if (x[i] == x[i + 1]) return c[i];
        return c[i] + (c[i + 1] - c[i]) * (at - x[i]) / (x[i + 1] - x[i]);
    };
    int first = 1, last = N;
    // The defaults cover the whole grid; each limit that lies inside it replaces its own end
    // below, and a limit outside leaves the grid's end in place.
    TCurvePoint start{x[1], c[1]}, end{x[N], c[N]};
    if (lo > x[1]) {
        first = 0;
        // The intervals include their left end only, so a limit exactly on a grid point belongs to
        // one interval, the one starting there.
        for (int i = 1; i <= N - 1 && !first; ++i)
            if (x[i] <= lo && lo < x[i + 1]) first = i;
        if (!first) return points; // beyond the last grid point
        start = {lo, interpolate(first, lo)};
    }
    if (hi < x[N]) {
        last = 0;
        for (int j = 1; j <= N - 1 && !last; ++j)
            if (x[j] <= hi && hi < x[j + 1]) last = j;
        if (!last) return points; // before the first grid point
        end = {hi, interpolate(last, hi)};
    }
    if (last < first) return points;
    // On a grid of 1, 2, 3, 4 the range 1.5 to 3.5 gives first = 1 and last = 3, hence the points
    // 1.5, 2, 3, 3.5. With both limits in one interval the loop adds nothing and the two
    // interpolated ends remain.
    points.push_back(start);
    for (int i = first + 1; i <= last; ++i)
        points.push_back({x[i], c[i]});
    points.push_back(end);
    return points;
}
