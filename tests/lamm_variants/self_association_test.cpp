// Node relations of the self-association and nonideal models, the trimer's monomer concentration, the
// mass-action table of the two-oligomer models and the tridiagonal solve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fitting/run_state.h"
#include "lamm/cosolute.h"
#include "lamm_variants/cosolute_gradient.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "self_assoc_fixture.h"
#include "tests/support/store_access.h"

using namespace self_assoc_test;

namespace {

class NodeRelations : public SelfAssocTest {};

} // namespace

TEST_F(NodeRelations, SAndDOfEachModelAtANode) {
    MonomerDimer(0);
    struct Case {
        const char* what;
        char dimer, trimer, nonideal, variant, repulsive;
        float logKa, logKs, logKd;
        double c;
        double s, D;
    } cases[] = {
        // dimer with Ka c = 2: x = Ka c1 = 1, weight-average s and gradient-average D
        {"dimer, Ka c = 2", 1, 0, 0, 0, 0, 0, -8, -8, 2, (4 + 6) / 2.0, (6e-7 + 2 * 4.5e-7) / 3},
        {"dimer, c = 0", 1, 0, 0, 0, 0, 0, -8, -8, 0, 4, 6e-7},
        {"dimer, negative c taken as 0", 1, 0, 0, 0, 0, 0, -8, -8, -3, 4, 6e-7},
        {"nonideal dimer, ks = 0.1", 1, 0, 0, 1, 0, 0, -1, -8, 2, 5 / (1 + 0.1 * 2), (6e-7 + 2 * 4.5e-7) / 3},
        // trimer with Ka = 1, c = 2: c1 = 1, y = Ka c1^2 = 1
        {"trimer, Ka c1^2 = 1", 0, 1, 0, 0, 0, 0, -8, -8, 2, 5, (6e-7 + 3 * 4.5e-7) / 4},
        // nonideal species, "repulsive" clear: ks = kd = -0.01 per signal unit
        {"nonideal, attractive", 0, 0, 1, 0, 0, 0, -2, -2, 10, 4 / (1 - 0.01 * 10), 6e-7 * (1 - 0.01 * 10)},
        {"nonideal, repulsive", 0, 0, 1, 0, 1, 0, -2, -2, 10, 4 / (1 + 0.01 * 10), 6e-7 * (1 + 0.01 * 10)},
    };
    for (const Case& k : cases) {
        bModelMonomerDimer = k.dimer;
        bModelMonomerTrimer = k.trimer;
        bModelNonidealSingle = k.nonideal;
        bSelfAssociationVariant = k.variant;
        bNonidealRepulsive = k.repulsive;
        Writable(fLogKa) = k.logKa;
        Writable(fLog10Ks) = k.logKs;
        Writable(fLog10Kd) = k.logKd;
        DeriveSelfAssociationConstants();
        double s = 0, D = 0;
        NodeRelation(k.c, &s, &D);
        EXPECT_NEAR(s, k.s, 1e-6 * k.s) << k.what;
        EXPECT_NEAR(D, k.D, 1e-6 * k.D) << k.what;
    }
    bModelNonidealSingle = 1;
    bNonidealRepulsive = 0;
    Writable(fLog10Ks) = -2;
    DeriveSelfAssociationConstants();
    EXPECT_FLOAT_EQ(SelfAssociationSolver.fKs, -0.01f) << "ks = -10^-2 / (signal per mg/ml)";
    dSignalPerMgMl = 3.3;
    DeriveSelfAssociationConstants();
    EXPECT_FLOAT_EQ(SelfAssociationSolver.fKs, float(-0.01 / 3.3));
}

TEST_F(NodeRelations, TabulatedNonidealSpeciesTakesTheCsClRelations) {
    bModelNonidealSingle = 1;
    bNonidealPolynomial = 1;
    bNonidealCsCl = 1;
    DeriveSelfAssociationConstants();
    EXPECT_EQ(SelfAssociationSolver.bNonidealTablesInUse, 1);
    EXPECT_EQ(InhomogeneousSolvent.bCosoluteCsCl, 1);
    for (double c : {0.0, 0.5, 2.0}) {
        double s = 0, D = 0;
        NodeRelation(c, &s, &D);
        EXPECT_DOUBLE_EQ(s, CsClSedimentationCoefficient(c)) << c;
        EXPECT_DOUBLE_EQ(D, CsClDiffusionCoefficient(c)) << c;
    }
}

