// Lines of the fit information of the fitting library's state (see fit_info_lines.h).
#include "fitting/fit_info_lines.h"

#include <cstdarg>
#include <cstdio>

#include "fitting/buffer_mismatch_model.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/solvent.h"

namespace {

std::string Fl(bool floating) {
    return floating ? "(fl)" : "";
}

} // namespace

// vsnprintf ends the text inside the buffer, so a longer line is cut instead of overrunning it,
// and the returned string is a copy that outlives the buffer. A %f takes a double from the
// variable arguments, so any wider type has to be cast by the caller.
std::string FitInfoLineFormat(const char* format, ...) {
    char text[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string FitInfoVbarLine() {
    const TInhomogeneousSolvent& solvent = InhomogeneousSolvent;
    // Both flags are needed, the same test by which AppendSolventVbarRow hands a vbar to the
    // optimiser. With bApparentVbar the floated value is fSolventVbar, so fVbar keeps its (fix)
    // mark.
    const bool floating = solvent.bFitSolventVbar && solvent.bInhomogeneousSolvent;
    if (floating)
        return bApparentVbar ? FitInfoLineFormat("vbar = %.4f (fix), apparent vbar = %.4f (floating)",
                                                 double(fVbar), double(solvent.fSolventVbar))
                             : FitInfoLineFormat("vbar = %.4f (floating)", double(fVbar));
    return bApparentVbar ? FitInfoLineFormat("vbar = %.4f (fix), apparent vbar = %.4f (fix)", double(fVbar),
                                             double(solvent.fSolventVbar))
                         : FitInfoLineFormat("vbar = %.4f (fix)", double(fVbar));
}

std::vector<std::string> FitInfoBufferMismatchParts() {
    const TBufferMismatchRecord& b = BufferMismatchModel;
    // The sign carries the side of the excess: a dBufferSignal of 0.05 reads 0.050 when the excess
    // is in the reference and -0.050 otherwise.
    const double amplitude = b.bBufferExcessInReference ? b.dBufferSignal : -b.dBufferSignal;
    std::vector<std::string> parts;
    std::string sample = FitInfoLineFormat("buffer: %.3f", amplitude) + Fl(bFitBufferSignal && !bSolveAmplitudes);
    // pbFit[0] is one flag for D and Mb together; bSpeciesByMolarMass decides which of the two it
    // floats, so at most one of them gets the mark. pbFit[5] does the same for the reference
    // buffer.
    sample += FitInfoLineFormat(", D=%.2f", b.dBufferD) + Fl(b.pbFit[0] && !bSpeciesByMolarMass);
    sample += FitInfoLineFormat(", s=%.4f", b.dBufferS) + Fl(b.pbFit[1]);
    sample += FitInfoLineFormat(", Mb=%.1f", b.dBufferM) + Fl(b.pbFit[0] && bSpeciesByMolarMass);
    parts.push_back(sample);
    if (b.bMeniscusMismatch || b.bReferenceBuffer)
        parts.push_back(FitInfoLineFormat("meniscus diff (s-r)=%.4f", b.dMeniscusDifference) + Fl(b.pbFit[3]) +
                        FitInfoLineFormat(", conc. ratio (s/r)=%.3f", b.dRelativeConcentration) + Fl(b.pbFit[4]));
    // The reference buffer also passes the test above, so this part is the third whenever it is
    // present.
    if (b.bReferenceBuffer)
        parts.push_back(FitInfoLineFormat("refD=%.2f", b.dReferenceD) + Fl(b.pbFit[5] && !bSpeciesByMolarMass) +
                        FitInfoLineFormat(", refs=%.4f", b.dReferenceS) + Fl(b.pbFit[6]) +
                        FitInfoLineFormat(", refMb=%.2f", b.dReferenceM) + Fl(b.pbFit[5] && bSpeciesByMolarMass));
    return parts;
}

std::string FitInfoBufferMismatchText() {
    std::string text;
    for (const std::string& part : FitInfoBufferMismatchParts())
        text += (text.empty() ? "" : ", ") + part;
    return text;
}
