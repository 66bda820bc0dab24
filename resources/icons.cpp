// Icons of the main window, drawn as small SVG pictures.
//
// Analysis modes: a sigmoid sedimentation boundary over a cell sector.
// Planning tool: a rising rotor-speed step profile that levels off.
#include "resources/resources.h"

namespace {

#define TOLVEX_ANALYSIS_SVG(STROKE)                                                                      \
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"                                       \
    "<rect x='1' y='1' width='30' height='30' rx='4' fill='#f4f1e8' stroke='#30405a' stroke-width='2'/>" \
    "<path d='M4 26 C12 26 13 7 20 7 L28 7' fill='none' stroke='#b0302a' stroke-width='" STROKE "'/>"    \
    "<path d='M4 28 L28 28' stroke='#30405a' stroke-width='1.5'/>"                                       \
    "</svg>"

#define TOLVEX_KIVA_SVG(STROKE)                                                                          \
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 32 32'>"                                       \
    "<rect x='1' y='1' width='30' height='30' rx='4' fill='#e8f0f4' stroke='#1f4e5f' stroke-width='2'/>" \
    "<path d='M4 26 L9 26 L9 8 L15 8 L15 18 L21 18 L21 13 L28 13' fill='none' stroke='#1f6e3a' "        \
    "stroke-width='" STROKE "' stroke-linejoin='round'/>"                                                \
    "<path d='M4 28 L28 28' stroke='#1f4e5f' stroke-width='1.5'/>"                                       \
    "</svg>"

} // namespace

const TIconDef ICON_304{304, TOLVEX_ANALYSIS_SVG("2")};
const TIconDef ICON_305{305, TOLVEX_ANALYSIS_SVG("3")};
const TIconDef ICON_930{930, TOLVEX_KIVA_SVG("2")};
const TIconDef ICON_931{931, TOLVEX_KIVA_SVG("3")};
