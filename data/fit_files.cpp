/*
 * Writes what a fit left in the global scan and grid arrays to files, and takes the fitted noise
 * out of a scan file given by its path. The two per-scan writers share one course: derive a path,
 * find the fit range, ask before overwriting, write, and end the series at the first refusal or
 * failure. The result arrays must exist, as a null one ends the call with nothing written. Arrays
 * are 1-based, so buffers get one extra element and slices are passed as pointer + first - 1.
 */
#include "data/fit_files.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/dls_file.h"
#include "data/equilibrium_groups.h"
#include "data/file_list.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/ccurve.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "numerics/services/services.h"

namespace {

// The path of scan i's derived file with the kind letter.
std::string DerivedPath(const std::string& chosenPath, int i, char letter) {
    // In the new convention the chosen path d/x.RA1, the letter f and the scan A00012.RA1 give
    // d/f00012.RA1, so only the folder of the chosen path counts. The old convention gives
    // d/x.RA1. The test for an empty stem guards the access to its first character.
    const std::string name = ppszScanFileNames[i];
    std::string stem = StemOfPath(chosenPath);
    if (!bOldFileNameConvention) {
        stem = StemOfPath(name);
        if (!stem.empty()) stem[0] = letter;
    }
    return FolderOfPath(chosenPath) + stem + ExtensionOfPath(name);
}

// An index of 0 or less means no limit on that side, and the scan's own end is used. Both ends are
// included: left 0 and right 250 give points 1 to 250, so callers count last - first + 1 and pass
// over a scan whose range is empty.
void FitRange(int i, int& first, int& last) {
    first = pnFitLeftIndex[i] > 0 ? pnFitLeftIndex[i] : 1;
    last = pnFitRightIndex[i] > 0 ? pnFitRightIndex[i] : pnScanPoints[i];
}

// The overwrite question of a series (asked once); false when the user declines.
bool MayOverwrite(const TFitFileQuestions& ask, const std::string& path, bool& bAsk, const char* refusal,
                  const char* question) {
    // A path that does not exist yet leaves bAsk set, so the question comes with the first file
    // that would be replaced; a yes then clears bAsk for the rest of the series.
    if (!bAsk || !FileExists(path)) return true;
    // A path too long for this buffer only shortens the question shown; the file is still written
    // under the full path.
    char text[1200];
    std::snprintf(text, sizeof text, question, path.c_str());
    if (!ask.mayOverwrite(text, refusal)) return false;
    bAsk = false;
    return true;
}

TScanEditResult Refused() {
    return TScanEditResult{false, kDlsRefusal};
}

// Squares but keeps the sign, so a value that noise pushed below zero stays negative: -0.1 becomes
// -0.01, not 0.01.
float SignedSquare(float y) {
    return y > 0.f ? y * y : y < 0.f ? -y * y : 0.f;
}

} // namespace

void WriteFittedScans(const std::string& chosenPath, bool bAsPseudoAbsorbance, const TFitFileQuestions& ask) {
    if (nScans < 1 || !ppfFit) return;
    bool bAsk = true;
    for (int i = 1; i <= nScans; ++i) {
        const std::string path = DerivedPath(chosenPath, i, 'f');
        int first = 0, last = 0;
        FitRange(i, first, last);
        const int n = last - first + 1;
        if (n < 1) continue;
        // These are copies because the values may be transformed below, while ppfFit must keep the
        // fitted ones.
        std::vector<float> r(size_t(n) + 1), y(size_t(n) + 1), third(size_t(n) + 1);
        const bool withThird = bIntensityData && ppfThirdColumn && ppfThirdColumn[i];
        for (int k = 1; k <= n; ++k) {
            r[size_t(k)] = ppfRadius[i][first + k - 1];
            y[size_t(k)] = ppfFit[i][first + k - 1];
            if (withThird) third[size_t(k)] = ppfThirdColumn[i][first + k - 1];
            if (withThird && bAsPseudoAbsorbance) y[size_t(k)] = PseudoAbsorbance(y[size_t(k)], third[size_t(k)]);
        }
        const std::string description = std::string("fitted to ") + ppszScanFileNames[i];
        if (!MayOverwrite(ask, path, bAsk, "fit not saved", "file %s already exists!\nOverwrite all?")) break;
        bool ok = true;
        if (bDlsData && pDlsHeaders) {
            const TDlsFitNoise dlsNoise = ask.dlsNoise();
            const bool noise = dlsNoise.bAdd, field = dlsNoise.bField;
            const float level = dlsNoise.fLevel;
            // The place of the noise matters because of the squaring. For a fitted 0.5 and a
            // deviate of 0.01, field noise gives 0.51 squared = 0.2601, while intensity noise
            // gives 0.25 + 0.01 = 0.26.
            for (int k = 1; k <= n; ++k) {
                float v = y[size_t(k)];
                if (noise && field) v += GaussianDeviate(level);
                v = SignedSquare(v);
                if (noise && !field) v += GaussianDeviate(level);
                y[size_t(k)] = v;
            }
            bDlsTimesLinear = 0;
            // The header is copied so that clearing the field flag, needed because the values are
            // now squared, does not alter the header of the loaded measurement.
            DlsHeader header = pDlsHeaders[i];
            header.bFieldAcf = 0;
            ok = WriteDlsMeasurement(path.c_str(), n, r.data(), y.data(), description.c_str(), header);
        } else {
            // The third column is written as it is, even when the fitted values were turned into
            // pseudo-absorbance.
            ok = WriteScanFile(path.c_str(), n, r.data(), y.data(), withThird ? third.data() : nullptr,
                               description.c_str(), pScanHeaders[i].bTimeStampTagged != 0, pScanHeaders[i]);
        }
        if (!ok) break;
    }
}

