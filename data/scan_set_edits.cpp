// Edits of the loaded scan set and the raw-data writers.
#include "data/scan_set_edits.h"

#include <algorithm>
#include <functional>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/cvector.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/services/sounds.h"

namespace {

// The folder the writers use when no path is chosen: the data folder.
std::string DataFolderOfWriters() {
    // The parameter path comes first because MoveTmpParsPath may have redirected it: after raw
    // data were written to another folder, later writers follow it there.
    return szTmpParsPath.empty() ? szDataDirectory : FolderOfPath(szTmpParsPath);
}


// The auxiliary parameter file moves into folder: "~tmppars" + the extension of the first scan in display
// order (old convention: that scan's stem with "~p").
void MoveTmpParsPath(const std::string& folder) {
    // Display position 1 is read below, which needs at least one scan.
    if (nScans < 1) return;
    const std::string name = ppszScanFileNames[pnScanOrder[1]];
    // For a first scan "00012.ra1" the file becomes "~tmppars.ra1", or "00012.~p" under the old
    // convention.
    szTmpParsPath = WithTrailingSeparator(folder) +
                    (bOldFileNameConvention ? StemOfPath(name) + ".~p" : "~tmppars" + ExtensionOfPath(name));
}

// The extension's intensity mark (third character: 'i' or 'I') replaced by 'a'; false without one.
bool ConvertIntensityMark(std::string& ext) {
    // The extension includes its dot, so index 2 is the second letter after it: ".ri3" becomes
    // ".ra3". The size check keeps shorter extensions from being read past their end.
    if (ext.size() < 3 || (ext[2] != 'i' && ext[2] != 'I')) return false;
    ext[2] = 'a';
    return true;
}

// Writes points of scan i (1-based load index) in the column order of its file.
bool WriteScanPoints(const std::string& path, int i, int n, const float* r, const float* signal,
                     const float* third, const char* description, const ScanHeader& header) {
    // For intensity data ppfSignal holds the file's third column, so the two are exchanged again
    // here; otherwise a reload would swap sample and reference.
    const bool swap = bIntensityData && third;
    return WriteScanFile(path.c_str(), n, r, swap ? third : signal, swap ? signal : third, description,
                         pScanHeaders[i].bTimeStampTagged != 0, header);
}

bool WriteWholeScan(const std::string& path, int i, const char* description) {
    // Only intensity data pass on their third column. For other data FormatScanText then writes 0
    // in its place, or two numbers per row for P scans.
    return WriteScanPoints(path, i, pnScanPoints[i], ppfRadius[i], ppfSignal[i],
                           bIntensityData ? ppfThirdColumn[i] : nullptr, description, pScanHeaders[i]);
}

// The view does not own the array, so the two are released separately; the caller stores the view
// in the scan set, where FreeScanEntry deletes it.
CVector* NewView(float* array, int n) {
    CVector* view = new CVector;
    view->Wrap(array, n, 1);
    return view;
}

// Scan i takes new arrays of n points; fit, model-work and residual arrays are new and zero.
void ReplaceScanArrays(int i, int n, float* r, float* y, float* third) {
    // Must come before any array is freed, because the release puts the untransformed arrays back
    // into the set. The set takes ownership of r, y and third, which must therefore come from
    // vector(1, n).
    ReleaseDetectionCopies();
    // The old count is the bound the old arrays were allocated with, so it is saved before
    // pnScanPoints changes.
    const int old = pnScanPoints[i];
    free_vector(ppfRadius[i], 1, old);
    free_vector(ppfSignal[i], 1, old);
    if (ppfThirdColumn[i]) free_vector(ppfThirdColumn[i], 1, old);
    if (ppfFit[i]) free_vector(ppfFit[i], 1, old);
    if (ppfModelWork[i]) free_vector(ppfModelWork[i], 1, old);
    if (ppfResiduals[i]) free_vector(ppfResiduals[i], 1, old);
    ppfRadius[i] = r;
    ppfSignal[i] = y;
    ppfThirdColumn[i] = third;
    ppfFit[i] = vector(1, n);
    ppfModelWork[i] = vector(1, n);
    ppfResiduals[i] = vector(1, n);
    for (int k = 1; k <= n; ++k)
        ppfFit[i][k] = ppfModelWork[i][k] = ppfResiduals[i][k] = 0.f;
    pnScanPoints[i] = n;
    pScanHeaders[i].nPoints = n;
    // The view objects are kept and pointed at the new arrays, so the curves built on them need no
    // rebuilding.
    auto rewrap = [n](CVector* view, float* array) {
        if (view) view->Wrap(array, n, 1);
    };
    rewrap(pRadiusVector[i], r);
    rewrap(pSignalVector[i], y);
    rewrap(pFitValuesVector[i], ppfFit[i]);
    rewrap(pResidualsVector[i], ppfResiduals[i]);
    if (third) {
        if (pThirdColumnVector[i]) pThirdColumnVector[i]->Wrap(third, n, 1);
        else pThirdColumnVector[i] = NewView(third, n);
    }
}

// Writes points first..last (1-based, inclusive) of scan i.
bool WriteScanSection(const std::string& path, int i, int first, int last, const char* description) {
    const int n = last - first + 1;
    if (n < 1) return false;
    const float* third = bIntensityData ? ppfThirdColumn[i] : nullptr;
    // Shifting each pointer by first - 1 keeps the 1-based access of the writer: with first = 5,
    // element 1 of the shifted array is point 5 of the scan.
    return WriteScanPoints(path, i, n, ppfRadius[i] + first - 1, ppfSignal[i] + first - 1,
                           third ? third + first - 1 : nullptr, description, pScanHeaders[i]);
}

// Each row of log10(1000 / value) (10.0 for values not above 0).
std::vector<float> OpticalDensity(const float* v, int n) {
    // Element 0 stays unused, so data() can be passed where a 1-based array is expected. A value
    // of 100 gives log10(10) = 1, and 1000 gives 0.
    std::vector<float> out(size_t(n) + 1);
    for (int k = 1; k <= n; ++k)
        out[size_t(k)] = v[k] > 0.f ? std::log10(1000.f / v[k]) : 10.0f;
    return out;
}

TScanEditResult WriteRawData(const std::string& chosenPath, bool bRenamed,
                             const std::function<bool(const std::string& path)>& mayOverwrite) {
    if (bDlsData) return TScanEditResult{false, kDlsRefusal};
    if (nScans < 1) return {};
    const std::string folder = FolderOfPath(chosenPath);
    // Has a lasting effect: result files named through DataFolderFile go to the chosen folder from
    // here on.
    MoveTmpParsPath(folder);
    std::vector<std::string> written;
    for (int i = 1; i <= nScans; ++i) {
        const std::string name = ppszScanFileNames[i];
        const ScanHeader& h = pScanHeaders[i];
        // Without renaming, the chosen stem becomes a prefix: "run1" and scan "00012.ra1" give
        // "run100012.ra1".
        const std::string stem = bRenamed ? RenamedRawDataStem(name, h.fRotorSpeed, h.fWavelength, h.cType == 'W')
                                          : StemOfPath(chosenPath) + StemOfPath(name);
        const std::string path = folder + stem + ExtensionOfPath(name);
        // Renamed stems round the speed down to whole thousands and keep only part of the old
        // name, so two scans can arrive at one path. The question is asked only for a path already
        // written by this call; a refusal keeps the earlier file and skips this scan.
        if (bRenamed && std::find(written.begin(), written.end(), path) != written.end() && !mayOverwrite(path))
            continue;
        written.push_back(path);
        WriteWholeScan(path, i, "");
    }
    return TScanEditResult{true, std::string()};
}

} // namespace

