// Dialogs of the model parameters (TParamsBox): 47 resources over one set of 55 controls, 401 to 455.
// Each resource lists the controls it shows, with their labels; every other control of the set is hidden
// and disabled. A label given to an edit field is a static text beside it (id ParamsLabelId).
#include <algorithm>
#include <map>
#include <vector>

#include "resources/resources.h"

namespace {

// Entries that pass D stay visible but greyed, while 0 means enabled. Controls a resource does not
// list at all are hidden as well, which ParamsBoxLayout does at its end.
constexpr unsigned D = kStyleDisabled;

// ---- recurring groups ----
#define TOLVEX_COLUMN(j, include, c, m)                                                                      \
    {401 + 7 * (j), include, 0}, {402 + 7 * (j), c, 0}, {405 + 7 * (j), "", 0}, {403 + 7 * (j), m, 0},       \
        {406 + 7 * (j), "", 0}, {404 + 7 * (j), "s", 0}, {                                                   \
        407 + 7 * (j), "", 0                                                                                 \
    }
// Fills the four species columns, ids 401-407, 408-414, 415-421 and 422-428. In a column, every
// edit comes straight after its check box with an empty label, because ItemsOf pairs the two by
// their order in the list and not by their ids.
#define TOLVEX_SPECIES(m, fourth)                                                                            \
    TOLVEX_COLUMN(0, "Component 1", "c tot", m), TOLVEX_COLUMN(1, "Component 2", "c", m),                    \
        TOLVEX_COLUMN(2, "Component 3", "c", m), TOLVEX_COLUMN(3, fourth, "c", m)
// Same first three columns, but the fourth is written out with D on all seven controls. Leaving
// them out would hide the column; listing them keeps it on screen, greyed. The last brace has no
// comma after it, so the user of the macro supplies the separator.
#define TOLVEX_SPECIES_COL4_OFF(m)                                                                           \
    TOLVEX_COLUMN(0, "Component 1", "c tot", m), TOLVEX_COLUMN(1, "Component 2", "c", m),                    \
        TOLVEX_COLUMN(2, "Component 3", "c", m), {422, "Comp.4/Buffer", D}, {423, "c", D}, {426, "", D},     \
        {424, m, D}, {427, "", D}, {425, "s", D}, {                                                          \
        428, "", D                                                                                           \
    }
// Neither check box has an edit, so whatever follows must not be an unlabelled edit, or ItemsOf
// would attach it to 455.
#define TOLVEX_NOISE                                                                                         \
    {431, "FIT TI Noise", 0}, {                                                                              \
        455, "Fit RI Noise", 0                                                                               \
    }
#define TOLVEX_BASELINE                                                                                      \
    {432, "Baseline", 0}, {                                                                                  \
        433, "", 0                                                                                           \
    }
#define TOLVEX_MENISCUS                                                                                      \
    {434, "Meniscus", 0}, {                                                                                  \
        435, "", 0                                                                                           \
    }
#define TOLVEX_BOTTOM                                                                                        \
    {436, "Bottom", 0}, {                                                                                    \
        437, "", 0                                                                                           \
    }
#define TOLVEX_COMMON TOLVEX_NOISE, TOLVEX_BASELINE, TOLVEX_MENISCUS, TOLVEX_BOTTOM
#define TOLVEX_COMMON_NO_BOTTOM TOLVEX_NOISE, TOLVEX_BASELINE, TOLVEX_MENISCUS
// Only the check box 434 is greyed here. Its edit 435 stays enabled, so the value can still be
// typed while the box cannot be changed.
#define TOLVEX_COMMON_NO_BOTTOM_MENISCUS_OFF                                                                 \
    TOLVEX_NOISE, TOLVEX_BASELINE, {434, "Meniscus", D}, {                                                   \
        435, "", 0                                                                                           \
    }
// All four ids are edits, and their labels are not empty, so each becomes an item of its own with
// a static text beside it. "confidence level (F-ratio)" measures 118 units against the 92 of a
// label, so 413 takes two cells, 9 and 10, and pushes later items away from cell 10.
#define TOLVEX_GRID(res, lo, hi)                                                                             \
    {405, res, 0}, {406, lo, 0}, {407, hi, 0}, {                                                             \
        413, "confidence level (F-ratio)", 0                                                                 \
    }
// "partial spec. volume" measures exactly 92 units and still fits one cell, since only a greater
// width spans two. "buffer viscosity (Poise)" measures 110 and needs two, yet the home of 426 is
// in the last column, so it has to move to a later row.
#define TOLVEX_SOLVENT                                                                                       \
    {420, "partial spec. volume", 0}, {421, "buffer density", 0}, {                                          \
        426, "buffer viscosity (Poise)", 0                                                                   \
    }
// The empty 419 belongs to check box 416 and must stay directly behind it. 417 and 424 are check
// boxes without an edit; they are followed by a check box and by a labelled edit, so nothing joins
// them.
#define TOLVEX_CONTINUOUS_WITH(p416)                                                                         \
    TOLVEX_GRID("resolution", "s min", "s max"), {416, p416, 0}, {419, "", 0}, {417, "s grid from file", 0}, \
        {424, "log spaced s grid", 0}, TOLVEX_SOLVENT
#define TOLVEX_CONTINUOUS TOLVEX_CONTINUOUS_WITH("frictional ratio")
// Two check boxes with their edits, 409 with 412 and 411 with 414. Only the first label varies
// between resources.
#define TOLVEX_DISCRETE_EXTRA(mlabel)                                                                        \
    {409, mlabel, 0}, {412, "", 0}, {411, "s of discrete comp", 0}, {                                        \
        414, "", 0                                                                                           \
    }

const TParamsControlDef k306[] = {TOLVEX_SPECIES("M", "Comp. 4/Buffer"), TOLVEX_COMMON};
// 450 is a check box, so it stands alone after the common controls and lands in the first free
// cell from 16 on.
const TParamsControlDef k400[] = {
    TOLVEX_SPECIES("D", "Comp. 4/Buffer"), TOLVEX_COMMON, {450, "c1 nonideal", 0}};
const TParamsControlDef k574[] = {TOLVEX_SPECIES_COL4_OFF("M"), TOLVEX_COMMON};
const TParamsControlDef k573[] = {TOLVEX_SPECIES_COL4_OFF("D"), TOLVEX_COMMON, {450, "c1 nonideal", 0}};
// The fourth column has no species here: 425 and 428 serve as the lamella width, and 422-424, 426
// and 427 are not listed and so end up hidden. The text of 446 measures 198 units with its box,
// more than the 162 of a whole cell, so it spans two.
const TParamsControlDef k316[] = {TOLVEX_COLUMN(0, "Component 1", "c tot", "M"),
                                  TOLVEX_COLUMN(1, "Component 2", "c", "M"),
                                  TOLVEX_COLUMN(2, "Component 3", "c", "M"),
                                  {425, "lamella width", 0},
                                  {428, "", 0},
                                  {446, "invert band (buffer lamella over sample)", 0},
                                  TOLVEX_COMMON};
// Unlike 316 this uses D in place of M and does not list 446, so the band inversion box is hidden.
const TParamsControlDef k317[] = {TOLVEX_COLUMN(0, "Component 1", "c tot", "D"),
                                  TOLVEX_COLUMN(1, "Component 2", "c", "D"),
                                  TOLVEX_COLUMN(2, "Component 3", "c", "D"),
                                  {425, "lamella width", 0},
                                  {428, "", 0},
                                  TOLVEX_COMMON};
// Differs from TOLVEX_COLUMN with "D" only in the label of the third check box, "v" in place of
// "s". The ids and the pairing are the same.
#define TOLVEX_EP_COLUMN(j, include, c)                                                                      \
    {401 + 7 * (j), include, 0}, {402 + 7 * (j), c, 0}, {405 + 7 * (j), "", 0}, {403 + 7 * (j), "D", 0},     \
        {406 + 7 * (j), "", 0}, {404 + 7 * (j), "v", 0}, {                                                   \
        407 + 7 * (j), "", 0                                                                                 \
    }
// The controls 436 and 437, elsewhere the bottom, are relabelled as the length. The box is greyed
// but its edit is enabled, so the length can be entered.
const TParamsControlDef k322[] = {TOLVEX_EP_COLUMN(0, "Component 1", "c tot"),
                                  TOLVEX_EP_COLUMN(1, "Component 2", "c"),
                                  TOLVEX_EP_COLUMN(2, "Component 3", "c"),
                                  TOLVEX_EP_COLUMN(3, "Component 4", "c"),
                                  TOLVEX_NOISE,
                                  TOLVEX_BASELINE,
                                  TOLVEX_MENISCUS,
                                  {436, "Length", D},
                                  {437, "", 0}};
// Third check box and edit are both greyed rather than left out, so the column keeps its usual
// shape with only the amplitude and R open to input.
#define TOLVEX_DLS_COLUMN(j, include, c)                                                                     \
    {401 + 7 * (j), include, 0}, {402 + 7 * (j), c, 0}, {405 + 7 * (j), "", 0}, {403 + 7 * (j), "R", 0},     \
        {406 + 7 * (j), "", 0}, {404 + 7 * (j), "s", D}, {                                                   \
        407 + 7 * (j), "", D                                                                                 \
    }
// Noise, meniscus and bottom are not listed, so ParamsBoxLayout creates them hidden and disabled.
const TParamsControlDef k339[] = {
    TOLVEX_DLS_COLUMN(0, "Component 1", "I tot"), TOLVEX_DLS_COLUMN(1, "Component 2", "I"),
    TOLVEX_DLS_COLUMN(2, "Component 3", "I"), TOLVEX_DLS_COLUMN(3, "Component 4", "I"), TOLVEX_BASELINE};
// Borrows the species controls for three cumulant values. The pairs are 402 with 405, 403 with
// 406, 410 with 413 and 417 with 420, and no include box is shown.
const TParamsControlDef k891[] = {{402, "I tot", 0},
                                  {405, "", 0},
                                  {403, "mu1/S^2 = Dz (F)", 0},
                                  {406, "", 0},
                                  {410, "mu2/S^4  (F^2)", 0},
                                  {413, "", 0},
                                  {417, "mu3/S^6 (F^3)", 0},
                                  {420, "", 0},
                                  TOLVEX_BASELINE};
// Used by the two-species models, where the caller lists the boxes 401 and 408 first. The second
// species has its M or D greyed through 410 and 413. The oligomer argument must stay an empty
// text: with a label, 413 would stop being the edit of 410 and become a separate item.
#define TOLVEX_SELF_ASSOCIATION(m, oligomer, logk)                                                           \
    {403, m, 0}, {406, "", 0}, {404, "s", 0}, {407, "", 0}, {410, m, D}, {413, oligomer, D}, {411, "s", 0},  \
        {414, "", 0}, {416, "ctot", 0}, {419, "", 0}, {417, logk, 0}, {420, "", 0}, TOLVEX_COMMON
const TParamsControlDef k307[] = {
    {401, "Monomer", 0}, {408, "Dimer", 0}, TOLVEX_SELF_ASSOCIATION("D", "", "log10(Ka)")};
// 440 is an edit with a label, so it stands on its own although it follows the edit 437 at the end
// of the common group.
const TParamsControlDef k308[] = {{401, "Monomer", 0},
                                  {408, "Dimer", 0},
                                  TOLVEX_SELF_ASSOCIATION("M", "", "log10(Ka)"),
                                  {425, "non-ideality log10(ks)", 0},
                                  {428, "", 0},
                                  {440, "Signal/(mg/ml)", 0}};
const TParamsControlDef k309[] = {
    {401, "Monomer", 0}, {408, "Trimer", 0}, TOLVEX_SELF_ASSOCIATION("D", "", "log10(Ka13)")};
const TParamsControlDef k310[] = {
    {401, "Monomer", 0}, {408, "Trimer", 0}, TOLVEX_SELF_ASSOCIATION("M", "", "log10(Ka13)")};
// Three species, with M of the second and third greyed. The third column of cells holds the total
// and the two constants: 416, 417 and 418 have the homes 6, 10 and 14, below the empty cell 2.
#define TOLVEX_MULTI_ASSOCIATION(second, third, k1, k2)                                                      \
    {401, "Monomer", 0}, {403, "M", 0}, {406, "", 0}, {404, "s", 0}, {407, "", 0}, {408, second, 0},         \
        {410, "M", D}, {413, "", D}, {411, "s", 0}, {414, "", 0}, {422, third, 0}, {423, "M", D},            \
        {426, "", D}, {425, "s", 0}, {428, "", 0}, {416, "ctot", 0}, {419, "", 0}, {417, k1, 0},             \
        {420, "", 0}, {418, k2, 0}, {421, "", 0}, TOLVEX_COMMON
const TParamsControlDef k330[] = {
    TOLVEX_MULTI_ASSOCIATION("Tetramer", "Octamer", "log10(Ka14)", "log10(Ka18)")};
const TParamsControlDef k331[] = {
    TOLVEX_MULTI_ASSOCIATION("Dimer", "Tetramer", "log10(Ka12)", "log10(Ka14)")};
// 410, 411 and 424 are plain check boxes here. 440 carries a label, so it does not become the edit
// of 424, which stands directly before it.
const TParamsControlDef k325[] = {{402, "cload", 0},
                                  {405, "", 0},
                                  {403, "D", 0},
                                  {406, "", 0},
                                  {404, "s", 0},
                                  {407, "", 0},
                                  {409, "log10 (ks)", 0},
                                  {412, "", 0},
                                  {410, "repulsive", 0},
                                  {411, "Polynomial s(c) and D(c)", 0},
                                  {416, "log10 (kd)", 0},
                                  {419, "", 0},
                                  {424, "CsCl s(c) and D(c) (molar)", 0},
                                  {440, "Signal per mg/ml", 0},
                                  TOLVEX_COMMON};
// The pairs here do not follow the usual id distance of three: 418 goes with edit 413, 445 with
// 421 and 415 with 427. Only the order of the list ties them together, so moving a single entry
// would put an edit beside the wrong label. The pair is placed from the id of the check box, so
// edit 413 appears at the home of 418, cell 14, and not at its own, cell 9.
const TParamsControlDef k892[] = {{402, "cload 1 (weight)", 0},
                                  {405, "", 0},
                                  {404, "s1", 0},
                                  {407, "", 0},
                                  {403, "D1", 0},
                                  {406, "", 0},
                                  {442, "cload 2 (weight)", 0},
                                  {443, "", 0},
                                  {411, "s2", 0},
                                  {414, "", 0},
                                  {418, "D2", 0},
                                  {413, "", 0},
                                  {422, "cload 3 (weight)", 0},
                                  {426, "", 0},
                                  {445, "s3", 0},
                                  {421, "", 0},
                                  {415, "D3", 0},
                                  {427, "", 0},
                                  {409, "log10 (ks)", 0},
                                  {412, "", 0},
                                  {416, "log10 (kd)", 0},
                                  {419, "", 0},
                                  {410, "repulsive", D},
                                  {440, "(weight) signal per mg/ml", 0},
                                  {424, "with synthetic boundary ", 0},
                                  {401, "at position", 0},
                                  {439, "", 0},
                                  {423, "overlay concentration fract", 0},
                                  {420, "", 0},
                                  {446, "overlay concentration fract.", 0},
                                  {428, "", 0},
                                  {408, "overlay concentration fract", 0},
                                  {438, "", 0},
                                  TOLVEX_COMMON};
// 427 and 426 carry labels and become separate edits in the fourth column. Without a label 427
// would still stand alone, because the item before it, 425, already has the edit 428. Mab is
// greyed, as is the experimental initial distribution.
const TParamsControlDef k318[] = {{402, "atot", 0},
                                  {405, "", 0},
                                  {403, "Ma", 0},
                                  {406, "", 0},
                                  {404, "sa", 0},
                                  {407, "", 0},
                                  {409, "btot", 0},
                                  {412, "", 0},
                                  {410, "Mb", 0},
                                  {413, "", 0},
                                  {411, "sb", 0},
                                  {414, "", 0},
                                  {416, "ab(0)", 0},
                                  {419, "", 0},
                                  {417, "Mab", D},
                                  {420, "", D},
                                  {418, "sab", 0},
                                  {421, "", 0},
                                  {425, "log(Ka)", 0},
                                  {428, "", 0},
                                  {427, "extico a", 0},
                                  {426, "extico b", 0},
                                  {429, "Experimental Initial Distribution", D},
                                  {430, "Constant Initial Distribution", 0},
                                  {439, "Grid Size", 0},
                                  {440, "max dc/c", 0},
                                  {445, "auto s hat", 0},
                                  {446, "fixed dt", 0},
                                  TOLVEX_COMMON};
// Traced through the layout: 405 takes cell 4, 406 cell 8, 407 cell 12, 413 cells 9-10, 416 cell
// 6, 417 cell 11, 424 cell 13, 420 cell 14, 421 cell 15 and 426 cells 16-17. The common controls
// follow from cell 18. Row 0 stays empty and is dropped.
const TParamsControlDef k320[] = {TOLVEX_CONTINUOUS, TOLVEX_COMMON};
const TParamsControlDef k311[] = {TOLVEX_GRID("resolution", "M min", "M max"),
                                  {416, "frictional ratio", 0},
                                  {419, "", 0},
                                  TOLVEX_SOLVENT,
                                  TOLVEX_COMMON};
// Volume and density are listed with D so that they remain readable but greyed; only the viscosity
// can be edited.
const TParamsControlDef k321[] = {TOLVEX_GRID("resolution", "Mb min", "Mb max"),
                                  {416, "D", 0},
                                  {419, "", 0},
                                  {420, "partial spec. volume", D},
                                  {421, "buffer density", D},
                                  {426, "buffer viscosity (Poise)", 0},
                                  TOLVEX_COMMON};
const TParamsControlDef k326[] = {TOLVEX_CONTINUOUS, {425, "lamella width", 0}, {428, "", 0}, TOLVEX_COMMON};
// 417 is a check box with an empty text. The edit 420 after it has a label, so the two stay
// separate items instead of forming a pair.
const TParamsControlDef k328[] = {TOLVEX_GRID("resolution", "v min [um/sec]", "v max [um/sec]"),
                                  {417, "", 0},
                                  {420, "D (constant)", 0},
                                  TOLVEX_COMMON_NO_BOTTOM_MENISCUS_OFF};
// 412, 414 and 428 are labelled edits, so they need no check box before them. The blanks in " Mw "
// count three units each when the width is measured.
const TParamsControlDef k329[] = {
    TOLVEX_CONTINUOUS, {412, " Mw ", 0}, {414, "s-min ", 0}, {428, "s-max", 0}, TOLVEX_COMMON};
const TParamsControlDef k332[] = {TOLVEX_CONTINUOUS_WITH("mass/length (Da/nm)"), TOLVEX_COMMON};
// Has no frictional ratio and no s grid boxes. 447, 448, 450 and 451 are check boxes without
// edits.
#define TOLVEX_DLS_DISTRIBUTION(lo, hi)                                                                      \
    {405, "resolution", 0}, {406, lo, 0}, {407, hi, 0}, {413, "confidence level (F-ratio)", 0},              \
        TOLVEX_SOLVENT, {447, "integrate linear scale", 0}, {448, "or integrate log scale", 0},              \
        {450, "equidistant 1/tau grid", 0}, {                                                                \
        451, "equidistant log(1/tau) grid", 0                                                                \
    }
const TParamsControlDef k333[] = {TOLVEX_DLS_DISTRIBUTION("Rh min (nm)", "Rh max (nm)"), TOLVEX_BASELINE};
const TParamsControlDef k334[] = {TOLVEX_DLS_DISTRIBUTION("D min", "D max"), TOLVEX_BASELINE};
// The only one of the three radius and diffusion resources without a baseline; it lists 416 with
// the edit 419 for the time interval instead.
const TParamsControlDef k335[] = {
    TOLVEX_DLS_DISTRIBUTION("Rh min (nm)", "Rh max (nm)"), {416, "time interval (min)", 0}, {419, "", 0}};
// Here 416 holds D, and all three solvent fields are greyed rather than hidden.
const TParamsControlDef k336[] = {TOLVEX_GRID("resolution", "s min", "s max"),
                                  {416, "D (1e-7cm^2/s)", 0},
                                  {419, "", 0},
                                  {417, "s grid from file", 0},
                                  {424, "log spaced s grid", 0},
                                  {420, "partial spec. volume", D},
                                  {421, "buffer density", D},
                                  {426, "buffer viscosity (Poise)", D},
                                  TOLVEX_COMMON};
// "D of discrete comp" measures 98 units with its box, over the 92 beside an edit, so it needs two
// cells. Its home, cell 5, is free but cell 6 is held by 416, and the search goes on to cells
// 18-19. The s of the component follows at 20-21, and the noise boxes come after that.
const TParamsControlDef k337[] = {TOLVEX_CONTINUOUS, TOLVEX_DISCRETE_EXTRA("D of discrete comp"),
                                  TOLVEX_COMMON};
const TParamsControlDef k338[] = {TOLVEX_CONTINUOUS, TOLVEX_DISCRETE_EXTRA("M of discrete comp"),
                                  TOLVEX_COMMON};
// The edits 443 and 427 belong to 410 and 445 by list order. 448 is followed by the labelled edit
// 440, so both stand alone.
const TParamsControlDef k586[] = {TOLVEX_CONTINUOUS,
                                  TOLVEX_DISCRETE_EXTRA("M of discrete comp"),
                                  {410, "log(ks/(mg/ml))", 0},
                                  {443, "", 0},
                                  {445, "log(kD/(mg/ml))", 0},
                                  {427, "", 0},
                                  {449, "data", 0},
                                  {448, "fit", 0},
                                  {440, "signal/(mg/ml)", 0},
                                  TOLVEX_COMMON};
// kParamsMofsText is no grid item: ItemsOf skips it, and ParamsBoxLayout puts it in a full-width
// line under the last row wherever it stands in this list. 416 and 419 are not listed, so no
// frictional ratio is shown.
const TParamsControlDef k588[] = {TOLVEX_GRID("resolution", "s min", "s max"),
                                  {417, "s grid from file", 0},
                                  {424, "log spaced s grid", 0},
                                  TOLVEX_SOLVENT,
                                  TOLVEX_DISCRETE_EXTRA("M of discrete comp"),
                                  {kParamsMofsText, "M(s) (kDa/S) in mofs.dat", 0},
                                  TOLVEX_COMMON};
// 419 gets a label of its own here, "2d reg", and is therefore no longer the edit of 416. The five
// plot boxes have no edits.
#define TOLVEX_SIZE_SHAPE                                                                                    \
    TOLVEX_GRID("resolution s", "s min", "s max"), {419, "2d reg", 0}, {417, "s grid from file", 0},         \
        {424, "log spaced s grid", 0}, TOLVEX_SOLVENT, {412, "f/f0 min ", 0}, {414, "f/f0 max", 0},          \
        {428, "resolution f/f0", 0}, {429, "plot s-D", 0}, {430, "plot M-ff0", 0}, {442, "plot s-M", 0},     \
        {445, "plot s-ff0", 0}, {                                                                            \
        446, "plot s-R", 0                                                                                   \
    }
const TParamsControlDef k596[] = {TOLVEX_SIZE_SHAPE, TOLVEX_COMMON};
// Since 419 is already used by the size and shape group, 416 takes 443 as its edit, and 411 takes
// 427. Listing 419 a second time would create two controls with the same id.
const TParamsControlDef k599[] = {TOLVEX_SIZE_SHAPE, {416, "Mapp discrete species", 0},
                                  {443, "", 0},      {411, "s discrete species", 0},
                                  {427, "", 0},      TOLVEX_COMMON};
// 412 is the edit of check box 411 in this group, while 414 and 428 have their own labels. It
// cannot be combined with TOLVEX_DISCRETE_EXTRA, which uses 411, 412 and 414 too.
#define TOLVEX_BIMODAL                                                                                       \
    {411, "f/f0*", 0}, {412, "", 0}, {414, "s-min* ", 0}, {                                                  \
        428, "s-max*", 0                                                                                     \
    }
const TParamsControlDef k340[] = {TOLVEX_CONTINUOUS, TOLVEX_BIMODAL, TOLVEX_COMMON};
// Holds a discrete species in controls the bimodal group leaves free, so that both groups fit in
// one resource, as in 871.
#define TOLVEX_EXTRA_SPECIES                                                                                 \
    {418, "s of discrete comp", 0}, {438, "", 0}, {445, "M of discrete comp", 0}, {                          \
        443, "", 0                                                                                           \
    }
const TParamsControlDef k871[] = {TOLVEX_CONTINUOUS, TOLVEX_BIMODAL, TOLVEX_EXTRA_SPECIES, TOLVEX_COMMON};
// The meaning of two fields is swapped against the usual set: 416 with 419 is vbar, and 420 is the
// frictional ratio. Code that reads 420 as the volume would be wrong for this resource.
const TParamsControlDef k604[] = {TOLVEX_GRID("resolution", "s min", "s max"),
                                  {416, "vbar", 0},
                                  {419, "", 0},
                                  {417, "s grid from file", 0},
                                  {424, "log spaced s grid", 0},
                                  {420, "frictional ratio", 0},
                                  {421, "buffer density", 0},
                                  {426, "buffer viscosity (Poise)", 0},
                                  TOLVEX_COMMON};
const TParamsControlDef k605[] = {TOLVEX_CONTINUOUS_WITH("persistence length (nm)"),
                                  {412, "dehydrated cross- section (nm^2)", 0},
                                  {414, "monomer Mw (Da)", 0},
                                  {428, "hydration (g/g)", 0},
                                  TOLVEX_COMMON};
// The box 425 is greyed while its edit 428 is enabled, so bs can be entered but its check box
// cannot be changed.
const TParamsControlDef k873[] = {TOLVEX_CONTINUOUS_WITH("Ks"), {425, "bs", D}, {428, "", 0}, TOLVEX_COMMON};
const TParamsControlDef k888[] = {TOLVEX_GRID("resolution", "M min", "M max"),
                                  {416, "Ks", 0},
                                  {419, "", 0},
                                  {417, "s grid from file", 0},
                                  {424, "log spaced s grid", 0},
                                  TOLVEX_SOLVENT,
                                  {425, "calibrate", 0},
                                  {428, "", 0},
                                  {409, "no diffusional deconvolution (i.e., ls-g*(s))", 0},
                                  TOLVEX_COMMON};
// 411 is a check box, and 412 after it has a label, so it becomes a separate edit and not the
// value of 411. The extra species has its values in 418 with 438 and 445 with 443.
const TParamsControlDef k951[] = {TOLVEX_GRID("resolution", "s-min", "s-max"),
                                  {416, "f/f0", 0},
                                  {419, "", 0},
                                  {417, "s grid from file", 0},
                                  {424, "log spaced s grid", 0},
                                  TOLVEX_SOLVENT,
                                  {411, "with extra discrete species", 0},
                                  {412, " ls-g*(s) for s > ", 0},
                                  TOLVEX_EXTRA_SPECIES,
                                  TOLVEX_COMMON};
#define TOLVEX_LSG(lo, hi) TOLVEX_GRID("resolution", lo, hi)
// No solvent fields and no bottom are listed, so these stay hidden.
const TParamsControlDef k319[] = {TOLVEX_LSG("s min", "s max"),
                                  {417, "s grid from file", 0},
                                  {424, "log spaced s grid", 0},
                                  TOLVEX_COMMON_NO_BOTTOM};
const TParamsControlDef k323[] = {TOLVEX_LSG("v min [um/sec]", "v max [um/sec]"),
                                  TOLVEX_COMMON_NO_BOTTOM_MENISCUS_OFF};
// The lamella width is enabled, but the meniscus box is greyed, with its edit left open.
const TParamsControlDef k327[] = {TOLVEX_LSG("s min", "s max"),
                                  {417, "s grid from file", 0},
                                  {424, "log spaced s grid", 0},
                                  {425, "lamella width", 0},
                                  {428, "", 0},
                                  TOLVEX_COMMON_NO_BOTTOM_MENISCUS_OFF};
const TParamsControlDef k538[] = {TOLVEX_LSG("s min", "s max"),
                                  {417, "s grid from file", 0},
                                  {424, "log spaced s grid", 0},
                                  TOLVEX_DISCRETE_EXTRA("M of discrete comp"),
                                  TOLVEX_COMMON};
// The grid ids are written out because the first label differs; 416 with 419 and the labelled edit
// 420 are reused for the frame and scan settings. 442 is shown greyed.
const TParamsControlDef k324[] = {{405, "gofs resolution", 0},
                                  {406, "s min", 0},
                                  {407, "s max", 0},
                                  {413, "confidence level (F-ratio)", 0},
                                  {416, "slide frame", 0},
                                  {419, "vHW resolution", 0},
                                  {420, "#scans for g*(s)", 0},
                                  {442, "fit boundary fractions", D},
                                  {445, "no fit info", 0},
                                  TOLVEX_COMMON_NO_BOTTOM_MENISCUS_OFF};

const char* const kDiscreteCaption = "noninteracting species model";
const char* const kZoneCaption = "analytical zone centrifugation for non-interacting species";
const char* const kOneDiscreteCaption =
    "Sedimentation Coefficient Distribution c(s) with 1 discrete component";

// Table searched by ParamsBoxDialog and handed out by ParamsBoxResources. The number must be
// unique, as the search keeps the last match. A new resource needs its control list above and one
// row here; its control ids must lie in 401-455, apart from kParamsMofsText, because the layout
// uses them as indexes.
const TParamsBoxDef kParamsBoxes[] = {
    {306, kDiscreteCaption, k306},
    {400, kDiscreteCaption, k400},
    {574, kDiscreteCaption, k574},
    {573, kDiscreteCaption, k573},
    {316, kZoneCaption, k316},
    {317, kZoneCaption, k317},
    {322, "constant force in linear geometry (electrophoresis model) with v (um/sec)", k322},
    {339, "Discrete Stokes Radii", k339},
    {891, "Cumulant Analysis", k891},
    {307, "rapid monomer-dimer self-association", k307},
    {308, "rapid monomer-dimer self-association", k308},
    {309, "rapid monomer-trimer self-association", k309},
    {310, "rapid monomer-trimer self-association", k310},
    {330, "Fit and Simulation Parameters for 1-4-8 rapid self-association", k330},
    {331, "Fit and Simulation Parameters for 1-2-4 rapid self-association", k331},
    {325, "Non-Ideal Sedimentation", k325},
    {892, "Non-Ideal Sedimentation of Mulitple Species s=s0(1-ks*c), D0=D(1+kd*c) [no backdiffusion]", k892},
    {318, "A + B <--> AB", k318},
    {320, "Continuous Sedimentation Coefficient Distribution c(s)", k320},
    {311, "Continuous Molar Mass Distribution", k311},
    {321, "Continuous Buoyant Mass Distribution c(Mb) with Prior D", k321},
    {326, "Analytical Zone Centrifugation Sedimentation Coefficient Distribution c(s)", k326},
    {328, "Continuous c(v) for linear geometry (Electrophoretic Mobility Distribution)", k328},
    {329, "Continuous c(s) with Conformational Change", k329},
    {332, "Continuous c(s) for linear rods", k332},
    {333, "Continuous Hydrodynamic Radius Distribution (for DLS)", k333},
    {334, "Continuous Diffusion Coefficient Distribution (for DLS)", k334},
    {335, "Time Course Rh-Distribution(t) (for DLS)", k335},
    {336, "Continuous s Distribution c(s) with Prior D", k336},
    {337, kOneDiscreteCaption, k337},
    {338, kOneDiscreteCaption, k338},
    {586, kOneDiscreteCaption, k586},
    {588, kOneDiscreteCaption, k588},
    {596, "Continuous c(s,ff0)", k596},
    {599, "Continuous c(s) with 1 discrete species", k599},
    {340, "Continuous c(s) with Bimodal Frictional Ratio", k340},
    {871, "Continuous c(s) with Bimodal Frictional Ratio and 1 Extra Discrete Species", k871},
    {604, "Continuous c(s) with fix f/f0 and floating vbar", k604},
    {605, "Continuous c(s) for worm-like chains", k605},
    {873, "c(s) for ideal sedimentation with general scaling law s=Ks*M^bs", k873},
    {888, "c(M) for ideal sedimentation with general scaling law s=Ks*M^bs", k888},
    {951, "Hybrid c(s)/ls-g*(s) with/without 1 extra discrete species", k951},
    {319, "least-squares g*(s)", k319},
    {323, "least-squares g*(s) for linear force (electrophoresis)", k323},
    {327, "least-squares g*(s) for analytical zone centrifugation ", k327},
    {538, "least-squares g*(s) with 1 discrete component", k538},
    {324, "direct boundary van Holde-Weischet", k324},
};

// ---- layout ----
// The dialog is a grid of cells, four to a row: rows 0-3 hold the species columns (control 401 + 7j + r in
// column j, row r; an edit 405 + 7j + r - 4 beside its fit box in row r - 3), rows 4 on the controls
// 429-455 in the order the resource lists them. Each cell has room for a check box or label and an edit beside it. A resource's
// items (a check box with the edit that follows it without a label of its own, a labelled edit, or a single
// control) are placed in the order listed, each in its control's home cell or, when that is taken, in the next
// free cells; an item whose text is too long for one cell spans two.
// An edit shows its whole text of up to 14 characters ("%.5f" of a value below 1e8, as 355209.37500).
constexpr int kMargin = 8, kLabelWidth = 92, kEditWidth = 68, kCellWidth = kLabelWidth + 2 + kEditWidth + 8;
// An edit is 12 units high, so a row of 14 leaves 2 units between fields. The four species rows of
// four columns make cell 16 the first of the lower part.
constexpr int kRowHeight = 14, kLowerGap = 6, kColumns = 4, kSpeciesRows = 4;

// Returns the preferred cell, not the final one. 417 gives j = 2, r = 2 and cell 2 * 4 + 2 = 10;
// 420 gives j = 2, r = 5, so row 5 - 3 = 2 and the same cell 10. A check box and the edit three
// ids above it share a home this way.
int HomeCell(int nId) {
    if (nId >= 401 && nId <= 428) {
        const int j = (nId - 401) / 7, r = (nId - 401) % 7;
        return (r <= 3 ? r : r - 3) * kColumns + j;
    }
    // The result is 16 for all of them. The search for a free cell then spreads them out, so their
    // order on screen is that of the resource list.
    return kSpeciesRows * kColumns; // the controls below the species follow one another in the listed order
}

// Width of a text in dialog units, generously: four units is an average character.
int TextWidth(const char* pszText, bool bCheckBox) {
    // Wide letters count 7, narrow ones and blanks 3, the rest 5: "s max" gives 5 + 3 + 7 + 5 + 5
    // = 25. An empty text gives 0.
    int n = 0;
    for (const char* p = pszText; *p; ++p)
        n += (*p == 'M' || *p == 'W' || *p == 'm' || *p == 'w') ? 7 : (*p == ' ' || *p == 'i' || *p == 'l') ? 3 : 5;
    // The 14 units stand for the box drawn before the text.
    return n + (bCheckBox ? 14 : 0);
}

// pLead is set for every item made by ItemsOf. pEdit equal to pLead marks an edit without a check
// box, and a null pEdit marks a check box without an edit. The pointers refer to the entries of
// the resource, which must outlive the items.
struct TItem {
    const TParamsControlDef* pLead = nullptr; // check box, or the edit itself for a labelled or single edit
    const TParamsControlDef* pEdit = nullptr; // edit beside the lead (the lead's own edit when labelled)
};

// The items of a resource in the order listed: an edit without a label that follows a check box joins it.
std::vector<TItem> ItemsOf(const TParamsBoxDef& def) {
    std::vector<TItem> items;
    for (const TParamsControlDef& c : def.controls) {
        // This text has no cell in the grid and must not reach the placing code, which works with
        // ids from 401 to 455.
        if (c.nId == kParamsMofsText) continue;
        const bool bEdit = ParamsBoxControlIsEdit(c.nId);
        // All conditions are needed: a labelled edit stands alone, the first entry has nothing to
        // join, and a check box takes one edit at most. The last test keeps an edit from joining
        // another edit; an unlabelled edit that fails any of them becomes an item of its own.
        if (bEdit && !c.pszLabel[0] && !items.empty() && !items.back().pEdit &&
            !ParamsBoxControlIsEdit(items.back().pLead->nId)) {
            items.back().pEdit = &c;
            continue;
        }
        items.push_back(bEdit ? TItem{&c, &c} : TItem{&c, nullptr});
    }
    return items;
}

} // namespace

