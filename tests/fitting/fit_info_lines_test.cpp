// The vbar and buffer-mismatch lines of the fit information.
#include <functional>
#include <string>

#include "fitting/fit_info_lines.h"
#include "tests/fitting/packing_fixture.h"
#include "tests/support/store_access.h"

// Checks two text builders, one for the vbar line and one for the buffer-mismatch text, against
// exact strings. Both tests walk a table: the shared packing state is reset, the case's function
// changes a few globals or the mismatch record, and the builder then reads that state. Because of
// the reset, a case states just its difference from the defaults and does not depend on the case
// before it.
class FitInfoLinesTest : public TPackingTest {};

TEST_F(FitInfoLinesTest, VbarLineSaysWhatFloats) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        const char* line;
    } cases[] = {
        {"fixed", [] {}, "vbar = 0.7300 (fix)"},
        {"solvent vbar floats only with the inhomogeneous solvent",
         [] { InhomogeneousSolvent.bFitSolventVbar = 1; }, "vbar = 0.7300 (fix)"},
        {"floating",
         [] { InhomogeneousSolvent.bFitSolventVbar = InhomogeneousSolvent.bInhomogeneousSolvent = 1; },
         "vbar = 0.7300 (floating)"},
        {"apparent, fixed",
         [] {
             // The second value brings its own tag. In the next case the float flags mark the
             // apparent vbar, while the first value stays at (fix).
             bApparentVbar = 1;
             InhomogeneousSolvent.fSolventVbar = 0.7125f;
         },
         "vbar = 0.7300 (fix), apparent vbar = 0.7125 (fix)"},
        {"apparent, floating",
         [] {
             bApparentVbar = 1;
             InhomogeneousSolvent.fSolventVbar = 0.7125f;
             InhomogeneousSolvent.bFitSolventVbar = InhomogeneousSolvent.bInhomogeneousSolvent = 1;
         },
         "vbar = 0.7300 (fix), apparent vbar = 0.7125 (floating)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPackingState();
        // Set after the reset and before the case's own changes, so a case could still replace it.
        // The line prints four decimals, hence 0.7300.
        Writable(fVbar) = 0.73f;
        c.setUp();
        EXPECT_EQ(FitInfoVbarLine(), c.line);
    }
}

// The amplitude's sign follows the side of the excess; M or D floats by the species switch; the meniscus
// and reference parts appear with their models.
TEST_F(FitInfoLinesTest, BufferMismatchTextListsTheModelAndItsFloatingValues) {
    const struct {
        const char* name;
        std::function<void(TBufferMismatchRecord&)> setUp;
        std::string text;
    } cases[] = {
        {"defaults", [](TBufferMismatchRecord&) {}, "buffer: -30.000, D=86.00, s=0.2100, Mb=60.0"},
        {"excess in the reference, signal floats",
         [](TBufferMismatchRecord& b) {
             // Moves the signal from -30.000 to 30.000; the magnitude stays the same.
             b.bBufferExcessInReference = 1;
             bFitBufferSignal = 1;
         },
         "buffer: 30.000(fl), D=86.00, s=0.2100, Mb=60.0"},
        {"solved amplitudes do not float the signal",
         [](TBufferMismatchRecord&) { bFitBufferSignal = 1, bSolveAmplitudes = 1; },
         "buffer: -30.000, D=86.00, s=0.2100, Mb=60.0"},
        {"M floats by molar mass, s floats", [](TBufferMismatchRecord& b) { b.pbFit[0] = b.pbFit[1] = 1; },
         "buffer: -30.000, D=86.00, s=0.2100(fl), Mb=60.0(fl)"},
        {"D floats by diffusion coefficient",
         [](TBufferMismatchRecord& b) {
             // The same flag tagged Mb in the case above. With species given by diffusion
             // coefficient it tags D instead.
             b.pbFit[0] = 1;
             bSpeciesByMolarMass = 0;
         },
         "buffer: -30.000, D=86.00(fl), s=0.2100, Mb=60.0"},
        {"meniscus mismatch",
         [](TBufferMismatchRecord& b) {
             b.bMeniscusMismatch = 1;
             b.pbFit[3] = 1;
         },
         "buffer: -30.000, D=86.00, s=0.2100, Mb=60.0, meniscus diff (s-r)=0.1000(fl), conc. ratio "
         "(s/r)=1.000"},
        {"reference buffer",
         [](TBufferMismatchRecord& b) {
             // The meniscus part appears here too, although bMeniscusMismatch is not set by this
             // case. Flags 5 and 6 tag refs and refMb, and refD stays untagged.
             b.bReferenceBuffer = 1;
             b.pbFit[5] = b.pbFit[6] = 1;
         },
         "buffer: -30.000, D=86.00, s=0.2100, Mb=60.0, meniscus diff (s-r)=0.1000, conc. ratio (s/r)=1.000, "
         "refD=200.00, refs=0.1000(fl), refMb=100.00(fl)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPackingState();
        c.setUp(BufferMismatchModel);
        EXPECT_EQ(FitInfoBufferMismatchText(), c.text);
    }
}