std::string RenamedRawDataStem(const std::string& name, float fRotorSpeed, float fWavelength, bool bRadiusScan) {
    const std::string stem = StemOfPath(name);
    // Rounds down: 42500 rpm gives 42. With a wavelength of 280, "00012" becomes "42k280_0012" and
    // "icorr_01012" becomes "icorr_42k280_012".
    const int K = int(std::floor(fRotorSpeed * 0.001));
    char w[32];
    // Here the wavelength field holds a radius in cm, written in thousandths: 6.5 gives "6500".
    if (bRadiusScan) std::snprintf(w, sizeof w, "%04d", int(std::floor(1000.0 * fWavelength)));
    else std::snprintf(w, sizeof w, "%03d", int(std::floor(fWavelength)));
    // substr throws when it starts beyond the end, so a stem too short for the requested part
    // yields an empty one instead.
    auto part = [&stem](size_t from, size_t count) { return from < stem.size() ? stem.substr(from, count) : ""; };
    char k[16];
    std::snprintf(k, sizeof k, "%dk", K);
    const char first = stem.empty() ? '_' : stem[0];
    if (part(1, 3) == "cor") return std::string(1, first) + "corr_" + k + w + "_" + part(8, 3);
    return std::string(k) + w + "_" + first + part(2, 3);
}

