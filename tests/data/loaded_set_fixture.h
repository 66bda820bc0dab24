// A scan set loaded without a window: small scan files written into a scratch folder of the test and read
// by the loader's own steps (allocation, reader, grid), released at the end of the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/error_box.h"
#include "scratch_folder.h"

// One scan file: its header values and its rows r = rFirst + step (k - 1), signal = signal(r).
struct TFixtureScan {
    std::string sName = "00001.RA1";
    std::string sDescription = "fixture scan";
    char cType = 'R';
    int nCell = 1;
    float fRotorSpeed = 50000.f;
    double dTime = 1000.0;
    double dOmega2t = 2.7e10;
    float fWavelength = 280.f;
    float fFirstRadius = 6.0f;
    float fStep = 0.01f;
    int nPoints = 21;
    std::function<double(double)> signal = [](double r) { return r - 6.0; };
};

// The text of a scan file (description, header line, one "radius signal" row a point).
inline std::string FixtureScanText(const TFixtureScan& s) {
    std::string text = s.sDescription + "\n";
    char line[200];
    std::snprintf(line, sizeof line, "%c %d 20.0 %.1f %.0f %.6E %.0f 1\n", s.cType, s.nCell,
                  double(s.fRotorSpeed), s.dTime, s.dOmega2t, double(s.fWavelength));
    text += line;
    for (int k = 0; k < s.nPoints; ++k) {
        const double r = double(s.fFirstRadius) + double(s.fStep) * k;
        std::snprintf(line, sizeof line, "%.4f %.6f\n", r, s.signal(r));
        text += line;
    }
    return text;
}

class LoadedSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vErrors().clear();
        previousErrorBox_ = SetErrorBoxHandler([](const char* text, int) { vErrors().emplace_back(text); });
    }
    void TearDown() override {
        FreeScanSet();
        bIntensityData = bAbsorbanceData = bInterferenceData = bDlsData = 0;
        SetErrorBoxHandler(previousErrorBox_);
    }
    // The texts of the error boxes shown since the test began.
    static std::vector<std::string>& vErrors() {
        static std::vector<std::string> errors;
        return errors;
    }

    static void WriteFile(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Writes the scans into the scratch folder and loads them as the loaders do (no merging, recorded times).
    void Load(const std::vector<TFixtureScan>& scans) {
        FreeScanSet();
        AllocateScanSet(int(scans.size()));
        for (size_t i = 0; i < scans.size(); ++i) {
            WriteFile(scans[i].sName, FixtureScanText(scans[i]));
            ASSERT_TRUE(ReadScanIntoSet(int(i) + 1, scans[i].sName, scans[i].sName, 0.f, false)) << scans[i].sName;
        }
        SortScanOrderByTime();
        BuildRadialGrid();
    }

    CScratchFolder scratch_;

  private:
    ErrorBoxHandler previousErrorBox_ = nullptr;
};
