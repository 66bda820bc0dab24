/*
 * Turns a one-letter sequence into fractional residue counts, and those into mass, extinction,
 * partial-specific volume, refractive increment and fringe signal. CountResidues must run first:
 * it fills an array indexed by letter, which SequenceProperties walks in step with the residue
 * table at the same index. Letters noted during counting can be passed to ResidueNote for their
 * message. Nothing is kept between calls.
 */
#include "numerics/hydro/protein_sequence.h"

#include <cctype>
#include <cmath>

namespace {

// Per letter A..Z (index 0..25): residue mass (Da), vbar Cohn-Edsall at 25 C, specific refraction (ml/g),
// vbar Perkins at 20 C, temperature coefficient of vbar (ml/(g K)). B, J, O, U, X and Z have no values.
struct TResidue {
    float mass, vbarCE, refraction, vbarP, alpha;
};
// The position in the table is the letter, so the rows must stay in alphabetical order and the
// empty ones must remain.
constexpr TResidue kResidues[26] = {
    {71.079f, 0.74f, 0.242f, 0.744f, 0.0005695f},  // A
    {0, 0, 0, 0, 0},                               // B
    {103.144f, 0.63f, 0.238f, 0.615f, 0.0005453f}, // C
    {115.089f, 0.6f, 0.227f, 0.604f, 0.0006989f},  // D
    {129.116f, 0.66f, 0.233f, 0.657f, 0.0006462f}, // E
    {147.177f, 0.77f, 0.287f, 0.776f, 0.0007857f}, // F
    {57.052f, 0.64f, 0.225f, 0.632f, 0.000549f},   // G
    {137.142f, 0.67f, 0.253f, 0.686f, 0.0006274f}, // H
    {113.16f, 0.9f, 0.282f, 0.884f, 0.0006677f},   // I
    {0, 0, 0, 0, 0},                               // J
    {128.174f, 0.82f, 0.266f, 0.811f, 0.0004793f}, // K
    {113.16f, 0.9f, 0.279f, 0.894f, 0.0004737f},   // L
    {131.198f, 0.75f, 0.263f, 0.758f, 0.0007695f}, // M
    {114.104f, 0.62f, 0.229f, 0.634f, 0.0008368f}, // N
    {0, 0, 0, 0, 0},                               // O
    {97.117f, 0.76f, 0.245f, 0.765f, 0.0006153f},  // P
    {128.131f, 0.67f, 0.237f, 0.682f, 0.0005644f}, // Q
    {156.188f, 0.7f, 0.253f, 0.726f, 0.0006408f},  // R
    {87.078f, 0.63f, 0.22f, 0.634f, 0.0004773f},   // S
    {101.105f, 0.7f, 0.236f, 0.705f, 0.0004957f},  // T
    {0, 0, 0, 0, 0},                               // U
    {99.133f, 0.86f, 0.27f, 0.843f, 0.0004297f},   // V
    {186.213f, 0.74f, 0.297f, 0.737f, 0.0004936f}, // W
    {0, 0, 0, 0, 0},                               // X
    {163.17f, 0.71f, 0.272f, 0.706f, 0.0006207f},  // Y
    {0, 0, 0, 0, 0},                               // Z
};

// Valid for 'A' to 'Z' only, for example 'W' gives 22; callers convert to upper case and check the
// range first.
int Index(char letter) {
    return letter - 'A';
}

} // namespace

TResidueCounts CountResidues(std::string_view sequence) {
    TResidueCounts r;
    for (const char letter : sequence) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        switch (c) {
        case 'B':
            r.afCount[Index('N')] += 0.5f;
            r.afCount[Index('D')] += 0.5f;
            ++r.nResidues;
            r.cNotes += c;
            break;
        case 'J':
            r.afCount[Index('I')] += 0.5f;
            r.afCount[Index('L')] += 0.5f;
            ++r.nResidues;
            r.cNotes += c;
            break;
        case 'Z':
            // The three shares add up to one residue, matching the single step of nResidues.
            for (char e : {'E', 'Q', 'G'})
                r.afCount[Index(e)] += 1.0f / 3.0f;
            ++r.nResidues;
            r.cNotes += c;
            break;
        case 'O':
        case 'U':
        case 'X':
            r.cNotes += c;
            break;
        default:
            if (c >= 'A' && c <= 'Z') {
                r.afCount[Index(c)] += 1.0f;
                ++r.nResidues;
            }
            break;
        }
    }
    return r;
}