float PseudoAbsorbanceOf(float signal, float third) {
    // A signal of 100 against a third value of 1000 gives 1.0. The test keeps zero and negative
    // intensities out of the division and the logarithm; they get the fixed value 10.
    return signal > 0.f && third > 0.f ? std::log10(third / signal) : 10.0f;
}

bool SaveIntensityAsAbsorbance() {
    if (!bIntensityData) return false;
    const std::string folder = DataFolderOfWriters();
    for (int i = 1; i <= nScans; ++i) {
        const std::string name = ppszScanFileNames[i];
        std::string ext = ExtensionOfPath(name);
        // A name without the mark ends the command, because the output would otherwise take the
        // name of the intensity file itself. Files of earlier scans stay written.
        if (!ConvertIntensityMark(ext)) return false;
        const int n = pnScanPoints[i];
        std::vector<float> a(size_t(n) + 1);
        const float* third = ppfThirdColumn[i];
        for (int k = 1; k <= n; ++k)
            a[size_t(k)] = third ? PseudoAbsorbanceOf(ppfSignal[i][k], third[k]) : 10.0f;
        // The header is a reference into the loaded set. Its type letter is changed only for the
        // write and put back afterwards, since the scans in memory remain intensity data.
        ScanHeader& h = pScanHeaders[i];
        const char type = h.cType;
        h.cType = type == 'V' ? 'W' : 'R';
        WriteScanFile((folder + StemOfPath(name) + ext).c_str(), n, ppfRadius[i], a.data(), third, "",
                      h.bTimeStampTagged != 0, h);
        h.cType = type;
    }
    PlayOkSound();
    return true;
}

bool SaveIntensityAsPseudoAbsorbance() {
    if (!bIntensityData) return false;
    const std::string folder = DataFolderOfWriters();
    // Pass 1 converts ppfSignal and pass 2 the third column, each into files of its own:
    // "00012.ri1" gives "S0012.ra1" and "R0012.ra1".
    for (int pass = 1; pass <= 2; ++pass) {
        for (int i = 1; i <= nScans; ++i) {
            const std::string name = ppszScanFileNames[i];
            std::string ext = ExtensionOfPath(name);
            if (!ConvertIntensityMark(ext)) return false;
            const float* source = pass == 1 ? ppfSignal[i] : ppfThirdColumn[i];
            if (!source) continue;
            std::string stem = StemOfPath(name);
            if (!stem.empty()) stem[0] = pass == 1 ? 'S' : 'R';
            const std::vector<float> od = OpticalDensity(source, pnScanPoints[i]);
            ScanHeader& h = pScanHeaders[i];
            h.cType = 'R';
            WriteScanFile((folder + stem + ext).c_str(), pnScanPoints[i], ppfRadius[i], od.data(), nullptr, "",
                          h.bTimeStampTagged != 0, h);
            h.cType = 'I';
        }
    }
    PlayOkSound();
    return true;
}

