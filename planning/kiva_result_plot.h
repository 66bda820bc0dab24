// The planning tool's result plot: rotor speed and rms difference to equilibrium against time (h) for the
// constant-speed reference and the best profile, an inset of the difference to equilibrium against radius
// at the compared time point, and three status lines. PaintKivaResults rebuilds all of it at every paint of
// the planning-tool window; the window then renders and plays pKivaApproachPlot and pKivaRadialPlot and
// writes the status lines.
//
// Ownership: this module owns the time-course ad-hoc plot (also the live plot of the optimisation, which
// replaces it through SetKivaAdHocPlot) and the inset with its arrays, views and curves. The window may
// forget pKivaAdHocPlot and pKivaApproachPlot (DetachAdHocPlots) without freeing them; the module frees the
// plot it created when it builds the next one, and both in FreeKivaPlots. Every series is a copy, so no
// plot ever frees an array of a simulation.
#pragma once

#include <string>

class TXLAWindow;
class CAdHocPlot;
class CWINPlot;
class CVector;
class CCurve;
class CApproachToEqSim;

// Data panel of the planning-tool screen (top, left, bottom, right in per mille; x is scaled by 1.4).
constexpr int kKivaPanelTop = 50, kKivaPanelLeft = 75, kKivaPanelBottom = 950, kKivaPanelRight = 975;
// The right edge of a panel with the scale of the rotor speeds right of its frame.
constexpr int kKivaPanelRightWithSpeedScale = 935;

// Colours (0x00BBGGRR).
constexpr unsigned kKivaBestColor = 0xFF00FF;     // best result, magenta
constexpr unsigned kKivaProfileColor = 0x00F000;  // loaded speed profile, green
constexpr unsigned kKivaConstantColor = 0xFFDCDC; // constant-speed reference, light blue

extern CAdHocPlot*
    pKivaAdHocPlot; // the shown time-course plot; null when forgotten (not owned by the window)
extern CWINPlot* pKivaApproachPlot; // its plot (pKivaAdHocPlot->pPlot)

// The inset and its data, replaced together: each difference lies on its own simulation's radii.
extern CWINPlot* pKivaRadialPlot;
extern int nKivaRadialRefPoints, nKivaRadialBestPoints;
extern float* pfKivaRadialRefRadius;  // [1..nKivaRadialRefPoints] cm
extern float* pfKivaRadialRefDiff;    // equilibrium - k x compared profile of the reference
extern float* pfKivaRadialBestRadius; // [1..nKivaRadialBestPoints] cm
extern float* pfKivaRadialBestDiff;   // the same for the best result (zeros without a result)
extern CVector *pKivaRadialRefRadiusView, *pKivaRadialRefDiffView, *pKivaRadialBestRadiusView,
    *pKivaRadialBestDiffView;
extern CCurve *pKivaRadialRefCurve, *pKivaRadialBestCurve;

// Status lines, empty at start: time to equilibrium at constant speed, of the result ("not reached" for a
// simulation whose difference never fell below the target), initial condition.
extern std::string szKivaStatusConst, szKivaStatusResult, szKivaStatusInitial;

// Builds the time-course plot, the inset (when the constant-speed reference exists) and the status lines
// from the planning settings and the three simulations. False (nothing built) when pAppEqSimTool does not
// exist. window (not owned) may be null.
bool PaintKivaResults(TXLAWindow* window);

// Makes plot (takes over and frees; may be null) the shown time-course plot, freeing the one created before,
// whether it is still shown or was forgotten.
void SetKivaAdHocPlot(CAdHocPlot* plot);

// The time-course plot created last (shown or forgotten), null when none.
CAdHocPlot* KivaOwnedAdHocPlot();

// Replaces the inset by the difference to equilibrium against radius at the compared time point of ref (in
// refColor) and of best (magenta), both scaled by the equilibrium's mass over the reference's compared mass
// when an initial concentration step is set. Without profiles of best: a line of zeros on the reference's
// radii when bZerosWithoutBest, else no second curve. Nothing without profiles of ref. The simulations are
// not owned; the inset copies their values.
void BuildKivaRadialInset(const CApproachToEqSim* ref, const CApproachToEqSim* best, bool bZerosWithoutBest,
                          unsigned refColor);

// Releases the inset with its arrays, views and curves.
void FreeKivaRadialPlot();

// Releases everything of the result plot (exit, tests). The status lines stay.
void FreeKivaPlots();