const char* ResidueNote(char letter) {
    switch (letter) {
    case 'B':
        return "found B in sequence = either N or D: averaging values from both";
    case 'J':
        return "found J in sequence = either I or L: averaging values from both";
    case 'Z':
        return "found Z in sequence = either E, Q, or G: averaging values from all";
    case 'O':
        return "found O in sequence: will be ignored";
    case 'U':
        return "found U in sequence: unknown will be ignored";
    case 'X':
        return "found X in sequence: unknown will be ignored";
    default:
        return "";
    }
}

TSequenceProperties SequenceProperties(const TResidueCounts& c, float f, float T, float ns, float lambda) {
    double M = 18.0, eps = 0, sumVbarCE = 0, sumR = 0, sumVbarP = 0, sumAlpha = 0;
    for (int k = 0; k < 26; ++k) {
        const double n = c.afCount[k], m = kResidues[k].mass;
        // The disulfide loss lowers only M; the weighted sums below use the full table mass.
        M += n * (k == Index('C') ? m - 2.0 * f : m);
        sumVbarCE += n * m * kResidues[k].vbarCE;
        sumR += n * m * kResidues[k].refraction;
        sumVbarP += n * m * kResidues[k].vbarP;
        sumAlpha += n * m * kResidues[k].alpha;
    }
    // One W, one Y and two C with f = 1 give 5500 + 1490 + 240 = 7230.
    eps = c.afCount[Index('W')] * 5500.0 + c.afCount[Index('Y')] * 1490.0 + c.afCount[Index('C')] * 120.0 * f;

    // Without residues the vbar and refraction sums are 0 and every derived value has no result.
    const double nan = std::nan("");
    const bool bResidues = c.nResidues > 0;
    // The averages are weighted by mass and divided by M including the water. A single G gives
    // 57.052 * 0.64 / 75.052 = 0.486.
    const double vbarCE = bResidues ? sumVbarCE / M : nan;
    const double R = bResidues ? sumR / M : nan;
    const double vbarP = bResidues ? sumVbarP / M : nan;
    const double alpha = bResidues ? sumAlpha / M : nan;

    // Lorentz-Lorenz relation R = vbar (n^2 - 1) / (n^2 + 2) solved for n^2. With vbar 0.73 and R
    // 0.25 it gives 1.23 / 0.48 = 2.56, so np = 1.60.
    const double np2 = (2.0 * R + vbarCE) / (vbarCE - R); // n_p^2
    // A NaN np2 fails the comparison too, so missing residues carry through to the results below.
    const double np = np2 >= 0 ? std::sqrt(np2) : nan;
    // Uses vbar at 25 C, before the temperature shift. The values above with ns = 1.33 give about
    // 0.189 ml/g; the sign turns negative when the buffer's index exceeds np.
    const double g590 = 1.5 * vbarCE * ns * (np * np - double(ns) * ns) / (np * np + 2.0 * double(ns) * ns);
    const double vbarCET = vbarCE + (T - 25.0) * 0.000425;
    const double vbarPT = vbarP + (T - 20.0) * alpha;
    // The factor is 1 / (0.94 + 20000 / 589^2), so the dispersion term in the next line cancels it
    // at lambda = 589 and returns g590.
    const double g589 = g590 * 1.0023555229104262;
    // The dispersion term is 1.02 at 500 nm; lambda must not be zero.
    const double gLambda = (0.94 + 20000.0 / (double(lambda) * lambda)) * g589;
    const double gEstimated = gLambda - (T - 25.0) * 0.0025 / 30.0;
    // 0.98661733 is the same dispersion term at 655 nm, 0.94 + 20000 / 655^2, so a change to that
    // formula must be repeated here.
    const double g655 = g589 * 0.9866173299924246 - (T - 25.0) * 0.0025 / 30.0;
    // fringes per mg/ml: refractive increment x concentration (1e-3 g/ml) x path (1.2e-2 m) / wavelength (m)
    const double fringes = g655 * 0.001 * 0.012 / 655e-9;
    // Dividing by 1.2 removes the 1.2 cm path; 1 mg/ml is 1 g/l, so multiplying by M converts to a
    // molar concentration.
    const double fringeCoefficient = fringes * (1.0 / 1.2) * M;

    TSequenceProperties p;
    p.M = M;
    p.eps280 = eps;
    p.vbarCE = vbarCET;
    p.vbarP = vbarPT;
    p.dndc590 = g590;
    p.dndcLambda = gLambda;
    p.dndcT = gEstimated;
    p.fringes = fringes;
    p.fringeCoefficient = fringeCoefficient;
    return p;
}