void WriteAlignedScans(const std::string& chosenPath) {
    const std::string folder = FolderOfPath(chosenPath);
    for (int i = 1; i <= nScans; ++i) {
        const std::string name = ppszScanFileNames[i];
        // Under the old convention all scans share the chosen stem and differ by extension alone.
        // Otherwise the first character is replaced, so "00012.ra1" becomes "a0012.ra1".
        std::string stem = bOldFileNameConvention ? StemOfPath(chosenPath) : StemOfPath(name);
        if (!bOldFileNameConvention && !stem.empty()) stem[0] = 'a';
        const std::string description = "aligned " + name;
        WriteScanFile((folder + stem + ExtensionOfPath(name)).c_str(), pnScanPoints[i], ppfRadius[i], ppfSignal[i],
                      nullptr, description.c_str(), pScanHeaders[i].bTimeStampTagged != 0, pScanHeaders[i]);
    }
}

void ExcludeRadialRegion(float rmin, float rmax) {
    if (nScans < 1) return;
    bDataChanged = 1;
    // The region must lie inside the radius range of scan 1; the other scans are not tested here.
    if (rmax < rmin || rmin < ppfRadius[1][1] || rmax > ppfRadius[1][pnScanPoints[1]]) return;
    // Comes before the loop reads any signal, so that the points copied below are the
    // untransformed ones.
    ReleaseDetectionCopies();
    for (int i = 1; i <= nScans; ++i) {
        const int n = pnScanPoints[i];
        int kept = 0;
        // Both ends belong to the excluded region: with limits 6.2 and 6.4, points at exactly
        // these radii go too. The copy loop below must use the same test, or it would overrun the
        // arrays of kept entries.
        for (int k = 1; k <= n; ++k)
            if (ppfRadius[i][k] < rmin || ppfRadius[i][k] > rmax) ++kept;
        if (kept == n || kept < 1) continue; // a scan that would lose every point keeps them
        float* r = vector(1, kept);
        float* y = vector(1, kept);
        float* third = ppfThirdColumn[i] ? vector(1, kept) : nullptr;
        int m = 0;
        for (int k = 1; k <= n; ++k) {
            if (ppfRadius[i][k] >= rmin && ppfRadius[i][k] <= rmax) continue;
            ++m;
            r[m] = ppfRadius[i][k];
            y[m] = ppfSignal[i][k];
            if (third) third[m] = ppfThirdColumn[i][k];
        }
        // Hands the new arrays over and frees the old ones, so nothing may read the old radii or
        // signals of this scan afterwards.
        ReplaceScanArrays(i, kept, r, y, third);
    }
    // A grid that is not interpolated borrows the radius and signal arrays just freed, so it has
    // to be rebuilt before anything uses it. The fit limits follow; a limit of 0 is not set and
    // stays so.
    BuildRadialGrid();
    if (fFitLeftLim != 0.f) ClampLeftFitLimit();
    if (fFitRightLim != 0.f) ClampRightFitLimit();
    PlayOkSound();
}