TScanEditResult WriteResidualScans(const std::string& chosenPath, const TFitFileQuestions& ask) {
    if (bDlsData) return Refused();
    if (nScans < 1 || !ppfResiduals) return {};
    bool bAsk = true;
    for (int i = 1; i <= nScans; ++i) {
        const std::string path = DerivedPath(chosenPath, i, 'r');
        int first = 0, last = 0;
        FitRange(i, first, last);
        const int n = last - first + 1;
        if (n < 1) continue;
        const std::string description = std::string("residuals to ") + ppszScanFileNames[i];
        if (!MayOverwrite(ask, path, bAsk, "residuals not saved", "file %s already exists!\nOverwrite all?")) break;
        // The values go out unchanged, so no buffer is needed: shifting the pointers by first - 1
        // makes element 1 the first point of the range. With first = 40, element 1 is
        // ppfRadius[i][40].
        if (!WriteScanFile(path.c_str(), n, ppfRadius[i] + first - 1, ppfResiduals[i] + first - 1, nullptr,
                           description.c_str(), pScanHeaders[i].bTimeStampTagged != 0, pScanHeaders[i]))
            break;
    }
    return TScanEditResult{true, std::string()};
}

TScanEditResult WriteTINoiseFile(const std::string& chosenPath, bool bFitTINoise, const TFitFileQuestions& ask) {
    if (bDlsData) return Refused();
    if (!bFitTINoise || nScans < 1 || nGridPoints < 1 || !pfTINoise) return {};
    // The two conventions take stem and extension from opposite sources. For the chosen path
    // d/ti.dat and the first scan A00012.RA1, the old one gives d/A00012.dat and the new one
    // d/ti.RA1.
    const std::string path =
        bOldFileNameConvention
            ? FolderOfPath(chosenPath) + StemOfPath(ppszScanFileNames[1]) + ExtensionOfPath(chosenPath)
            : FolderOfPath(chosenPath) + StemOfPath(chosenPath) + ExtensionOfPath(ppszScanFileNames[1]);
    // The window is cut to the points the grid has; one that lies wholly outside leaves n below 1
    // and nothing is written.
    const int first = std::max(iGridFitFirst, 1), last = std::min(iGridFitLast, nGridPoints);
    const int n = last - first + 1;
    if (n < 1) return {};
    std::vector<float> y(size_t(n) + 1);
    // Both parts are needed for the total: pfTINoise alone would leave out the part held in
    // pfTINoiseSubtracted.
    for (int k = 1; k <= n; ++k)
        y[size_t(k)] = pfTINoise[first + k - 1] + pfTINoiseSubtracted[first + k - 1];
    bool bAsk = true;
    if (!MayOverwrite(ask, path, bAsk, "file not saved", "file %s already exists!\nOverwrite?")) return {};
    const bool written = WriteScanFile(path.c_str(), n, pfGridRadius + first - 1, y.data(), nullptr,
                                       "time-independent noise ", pScanHeaders[1].bTimeStampTagged != 0,
                                       pScanHeaders[1]);
    return TScanEditResult{written, std::string()};
}

