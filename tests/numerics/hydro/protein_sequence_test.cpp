// Residue counting and the properties of a protein from its sequence, against known values: ubiquitin's
// average mass and single tyrosine, single residue types, and the interference optics of a 12 mm cell.
#include "numerics/hydro/protein_sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

float Count(const TResidueCounts& c, char letter) {
    return c.afCount[letter - 'A'];
}

TEST(ResidueCounts, LettersAmbiguitiesAndNoise) {
    struct Case {
        const char* sequence;
        int residues;
        const char* notes;
        const char* letters; // letters expected with the counts below
        float counts[3];
    } cases[] = {
        {"GgA", 3, "", "GA", {2.f, 1.f}},           {"a c\n-d1*", 3, "", "ACD", {1.f, 1.f, 1.f}},
        {"BJ", 2, "BJ", "NDI", {0.5f, 0.5f, 0.5f}}, {"zZ", 2, "ZZ", "EQG", {2.f / 3, 2.f / 3, 2.f / 3}},
        {"OxUK", 1, "OXU", "KOX", {1.f, 0.f, 0.f}}, {"", 0, "", "", {}},
    };
    for (const Case& k : cases) {
        const TResidueCounts c = CountResidues(k.sequence);
        EXPECT_EQ(c.nResidues, k.residues) << k.sequence;
        EXPECT_EQ(c.cNotes, k.notes) << k.sequence;
        for (int i = 0; k.letters[i]; ++i)
            EXPECT_FLOAT_EQ(Count(c, k.letters[i]), k.counts[i]) << k.sequence << " " << k.letters[i];
    }
    EXPECT_STREQ(ResidueNote('B'), "found B in sequence = either N or D: averaging values from both");
    EXPECT_STREQ(ResidueNote('U'), "found U in sequence: unknown will be ignored");
    // a sequence read up to its given length only
    EXPECT_EQ(CountResidues(std::string_view("GGGG", 2)).nResidues, 2);
}

// Human ubiquitin, 76 residues: average mass 8564.8 Da, one tyrosine and no tryptophan or cysteine (1490
// OD280/(M cm)). Its vbar by the residue tables and its dn/dc lie where proteins' do (0.73 to 0.76 ml/g,
// 0.18 to 0.20 ml/g). The interference signal is dn/dc x c x path / wavelength: at 1 mg/ml, 12 mm and 655 nm
// about 3.4 fringes, and per molar and cm that times M / 1.2.
TEST(SequenceProperties, Ubiquitin) {
    const TResidueCounts c =
        CountResidues("MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG");
    ASSERT_EQ(c.nResidues, 76);
    const TSequenceProperties p = SequenceProperties(c, 0.f, 25.f, 1.334f, 590.f);
    EXPECT_NEAR(p.M, 8564.8, 0.2);
    EXPECT_DOUBLE_EQ(p.eps280, 1490.0);
    EXPECT_GT(p.vbarCE, 0.73);
    EXPECT_LT(p.vbarCE, 0.76);
    EXPECT_GT(p.dndc590, 0.18);
    EXPECT_LT(p.dndc590, 0.20);
    const double g655 = p.dndc590 * 1.0023555229104262 * 0.9866173299924246; // at 25 C
    EXPECT_NEAR(p.fringes, g655 * 1e-3 * 1.2 / 655e-7, 1e-9 * p.fringes);
    EXPECT_GT(p.fringes, 3.0);
    EXPECT_LT(p.fringes, 3.8);
    EXPECT_NEAR(p.fringeCoefficient, p.fringes / 1.2 * p.M, 1e-6 * p.fringeCoefficient);
}

// One residue type: the vbar is the residue's own, shifted by the temperature coefficients (Cohn-Edsall
// 0.000425 per K from 25 C, Perkins per residue from 20 C); cysteines in disulfide bonds lose 2 Da each and
// absorb 120 each; without residues only mass and extinction have values.
TEST(SequenceProperties, SingleResidueTypesAndDisulfides) {
    const TSequenceProperties g = SequenceProperties(CountResidues("GGGG"), 0.f, 20.f, 1.334f, 590.f);
    const double Mg = 18.0 + 4 * 57.052;
    EXPECT_NEAR(g.M, Mg, 1e-4); // the tables hold single-precision values
    EXPECT_NEAR(g.vbarCE, 4 * 57.052 * 0.64 / Mg - 5 * 0.000425, 1e-6);
    EXPECT_NEAR(g.vbarP, 4 * 57.052 * 0.632 / Mg, 1e-6);
    EXPECT_DOUBLE_EQ(g.eps280, 0.0);

    const TSequenceProperties wy = SequenceProperties(CountResidues("WWY"), 0.f, 25.f, 1.334f, 590.f);
    EXPECT_DOUBLE_EQ(wy.eps280, 2 * 5500.0 + 1490.0);

    const TSequenceProperties cc = SequenceProperties(CountResidues("CC"), 1.f, 25.f, 1.334f, 590.f);
    EXPECT_NEAR(cc.M, 18.0 + 2 * (103.144 - 2.0), 1e-4);
    EXPECT_NEAR(cc.eps280, 240.0, 1e-4);

    const TSequenceProperties none = SequenceProperties(CountResidues("xo"), 0.f, 25.f, 1.334f, 590.f);
    EXPECT_DOUBLE_EQ(none.M, 18.0);
    EXPECT_DOUBLE_EQ(none.eps280, 0.0);
    for (double v : {none.vbarCE, none.vbarP, none.dndc590, none.fringes, none.fringeCoefficient})
        EXPECT_TRUE(std::isnan(v)) << v;
}

} // namespace