// The tabulated nonideal species without CsCl reads the s(c) and D(c) files: a damaged one (here D = 0 from
// c = 0.5 on, within the loading of 1) is refused with the box that names it and the run fails; sound ones
// give their polynomials.
TEST_F(NodeRelations, TabulatedNonidealSpeciesChecksItsFiles) {
    std::vector<std::string> boxes;
    static std::vector<std::string>* recorded;
    recorded = &boxes;
    const ErrorBoxHandler before = SetErrorBoxHandler([](const char* text, int) { recorded->push_back(text); });
    bModelNonidealSingle = 1;
    bNonidealPolynomial = 1;
    bNonidealCsCl = 0;
    szSNonidPath = "self_assoc_s.dat";
    szDNonidPath = "self_assoc_d.dat";
    std::ofstream(szSNonidPath) << "5\n-1\n";
    std::ofstream(szDNonidPath) << "6e-7\n-1.2e-6\n";
    bRunFailed = 0;
    EXPECT_FALSE(DeriveSelfAssociationConstants());
    EXPECT_EQ(boxes, std::vector<std::string>{"the NONIDEAL D(c) file self_assoc_d.dat gives a D of 0 cm^2/s at 0.5 "
                                              "M: it must lie above 0 and at most 1 cm^2/s"});
    EXPECT_EQ(bRunFailed, 1);
    EXPECT_EQ(CosoluteCoefficients.pdCosoluteDCoefficients, nullptr);

    boxes.clear();
    bRunFailed = 0;
    std::ofstream(szDNonidPath) << "6e-7\n-1e-7\n";
    EXPECT_TRUE(DeriveSelfAssociationConstants());
    EXPECT_TRUE(boxes.empty());
    double sv = 0, Dv = 0;
    NodeRelation(0.5, &sv, &Dv);
    EXPECT_NEAR(sv, 4.5, 1e-6);
    EXPECT_NEAR(Dv, 5.5e-7, 1e-12);
    SetErrorBoxHandler(before);
    std::remove(szSNonidPath.c_str());
    std::remove(szDNonidPath.c_str());
    szSNonidPath.clear();
    szDNonidPath.clear();
}

TEST_F(NodeRelations, TrimerMonomerConcentrationSolvesTheCubic) {
    struct Case {
        float Ka;
        double c, c1;
    } cases[] = {{1, 2, 1}, {1, 0, 0}, {0.1f, 10, 3.930027}, {1e-20f, 3, 3}, {1e6f, 5, -1}};
    for (const Case& k : cases) {
        SelfAssociationSolver.fKa = k.Ka;
        const double c1 = TrimerMonomerConcentration(k.c);
        if (k.c1 >= 0) {
            EXPECT_NEAR(c1, k.c1, 1e-6) << "Ka " << k.Ka << " c " << k.c;
        }
        // mass action itself, to rounding, whatever the size of Ka c^2
        EXPECT_NEAR(c1 + double(k.Ka) * c1 * c1 * c1, k.c, 1e-12 * (1 + k.c)) << "Ka " << k.Ka << " c " << k.c;
    }
}

class MassActionTable : public SelfAssocTest {};

TEST_F(MassActionTable, RowsLookUpAndRelease) {
    DimerTetramer(-1e30f, -1e30f); // 10^log underflows to K1 = K2 = 0
    DeriveSelfAssociationConstants();
    ASSERT_EQ(SelfAssociationSolver.fMultiK1, 0.0f);
    BuildMassActionTable(1);
    const TSelfAssociationSolver& sa = SelfAssociationSolver;
    ASSERT_EQ(sa.bMassActionTable, 1);
    ASSERT_EQ(sa.vMassActionTable.size(), std::size_t(4 * nMassActionRows));
    EXPECT_NEAR(sa.dMassActionRatio, std::pow(1e7, 1.0 / 999), 1e-15);
    const double* t = sa.vMassActionTable.data();
    for (int r = 0; r < nMassActionRows; ++r) {
        ASSERT_DOUBLE_EQ(t[4 * r + 1], t[4 * r]) << "c = x without oligomers, row " << r + 1;
        ASSERT_FLOAT_EQ(float(t[4 * r + 2]), 4.0f);
        ASSERT_FLOAT_EQ(float(t[4 * r + 3]), 1.2037e-6f);
    }
    EXPECT_NEAR(t[0], 1e-5, 1e-20);
    EXPECT_NEAR(t[4 * 999], 100, 1e-9);
    FreeMassActionTable();

    // a model whose s and D vary with the row, so that the row found shows in the result
    DimerTetramer(0, 0);
    DeriveSelfAssociationConstants();
    BuildMassActionTable(1);
    auto row = [&](int r, int col) { return sa.vMassActionTable[std::size_t(r - 1) * 4 + std::size_t(col)]; };
    LookupMassActionTable(1e-9);
    EXPECT_EQ(sa.dTableS, row(1, 2)) << "below c(1): row 1";
    LookupMassActionTable(1e9);
    EXPECT_EQ(sa.dTableS, row(1000, 2)) << "above c(n): row n";
    LookupMassActionTable(row(500, 1));
    EXPECT_EQ(sa.dTableS, row(500, 2)) << "exactly at a tabulated total";
    EXPECT_EQ(sa.dTableD, row(500, 3));
    EXPECT_EQ(sa.nMassActionHint, 500);
    const double c = 0.25 * row(600, 1) + 0.75 * row(601, 1);
    LookupMassActionTable(c);
    EXPECT_NEAR(sa.dTableS, 0.25 * row(600, 2) + 0.75 * row(601, 2), 1e-12) << "linear in c between rows";
    EXPECT_NEAR(sa.dTableD, 0.25 * row(600, 3) + 0.75 * row(601, 3), 1e-18);
    // the next search starts ten rows below the hint: a few rows, not six hundred
    const long before = sa.nRowsSearched;
    LookupMassActionTable(row(603, 1));
    EXPECT_LE(sa.nRowsSearched - before, 13);
    EXPECT_EQ(sa.dTableS, row(603, 2));
    // a total below the hint's window is found from row 1
    LookupMassActionTable(row(20, 1));
    EXPECT_EQ(sa.dTableS, row(20, 2));
}