void SplitSixChannelScans(float a, float b) {
    if (nScans < 1 || b < a || a < ppfRadius[1][1] || b > ppfRadius[1][pnScanPoints[1]]) return;
    const std::string folder = DataFolderOfWriters();
    // With cuts at 6.2 and 6.7 the middles are 6.0, 6.45 and 6.95; they are used for interference
    // data only.
    const float middles[3] = {(5.8f + a) / 2.f, (a + b) / 2.f, (b + 7.2f) / 2.f};
    const char letters[3] = {'i', 'm', 'o'};
    for (int i = 1; i <= nScans; ++i) {
        const int n = pnScanPoints[i];
        if (a < ppfRadius[i][1] || b > ppfRadius[i][n]) break;
        int k1 = 1;
        // Finds the first point beyond a; the search for b continues from there, which relies on
        // rising radii and a <= b. For radii 6.0 to 7.0 in steps of 0.1 and cuts 6.25 and 6.65, k1
        // is 4 and k2 is 8, giving sections 1..4, 4..8 and 8..11 that share their border points.
        while (k1 <= n && ppfRadius[i][k1] <= a)
            ++k1;
        int k2 = k1;
        while (k2 <= n && ppfRadius[i][k2] <= b)
            ++k2;
        // Sections: 1..k1, k1..k2, k2..n; a cut without a point beyond it leaves the sections past it out.
        const bool has1 = k1 <= n, has2 = k2 <= n;
        const int first[3] = {1, k1, k2};
        // When b equals the last radius, k2 is n + 1: the middle section then runs to n and no
        // outer file is written.
        const int last[3] = {has1 ? k1 : n, has2 ? k2 : n, n};
        const bool write[3] = {has1 ? k1 >= 2 : n >= 2, has1 && k1 < n && (!has2 || k2 + 1 < n), has2 && k2 < n};
        const std::string name = ppszScanFileNames[i];
        const std::string description = "inner section of " + name;
        for (int s = 0; s < 3; ++s) {
            if (!write[s]) continue;
            // Stays directly before the write, because WriteScanSection reads the signals from the
            // set at that moment.
            if (bInterferenceData) RemoveInterferenceOffsets(0.f, middles[s]);
            // The letter goes in front of the stem, so "00012.ip1" yields "i00012.ip1",
            // "m00012.ip1" and "o00012.ip1".
            const std::string path = folder + letters[s] + StemOfPath(name) + ExtensionOfPath(name);
            if (!WriteScanSection(path, i, first[s], last[s], description.c_str())) break;
        }
    }
    PlayOkSound();
}

float RotorStretchReferenceRadius() {
    // The midpoint of scan 1 serves as reference for all scans: 6.0 and 7.2 give 6.6.
    return nScans < 1 ? 0.f : (ppfRadius[1][1] + ppfRadius[1][pnScanPoints[1]]) / 2.f;
}

TScanEditResult WriteStretchShiftedScans(float m, const std::string& outputPath, bool bMaintainField,
                                         bool bRenameScans) {
    if (bDlsData) return TScanEditResult{false, kDlsRefusal};
    if (nScans < 1) return {};
    const float r0 = RotorStretchReferenceRadius();
    const std::string folder = FolderOfPath(outputPath);
    MoveTmpParsPath(folder);
    for (int i = 1; i <= nScans; ++i) {
        ScanHeader& h = pScanHeaders[i];
        const float s = h.fRotorSpeed / 1000.f;
        // The shift grows with the square of the speed in thousands of rpm: m = 0.00001 at 50000
        // rpm gives -0.00001 * 2500 = -0.025 cm.
        const float shift = -m * s * s;
        char seconds[32];
        // The new name is the recorded time cut to whole seconds, so 1234.6 gives "1234" plus the
        // old extension. It is built before the rename below frees the old name.
        std::snprintf(seconds, sizeof seconds, "%d", int(h.dRecordedTime));
        const std::string name = std::string(seconds) + ExtensionOfPath(ppszScanFileNames[i]);
        const std::string path = folder + name;
        if (bRenameScans) {
            delete[] ppszScanFileNames[i];
            ppszScanFileNames[i] = new char[name.size() + 1];
            std::copy(name.c_str(), name.c_str() + name.size() + 1, ppszScanFileNames[i]);
        }
        std::string description = h.szDescription;
        // A description of 80 characters or more is written without the shift.
        if (description.size() < 80) {
            char suffix[48];
            std::snprintf(suffix, sizeof suffix, ", shift %1.3f", shift);
            description += suffix;
        }
        const float rpm = h.fRotorSpeed;
        // Keeps speed squared times radius constant at r0. With r0 = 6.6 and a shift of -0.025,
        // 50000 rpm becomes 50094. Only the written header carries this speed; the original is
        // restored at the end of the loop body.
        if (bMaintainField) h.fRotorSpeed = std::floor(rpm * std::sqrt(r0 / (r0 + shift)));
        const int n = pnScanPoints[i];
        std::vector<float> r(size_t(n) + 1);
        for (int k = 1; k <= n; ++k)
            r[size_t(k)] = ppfRadius[i][k] + shift;
        // Interference scans are interpolated back onto the common grid after the shift, so the
        // file holds nGridPoints rows at unshifted radii. Other data keep their own points at
        // shifted radii.
        if (bInterferenceData && nGridPoints > 0 && pfGridRadius) {
            std::vector<float> y(size_t(nGridPoints) + 1);
            ResampleCurve(nGridPoints, pfGridRadius, y.data(), n, r.data(), ppfSignal[i]);
            WriteScanFile(path.c_str(), nGridPoints, pfGridRadius, y.data(), nullptr, description.c_str(),
                          h.bTimeStampTagged != 0, h);
        } else {
            WriteScanPoints(path, i, n, r.data(), ppfSignal[i], bIntensityData ? ppfThirdColumn[i] : nullptr,
                            description.c_str(), h);
        }
        h.fRotorSpeed = rpm;
    }
    return TScanEditResult{true, std::string()};
}

