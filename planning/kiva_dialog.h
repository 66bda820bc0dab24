// The planning tool's parameter dialog TimeToEQPBox ("Parameters For Optimizing Time To Equilibrium",
// resource 942 in the planning tool, 926 in the analysis modes) and its transfer block.
//
// The block lives in the main window (TXLAWindow::KivaTransfer). RunKivaParametersDialog writes the settings
// of planning/kiva_settings.h and planning/kiva_parameters.h into it as texts, runs the dialog and, after OK,
// reads the texts back into the settings.
#pragma once

#include <string>

#include "platform/dialogs.h"

class TXLAWindow;

// Transfer block of the dialog: 24 edit texts (at most 14 characters typed each) and 11 button states, in the
// order the dialog binds its controls. The control id and the setting each one carries are noted.
struct TKivaTransfer {
    std::string szBottom;          // 628  slot 9, cm
    std::string szMeniscus;        // 627  slot 10, cm, or a filling volume in ul
    std::string szCompareTo;       // 616  slot 11, cm
    std::string szInitialStep;     // 407  slot 12, cm (0: uniform loading)
    std::string szInitialRpm;      // 612  slot 1, rpm
    std::string szFinalRpm;        // 639  slot 0, rpm
    std::string szHistoryDuration; // 421  slot 5, s
    std::string szTemperature;     // 629  slot 19, C
    std::string szDensity;         // 834  fKivaDensity, g/ml
    std::string szViscosity;       // 835  10 x fKivaViscosity
    bool bInitialEq = false;       // 832  radio: start from equilibrium at slot 1 (not bContinueHistory)
    std::string szS1;              // 412  fKivaS1, S
    std::string szM1;              // 428  fKivaM1, Da
    std::string szVbar;            // 426  slot 18, ml/g
    std::string szFf01;            // 413  fKivaFf01
    bool bUseS1 = false;           // 621  radio: species 1 given by s
    bool bUseFf01 = false;         // 620  radio: species 1 given by f/f0
    bool bSecondSpecies = false;   // 615  check
    std::string szFraction2;       // 406  fKivaFraction2
    std::string szS2;              // 405  fKivaS2, S
    std::string szM2;              // 414  fKivaM2, Da
    std::string szVbar2;           // 420  fKivaVbar2, ml/g (disabled)
    std::string szFf02;            // 427  fKivaFf02
    bool bUseS2 = false;           // 624  radio: species 2 given by s
    bool bUseFf02 = false;         // 625  radio: species 2 given by f/f0
    std::string szMaxOverconc;     // 614  slot 24
    std::string szEpsilon;         // 617  slot 20
    std::string szOverspeedHours;  // 643  slot 8 / 3600, h
    std::string szStepParams;      // 619  slot 23
    bool bExponentialParams = false; // 626 check
    std::string szRepeats;           // 618  nOptimizationRepeats
    bool bContinueHistory = false;   // 924  radio
    bool bSaveBestScans = false;     // 623  check
    bool bSaveEquMethod = false;     // 833  check
    bool bCheck640 = false; // 640  check: bLoadNewHistory in the planning tool, bRunGivenSpeedFile otherwise
};

// Empties the texts and clears the states of the block.
void InitKivaTransfer(TKivaTransfer& buffer);

// The dialog "Parameters For Optimizing Time To Equilibrium" bound to a transfer block.
class TimeToEQPBox : public TDialog {
  public:
    // resource: DIALOG_942 or DIALOG_926; buffer (not owned) must outlive the dialog.
    TimeToEQPBox(TWindow* parent, const TDialogDef& resource, TKivaTransfer& buffer);

    // OK: copies the controls into the block first, then checks its texts. Every text must be a number, not
    // negative except the two s values (412, 405); a meniscus entry read as a filling volume must fit in the
    // column, and the two counts (619, 618) must fit an int. Otherwise the information beep, the box
    // "Invalid Entry" (caption "Input Error", owned by the dialog), and the dialog stays open.
    bool CanClose() override;

  private:
    TKivaTransfer& Transfer; // (not owned)
};

// Fills, runs and reads back the dialog; false on Cancel (only the solvent fill-ins have changed then).
// OK stores the settings, completes the species, starts a new numbered result folder and rewrites the
// default parameter file.
bool RunKivaParametersDialog(TXLAWindow* pWindow);

// The parameter step of the minimum-time-to-equilibrium command: the dialog, the start speed from the
// loaded scans, the speed file to run, and a fresh result folder in szMinTimeResultsPath. False when the
// dialog or the file dialog was cancelled or the result folder could not be created.
bool RunMinimumTimeParameters(TXLAWindow* pWindow);
