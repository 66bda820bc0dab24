// What the result codes of a Lamm solution mean for the solver state, and which of them reach the installed
// report.
#include "fitting/lamm_error_report.h"
#include "fitting/run_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> gReported;
void RecordReport(TXLAWindow*, int code) {
    gReported.push_back(code);
}

class LammErrorFlagsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gReported.clear();
        bFitRunning = bDiscretizationWarned = 0;
        LammSolverState.bTridagFailed = LammSolverState.bDiscretizationFailed = 0;
        pfnPrevious = SetLammErrorReportHandler(&RecordReport);
    }
    void TearDown() override {
        SetLammErrorReportHandler(pfnPrevious);
        bFitRunning = bDiscretizationWarned = 0;
        ClearRunFailure(); // set by the refusals
        LammSolverState.bTridagFailed = LammSolverState.bDiscretizationFailed = 0;
    }
    LammErrorReportHandler pfnPrevious = nullptr;
};

} // namespace

// Every code that leaves no usable solution fails the Run with its reason, also the discretization and the
// tridiagonal failures, whose solution the step control or the solve gave up on.
TEST_F(LammErrorFlagsTest, CodesSetTheFlagsFailTheRunAndReachTheReport) {
    struct {
        int code;
        bool reported;
        char tridiag, discretization, failed;
    } cases[] = {
        {-1, false, 0, 0, 0}, {0, false, 0, 0, 0}, {1, true, 0, 0, 1}, {2, true, 0, 1, 1}, {3, true, 1, 0, 1},
        {4, false, 0, 0, 1},  {5, true, 0, 0, 1},  {6, true, 0, 0, 1}, {7, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        gReported.clear();
        LammSolverState.bTridagFailed = LammSolverState.bDiscretizationFailed = 0;
        ClearRunFailure();
        ReportLammSolverError(nullptr, c.code);
        EXPECT_EQ(gReported, c.reported ? std::vector<int>{c.code} : std::vector<int>{});
        EXPECT_EQ(LammSolverState.bTridagFailed, c.tridiag);
        EXPECT_EQ(LammSolverState.bDiscretizationFailed, c.discretization);
        EXPECT_EQ(bRunFailed, c.failed);
        EXPECT_EQ(RunFailureReason().empty(), !c.failed) << RunFailureReason();
    }
    // The first failure of a Run is its reason.
    ClearRunFailure();
    ReportLammSolverError(nullptr, 3);
    ReportLammSolverError(nullptr, 2);
    EXPECT_EQ(RunFailureReason(), LammSolverFailure(3));
}

TEST_F(LammErrorFlagsTest, DiscretizationReportedOncePerFit) {
    bFitRunning = 1;
    for (int i = 0; i < 3; ++i)
        ReportLammSolverError(nullptr, 2);
    EXPECT_EQ(gReported, std::vector<int>{2});
    EXPECT_EQ(bDiscretizationWarned, 1);
    ReportLammSolverError(nullptr, 3); // other codes still reach the report during the fit
    EXPECT_EQ(gReported, (std::vector<int>{2, 3}));

    bFitRunning = 0;
    gReported.clear();
    for (int i = 0; i < 3; ++i)
        ReportLammSolverError(nullptr, 2);
    EXPECT_EQ(gReported, (std::vector<int>{2, 2, 2}));
}

TEST_F(LammErrorFlagsTest, WithoutAReportOnlyTheFlagsChange) {
    SetLammErrorReportHandler(nullptr);
    ReportLammSolverError(nullptr, 3);
    ReportLammSolverError(nullptr, 2);
    EXPECT_TRUE(gReported.empty());
    EXPECT_EQ(LammSolverState.bTridagFailed, 1);
    EXPECT_EQ(LammSolverState.bDiscretizationFailed, 1);
}