TEST_F(MassActionTable, TopRisesAboveHighLoadings) {
    DimerTetramer(-1e30f, -1e30f); // c = x: the top of 100 covers a loading of 1 only
    DeriveSelfAssociationConstants();
    BuildMassActionTable(50);
    EXPECT_GE(SelfAssociationSolver.vMassActionTable[4 * 999 + 1], 100 * 50.0);
    EXPECT_NEAR(SelfAssociationSolver.dMassActionTop, 1e4, 1e-6);
    EXPECT_EQ(SelfAssociationSolver.vMassActionTable[0], 1e-5);
}

TEST(TridiagonalSolve, SolvesAndStopsAtAZeroPivot) {
    ResetLammSolverState();
    const double sub[5] = {0, 0, 1, 1, 1}, diag[5] = {0, 4, 4, 4, 4}, super[5] = {0, 1, 1, 1, 0};
    const double x[5] = {0, 1, -2, 3, 0.5};
    double r[5], u[5] = {}, gamma[5] = {};
    for (int i = 1; i <= 4; ++i)
        r[i] = (i > 1 ? sub[i] * x[i - 1] : 0) + diag[i] * x[i] + (i < 4 ? super[i] * x[i + 1] : 0);
    ASSERT_TRUE(TridiagonalSolve(sub, diag, super, r, u, 4, gamma));
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(u[i], x[i], 1e-14);
    EXPECT_EQ(LammSolverState.bTridagFailed, 0);
    const double singular[5] = {0, 1, 1, 4, 4}; // second pivot 1 - 1 * 1 = 0
    const double sub2[5] = {0, 0, 1, 1, 1};
    EXPECT_FALSE(TridiagonalSolve(sub2, singular, super, r, u, 4, gamma));
    EXPECT_EQ(LammSolverState.bTridagFailed, 1);
}

// Elimination from both ends gives the one-ended solution to rounding for even and odd sizes, and reports a
// singular system (a zero pivot at either end, or rows that only the junction sees as dependent).
TEST(TridiagonalSolve, TwoEndedEliminationMatchesAndReportsSingularSystems) {
    for (int n : {4, 5, 6, 7, 1000}) {
        ResetLammSolverState();
        std::vector<double> sub(n + 2, 0.0), diag(n + 2, 0.0), super(n + 2, 0.0), x(n + 2, 0.0),
            r(n + 2, 0.0);
        for (int i = 1; i <= n; ++i) { // rows like those of a Crank-Nicolson step: mass and transport
            sub[i] = i > 1 ? -0.3 - 0.1 * std::sin(i) : 0;
            super[i] = i < n ? -0.4 + 0.1 * std::cos(i) : 0;
            diag[i] = 1.2 + 0.05 * i / n;
            x[i] = 1 + std::sin(0.01 * i) + (i % 3);
        }
        for (int i = 1; i <= n; ++i)
            r[i] = (i > 1 ? sub[i] * x[i - 1] : 0) + diag[i] * x[i] + (i < n ? super[i] * x[i + 1] : 0);
        std::vector<double> u1(n + 2, 0.0), u2(n + 2, 0.0), g1(n + 2, 0.0), g2(n + 2, 0.0);
        ASSERT_TRUE(
            TridiagonalSolve(sub.data(), diag.data(), super.data(), r.data(), u1.data(), n, g1.data()));
        ASSERT_TRUE(TridiagonalSolveTwoEnded(sub.data(), diag.data(), super.data(), r.data(), u2.data(), n,
                                             g2.data()));
        for (int i = 1; i <= n; ++i) {
            EXPECT_NEAR(u2[i], x[i], 1e-12 * x[i]) << "n " << n << " row " << i;
            EXPECT_NEAR(u2[i], u1[i], 1e-13 * x[i]) << "n " << n << " row " << i;
        }
        EXPECT_EQ(LammSolverState.bTridagFailed, 0);
    }
    struct Singular {
        const char* what;
        double sub[5], diag[5], super[5];
    } cases[] = {
        {"first pivot", {0, 0, 1, 1, 1}, {0, 0, 4, 4, 4}, {0, 1, 1, 1, 0}},
        {"last pivot", {0, 0, 1, 1, 1}, {0, 4, 4, 4, 0}, {0, 1, 1, 1, 0}},
        {"second pivot from the top", {0, 0, 1, 1, 1}, {0, 1, 1, 4, 4}, {0, 1, 1, 1, 0}},
        {"rows 2 and 3 equal: the junction", {0, 0, 0, 1, 0}, {0, 1, 1, 1, 1}, {0, 0, 1, 0, 0}},
    };
    for (const Singular& k : cases) {
        ResetLammSolverState();
        const double r[5] = {0, 1, 2, 3, 4};
        double u[5] = {}, gamma[5] = {};
        EXPECT_FALSE(TridiagonalSolveTwoEnded(k.sub, k.diag, k.super, r, u, 4, gamma)) << k.what;
        EXPECT_EQ(LammSolverState.bTridagFailed, 1) << k.what;
    }
}

