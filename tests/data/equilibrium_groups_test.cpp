// The grouping of loaded equilibrium scans by cell, optical section, wavelength window and rotor speed, and
// the scan groups of the approach-to-equilibrium test made from it.
#include "data/equilibrium_groups.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "loaded_set_fixture.h"

namespace {

// Checks how loaded scans are split into keys and speed groups, and how those groups become the
// scan series of the approach-to-equilibrium test. Small tables of invented scans are loaded into
// the shared scan set, grouped by GroupEquilibriumScans and turned by View into plain values that
// can be compared and printed. The series tests instead read the globals that
// CollectEquilibriumSeries fills, so the fixture resets these after each test.
TFixtureScan Scan(const std::string& name, int cell, float rpm, double time, float wavelength = 280.f) {
    TFixtureScan s;
    s.sName = name;
    s.nCell = cell;
    s.fRotorSpeed = rpm;
    s.dTime = time;
    s.fWavelength = wavelength;
    return s;
}

// A key as the test reads it: cell, section letter (0 without sections), wavelength, and per group its
// speed, its scans and its latest scan (load indices).
struct TKeyView {
    int cell;
    char section;
    float wavelength;
    std::vector<std::tuple<long, std::vector<int>, int>> groups;
    // Wavelengths compare exactly, which works because a key carries the wavelength of its first
    // scan and the tables use the same float literals. The order of keys, groups and scans counts
    // too.
    bool operator==(const TKeyView&) const = default;
};

std::vector<TKeyView> View(const std::vector<TEqScanKey>& keys) {
    std::vector<TKeyView> view;
    for (const TEqScanKey& k : keys) {
        // cSection is read only when bSections is set, so a key without sections shows 0 whatever
        // its letter field holds.
        TKeyView v{k.nCell, k.bSections ? k.cSection : char(0), k.fWavelength, {}};
        for (const TEqScanGroup& g : k.vGroups)
            v.groups.emplace_back(g.nSpeed, g.vScans, g.nLatest);
        view.push_back(v);
    }
    return view;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TKeyView. The section is printed as a number because 0 has no visible character; 'i' appears as
// 105.
void PrintTo(const TKeyView& k, std::ostream* os) {
    *os << "cell " << k.cell << " section " << int(k.section) << " w " << k.wavelength << ":";
    for (const auto& [speed, scans, latest] : k.groups) {
        *os << " [" << speed << " rpm:";
        for (int s : scans)
            *os << " " << s;
        *os << " latest " << latest << "]";
    }
}

class EquilibriumGroupsTest : public LoadedSetTest {
  protected:
    void TearDown() override {
        FreeSeries();
        bSpeedProfileActive = 0;
        bAllSeriesOneCell = 0;
        nSeriesCell = 0;
        LoadedSetTest::TearDown();
    }
};

TEST_F(EquilibriumGroupsTest, KeysAndSpeedGroups) {
    struct TCase {
        const char* name;
        std::vector<TFixtureScan> scans;
        bool speedProfile;
        std::vector<TKeyView> keys;
    };
    // The 5 nm window is measured from the key's first scan and excludes its edge: 284 joins 280,
    // while 285 opens a key although it is 1 nm from 284. In the last case x1 opens a key without
    // a section, which holds all four scans, so i1 and i2 are also in key 'i' and o1 in key 'o'.
    const std::vector<TCase> cases = {
        {"wavelength window of the key's first scan, cells apart",
         {Scan("a01.RA2", 2, 6000.f, 100.0, 280.f), Scan("a02.RA2", 2, 6000.f, 200.0, 284.f),
          Scan("a03.RA2", 2, 20000.f, 300.0, 280.f), Scan("a04.RA2", 2, 6000.f, 400.0, 290.f),
          Scan("a05.RA2", 2, 6000.f, 500.0, 285.f), Scan("a06.IP3", 3, 6000.f, 600.0, 660.f)},
         false,
         {{2, 0, 280.f, {{6000, {1, 2}, 2}, {20000, {3}, 3}}},
          {2, 0, 290.f, {{6000, {4}, 4}}},
          {2, 0, 285.f, {{6000, {5}, 5}}},
          {3, 0, 660.f, {{6000, {6}, 6}}}}},
        {"the latest by time, the first of equal times; speeds as whole rpm",
         {Scan("b1.RA1", 1, 6000.2f, 900.0), Scan("b2.RA1", 1, 9000.f, 100.0), Scan("b3.RA1", 1, 5999.8f, 300.0),
          Scan("b4.RA1", 1, 6000.f, 900.0)},
         false,
         {{1, 0, 280.f, {{6000, {1, 3, 4}, 1}, {9000, {2}, 2}}}}},
        {"a speed profile makes one group of the key at the last scan's speed",
         {Scan("c1.RA1", 1, 6000.f, 100.0), Scan("c2.RA1", 1, 9000.f, 200.0), Scan("c3.RA1", 1, 12000.f, 300.0)},
         true,
         {{1, 0, 280.f, {{12000, {1, 2, 3}, 3}}}}},
        {"once a section letter was met, sections split the keys",
         {Scan("x1.RA1", 1, 6000.f, 100.0), Scan("i1.RA1", 1, 6000.f, 200.0), Scan("o1.RA1", 1, 6000.f, 300.0),
          Scan("i2.RA1", 1, 6000.f, 400.0)},
         false,
         {{1, 0, 280.f, {{6000, {1, 2, 3, 4}, 4}}}, {1, 'i', 280.f, {{6000, {2, 4}, 4}}},
          {1, 'o', 280.f, {{6000, {3}, 3}}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.scans);
        bSpeedProfileActive = c.speedProfile ? 1 : 0;
        EXPECT_EQ(View(GroupEquilibriumScans(5.0f)), c.keys);
        bSpeedProfileActive = 0;
    }
}

TEST_F(EquilibriumGroupsTest, SeriesHoldEarlierScansByTimeThenTheLatest) {
    // Load indices follow this list, not time: the 6000 rpm times 300, 100, 500, 200 put scans 2,
    // 4, 1 first and the latest, 3, at the end.
    Load({Scan("d1.RA2", 2, 6000.f, 300.0), Scan("d2.RA2", 2, 6000.f, 100.0), Scan("d3.RA2", 2, 6000.f, 500.0),
          Scan("d4.RA2", 2, 6000.f, 200.0), Scan("d5.RA2", 2, 9000.f, 50.0)});
    bAllSeriesOneCell = 1;
    CollectEquilibriumSeries(5.0f);
    ASSERT_EQ(nSeries, 2);
    // Both the series and the scans within one count from 1, hence the + 1 on each end of the
    // range.
    EXPECT_EQ(std::vector<int>(ppnSeriesScans[1] + 1, ppnSeriesScans[1] + 1 + pnSeriesSize[1]),
              (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(std::vector<int>(ppnSeriesScans[2] + 1, ppnSeriesScans[2] + 1 + pnSeriesSize[2]),
              (std::vector<int>{5}));
    EXPECT_TRUE(bAllSeriesOneCell);
    EXPECT_EQ(nSeriesCell, 2);
}

TEST_F(EquilibriumGroupsTest, OneCellHoldsOnlyWhileEveryGroupOfSeveralScansIsOfTheFirstsCell) {
    const struct {
        const char* name;
        std::vector<TFixtureScan> scans;
        char oneCell;
        int cell;
    } cases[] = {
        {"a single scan of another cell first",
         {Scan("e1.RA5", 5, 6000.f, 50.0), Scan("e2.RA2", 2, 6000.f, 100.0), Scan("e3.RA2", 2, 6000.f, 200.0),
          Scan("e4.RA2", 2, 9000.f, 300.0), Scan("e5.RA2", 2, 9000.f, 400.0)},
         1, 2},
        {"groups of two cells",
         {Scan("f1.RA2", 2, 6000.f, 100.0), Scan("f2.RA2", 2, 6000.f, 200.0), Scan("f3.RA3", 3, 6000.f, 300.0),
          Scan("f4.RA3", 3, 6000.f, 400.0)},
         0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.scans);
        FreeSeries();
        // Set afresh in each case, because groups of two cells leave it 0.
        bAllSeriesOneCell = 1;
        nSeriesCell = 0;
        CollectEquilibriumSeries(5.0f);
        EXPECT_EQ(+bAllSeriesOneCell, +c.oneCell);
        EXPECT_EQ(nSeriesCell, c.cell);
    }
}

} // namespace