TScanEditResult WriteRINoiseFile(const std::string& chosenPath, bool bFitRINoise, const TFitFileQuestions& ask) {
    if (bDlsData) return Refused();
    if (!bFitRINoise || nScans < 1 || !pfRINoise) return {};
    const std::string path = FolderOfPath(chosenPath) + StemOfPath(chosenPath) + ExtensionOfPath(ppszScanFileNames[1]);
    std::vector<float> x(size_t(nScans) + 1), y(size_t(nScans) + 1);
    // k is the place in time order and i the scan at that place; pfRINoise is indexed by scan. If
    // pnScanOrder[1] is 3, the first line holds the time and noise of scan 3.
    for (int k = 1; k <= nScans; ++k) {
        const int i = pnScanOrder[k];
        x[size_t(k)] = float(pScanHeaders[i].dRecordedTime);
        y[size_t(k)] = pfRINoise[i];
    }
    bool bAsk = true;
    if (!MayOverwrite(ask, path, bAsk, "file not saved", "file %s already exists!\nOverwrite?")) return {};
    WriteCurveFile(path.c_str(), nScans, x.data(), y.data());
    return TScanEditResult{true, std::string()};
}

TNoiseSubtraction SubtractTINoiseFromScanFile(const std::string& inputPath, const std::string& outputPath,
                                              bool bFitTINoise) {
    TNoiseSubtraction result;
    if (bDlsData) {
        result.sRefusal = kDlsRefusal;
        return result;
    }
    if (!bFitTINoise || nGridPoints < 1 || !pfTINoise) return result;
    // The type flags belong to the loaded scan set. They are kept here because reading another
    // file may set them anew.
    const char flags[] = {bIntensityData, bAbsorbanceData, bInterferenceData};
    ScanHeader header{};
    int n = 0;
    float *r = nullptr, *v = nullptr, *third = nullptr;
    const int ok = ReadScanFile(inputPath.c_str(), &header, &n, &r, &v, &third, nullptr, 0.f);
    // Restored before the result is tested, so a failed read leaves the loaded set's type intact
    // too. The test for intensity data below therefore goes by the loaded set, not by the file
    // just read.
    bIntensityData = flags[0];
    bAbsorbanceData = flags[1];
    bInterferenceData = flags[2];
    if (!ok) {
        result.sLoadError = inputPath + "\n" + ScanFileProblem(inputPath.c_str());
        return result;
    }
    // Intensities become log10(third / value) before the subtraction: 1000 over 100 gives 1. The
    // guard keeps zero and negative numbers out of the quotient and the logarithm.
    if (bIntensityData && third)
        for (int k = 1; k <= n; ++k)
            if (v[k] > 0.f && third[k] > 0.f) v[k] = std::log10(third[k] / v[k]);
    std::vector<float> total(size_t(nGridPoints) + 1), noise(size_t(n) + 1);
    for (int j = 1; j <= nGridPoints; ++j)
        total[size_t(j)] = pfTINoise[j] + pfTINoiseSubtracted[j];
    // The noise is known at the grid radii but the file has radii of its own, so the total is
    // interpolated to the file's n points before it can be subtracted point by point.
    ResampleCurve(n, r, noise.data(), nGridPoints, pfGridRadius, total.data());
    const float lo = pfGridRadius[std::max(iGridFitFirst, 1)], hi = pfGridRadius[std::min(iGridFitLast, nGridPoints)];
    int first = 0, last = 0;
    // This relies on ascending radii. For 5.9, 6.0, 6.1, 6.2 and a window from 6.0 to 6.15, first
    // becomes 2 and last 3.
    for (int k = 1; k <= n; ++k) {
        if (r[k] >= lo && !first) first = k;
        if (r[k] <= hi) last = k;
    }
    // first stays 0 when no point reaches the lower limit, and last stays below first when no
    // point falls between the limits.
    if (first < 1 || last < first) {
        char text[1200];
        std::snprintf(text, sizeof text, "no data of %s inside the fit limits", inputPath.c_str());
        result.sNoData = text;
    } else {
        std::vector<float> y(size_t(last - first + 2));
        for (int k = first; k <= last; ++k)
            y[size_t(k - first + 1)] = v[k] - noise[size_t(k)];
        result.bWritten = WriteScanFile(outputPath.c_str(), last - first + 1, r + first - 1, y.data(), nullptr,
                                        "time-independent noise corrected file ", true, header);
    }
    // Both outcomes above reach this point, so the vectors from ReadScanFile are released whether
    // or not a file was written; the bounds must be those of the allocation.
    free_vector(r, 1, n);
    free_vector(v, 1, n);
    if (third) free_vector(third, 1, n);
    return result;
}
