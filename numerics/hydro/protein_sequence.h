// Properties of a protein from its one-letter amino-acid sequence: molar mass, molar extinction at 280 nm,
// the partial-specific volume by the residue tables of Cohn and Edsall and of Perkins, the refractive
// increment and the interference signal per concentration.
#pragma once

#include <string>
#include <string_view>

// The residues of a sequence, counted per letter A..Z (index 0..25). Letters of either case count; B (N or D)
// and J (I or L) count half for each of their two, Z a third for each of E, Q and G, and one residue each; O,
// U and X are ignored; anything that is not a letter is skipped. cNotes lists B, J, Z, O, U and X in the
// order they occur (each occurrence once), for the messages of the caller.
struct TResidueCounts {
    float afCount[26] = {};
    int nResidues = 0;
    std::string cNotes;
};
TResidueCounts CountResidues(std::string_view sequence);

// The message the calculator shows for a noted letter (B, J, Z, O, U or X).
const char* ResidueNote(char letter);

// The properties of counted residues (mass: the residues plus 18 Da of water; extinction: 5500 per W, 1490
// per Y); fDisulfide is the fraction of the cysteines in disulfide bonds, by which each cysteine's mass falls
// by 2 f Da and its extinction rises to 120 f. T is the temperature (C), ns the refractive index of the
// buffer at 25 C, lambda the wavelength (nm). Without residues every value but the mass and the extinction is
// NaN.
struct TSequenceProperties {
    double M = 0;                 // Da
    double eps280 = 0;            // OD280 / (M cm)
    double vbarCE = 0;            // Cohn-Edsall at T (standard temperature coefficient), ml/g
    double vbarP = 0;             // Perkins at T (per-residue temperature coefficients), ml/g
    double dndc590 = 0;           // at 25 C and 590 nm, ml/g
    double dndcLambda = 0;        // at 25 C and lambda, ml/g
    double dndcT = 0;             // estimated at T and lambda, ml/g
    double fringes = 0;           // fringes per mg/ml, 12 mm, 655 nm, T
    double fringeCoefficient = 0; // fringes / (M cm)
};
TSequenceProperties SequenceProperties(const TResidueCounts& counts, float fDisulfide, float T, float ns,
                                       float lambda);
