// The preferences file "tolvexparams.ini": one table of the twenty entries drives the reader and the writer.
#include "app/preferences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "distributions/distribution_integration.h"
#include "lamm/lamm_threads.h"
#include "numerics/cvector.h"
#include "numerics/number_text.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/services.h"

std::string szLastDataFolder;

namespace {

// Integer part of a value, limited to the range of int (a file may hold anything).
int IntegerPart(double dValue)
{
    if (!(dValue > -2147483648.0)) return std::isnan(dValue) ? 0 : -2147483647 - 1;
    if (!(dValue < 2147483647.0)) return 2147483647;
    return static_cast<int>(dValue);
}

// A thread count from the file or an entry: the integer part, kept within the workers a driver accepts.
int ThreadCount(double dValue) { return std::clamp(IntegerPart(dValue), kMinThreads, kMaxThreads); }

// The time-stamp threshold f as the file holds it: floor((f - 1) x 100000).
int TimeStampThresholdEntry(double dFactor)
{
    return IntegerPart(std::floor((dTimeStampTolerance - 1.0) * dFactor));
}

// Entry 17: the threshold entry when the check is on, its negative when off. An "on" entry that would
// come out <= 0 (threshold 1 or below) is written as 1, so that the check survives a restart.
int TimeStampCheckEntry()
{
    if (!bCheckTimeStamps) return TimeStampThresholdEntry(-100000.0);
    return std::max(TimeStampThresholdEntry(100000.0), 1);
}

bool AskPreference(TWindow* pWindow, const char* pszQuestion)
{
    return MessageBox(pWindow, pszQuestion, "SET PREFERENCE", TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

void WriteFlag(std::FILE* f, bool bFlag) { std::fputs(bFlag ? "1\n" : "0\n", f); }

struct PreferenceEntry {
    void (*pRead)(float fValue, bool& bRewrite);  // applies the value of the entry's line
    void (*pMissing)(TWindow* pWindow);           // the line is missing (the file is then rewritten)
    void (*pWrite)(std::FILE* f);                 // writes the entry's line
};

// A plain flag: set when the value is > 0; bMissing when the line is missing.
template <bool* pFlag, bool bMissing>
constexpr PreferenceEntry FlagEntry()
{
    return {[](float v, bool&) { *pFlag = v > 0.0f; }, [](TWindow*) { *pFlag = bMissing; },
            [](std::FILE* f) { WriteFlag(f, *pFlag); }};
}

void SelectRegularization(float v)
{
    if (v != 1.0f && v != 2.0f && v != 3.0f) return;
    bMaxEntRegularization = v == 1.0f;
    bTikhonovRegularization = v == 2.0f;
    bShowBothRegularizations = v == 3.0f;
}

void SelectAlgorithm(float v, bool& bRewrite)
{
    const int nChoice = v == 1.0f ? 1 : v == 2.0f ? 2 : v == 3.0f ? 3 : 0;
    if (nChoice == 0) return;
    const bool bAlready = (nChoice == 1 && bAlgorithmSimplex && !bAlgorithmAnnealing && !bAlgorithmMarquardt) ||
                          (nChoice == 2 && bAlgorithmAnnealing && !bAlgorithmSimplex && !bAlgorithmMarquardt) ||
                          (nChoice == 3 && bAlgorithmMarquardt && !bAlgorithmSimplex && !bAlgorithmAnnealing);
    if (bAlready) return;
    bAlgorithmSimplex = nChoice == 1;
    bAlgorithmAnnealing = nChoice == 2;
    bAlgorithmMarquardt = nChoice == 3;
    bRewrite = true;
}

const PreferenceEntry kPreferences[kPreferenceCount] = {
    // 0: disclaimer accepted; only a 1 sets it
    {[](float v, bool&) { if (v == 1.0f) bDisclaimerAccepted = true; }, [](TWindow*) {},
     [](std::FILE* f) { WriteFlag(f, bDisclaimerAccepted); }},
    // 1: radial resolution (cm)
    {[](float v, bool&) { fRadialResolution = v > 0.0f && v <= kMaxRadialResolution ? v : 0.001f; },
     [](TWindow*) { fRadialResolution = 0.001f; },
     [](std::FILE* f) { std::fprintf(f, "%.4f\n", double(fRadialResolution)); }},
    // 2, 3: updating during a fit; asked when missing
    {[](float v, bool&) { bUpdateResidualsBitmap = v > 0.0f; },
     [](TWindow* w) { bUpdateResidualsBitmap = AskPreference(w, "update residuals bitmap during fit?"); },
     [](std::FILE* f) { WriteFlag(f, bUpdateResidualsBitmap); }},
    {[](float v, bool&) { bUpdateResidualsPlot = v > 0.0f; },
     [](TWindow* w) { bUpdateResidualsPlot = AskPreference(w, "update residuals plot during fit?"); },
     [](std::FILE* f) { WriteFlag(f, bUpdateResidualsPlot); }},
    FlagEntry<&bPreference4, false>(),  // 4
    FlagEntry<&bPreference5, false>(),  // 5
    FlagEntry<&bSoundOn, false>(),      // 6
    FlagEntry<&bScanColourByTime, true>(),  // 7
    FlagEntry<&bWizardMessages, true>(),    // 8
    // 9: regularization 1, 2 or 3; other values and a missing line change nothing
    {[](float v, bool&) { SelectRegularization(v); }, [](TWindow*) {},
     [](std::FILE* f) { std::fputs(bMaxEntRegularization ? "1\n" : bTikhonovRegularization ? "2\n" : "3\n", f); }},
    // 10: integration ranges from file, loaded at once when on
    {[](float v, bool&) {
         bUseIntegrationRangeFile = v > 0.0f;
         if (bUseIntegrationRangeFile) LoadIntegrationRanges();
     },
     [](TWindow*) { bUseIntegrationRangeFile = false; },
     [](std::FILE* f) { WriteFlag(f, bUseIntegrationRangeFile); }},
    // 11: multithreading with the normal-equation thread count, 0 when off
    {[](float v, bool&) {
         bMultiThreading = v > 0.0f;
         nNormalEquationThreads = bMultiThreading ? ThreadCount(v) : 1;
     },
     [](TWindow*) {
         bMultiThreading = true;
         nNormalEquationThreads = 2;
     },
     [](std::FILE* f) { std::fprintf(f, "%d\n", bMultiThreading ? nNormalEquationThreads : 0); }},
    // 12: fitting algorithm; a change of algorithm rewrites the file
    {[](float v, bool& bRewrite) { SelectAlgorithm(v, bRewrite); }, [](TWindow*) {},
     [](std::FILE* f) { std::fputs(bAlgorithmSimplex ? "1\n" : bAlgorithmAnnealing ? "2\n" : "3\n", f); }},
    FlagEntry<&bSuppressBaselineCorrelation, true>(),  // 13
    // 14: Lamm threads
    {[](float v, bool&) { nLammThreads = v > 0.0f ? ThreadCount(v) : 1; }, [](TWindow*) { nLammThreads = 2; },
     [](std::FILE* f) { std::fprintf(f, "%d\n", nLammThreads); }},
    // 15: longest updating interval during a fit (s)
    {[](float v, bool&) { fPreference15 = v > 0.0f && v <= kMaxUpdatingInterval ? v : 1.0f; },
     [](TWindow*) { fPreference15 = 1.0f; },
     [](std::FILE* f) { std::fprintf(f, "%.1f\n", double(fPreference15)); }},
    FlagEntry<&bLoadDlsAsG2, false>(),  // 16
    // 17: time-stamp check; written as the threshold entry, negated when off
    {[](float v, bool&) { bCheckTimeStamps = v > 0.0f; }, [](TWindow*) { bCheckTimeStamps = true; },
     [](std::FILE* f) { std::fprintf(f, "%d\n", TimeStampCheckEntry()); }},
    // 18: time-stamp threshold f = 1 + value x 1e-5
    {[](float v, bool&) {
         const double dThreshold = 1.0 + double(v) * 0.00001;
         if (TimeStampThresholdAccepted(dThreshold)) dTimeStampTolerance = dThreshold;
     },
     [](TWindow*) {},
     [](std::FILE* f) { std::fprintf(f, "%d\n", TimeStampThresholdEntry(100000.0)); }},
    FlagEntry<&bErrorPropagationToSw, false>(),  // 19
};

} // namespace

bool ApplyPreferencesText(std::string_view text, TWindow* pWindow, bool& bRewrite)
{
    bRewrite = false;
    const std::vector<float> values = ReadSettingLines(text);
    if (values.empty()) return false;
    for (int i = 0; i < kPreferenceCount; ++i) {
        if (i < int(values.size())) {
            if (!std::isnan(values[i])) kPreferences[i].pRead(values[i], bRewrite);
        } else {
            kPreferences[i].pMissing(pWindow);
            bRewrite = true;
        }
    }
    return true;
}

bool ReadPreferences(TWindow* pWindow)
{
    std::string text;
    bool bRewrite = false;
    if (!ReadWholeFile(szParamsIniPath.c_str(), text) || !ApplyPreferencesText(text, pWindow, bRewrite))
        return false;
    if (bRewrite) WritePreferences(pWindow);
    return true;
}

bool WritePreferences(TWindow* pWindow)
{
    std::FILE* f = std::fopen(szParamsIniPath.c_str(), "w");
    if (!f) {
        PlayInfoSound();
        MessageBox(pWindow,
                   "could not write to disk into directory " + szParamsIniPath +
                       " \nPlease generate directory or make write-accessible",
                   "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
        return false;
    }
    for (const PreferenceEntry& entry : kPreferences) entry.pWrite(f);
    std::fflush(f);
    return std::fclose(f) == 0;
}

void LoadLastDirectory(TWindow*, std::string& destination)
{
    std::ifstream file(szLastDirIniPath);
    if (!file) return;
    std::string line;
    std::getline(file, line);  // the whole line: a folder path is never cut
    if (!line.empty() && line.back() == '\r') line.pop_back();
    destination = SplitPath(line).sFolder;
}

bool SetPreferenceEntry(TWindow*, int index, int value)
{
    std::string text;
    if (index < 0 || !ReadWholeFile(szParamsIniPath.c_str(), text)) return false;
    const std::vector<float> lines = ReadSettingLines(text);
    // A damaged line is not copied: the caller writes the whole file from the values in memory instead.
    if (int(lines.size()) < index + 1 ||
        std::any_of(lines.begin(), lines.end(), [](float v) { return std::isnan(v); }))
        return false;
    CVector values(int(lines.size()), 1);
    std::copy(lines.begin(), lines.end(), values.pfData);
    values.pfData[index] = float(value);
    return values.WriteFile(szParamsIniPath.c_str()) != 0;
}

void SaveLastDirectory(TWindow*, const std::string& path)
{
    // A multiple selection hands over its folder, a single file its own path: keep the folder either way.
    const std::string folder = FolderExists(path) ? JoinFolder(path, "") : SplitPath(path).sFolder;
    if (std::FILE* f = std::fopen(szLastDirIniPath.c_str(), "w")) {
        std::fputs(folder.c_str(), f);
        std::fclose(f);
    }
}

bool OfferSavePreference(TWindow* pWindow, int index, int value)
{
    if (!AskPreference(pWindow, "save as default setting?")) return false;
    if (!SetPreferenceEntry(pWindow, index, value)) WritePreferences(pWindow);
    return true;
}