// A node value that is not finite ends the run through the discretisation flag.
TEST_F(NodeRelations, NonFiniteNodeValueSetsTheDiscretisationFailure) {
    MonomerDimer(0);
    DeriveSelfAssociationConstants();
    TSelfAssocArrays& a = SelfAssocArrays;
    a.Resize(4);
    for (int i = 1; i <= 4; ++i)
        a.prev[i] = 1;
    EXPECT_TRUE(SelfAssocNodeParamsPredict());
    EXPECT_EQ(LammSolverState.bDiscretizationFailed, 0);
    a.prev[2] = std::nan("");
    EXPECT_FALSE(SelfAssocNodeParamsPredict());
    EXPECT_EQ(LammSolverState.bDiscretizationFailed, 1);
}

// Molar constants become the model's constants on the signal scale: an n-mer holds n monomers, each with the
// monomer's signal e per mol/l, so the total signal e (m + sum n Ka_n m^n) at molar monomer m is what the
// model's mass action gives for the signal monomer concentration x = e m; the solver reads them so too.
TEST_F(NodeRelations, MolarConstantsGiveTheSignalOfEveryOligomer) {
    const double e = 1.2e5, m = 2e-6; // extinction x 1.2 cm; 2 uM of free monomer
    const struct {
        TSelfAssocKind kind;
        int n1, n2; // oligomer sizes (n2 0: one oligomer)
        double Ka1, Ka2;
    } cases[] = {
        {TSelfAssocKind::kDimer, 2, 0, 5e5, 0},
        {TSelfAssocKind::kTrimer, 3, 0, 3e11, 0},
        {TSelfAssocKind::kDimerTetramer, 2, 4, 1e6, 2e17},
        {TSelfAssocKind::kTetramerOctamer, 4, 8, 1e18, 1e40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const TSignalAssociationConstants k = SignalAssociationConstants(c.kind, e, c.Ka1, c.Ka2);
        double molar = m + c.n1 * c.Ka1 * std::pow(m, c.n1);
        if (c.n2) molar += c.n2 * c.Ka2 * std::pow(m, c.n2);
        const double x = e * m;
        double signal = x + std::pow(10.0, k.dLog10K1) * std::pow(x, c.n1);
        if (c.n2) signal += std::pow(10.0, k.dLog10K2) * std::pow(x, c.n2);
        EXPECT_NEAR(signal / (e * molar), 1.0, 1e-12);
        if (c.kind == TSelfAssocKind::kDimerTetramer || c.kind == TSelfAssocKind::kTetramerOctamer) {
            bModelMonomerDimerTetramer = c.kind == TSelfAssocKind::kDimerTetramer;
            bModelMonomerTetramerOctamer = c.kind == TSelfAssocKind::kTetramerOctamer;
            Writable(fMultiLogK1) = float(k.dLog10K1);
            Writable(fMultiLogK2) = float(k.dLog10K2);
            DeriveSelfAssociationConstants();
            EXPECT_NEAR(MassActionTotal(x) / (e * molar), 1.0, 2e-6); // the model keeps its constants in float
        } else if (c.kind == TSelfAssocKind::kTrimer) {
            bModelMonomerTrimer = 1;
            Writable(fLogKa) = float(k.dLog10K1);
            DeriveSelfAssociationConstants();
            EXPECT_NEAR(TrimerMonomerConcentration(e * molar) / x, 1.0, 2e-6);
        }
    }
    EXPECT_EQ(SignalAssociationConstants(TSelfAssocKind::kNone, e, 1, 1).dLog10K1, 0.0);
}
