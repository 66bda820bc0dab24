// Calculator / calculate vbar, dndc, and extinction280 from protein sequence: counts the residues of a
// one-letter sequence and reports molar mass, extinction at 280 nm, vbar by two residue tables, dn/dc and the
// interference signal per concentration.
#include <cstring>
#include <string_view>
#include <vector>

#include "app/calculator_text.h"
#include "app/matrix_box.h"
#include "app/txla_window.h"
#include "numerics/hydro/protein_sequence.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"

namespace {

constexpr const char* kCaption = "CALCULATE VBAR, EXT280 AND DNDC FROM SEQUENCE";
constexpr int kBufferSize = 10000;

} // namespace

void TXLAWindow::CmCalcFromProteinSequence() {
    std::vector<char> buffer(kBufferSize, '\0');
    RunTextWindow(buffer.data(), kBufferSize, true,
                  "delete this text, write (or paste) single letter aa sequence, and close this window");

    // the text up to its end or the end of the buffer
    const TResidueCounts counts =
        CountResidues(std::string_view(buffer.data(), strnlen(buffer.data(), buffer.size())));
    for (char letter : counts.cNotes)
        MessageBox(this, ResidueNote(letter), kCaption);

    // A lone cysteine counts as free (no disulfide question is asked for it).
    float f = 0.0f;
    if (counts.afCount['C' - 'A'] >= 2.0f) {
        float percent = 0;
        if (!AskFloat(percent, 50.0f, true, "percent cysteines in disulfide bond", kCaption)) return;
        f = percent * 0.01f;
    }
    float T = 0, ns = 0, lambda = 0;
    if (!AskFloat(T, fTemperatureK - 273.15f, true, "enter temperature (C)", kCaption) ||
        !AskFloat(ns, 1.334f, true, "enter refractive index of buffer at 25 C", kCaption) ||
        !AskFloat(lambda, 580.0f, true, "enter wavelength (nm)", kCaption))
        return;

    const TSequenceProperties p = SequenceProperties(counts, f, T, ns, lambda);
    MessageBox(
        this,
        FormatResult("%d amino acids read:\nmass = %.1f Da\nmolar extinction coefficient: %.0f OD280/Mcm\n"
                     "vbar (%.1fC, Cohn-Edsall, standard temp coefficient) = %.4f ml/g, vbar (%.1fC, "
                     "Perkins consensus, per residue temp coefficient) = %.4f ml/g\ndndc (25C, 590 nm) = "
                     "%.4f ml/g\ndndc (25C, %.1f nm) = %.4f ml/g\nestimated dndc (%.1fC, %.1f nm) = %.4f "
                     "ml/g\nfringes per mg/ml (12 mm pathlength, 655 nm laser, %.1fC) = %.3f\nfringe "
                     "coefficient (fringe/[M cm]) = %.1f",
                     {double(counts.nResidues), p.M, p.eps280, T, p.vbarCE, T, p.vbarP, p.dndc590, lambda,
                      p.dndcLambda, T, lambda, p.dndcT, T, p.fringes, p.fringeCoefficient}),
        kCaption);
}