TScanEditResult WriteRawDataRenamed(const std::string& chosenPath,
                                    const std::function<bool(const std::string& path)>& mayOverwrite) {
    return WriteRawData(chosenPath, true, mayOverwrite);
}
TScanEditResult WriteRawDataPrefixed(const std::string& chosenPath) {
    // The function passed here is never asked, since WriteRawData consults it only for renamed
    // files.
    return WriteRawData(chosenPath, false, [](const std::string&) { return true; });
}

std::string ModifiedScanDescription(const std::string& description, const std::string& name) {
    // A description of 50 characters or more is dropped whole rather than cut, leaving only the
    // note of origin.
    return (description.size() < 50 ? description : std::string()) + "_modified from " + name;
}

bool SaveModifiedScan(int scan, int point, bool bKeepName) {
    if (scan < 1 || scan > nScans || point < 1 || point > pnScanPoints[scan]) return false;
    // Turns the load index into the position in time order, by which the file list is indexed
    // here.
    int p = 1;
    while (p <= nScans && pnScanOrder[p] != scan)
        ++p;
    const std::string name = ppszScanFileNames[scan];
    const std::string description = ModifiedScanDescription(pScanHeaders[scan].szDescription, name);
    std::string path = p <= nFileListCount ? std::string(ppszFileListPaths[p]) : szDataDirectory + name;
    // The new name, such as "00012_mod.ra1", goes into the scan set and the file list before the
    // file is written. The file under the old name is not touched.
    if (!bKeepName) {
        const std::string newName = StemOfPath(name) + "_mod" + ExtensionOfPath(name);
        delete[] ppszScanFileNames[scan];
        ppszScanFileNames[scan] = new char[newName.size() + 1];
        std::copy(newName.c_str(), newName.c_str() + newName.size() + 1, ppszScanFileNames[scan]);
        path = FolderOfPath(path) + newName;
        if (p <= nFileListCount) {
            delete[] ppszFileListPaths[p];
            ppszFileListPaths[p] = new char[path.size() + 1];
            std::copy(path.c_str(), path.c_str() + path.size() + 1, ppszFileListPaths[p]);
        }
    }
    // The point is left out of the file only: the arrays and the count of the loaded scan stay as
    // they are.
    const int n = pnScanPoints[scan];
    std::vector<float> r, y, t;
    r.push_back(0.f);
    y.push_back(0.f);
    t.push_back(0.f);
    const float* third = bIntensityData ? ppfThirdColumn[scan] : nullptr;
    for (int k = 1; k <= n; ++k) {
        if (k == point) continue;
        r.push_back(ppfRadius[scan][k]);
        y.push_back(ppfSignal[scan][k]);
        t.push_back(third ? third[k] : 0.f);
    }
    if (!bKeepName)
        return WriteScanPoints(path, scan, n - 1, r.data(), y.data(), third ? t.data() : nullptr,
                               description.c_str(), pScanHeaders[scan]);
    // The original is replaced only by a complete file: written beside it (with its file times), then renamed.
    const std::string temporary = path + ".tmp~";
    // The rename is tried only after a complete write. If either step fails, the temporary file is
    // removed and the caller gets false.
    if (!WriteScanPoints(temporary, scan, n - 1, r.data(), y.data(), third ? t.data() : nullptr,
                         description.c_str(), pScanHeaders[scan]) ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
