// CLammNonIdeal: a species in a tabulated total-concentration field.
#include <mutex>

#include "lamm/lamm_nonideal.h"
#include "lamm/lamm_services.h"
#include "lamm/lamm_threads.h"
#include "lamm_test_support.h"

using namespace lamm_test;

namespace {

// A table of nTimes rows: row k holds the radii of the levels at times[k].
struct Table {
    std::vector<double> times{0}, levels{0};
    std::vector<std::vector<double>> rows{{}};
    std::vector<const double*> ptrs;
    void Add(double t, std::vector<double> radii) {
        times.push_back(t);
        radii.insert(radii.begin(), 0.0);
        rows.push_back(radii);
    }
    bool Give(CLammNonIdeal& l, double step, const char* name = "tab") {
        ptrs.assign(1, nullptr);
        for (size_t k = 1; k < rows.size(); k++)
            ptrs.push_back(rows[k].data());
        return l.SetNonidealityTables(static_cast<int>(rows.size()) - 1, static_cast<int>(levels.size()) - 1,
                                      ptrs.data(), times.data(), levels.data(), step, name);
    }
};

// A configured template with the given log ks, log kd and a closed bottom (no back-diffusion shut-off).
std::unique_ptr<Solution> NonIdealRun(const LammRun& run, float logKs, float logKd) {
    auto* l = new CLammNonIdeal;
    auto st = Configure(run, l);
    l->CLSetNonidealDefaults(logKs, logKd);
    l->bForceBackDiffusionShutOff = 0;
    return st;
}

// Two levels, 0.5 and 1.0, at 6.3/6.5 cm after 100 s and 6.5/6.7 cm after 200 s.
Table TwoLevels() {
    Table t;
    t.levels = {0, 0.5, 1.0};
    t.Add(100, {6.3, 6.5});
    t.Add(200, {6.5, 6.7});
    return t;
}

std::mutex gDumpMutex;
std::vector<std::string> gDumps;
bool RecordDump(const char* path, int n, const float*, const float*, const char* description, bool,
                const ScanHeader*) {
    std::lock_guard<std::mutex> lock(gDumpMutex);
    gDumps.push_back(std::string(path) + "|" + description + "|" + std::to_string(n));
    return true;
}

} // namespace

// Linear interpolation in time between rows (from the meniscus at time 0 before the first row), then in
// radius between levels; the first level before the first radius, the last level beyond the last.
TEST(LammNonIdeal, TotalConcentrationFromTheTable) {
    LammRun run;
    run.nodes = 121; // h = 0.01 cm
    auto st = NonIdealRun(run, -2.0f, -2.0f);
    auto& l = static_cast<CLammNonIdeal&>(*st->lamm);
    Table t = TwoLevels();
    ASSERT_TRUE(t.Give(l, 0.5));
    l.CLChooseScheme();
    l.CLSetupGrid();
    l.nFirstActive = 1;
    const double* ctot = l.ppdConcDependent[1];
    auto at = [&](double r) { return ctot[1 + static_cast<int>(std::lround((r - run.m) / 0.01))]; };
    struct Case {
        double t, r, want;
        const char* what;
    } cases[] = {
        {50, 6.10, 0.5, "before the first row: levels halfway from the meniscus, 6.15 and 6.25"},
        {50, 6.20, 0.75, "halfway between the two levels"},
        {50, 6.30, 1.0, "beyond the last level: the plateau"},
        {150, 6.45, 0.625, "between rows: levels at 6.4 and 6.6"},
        {300, 6.80, 0.75, "after the last row: extrapolated levels 6.7 and 6.9"},
        {300, 6.95, 1.0, "beyond the extrapolated last level"},
    };
    for (const Case& c : cases) {
        l.CLTotalConcentrationAt(c.t);
        EXPECT_NEAR(at(c.r), c.want, 1e-9) << c.what;
    }
    // two levels at the same radius: no division, the node beyond them gets the next level's interpolation
    Table same;
    same.levels = {0, 0.5, 1.0, 1.5};
    same.Add(100, {6.3, 6.4, 6.4});
    ASSERT_TRUE(same.Give(l, 0.5));
    l.CLTotalConcentrationAt(100);
    for (int j = 1; j <= l.nNodes; j++)
        ASSERT_TRUE(std::isfinite(ctot[j]));
    EXPECT_NEAR(at(6.35), 0.75, 1e-9);
    EXPECT_NEAR(at(6.5), 1.5, 1e-9);
}

// ks, kd -> 0: the field no longer matters and the ideal static-grid solution comes back; the amount is
// conserved with a closed bottom in a strongly nonideal field too.
TEST(LammNonIdeal, ReducesToTheIdealSolutionAndConservesTheAmount) {
    LammRun run;
    run.truncate = 0, run.maxDcOverC = 0.01;
    run.nodes = 200;
    run.times = {600, 1800, 2700};
    auto ideal = Configure(run);
    ASSERT_EQ(ideal->lamm->CLSolve(), 0);
    const double area = (run.b * run.b - run.m * run.m) / 2;
    for (float lk : {-8.0f, -0.5f}) {
        auto st = NonIdealRun(run, lk, lk);
        Table t = TwoLevels();
        ASSERT_TRUE(t.Give(static_cast<CLammNonIdeal&>(*st->lamm), 0.5));
        ASSERT_EQ(st->lamm->CLSolve(), 0) << lk;
        EXPECT_NEAR(NodeAmount(*st->lamm), area, 1e-6 * area) << lk;
        if (lk > -1) continue;
        double worst = 0;
        for (int k = 1; k <= ideal->rows; k++)
            for (int j = 1; j <= ideal->points; j++)
                worst = std::max(worst, std::fabs(double(st->out[k][j]) - ideal->out[k][j]));
        EXPECT_LT(worst, 0.01);
    }
}