// Works in passes: give every item its cells, number the rows in use, turn cells into coordinates,
// add the hidden controls, then sort and append the buttons. Coordinates must wait until all items
// are placed, because dropping empty rows shifts the rows below. nWidth and nHeight are only
// written.
std::vector<TControlDef> ParamsBoxLayout(const TParamsBoxDef& def, int& nWidth, int& nHeight) {
    std::vector<TControlDef> out;
    // Only the difference between -1 and a cell matters later, to find the controls not shown.
    // Index 0 is control 401, and 54 is 455.
    std::vector<int> placed(56, -1); // cell of each control 401-455
    struct TPlaced {
        TItem item;
        int cell, span;
    };
    std::vector<TPlaced> items;
    // Grows as items are placed, since the number of rows is not known beforehand.
    std::vector<bool> taken;
    // Cells past the end count as free, which lets the search run beyond the rows used so far.
    auto isTaken = [&taken](int cell) { return cell < int(taken.size()) && taken[size_t(cell)]; };
    for (const TItem& item : ItemsOf(def)) {
        const TParamsControlDef& lead = *item.pLead;
        // With an edit the text has 92 units; without one it may also use the edit's place, 92 + 2
        // + 68 = 162.
        const int room = item.pEdit ? kLabelWidth : kLabelWidth + 2 + kEditWidth;
        // The second argument is true for a check box, with or without an edit, and false for an
        // edit that is its own lead.
        const int span = TextWidth(lead.pszLabel, item.pLead != item.pEdit) > room ? 2 : 1;
        int cell = HomeCell(lead.nId);
        auto fits = [&](int c) {
            // A wide item may not run over the right edge, so in column 3 only a single cell fits.
            if (c % kColumns + span > kColumns) return false;
            for (int k = 0; k < span; ++k)
                if (isTaken(c + k)) return false;
            return true;
        };
        // Goes through the cells row by row and always ends: behind the last taken cell everything
        // is free, and the first column of a new row has room for two cells.
        while (!fits(cell))
            ++cell;
        if (int(taken.size()) < cell + span) taken.resize(size_t(cell + span), false);
        for (int k = 0; k < span; ++k)
            taken[size_t(cell + k)] = true;
        items.push_back({item, cell, span});
    }
    // Rows that hold nothing are left out.
    std::vector<int> rowOf((taken.size() + kColumns - 1) / kColumns + 1, 0);
    int nRows = 0;
    for (size_t row = 0; row + 1 < rowOf.size(); ++row) {
        bool used = false;
        for (int c = 0; c < kColumns; ++c)
            used = used || isTaken(int(row) * kColumns + c);
        // An unused row gets the number of the next used one. That value is not used for placing,
        // since no item sits in such a row.
        rowOf[row] = used ? nRows++ : nRows;
    }
    // Remains the number of rows when nothing lies in cell 16 or beyond; the gap then falls
    // between the last row and the buttons.
    int nFirstLowerRow = nRows;
    // Finds the first used row from row 4 on and takes its compacted number. In resource 320 row 0
    // is empty, so row 4 becomes row 3, and the gap of 6 units goes above it.
    for (size_t row = kSpeciesRows; row + 1 < rowOf.size(); ++row)
        if (isTaken(int(row) * kColumns) || isTaken(int(row) * kColumns + 1) || isTaken(int(row) * kColumns + 2) ||
            isTaken(int(row) * kColumns + 3)) {
            nFirstLowerRow = rowOf[row];
            break;
        }
    auto cellX = [](int cell) { return kMargin + (cell % kColumns) * kCellWidth; };
    // Row 0 is at y = 8. In resource 320 row 3 is at 8 + 3 * 14 + 6 = 56.
    auto rowY = [&](int row) { return kMargin + row * kRowHeight + (row >= nFirstLowerRow ? kLowerGap : 0); };
    auto cellY = [&](int cell) { return rowY(rowOf[size_t(cell / kColumns)]); };
    for (const TPlaced& p : items) {
        const TParamsControlDef& lead = *p.item.pLead;
        const TParamsControlDef* pEdit = p.item.pEdit;
        const int x = cellX(p.cell), y = cellY(p.cell);
        // The width grows by a full cell of 170 for a second cell: 170 + 92 = 262, which puts the
        // edit at x + 264, in line with the edits of the column to the right.
        const int labelWidth = (p.span - 1) * kCellWidth + (pEdit ? kLabelWidth : kLabelWidth + 2 + kEditWidth);
        const int editX = x + labelWidth + 2;
        if (pEdit == &lead) {
            // The label gets style 0, so it is not greyed even if its edit is, as for 420 in
            // resource 321. An unlabelled edit has no static text and moves to the left side of
            // its cell.
            if (lead.pszLabel[0])
                out.push_back({TControlKind::Static, ParamsLabelId(lead.nId), lead.pszLabel, x, y + 2, labelWidth,
                               10, 0, 0});
            out.push_back({TControlKind::Edit, lead.nId, "", lead.pszLabel[0] ? editX : x, y, kEditWidth, 12,
                           lead.fStyle, 0});
        } else {
            out.push_back({TControlKind::CheckBox, lead.nId, lead.pszLabel, x, y + 1, labelWidth, 10, lead.fStyle, 0});
            // Check box and edit keep separate styles, which is how a greyed box can have an open
            // edit.
            if (pEdit) out.push_back({TControlKind::Edit, pEdit->nId, "", editX, y, kEditWidth, 12, pEdit->fStyle, 0});
        }
        // Both ids are recorded, or the joined edit would be created a second time below as a
        // hidden control.
        placed[size_t(lead.nId - 401)] = p.cell;
        if (pEdit) placed[size_t(pEdit->nId - 401)] = p.cell;
    }
    // Controls the resource does not show exist hidden and disabled, as every resource has all 55.
    for (int id = 401; id <= 455; ++id) {
        if (placed[size_t(id - 401)] >= 0) continue;
        const bool bEdit = ParamsBoxControlIsEdit(id);
        out.push_back({bEdit ? TControlKind::Edit : TControlKind::CheckBox, id, "", kMargin, kMargin,
                       bEdit ? kEditWidth : kLabelWidth, bEdit ? 12 : 10, kStyleHidden | kStyleDisabled, 0});
    }
    // The y just below the last row, gap included. For resource 320, with five rows in use, it is
    // 8 + 5 * 14 + 6 = 84.
    int y = rowY(nRows);
    for (const TParamsControlDef& c : def.controls)
        if (c.nId == kParamsMofsText) {
            // Added before the sort, so it takes its place by id like the rest. It moves the
            // buttons down by 22 units, 2 above the text and 20 for its height.
            out.push_back({TControlKind::Static, c.nId, c.pszLabel, kMargin, y + 2, kColumns * kCellWidth - 8, 20, 0, 0});
            y += 22;
        }
    // The 8 units of space at the end of the last cell are taken off: 16 + 4 * 170 - 8 = 688, the
    // same for every resource.
    nWidth = 2 * kMargin + kColumns * kCellWidth - 8;
    // The controls in the order of their ids (the transfer order), the buttons last.
    std::stable_sort(out.begin(), out.end(), [](const TControlDef& a, const TControlDef& b) { return a.nId < b.nId; });
    const int nButtonsTop = y + 8;
    const int center = nWidth / 2;
    out.push_back({TControlKind::DefPushButton, kIdOk, "OK", center - 70, nButtonsTop, 60, 14});
    out.push_back({TControlKind::PushButton, kIdCancel, "Cancel", center + 10, nButtonsTop, 60, 14});
    // Button height 14 and a margin of 8. Resource 320 ends with the buttons at 92 and a height of
    // 114.
    nHeight = nButtonsTop + 22;
    return out;
}