// Without a table the nonideality is not loaded (code 6); s <= 0 or D = 0 has its message.
TEST(LammNonIdeal, RefusedSettings) {
    LammRun run;
    {
        BoxRecorder boxes;
        auto st = NonIdealRun(run, -2.0f, -2.0f);
        EXPECT_EQ(st->lamm->CLSolve(), kLammNonidealityRejected);
    }
    {
        BoxRecorder boxes;
        auto st = NonIdealRun(run, -2.0f, -2.0f);
        st->lamm->dS = 0;
        st->lamm->CLChooseScheme();
        EXPECT_EQ(boxes.Count("D = 0 or s <= 0 models are not implemented yet for concentration dependent "
                              "sedimentation models"),
                  1u);
    }
}

// A clone owns its own copy of the table (the template may go first); the dump counter starts at 0.
TEST(LammNonIdeal, CloneOwnsItsTable) {
    LammRun run;
    auto st = NonIdealRun(run, -2.0f, -2.0f);
    auto& l = static_cast<CLammNonIdeal&>(*st->lamm);
    Table t = TwoLevels();
    ASSERT_TRUE(t.Give(l, 0.5, "folder/"));
    l.SetDump(true, 10);
    l.nDumpCounter = 3;
    std::unique_ptr<CLammNonIdeal> copy(new CLammNonIdeal(static_cast<const CLammIdeal&>(l)));
    EXPECT_EQ(copy->bNonideal, 1);
    ASSERT_TRUE(copy->bTableAllocated);
    EXPECT_NE(copy->pdTable, l.pdTable);
    EXPECT_EQ(copy->nTimes, 2);
    EXPECT_EQ(copy->nLevels, 2);
    EXPECT_EQ(copy->sTableName, "folder/");
    EXPECT_TRUE(copy->bDump);
    EXPECT_EQ(copy->nDumpEquation, 10);
    EXPECT_EQ(copy->nDumpCounter, 0);
    st.reset(); // the template goes
    EXPECT_DOUBLE_EQ(copy->ppdTableRows[2][2], 6.7);
    EXPECT_DOUBLE_EQ(copy->pdTableTimes[2], 200);
    EXPECT_DOUBLE_EQ(copy->pdTableLevels[2], 1.0);
}

// Only the solver of the dump equation writes "%sctot%3d.ip0" (blanks kept), one file per evaluation.
TEST(LammNonIdeal, DumpsOnlyTheChosenEquation) {
    LammServices saved = GetLammServices();
    LammServices hooks = saved;
    hooks.pfnWriteScanFile = &RecordDump;
    SetLammServices(hooks);
    gDumps.clear();
    LammRun run;
    run.times = {300};
    for (int equation : {1, 10}) {
        auto st = NonIdealRun(run, -2.0f, -2.0f);
        auto& l = static_cast<CLammNonIdeal&>(*st->lamm);
        Table t = TwoLevels();
        ASSERT_TRUE(t.Give(l, 0.5, "out/"));
        l.SetDump(true, 10);
        l.nEquation = equation;
        ASSERT_EQ(l.CLSolve(), 0);
        if (equation == 1) {
            EXPECT_TRUE(gDumps.empty());
        } else {
            EXPECT_EQ(static_cast<int>(gDumps.size()), l.nDumpCounter);
        }
    }
    SetLammServices(saved);
    ASSERT_GE(gDumps.size(), 2u);
    EXPECT_EQ(gDumps[0].substr(0, gDumps[0].find('|')), "out/ctot  1.ip0");
    EXPECT_EQ(gDumps[0].substr(gDumps[0].find('|')), "|ctotvec t=0|400");
}

// A list of (s, D) pairs solved by nonideal workers equals solving each pair on a clone of the template.
TEST(LammNonIdeal, ListOfEquationsOnWorkerClones) {
    KeyHook keys;
    LammRun run;
    run.times = {600, 1200};
    auto tmpl = NonIdealRun(run, -1.5f, -2.0f);
    Table t = TwoLevels();
    ASSERT_TRUE(t.Give(static_cast<CLammNonIdeal&>(*tmpl->lamm), 0.5));
    const int n = 3;
    const std::vector<double> s = {0, 2.0, 4.0, 7.0}, D = {0, 8e-7, 6e-7, 4e-7};
    std::vector<float**> outputs(n + 1, nullptr);
    for (int i = 1; i <= n; i++)
        outputs[i] = matrix(1, 2, 1, run.points);
    const int saved = nLammThreads;
    nLammThreads = 2;
    const int rc = CLRunMTList(tmpl->lamm.get(), n, s.data(), D.data(), nullptr, outputs.data(),
                               tmpl->radii.data(), run.points, nullptr, nullptr);
    nLammThreads = saved;
    EXPECT_EQ(rc, 0);
    for (int i = 1; i <= n; i++) {
        CLammNonIdeal single(static_cast<const CLammIdeal&>(*tmpl->lamm));
        float** out = matrix(1, 2, 1, run.points);
        single.CLSetSD(s[i], D[i], out, tmpl->radii.data(), run.points, nullptr, nullptr);
        ASSERT_EQ(single.CLSolve(), 0);
        for (int k = 1; k <= 2; k++)
            for (int j = 1; j <= run.points; j++)
                ASSERT_EQ(out[k][j], outputs[i][k][j]) << i;
        free_matrix(out, 1, 2, 1, run.points);
        free_matrix(outputs[i], 1, 2, 1, run.points);
    }
}