namespace {

// Holds the controls next to the definition made from them, so that both live equally long.
struct TBuiltDialog {
    std::vector<TControlDef> controls;
    TDialogDef definition;
};

std::map<int, TBuiltDialog>& BuiltDialogs() {
    // Created at the first call and kept until the program ends. The nodes of a std::map do not
    // move on insertion, so pointers into earlier entries stay valid.
    static std::map<int, TBuiltDialog> built;
    return built;
}

} // namespace

std::span<const TParamsBoxDef> ParamsBoxResources() {
    return kParamsBoxes;
}

bool ParamsBoxControlIsEdit(int nId) {
    // The last three ids of each group of seven are edits, for example 405-407 and 412-414.
    // HomeCell relies on the same division, so the two must change together.
    if (nId >= 401 && nId <= 428) return (nId - 401) % 7 >= 4;
    // The edits outside the species block. Any other id, including one outside the set, counts as
    // a check box in the layout, so a new edit must be added here.
    switch (nId) {
    case 433:
    case 435:
    case 437:
    case 438:
    case 439:
    case 440:
    case 443:
        return true;
    default:
        return false;
    }
}

// Builds a dialog at the first request and returns the stored one from then on. The pointer
// belongs to the map; the caller must not delete it.
const TDialogDef* ParamsBoxDialog(int nId) {
    const TParamsBoxDef* pDef = nullptr;
    for (const TParamsBoxDef& d : kParamsBoxes)
        if (d.nId == nId) pDef = &d;
    // An unknown number is turned away before the map is touched, as built[nId] below would leave
    // an empty entry that the next call would return as finished.
    if (!pDef) return nullptr;
    auto& built = BuiltDialogs();
    auto it = built.find(nId);
    if (it != built.end()) return &it->second.definition;
    TBuiltDialog& b = built[nId];
    int nWidth = 0, nHeight = 0;
    // Must come before the definition, which takes the controls, the width and the height from
    // this call.
    b.controls = ParamsBoxLayout(*pDef, nWidth, nHeight);
    b.definition = TDialogDef{pDef->nId, pDef->pszCaption, nWidth, nHeight, b.controls};
    return &b.definition;
}
